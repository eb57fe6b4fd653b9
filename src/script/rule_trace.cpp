/*
 * Turns the evaluator's events into lines of text for a trace sink. An event builds its line from
 * the script place and the stored text of that line. A failed token is also split into a code word
 * and arguments, and the world is looked up for each condition code found in that word. The
 * lookups read the engine as it stands at the time of the event, so a token is explained truly
 * only while the state it was tested against is unchanged. The typed line is kept from the
 * beginning of an evaluation, which must therefore be told before its tokens.
 */
#include "script/rule_trace.h"

#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "engine.h"
#include "script/conditions.h"
#include "script/script_table.h"
#include "world/game_clock.h"
#include "world/text_field.h"

namespace kadrune {

namespace {

// Without a space, find gives npos and the whole text is the word; an empty text gives an empty
// word.
std::string_view first_word(std::string_view text) { return text.substr(0, text.find(' ')); }

std::string where_is(std::int16_t location) {
  return location == USER_LOCATION ? std::string("is carried")
                                   : "is at " + std::to_string(location);
}

// The first record whose key is the name, as the tests look it up.
template <typename Records>
auto first_named(const Records& records, std::int16_t count, std::string_view name) -> const
    typename Records::value_type* {
  // The count bounds the search, not the size of the container: records from count on are not
  // looked at. Of two records with one name, the first is found.
  for (std::int16_t i = 0; i < count; ++i) {
    if (field_text(records[static_cast<std::size_t>(i)].name) == name) {
      return &records[static_cast<std::size_t>(i)];
    }
  }
  return nullptr;
}

const ItemRecord* item_named(const Engine& engine, std::string_view name) {
  return first_named(engine.items.records, engine.items.item_count, name);
}
const PersonRecord* person_named(const Engine& engine, std::string_view name) {
  return first_named(engine.persons.records, engine.persons.person_count, name);
}

std::string count_of_fired_rules(const Engine& engine) {
  return "the count of fired rules is " + std::to_string(engine.fired_rules);
}

// The clock or insanity field that a comparison code reads, by its last
// letter: D, H, M or I.
std::string compared_field(const Engine& engine, std::string_view code) {
  const GameState& s = engine.state;
  // The code must not be empty. Any last letter but D, H and M is told as the insanity.
  switch (code.back()) {
    case 'D':
      return "the day is " + std::to_string(s.day);
    case 'H':
      return "the hour is " + std::to_string(s.hour);
    case 'M':
      return "the minute is " + std::to_string(s.minute);
    default:
      return "the insanity is " + std::to_string(s.insanity);
  }
}

// What the world holds that one condition code reads, its arguments being
// the token's text after the code word.
std::string explain_code(const Engine& engine, std::string_view typed,
                         const ConditionCodeInfo& info, std::string_view arguments) {
  using Form = ConditionArgumentForm;
  // For "TIL KEY USER" the arguments are "KEY USER" and the name is "KEY". The forms that take an
  // item alone look up the whole arguments instead, spaces included.
  std::string_view name = first_word(arguments);
  switch (info.arguments) {
    case Form::None:
      if (info.code == "NOT") return count_of_fired_rules(engine);
      if (info.code == "UID") {
        return engine.state.alive == 1 ? "the player is alive" : "the player is not alive";
      }
      // A code without arguments that is added to the catalogue is told as never holding until it
      // gets a case of its own here.
      return std::string(info.code) + (info.code == "ALT" ? " always holds" : " never holds");
    case Form::ItemName: {
      const ItemRecord* item = item_named(engine, arguments);
      if (item == nullptr) return "no item is named " + std::string(arguments);
      return std::string(arguments) + (item->status == 1 ? " is OK" : " is not OK");
    }
    // Only where the item is gets told: the place asked for stands in the token, which the trace
    // line quotes just before.
    case Form::ItemAndLocation: {
      const ItemRecord* item = item_named(engine, name);
      if (item == nullptr) return "no item is named " + std::string(name);
      return std::string(name) + " " + where_is(item->location);
    }
    case Form::PersonAndLocation: {
      const PersonRecord* person = person_named(engine, name);
      if (person == nullptr) return "no person is named " + std::string(name);
      return std::string(name) + " is at " + std::to_string(person->location);
    }
    case Form::Person: {
      const PersonRecord* person = person_named(engine, name);
      if (person == nullptr) return "no person is named " + std::string(name);
      return std::string(name) + (person->alive == 1 ? " is alive" : " is not alive");
    }
    case Form::FlagAndNumber: {
      const PuzzleTable& flags = engine.puzzles;
      for (std::int16_t i = 0; i < flags.puzzle_flag_count; ++i) {
        const PuzzleFlag& flag = flags.records[static_cast<std::size_t>(i)];
        if (field_text(flag.name) == name) {
          // The value is read as a signed byte: 255 is told as -1.
          return std::string(name) + " is " + std::to_string(static_cast<std::int8_t>(flag.value));
        }
      }
      return "no flag is named " + std::string(name);
    }
    case Form::Room:
      return "the player is at " + std::to_string(engine.state.room);
    case Form::Number:
      return compared_field(engine, info.code);
    case Form::Phrase:
      return "the typed line is \"" + std::string(typed) + "\"";
    case Form::WeightOrItem: {
      std::string free =
          "the free weight is " + std::to_string(WEIGHT_LIMIT - engine.state.carried_weight);
      // The first character decides: "25" is a weight and needs no lookup, "KEY" is looked up as
      // an item.
      if (!arguments.empty() && arguments[0] >= '0' && arguments[0] <= '9') return free;
      const ItemRecord* item = item_named(engine, arguments);
      if (item == nullptr) return "no item is named " + std::string(arguments) + "; " + free;
      return std::string(arguments) + " weighs " + std::to_string(item->weight) + "; " + free;
    }
  }
  // With no default in the switch, a compiler can warn of a form left out; such a form would be
  // explained by an empty text.
  return {};
}

}  // namespace

std::string RuleTrace::explain_token(std::string_view token) const {
  if (token.empty()) return "an empty token never holds";
  std::size_t space = token.find(' ');
  std::string_view code_word = token.substr(0, space);
  std::string_view arguments =
      space == std::string_view::npos ? std::string_view() : token.substr(space + 1);
  // Trailing spaces are cut from a token but leading ones are not, so "? KEY" arrives as " KEY",
  // with an empty code word.
  if (code_word.empty()) return "a space after '?' leaves no code word";
  std::string told;
  for (const ConditionCodeInfo& info : condition_catalogue()) {
    // A code counts wherever it stands in the word, not only when it is the whole of it: "ALTUID"
    // is explained for both ALT and UID, each given the same arguments.
    if (code_word.find(info.code) == std::string_view::npos) continue;
    if (!told.empty()) told += "; ";
    told += explain_code(engine_, typed_, info, arguments);
  }
  if (told.empty()) return "no condition code in " + std::string(code_word);
  return told;
}

std::string RuleTrace::file_of(const ScriptTable& table) const {
  return script_file_of(engine_, table);
}

// Within the table, the number is the one stored with the entry when the file was read, not worked
// out from the index.
std::string RuleTrace::at(const ScriptTable& table, std::int16_t index) const {
  return script_place(engine_, table, index) + ": ";
}

// The index must lie inside the table: nothing here checks it. The line end is cut from a copy, so
// the table keeps its text.
std::string RuleTrace::text_of(const ScriptTable& table, std::int16_t index) {
  std::string text(table.lines[static_cast<std::size_t>(index)].text());
  cut_line_end(text);
  return text;
}

void RuleTrace::put(const std::string& line) { sink_.write(line + "\n"); }

void RuleTrace::evaluation_began(const ScriptTable& table, std::string_view typed) {
  // Copied into a string of its own, since the view need not outlive this call and later tokens
  // quote it.
  typed_ = typed;
  put("== " + file_of(table) + ": " + (&table == &engine_.general_script ? "general" : "room") +
      " rules for \"" + std::string(typed) + "\" at " + format_game_time(engine_.state));
}

// Brings out what was written since the last action. An action that ends the game skips this call,
// which is why action_run flushes for itself.
void RuleTrace::evaluation_ended(const ScriptTable&) { sink_.flush(); }

void RuleTrace::rule_tested(const ScriptTable& table, std::int16_t index) {
  put(at(table, index) + "rule tested: " + text_of(table, index));
}

void RuleTrace::token_failed(const ScriptTable& table, std::int16_t index, std::string_view token,
                             int held) {
  // Zero means that no code held, and the world is looked up to say why. Otherwise too many did:
  // if both codes of one word hold, held is 2, and the count itself is the explanation.
  if (held == 0) {
    put(at(table, index) + "token failed: " + std::string(token) + " (" + explain_token(token) +
        ")");
  } else {
    put(at(table, index) + "token held " + std::to_string(held) + " times: " + std::string(token) +
        " (a rule fires only when each token holds once)");
  }
}

// The observer's line_fired is told of this rule too, but is not overridden here, so a firing is
// written once.
void RuleTrace::rule_fired(const ScriptTable& table, std::int16_t index) {
  put(at(table, index) + "fired");
}

void RuleTrace::action_run(const ScriptTable& table, std::int16_t index) {
  put(at(table, index) + "action: " + text_of(table, index));
  sink_.flush();
}

void RuleTrace::line_used_up(const ScriptTable& table, std::int16_t index) {
  std::string text = text_of(table, index);
  if (text.find('?') != std::string::npos) put(at(table, index) + "used up, not tested: " + text);
}

void RuleTrace::else_taken(const ScriptTable& table, std::int16_t index) {
  put(at(table, index) + "else: the alternative actions run");
}

void RuleTrace::jumped(const ScriptTable& table, std::int16_t index, std::int16_t cursor) {
  if (cursor >= 0 && cursor < table.count) {
    put(at(table, index) + "goto: on at " + script_place(engine_, table, cursor));
  } else {
    put(at(table, index) + "goto: line " + std::to_string(script_line_of(table, cursor)) +
        " is past the end of " + file_of(table) + ", so the evaluation ends");
  }
}

void RuleTrace::loop_stopped(const ScriptTable& table, std::int16_t cursor, long steps) {
  // The cursor may lie outside the table, so only its place is written; fetching its text would
  // read past the entries.
  put(at(table, cursor) + "stopped after " + std::to_string(steps) +
      " steps: the command's budget is spent");
}

}  // namespace kadrune
