#include "script/actions.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "datafiles/data_file.h"
#include "datafiles/line_fields.h"
#include "engine.h"
#include "script/catalogue_rows.h"
#include "script/code_search.h"
#include "script/page_typing.h"
#include "script/search_steps.h"
#include "text/ascii.h"
#include "text/jive.h"
#include "world/game_clock.h"
#include "world/room_presence.h"

namespace kadrune {

namespace {

// The arguments of an action code found at `at` in the action line.
class ActionArguments {
 public:
  ActionArguments(Engine& engine, std::string_view line, std::size_t at, std::size_t length)
      : engine_(engine), line_(line), at_(at), after_code_(at + length) {
    std::size_t space = line.find(' ', after_code_);
    remainder_at_ = space == std::string_view::npos ? line.size() : space + 1;
    remainder_ = line.substr(remainder_at_);
  }

  // The whole text after the first space that follows the code.
  std::string_view remainder() const { return remainder_; }
  // Words of the remainder, counted from 1; single spaces separate them.
  std::string_view word(int n) const {
    std::string_view rest = remainder_;
    for (int i = 1; i < n; ++i) {
      std::size_t space = rest.find(' ');
      if (space == std::string_view::npos) return {};
      rest = rest.substr(space + 1);
    }
    return rest.substr(0, rest.find(' '));
  }
  std::int16_t number() const { return parse_leading_int(remainder_); }
  // The text between the first double quote after the code and the next.
  std::string_view quoted() const { return between_quotes(line_, after_code_); }
  // CID's description: the first quoted text after its item name.
  std::string_view quoted_after_word1() const {
    return between_quotes(line_, remainder_at_ + word(1).size());
  }
  // word2 holding ROOM anywhere is the player's room, else holding USER the
  // carried location, else its number.
  std::int16_t location() const {
    std::string_view w = word(2);
    if (w.find("ROOM") != std::string_view::npos) return engine_.state.room;
    if (w.find("USER") != std::string_view::npos) return USER_LOCATION;
    return parse_leading_int(w);
  }
  std::string_view from_code() const { return line_.substr(at_); }

