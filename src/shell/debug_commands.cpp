#include "shell/debug_commands.h"

#include <string>

#include "engine.h"
#include "script/rule_evaluator.h"
#include "world/text_field.h"

namespace kadrune {

namespace {

// An answer holds at most 29 characters.
constexpr std::size_t MAX_ANSWER_LENGTH = 29;

std::string ask(Engine& engine, const char* question) {
  engine.print(question);
  std::optional<std::string> answer = engine.console.read_line();
  if (!answer) engine.end_of_input();
  return answer->substr(0, MAX_ANSWER_LENGTH);
}

std::string ask_key(Engine& engine, const char* question) {
  std::string key = ask(engine, question);
  upper_case_ascii(key);
  return key;
}

void list_script(Engine& engine, const ScriptTable& table) {
  for (std::int16_t i = 0; i < table.count; ++i)
    engine.print(table.lines[static_cast<std::size_t>(i)]);
}

}  // namespace

std::uint16_t pass_digest(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (char c : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<unsigned char>(c) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

bool debug_unlocked(std::string_view pass_phrase, std::uint16_t digest) {
  std::string upper(pass_phrase);
  upper_case_ascii(upper);
  return pass_digest(upper) == digest;
}

void debug_change_room(Engine& engine) {
  engine.state.room = parse_leading_int(ask(engine, "Change to room number? "));
  engine.room_file_name = room_file_name_for(engine.state.room);
  load_room_script(engine, engine.room_file_name);
  evaluate_rules(engine, "", ROOM_SCRIPT);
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
