// The persons of the world and their timetables.
#pragma once

namespace kadrune {

struct Engine;

// Person.DAT must be there; its persons are not kept by the engine yet.
void load_persons(Engine& engine);
// Moves the persons whose timetable says so; with no persons kept yet,
// nobody moves.
void advance_persons(Engine& engine);

}  // namespace kadrune
