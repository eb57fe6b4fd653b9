/*
 * Loads the current room's script first, then runs its rules with nothing typed.
 */
#include "script/room_entry.h"

#include "engine.h"
#include "script/rule_evaluator.h"
#include "script/script_table.h"

namespace kadrune {

void enter_current_room(Engine& engine) {
  load_room_script(engine, room_file_name_for(engine.state.room));
  evaluate_rules(engine, "", ROOM_SCRIPT);
}

}  // namespace kadrune
