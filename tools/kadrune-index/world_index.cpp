/*
 * Builds one WorldIndex from two sources: the checker's facts about the files, and the tables of
 * an engine that is actually started on the world. index_world first groups the script lines into
 * rules and stores them by room, then looks up each exit's conditions in those stored rules, so
 * the two steps cannot change places. After that it copies items, persons, flags and words from
 * the engine, pairs them with line numbers by position and attaches their uses by name. Rooms are
 * created on demand, by a script, by an exit that leads to them or by being the start.
 */
#include "world_index.h"

#include <algorithm>
#include <memory>

#include "check_text.h"
#include "rule_coverage.h"
#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "engine.h"
#include "platform/console.h"
#include "platform/install_paths.h"
#include "platform/save_files.h"
#include "script/conditions.h"
#include "script/script_table.h"
#include "shell/turn_loop.h"
#include "text/ascii.h"
#include "world/text_field.h"

namespace kadrune::index {

namespace {

constexpr int START_ROOM = 27;
constexpr std::size_t GUARD_COLUMNS = 24;

// A line that starts with a star is an action even when it holds a question mark.
bool is_condition_line(const std::string& text) {
  return check::holds_question_mark(text) && !check::starts_with_star(text);
}

// The rules of a table: each condition line with the action lines after
// it, or with the ELSE line right after it and the action lines that run
// when the rule fails; action lines that follow no condition line (reached
// by GOTO) make a rule of their own.
std::vector<Rule> rules_of(const check::ScriptFacts& script) {
  // Each pass takes one whole rule and moves i past it. A condition, an ELSE, two actions, a
  // remark and one more action give a rule of four lines and then a rule of one, since the remark
  // ends the first rule and belongs to none.
  std::vector<Rule> rules;
  const auto& lines = script.lines;
  auto is_action = [&](std::size_t j) {
    return check::starts_with_star(lines[j].text) && !is_condition_line(lines[j].text);
  };
  for (std::size_t i = 0; i < lines.size();) {
    const bool condition = is_condition_line(lines[i].text);
    if (!condition && !is_action(i)) {
      ++i;
      continue;
    }
    Rule rule{script.name, {}};
    std::size_t j = i;
    if (condition) {
      rule.lines.push_back({RuleLine::Kind::Condition, lines[j].text, lines[j].number, {}});
      ++j;
      // ELSE is looked for only on the line right after the condition, in any case and anywhere in
      // that line. Further down, such a line ends the rule like a remark.
      if (j < lines.size() && !is_action(j) && !is_condition_line(lines[j].text) &&
          upper_cased(lines[j].text).find("ELSE") != std::string::npos) {
        rule.lines.push_back({RuleLine::Kind::Else, lines[j].text, lines[j].number, {}});
        ++j;
      }
    }
    for (; j < lines.size() && is_action(j); ++j) {
      rule.lines.push_back({RuleLine::Kind::Action, lines[j].text, lines[j].number, {}});
    }
    rules.push_back(std::move(rule));
    // j is past i by now, because line i was either a condition or an action and has been taken;
    // so the loop always advances.
    i = j;
  }
  return rules;
}

// The limit includes the dots: 24 bytes stay whole, while 25 become the first 21 and "...".
std::string shortened(std::string text) {
  if (text.size() > GUARD_COLUMNS) text = text.substr(0, GUARD_COLUMNS - 3) + "...";
  return text;
}

// The typed phrases and the other conditions of a condition line, read as
// the evaluator reads it: upper-cased, cut at every '?'.
void read_conditions(const std::string& line, Exit& exit) {
  // The tokens are views into this copy, so it has to live until the loop is done.
  std::string copy = upper_cased(line);
  std::string_view rest = copy;
  const auto catalogue = condition_catalogue();
  while (std::optional<std::string_view> token = next_condition_token(rest)) {
    FoundCodes found = find_condition_codes(*token);
    bool phrase = false, always = false;
    for (std::size_t c = 0; c < catalogue.size(); ++c) {
      // Bit c of codes stands for entry c of the catalogue: codes of binary 101 name entries 0 and
      // 2.
      if ((found.codes >> c & 1u) == 0) continue;
      std::string_view code = catalogue[c].code;
      if (code == "CPI" || code == "OWL") phrase = true;
      if (code == "ALT") always = true;
    }
    // CPI or OWL makes the token a phrase whatever else it holds. Otherwise ALT drops the token,
    // so a rule with ALT alone leaves both lists empty and its edge without conditions in the
    // label.
    if (phrase) {
      exit.phrases.push_back("\"" + std::string(found.phrase) + "\"");
    } else if (!always) {
      exit.guards.push_back(shortened(std::string(*token)));
    }
  }
}

// The engine's tables when the game first waits for the player: start-up
// and the first turn run in process, up to the read of the first line,
// where the end of the input ends the game (persons have taken their first
// step then, and the clock has ticked).
struct StartState {
  // The engine is built on the console and the saves, so it is declared last and destroyed first.
  // Held by pointers, all three keep their addresses when the struct is moved.
  std::unique_ptr<ScriptedConsole> console = std::make_unique<ScriptedConsole>();
  std::unique_ptr<DiskSaveFiles> saves;
  std::unique_ptr<Engine> engine;
};

StartState start_state(tools::WorldFolder& world) {
  StartState state;
  state.saves = std::make_unique<DiskSaveFiles>(world.folder());
  EngineOptions options;
  options.key = world.key();
  state.engine = std::make_unique<Engine>(*state.console, world, *state.saves, options);
  // Either exception ends the run but not the indexing: the engine is returned with its tables as
  // they stand at that moment.
  try {
    start_up(*state.engine);
    play_turn(*state.engine);
  } catch (const GameOver&) {
  } catch (const StartupError&) {
  }
  return state;
}

// Gives each thing the uses whose name equals its own; things that share a name all get them. A
// name used twice on one line by the same code is listed once, by two different codes twice.
template <typename Thing>
void add_uses(std::vector<Thing>& things, const check::WorldFacts& facts, check::NameKind kind,
              auto name_of) {
  for (const NameUse& use : facts.uses) {
    if (use.kind != kind) continue;
    for (Thing& thing : things) {
      if (name_of(thing) == use.name) {
        bool seen = std::any_of(thing.uses.begin(), thing.uses.end(), [&](const NameUse& u) {
          return u.at.file == use.at.file && u.at.line == use.at.line && u.code == use.code;
        });
        if (!seen) thing.uses.push_back(use);
      }
    }
  }
}

int line_of(const std::vector<int>& lines, std::size_t i) {
  return i < lines.size() ? lines[i] : 0;
}

std::vector<Word> words_of(const tools::WorldFolder& world, DataFileKind kind, auto entry_of,
                           std::int16_t count) {
  std::vector<Word> words;
  std::vector<tools::WorldLine> lines =
      world.lines(catalogue_entry(kind).name, catalogue_entry(kind).read_size);
  for (std::int16_t i = 0; i < count; ++i) {
    std::string entry = entry_of(i);
    cut_line_end(entry);
    Word word;
    std::size_t blank = entry.find(' ');
    word.word = entry.substr(0, blank);
    // A synonym entry is cut at its first blank: "lamp big lantern" gives the word "lamp" and the
    // replacement "big lantern". An entry of the other kind stays whole, blanks included.
    if (kind == DataFileKind::Synonyms && blank != std::string::npos) {
      word.replacement = entry.substr(blank + 1);
    } else if (blank != std::string::npos) {
      word.word = entry;
    }
    word.line = static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)].number : 0;
    words.push_back(std::move(word));
  }
  return words;
}

}  // namespace