 private:
  Engine& engine_;
  std::string_view line_;
  std::size_t at_;
  std::size_t after_code_;
  std::size_t remainder_at_;
  std::string_view remainder_;
};

// SET with RAND: the accumulator moves by a character of the line chosen by
// the minute, and the value falls between low and high.
std::int16_t random_value(Engine& engine, const ActionArguments& a) {
  std::string_view r = a.remainder();
  int m = engine.state.minute;
  int index = static_cast<int>(r.size()) > 0 ? m % static_cast<int>(r.size()) : 0;
  if (index < 0) index += static_cast<int>(r.size());
  int c = r.empty() ? 0 : static_cast<signed char>(r[static_cast<std::size_t>(index)]);
  engine.rand_accumulator = static_cast<std::int16_t>(engine.rand_accumulator + c + m);
  int low = parse_leading_int(a.word(3));
  int high = parse_leading_int(a.word(4));
  int span = high - low + 1;
  // An empty range (high below low) draws its low bound.
  if (span <= 0) return static_cast<std::int16_t>(low);
  int remainder = engine.rand_accumulator % span;
  if (remainder < 0) remainder += span;
  return static_cast<std::int16_t>(low + remainder);
}

struct ActionCode {
  ActionCodeInfo info;
  void (*run)(Engine&, const ActionArguments&);
  Searches searches;
};

// In jive mode the text is rewritten, at a price of the turn's budget: a
// text the budget cannot pay for is not printed.
void print_text(Engine& engine, std::string_view text) {
  if (!engine.jive_mode) {
    engine.print(text);
  } else if (engine.budget.take(CommandBudget::JIVE_BYTE_STEPS * static_cast<long>(text.size()))) {
    engine.print(jive_text(text));
  } else {
    return;
  }
  engine.print("\n");
}

// The line that holds GOTO's label, searched in RoomScript and then in
// GeneralScript; the last one found wins, whichever table is evaluated.
void go_to_label(Engine& engine, std::string_view label) {
  std::int16_t found = engine.labels.find(engine.room_script, engine.general_script, label);
  if (found >= 0) engine.line_cursor = found;
}

using Args = ActionArguments;

void pause(Engine& e, const Args&) { more_pause(e); }
void die(Engine&, const Args&) { throw GameOver{0, true}; }
void list_presence(Engine& e, const Args&) { list_room_presence(e); }
void go_to(Engine& e, const Args& a) { go_to_label(e, a.word(1)); }
// DEL stops the table: its row says so, and run_action goes by it.
void delete_rest(Engine&, const Args&) {}
void reset_fired_rules(Engine& e, const Args&) { e.fired_rules = 0; }
void change_description(Engine& e, const Args& a) {
  set_item_description(e.items, a.word(1), a.quoted_after_word1());
}
void set_flag(Engine& e, const Args& a) {
  std::int16_t value = a.word(2).find("RAND") != std::string_view::npos
                           ? random_value(e, a)
                           : parse_leading_int(a.word(2));
  set_puzzle_flag(e.puzzles, std::string(a.word(1)), value);
}
void increment_flag(Engine& e, const Args& a) {
  add_to_puzzle_flag(e.puzzles, std::string(a.remainder()), 1);
}
void information(Engine& e, const Args&) { show_information(e); }
void add_points(Engine& e, const Args& a) {
  std::int16_t n = a.number();
  e.state.points = static_cast<std::int16_t>(e.state.points + n);
  e.print("\aNote: your point total just went up by " + std::to_string(n) + ".\n");
}
void decrement_flag(Engine& e, const Args& a) {
  add_to_puzzle_flag(e.puzzles, std::string(a.remainder()), -1);
}
void set_room_name(Engine& e, const Args& a) { e.state.set_room_name(a.quoted()); }
void move_player(Engine& e, const Args& a) { set_user_room(e.state, a.number()); }
void player_status(Engine& e, const Args& a) { set_user_status(e.state, a.remainder()); }
void item_status(Engine& e, const Args& a) {
  set_item_status(e.items, std::string(a.word(1)), std::string(a.word(2)));
}
void describe_item(Engine& e, const Args& a) { print_item_description(e, std::string(a.word(1))); }
void move_item(Engine& e, const Args& a) {
  set_item_location(e.items, std::string(a.word(1)), a.location());
}
void move_person(Engine& e, const Args& a) {
  set_person_location(e, std::string(a.word(1)), a.location());
}
void more_insanity(Engine& e, const Args&) { add_insanity(e.state); }
void person_status(Engine& e, const Args& a) {
  set_person_status(e.persons, std::string(a.word(1)), a.word(2));
}
void print_line(Engine& e, const Args& a) {
  bool quote = a.from_code().find("QUOTE") != std::string_view::npos;
  print_text(e, quote ? std::string_view(e.quoted_text) : a.quoted());
}
void display_file(Engine& e, const Args& a) { type_text_file(e, a.quoted()); }

// In the order they are searched for; MOR and INFO go on to the next codes,
// every other code ends the line's testing. Each takes its steps of the
// command's budget before it runs, and does not run when they cannot be
// paid.
// clang-format off
constexpr ActionCode ACTION_CODES[] = {
    {{"MOR", ActionFlow::GoesOn, ActionArgumentForm::None}, pause, Searches::Nothing},
    {{"DIE", ActionFlow::EndsGame, ActionArgumentForm::None}, die, Searches::Nothing},
    {{"DRI", ActionFlow::Returns, ActionArgumentForm::None}, list_presence, Searches::ItemsAndPersons},
    {{"GOTO", ActionFlow::Returns, ActionArgumentForm::Label}, go_to, Searches::ScriptTables},
    {{"DEL", ActionFlow::StopsTable, ActionArgumentForm::None}, delete_rest, Searches::Nothing},
    {{"INIT", ActionFlow::Returns, ActionArgumentForm::None}, reset_fired_rules, Searches::Nothing},
    {{"CID", ActionFlow::Returns, ActionArgumentForm::ItemAndText}, change_description, Searches::Items},
    {{"SET", ActionFlow::Returns, ActionArgumentForm::FlagAndValue}, set_flag, Searches::Flags},
    {{"INC", ActionFlow::Returns, ActionArgumentForm::FlagName}, increment_flag, Searches::Flags},
    {{"INFO", ActionFlow::GoesOn, ActionArgumentForm::None}, information, Searches::Nothing},
    {{"INP", ActionFlow::Returns, ActionArgumentForm::Number}, add_points, Searches::Nothing},
    {{"DEC", ActionFlow::Returns, ActionArgumentForm::FlagName}, decrement_flag, Searches::Flags},
    {{"SCR", ActionFlow::Returns, ActionArgumentForm::RoomName}, set_room_name, Searches::Nothing},
    {{"UUL", ActionFlow::Returns, ActionArgumentForm::Room}, move_player, Searches::Nothing},
    {{"UUS", ActionFlow::Returns, ActionArgumentForm::StatusWord}, player_status, Searches::Nothing},
    {{"UIS", ActionFlow::Returns, ActionArgumentForm::ItemAndStatus}, item_status, Searches::Items},
    {{"DII", ActionFlow::Returns, ActionArgumentForm::Item}, describe_item, Searches::Items},
    {{"STOP", ActionFlow::EndsGame, ActionArgumentForm::None}, die, Searches::Nothing},
    {{"UIL", ActionFlow::Returns, ActionArgumentForm::ItemAndLocation}, move_item, Searches::Items},
    {{"UTL", ActionFlow::Returns, ActionArgumentForm::PersonAndLocation}, move_person, Searches::Persons},
    {{"INS", ActionFlow::Returns, ActionArgumentForm::None}, more_insanity, Searches::Nothing},
    {{"UTS", ActionFlow::Returns, ActionArgumentForm::PersonAndStatus}, person_status, Searches::Persons},
    {{"PRI", ActionFlow::Returns, ActionArgumentForm::Text}, print_line, Searches::Nothing},
    {{"DIS", ActionFlow::Returns, ActionArgumentForm::FileName}, display_file, Searches::Nothing},
};
// clang-format on
static_assert(std::size(ACTION_CODES) == ACTION_CODE_COUNT);

// A line is searched for every code in one pass.
constexpr CodeSearch ACTION_CODE_SEARCH(ACTION_CODES,
                                        [](const ActionCode& action) { return action.info.code; });

}  // namespace

std::span<const ActionCodeInfo> action_catalogue() {
  static constexpr auto infos = infos_of(ACTION_CODES);
  return infos;
}

std::int16_t run_action(Engine& engine, std::string& text) {
  cut_line_end(text);
  return run_action(engine, std::string_view(text));
}

namespace {

// The codes a line carries out, as performed_actions gives them, of a
// line cut at its first line end already.
PerformedActions performed_actions_of_cut(std::string_view line) {
  PerformedActions performed;
  for (std::uint32_t codes = ACTION_CODE_SEARCH.in(line); codes != 0; codes &= codes - 1) {
    const auto code = static_cast<std::uint8_t>(std::countr_zero(codes));
    performed.add(PerformedAction{code, line.find(ACTION_CODES[code].info.code)});
    if (ACTION_CODES[code].info.flow != ActionFlow::GoesOn) break;
  }
  return performed;
}

}  // namespace

PerformedActions performed_actions(std::string_view line) {
  line = line.substr(0, line.find('\r'));
  return performed_actions_of_cut(line.substr(0, line.find('\n')));
}

std::int16_t run_action(Engine& engine, std::string_view text) {
  text = text.substr(0, text.find('\r'));
  text = text.substr(0, text.find('\n'));
  // The line does not change while its codes run.
  for (const PerformedAction& performed : performed_actions_of_cut(text)) {
    const ActionCode& action = ACTION_CODES[performed.code];
    if (!engine.budget.take(search_steps(engine, action.searches))) return 0;
    action.run(engine, ActionArguments(engine, text, performed.at, action.info.code.size()));
    if (action.info.flow == ActionFlow::StopsTable) return 1;
  }
  return 0;
}

}  // namespace kadrune
