// The items of the world.
#pragma once

namespace kadrune {

struct Engine;

// Item.DAT must be there; its items are not kept by the engine yet.
void load_items(Engine& engine);
// Sets the carried weight from the items the player carries; with no items
// kept yet the weight stays as it is.
void recompute_carried_weight(Engine& engine);

}  // namespace kadrune
