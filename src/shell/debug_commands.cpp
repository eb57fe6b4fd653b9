/*
 * Carries out the tester's commands and checks the phrase that unlocks them. Commands that need an
 * argument ask for it through the engine and act on the answer at once, while the two listing
 * commands print a script table. None of them tests debug_unlocked, which is left to the caller.
 */
#include "shell/debug_commands.h"

#include <string>

#include "datafiles/line_fields.h"
#include "engine.h"
#include "script/room_entry.h"
#include "script/script_table.h"
#include "text/ascii.h"

namespace kadrune {

namespace {

std::string ask(Engine& engine, const char* question) {
  engine.print(question);
  return engine.read_answer();
}

std::string ask_key(Engine& engine, const char* question) {
  return upper_cased(ask(engine, question));
}

void list_script(Engine& engine, const ScriptTable& table) {
  for (std::int16_t i = 0; i < table.count; ++i)
    engine.print(table.lines[static_cast<std::size_t>(i)]);
}

}  // namespace

std::uint16_t pass_digest(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (char c : bytes) {
    // The byte enters at the top of the register and eight shifts push it out, folding the
    // polynomial in whenever a set bit leaves. The single byte 'A' (0x41) gives 0x58E5.
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<unsigned char>(c) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

bool debug_unlocked(std::string_view pass_phrase, std::uint16_t digest) {
  return pass_digest(upper_cased(pass_phrase)) == digest;
}

void debug_change_room(Engine& engine) {
  // The number must be stored first, as enter_current_room is handed nothing but the engine.
  engine.state.room = parse_leading_int(ask(engine, "Change to room number? "));
  enter_current_room(engine);
}

void debug_bring_person(Engine& engine) {
  set_person_location(engine, ask_key(engine, "Bring which teacher? "), engine.state.room);
}

void debug_list_room_script(Engine& engine) { list_script(engine, engine.room_script); }

void debug_list_general_script(Engine& engine) { list_script(engine, engine.general_script); }

void debug_give_item(Engine& engine) {
  set_item_location(engine.items, ask_key(engine, "Item to give to user? "), USER_LOCATION);
}

}  // namespace kadrune