std::string place_text(const WorldIndex& index, const Place& at) {
  return index.folder + "/" + at.file + ":" + std::to_string(at.line);
}

WorldIndex index_world(tools::WorldFolder& world, const check::WorldFacts& facts,
                       const std::optional<std::set<std::string>>& never_fired) {
  WorldIndex index;
  // Slashes at the end are dropped so that place_text does not double them; a path that is just
  // "/" stays.
  index.folder = world.folder().string();
  while (index.folder.size() > 1 && index.folder.back() == '/') index.folder.pop_back();
  if (const tools::WorldFile* about = world.find("world.txt")) {
    index.title = world_title(world.plain_text(about->name));
  }
  if (index.title.empty()) index.title = world.folder().filename().string();
  // A path that ends in a slash has an empty filename, so the folder's text serves as the last
  // resort.
  if (index.title.empty()) index.title = index.folder;

  // The rules, each line marked fired or not by the walkthrough.
  for (const check::ScriptFacts& script : facts.scripts) {
    std::vector<Rule> rules = rules_of(script);
    // Without a walkthrough, fired stays empty on the rule lines and both counts stay 0.
    if (never_fired) {
      for (Rule& rule : rules) {
        // A rule that only prints the quip of TFD is not counted, as the
        // coverage does not count it.
        bool conditions = false, quip_only = true;
        for (const RuleLine& line : rule.lines) {
          if (line.kind != RuleLine::Kind::Condition) continue;
          conditions = true;
          quip_only = quip_only && tools::holds_tfd(upper_cased(line.text));
        }
        if (conditions && quip_only) continue;
        for (RuleLine& line : rule.lines) {
          // ELSE lines are neither marked nor counted: a condition, an ELSE and two actions, one
          // of them never fired, add 3 to rule_lines and 2 to fired_lines.
          if (line.kind == RuleLine::Kind::Else) continue;
          ++index.rule_lines;
          // Fired means absent from the set, so the key must match its spelling exactly; a name in
          // other letter case would make the line look fired.
          line.fired = never_fired->count(script.name + ":" + std::to_string(line.number)) == 0;
          if (*line.fired) ++index.fired_lines;
        }
      }
    }
    bool ends_game = false;
    std::string scr_name;
    for (const Rule& rule : rules) {
      for (const RuleLine& line : rule.lines) {
        if (line.kind != RuleLine::Kind::Action) continue;
        const PerformedActions done = performed_actions(line.text);
        if (done.empty()) continue;
        if (done.back().info().flow == ActionFlow::EndsGame) ends_game = true;
        // The first SCR with text between its quotes names the room; one with empty quotes leaves
        // the name to a later line. The 3 skips the code itself.
        if (scr_name.empty() && done.back().info().code == std::string_view("SCR")) {
          scr_name = std::string(between_quotes(line.text, done.back().at + 3));
        }
      }
    }
    // A negative room number marks the table that holds for every room, so it gets no entry in
    // rooms.
    if (script.room < 0) {
      index.general_file = script.name;
      index.general_rules = std::move(rules);
      index.general_ends_game = ends_game;
      continue;
    }
    Room& room = index.rooms[script.room];
    room.number = script.room;
    room.file = script.name;
    room.ends_game = ends_game;
    room.name = scr_name;
    // Without an SCR, the file's very first line serves as the name if it is neither condition nor
    // action, up to its first punctuation mark: "Old mill. A wheel turns." gives "Old mill".
    if (room.name.empty() && !script.lines.empty() && script.lines.front().number == 1 &&
        !is_condition_line(script.lines.front().text) &&
        !check::starts_with_star(script.lines.front().text)) {
      const std::string& first = script.lines.front().text;
      room.name = shortened(first.substr(0, first.find_first_of(".,;:")));
    }
    room.rules = std::move(rules);
  }

  index.init.file = facts.init.name;
  for (const check::ScriptLineFact& line : facts.init.lines) {
    index.init.lines.push_back({RuleLine::Kind::Action, line.text, line.number, {}});
  }

  // The exits, each with the conditions of the rule it belongs to.
  for (const check::ExitFact& fact : facts.exits) {
    Exit exit{fact.from, fact.to, fact.at, {}, {}, false};
    const std::vector<Rule>* rules = nullptr;
    if (fact.from < 0) {
      rules = &index.general_rules;
    } else if (auto room = index.rooms.find(fact.from); room != index.rooms.end()) {
      rules = &room->second.rules;
    }
    // The conditional yields a temporary copy of the rules, which the loop keeps alive. With no
    // table for the room the copy is empty, and the exit is still listed, without conditions.
    for (const Rule& rule : rules ? *rules : std::vector<Rule>{}) {
      bool here = false, after_else = false;
      for (const RuleLine& line : rule.lines) {
        if (line.kind == RuleLine::Kind::Else) after_else = true;
        if (line.number == fact.at.line && line.kind == RuleLine::Kind::Action) here = true;
        if (here) break;
      }
      if (!here) continue;
      if (rule.lines.front().kind == RuleLine::Kind::Condition) {
        read_conditions(rule.lines.front().text, exit);
      }
      exit.when_failed = after_else;
      break;
    }
    index.exits.push_back(std::move(exit));
    // This creates the room when no script did; its file then stays empty, which map_dot shows as
    // "no room file".
    Room& to = index.rooms[fact.to];
    to.number = fact.to;
    to.led_to = true;
  }
  // The start room is entered even if no script or exit mentions it.
  Room& start = index.rooms[START_ROOM];
  start.number = START_ROOM;
  start.start = true;

  // The tables as the game has them when it first waits for the player.
  StartState state = start_state(world);
  // e refers into state, which must therefore outlive all the reads below, those in the lambdas
  // for the words included.
  const Engine& e = *state.engine;
  index.start_notes = state.console->warnings();
  for (std::int16_t i = 0; i < e.items.item_count; ++i) {
    const ItemRecord& record = e.items.records[static_cast<std::size_t>(i)];
    // The values are placed by position, so a change in the order of Item's fields must be made
    // here too.
    index.items.push_back(Item{std::string(field_text(record.name)),
                               std::string(field_text(record.description)), record.weight,
                               record.location, record.status == 1,
                               line_of(facts.item_lines, static_cast<std::size_t>(i)),
                               {}});
  }
  for (std::int16_t i = 0; i < e.persons.person_count; ++i) {
    const PersonRecord& record = e.persons.records[static_cast<std::size_t>(i)];
    Person person{std::string(field_text(record.name)),
                  std::string(field_text(record.display_name)),
                  record.alive == 1,
                  record.location,
                  {},
                  line_of(facts.person_lines, static_cast<std::size_t>(i)),
                  {}};
    // Both limits are needed: a stop_count above MAX_STOPS must not lead the loop past that many
    // stops.
    for (std::int16_t s = 0; s < record.stop_count && s < static_cast<std::int16_t>(MAX_STOPS); ++s) {
      person.stops.push_back(record.stops[static_cast<std::size_t>(s)]);
    }
    index.persons.push_back(std::move(person));
  }
  for (std::int16_t i = 0; i < e.puzzles.puzzle_flag_count; ++i) {
    const PuzzleFlag& record = e.puzzles.records[static_cast<std::size_t>(i)];
    // The cast reads the value as a signed byte, so 255 shows as -1.
    index.flags.push_back(Flag{std::string(field_text(record.name)),
                               static_cast<signed char>(record.value),
                               line_of(facts.flag_lines, static_cast<std::size_t>(i)),
                               {}});
  }
  // Uses can be attached only now that the tables are filled. Persons are matched by key, not by
  // the name they are displayed under.
  add_uses(index.items, facts, check::NameKind::Item, [](const Item& t) { return t.name; });
  add_uses(index.persons, facts, check::NameKind::Person, [](const Person& t) { return t.key; });
  add_uses(index.flags, facts, check::NameKind::Flag, [](const Flag& t) { return t.name; });
  // Pages have no table in the engine: a page is created at its first use and collects the later
  // ones.
  for (const NameUse& use : facts.uses) {
    if (use.kind != check::NameKind::Page) continue;
    auto page = std::find_if(index.pages.begin(), index.pages.end(),
                             [&](const Page& p) { return p.name == use.name; });
    if (page == index.pages.end()) page = index.pages.insert(index.pages.end(), Page{use.name, {}});
    page->uses.push_back(use);
  }
  // Until here the pages stand in order of first use.
  std::sort(index.pages.begin(), index.pages.end(),
            [](const Page& a, const Page& b) { return a.name < b.name; });

  index.synonyms = words_of(
      world, DataFileKind::Synonyms,
      [&](std::int16_t i) { return e.words.synonyms.entries[static_cast<std::size_t>(i)]; },
      e.words.synonyms.count);
  index.noise_words = words_of(
      world, DataFileKind::NoiseWords,
      [&](std::int16_t i) { return e.words.noise_words.entries[static_cast<std::size_t>(i)]; },
      e.words.noise_words.count);
  index.items_file = world.name_in_folder(catalogue_entry(DataFileKind::Items).name);
  index.persons_file = world.name_in_folder(catalogue_entry(DataFileKind::Persons).name);
  index.flags_file = world.name_in_folder(catalogue_entry(DataFileKind::PuzzleFlags).name);
  index.synonyms_file = world.name_in_folder(catalogue_entry(DataFileKind::Synonyms).name);
  index.noise_words_file = world.name_in_folder(catalogue_entry(DataFileKind::NoiseWords).name);
  return index;
}

}  // namespace kadrune::index
