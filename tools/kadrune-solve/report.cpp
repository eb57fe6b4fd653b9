/*
 * Turns the Result of a finished search into the text the user reads and into the input lines that
 * replay the win. format_report builds one string from top to bottom, from the win or its absence
 * down to the summary line. The helpers before it each return a piece of text and share no state,
 * so the order of the report is decided in that one function. How firmly things are worded depends
 * on what the search proved: result.bounded, result.decided and result.won choose between proven
 * and unproven sentences.
 */
#include "report.h"

#include <cstdio>
#include <vector>

namespace kadrune::solve {

namespace {

// Caps the lists of dead ends, deaths and stuck commands at twenty entries each; their headings
// still count all of them. The list of rule lines that never fired has no cap.
constexpr std::size_t SHOWN_GROUPS = 20;

// An empty line stands for the first state itself, which no command led to, so it gets words
// instead of a blank.
std::string commands_of(const Line& line) {
  if (line.commands.empty()) return "(the start)";
  std::string text;
  for (const std::string& command : line.commands) {
    if (!text.empty()) text += ", ";
    text += command;
  }
  return text;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The line number rides along as part of the last path component: folder world and GP.DAT:12 give
// world/GP.DAT:12 where the separator is a slash.
std::string at(const std::filesystem::path& folder, const std::string& file_line) {
  return (folder / file_line).string();
}

// Three items become "a, b and c", two become "a and b". The test for i == 0 comes first so that a
// single item, which is also the last, gets no "and" before it.
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    text += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// What the search does with what the world can read of the time, in
// sentences.
std::string time_text(const Result& result) {
  std::vector<std::string> kept;
  std::vector<std::string> left;
  // Puts a thing the world can read into kept when the search's key holds it, else into left. What
  // the world cannot read is dropped, whatever the key holds.
  auto sort = [&](bool readable, bool in_key, const char* what) {
    if (readable) (in_key ? kept : left).emplace_back(what);
  };
  sort(result.readable.clock, result.key.clock, "the clock");
  sort(result.readable.moves, result.key.moves, "the move count");
  sort(result.readable.random, result.key.random, "the random draws");
  // Turns false once an entry of person_rooms is false; an empty list leaves it true. The call
  // after the loop passes false for in_key, so the persons are named among what is left out or not
  // at all.
  bool persons_kept = true;
  for (bool kept_room : result.key.person_rooms) persons_kept = persons_kept && kept_room;
  sort(!persons_kept, false, "where the persons on a timetable are");
  if (kept.empty() && left.empty()) {
    return "time: No rule, timetable or random draw reads the clock or the move count, so the "
           "search loses nothing by leaving them out.\n";
  }
  std::vector<std::string> all = kept;
  all.insert(all.end(), left.begin(), left.end());
  std::string text = "time: The world reads " + listed(all) + ".";
  if (left.empty()) {
    return text + " The search tells states apart by " + (all.size() == 1 ? "it" : "them") +
           ", so it misses no win.\n";
  }
  return text + " The search counts two states as one when they differ only in " + listed(left) +
         ", so it can miss a win that needs a certain time, and a dead end it reports may not "
         "be one; --exact-time tells them apart.\n";
}

// What a bound or an interrupt stopped, one line each.
std::string stop_text(const Result& result) {
  const Options& bounds = result.bounds;
  std::string text;
  if (result.states_bounded) {
    text += "bound: the search from the start stopped at " +
            plural(bounds.max_states, "state", "states") + " (--max-states)\n";
  }
  if (result.depth_bounded) {
    text += "bound: the search from the start stopped at " +
            plural(static_cast<std::size_t>(bounds.max_depth), "move", "moves") +
            " from the start (--max-depth)\n";
  }
  // The two flags above can both add a line, but stopped holds a single value, so at most one line
  // comes from here.
  switch (result.stopped) {
    case Stop::Turns:
      text += "bound: the searches stopped at " +
              plural(bounds.max_turns, "turn", "turns") + " played (--max-turns)\n";
      break;
    case Stop::Memory:
      // The shift turns bytes into MiB, rounding down: 1610612736 bytes print as 1536.
      text += "bound: the searches stopped at " + std::to_string(bounds.max_memory >> 20) +
              " MiB of stored states (--max-memory)\n";
      break;
    case Stop::Interrupted:
      text += "interrupted: the searches stopped at Ctrl-C; this is what they had found\n";
      break;
    case Stop::None:
      break;
  }
  return text;
}

// The dead ends' heading: what was proven, and what was not.
std::string dead_ends_text(const Result& result) {
  const std::size_t found = result.dead_ends.size();
  const bool all_decided = result.decided == result.near_states;
  std::string text = "dead ends: ";
  if (found > 0) {
    text += plural(found, "command makes", "commands make") +
            " the game unwinnable (proven: no state it leads to can win)";
    // With 480 of 500 near states decided this prints 20 of the 500. It goes before the note on
    // farther states, so the heading carries at most one reservation.
    if (!all_decided) {
      text += "; more may exist: " + std::to_string(result.near_states - result.decided) +
              " of the " + std::to_string(result.near_states) +
              " states near the start are undecided";
    } else if (result.bounded) {
      text += "; farther states were not all searched";
    }
    return text + "\n";
  }
  if (!result.bounded) {
    return text + "0 commands make the game unwinnable (proven: every state was explored)\n";
  }
  // Needs both a win and a verdict on each near state, since the sentence claims that all of them
  // can still win. If either is missing, the weaker sentence below is used.
  if (result.won && all_decided) {
    return text + "none within the " + std::to_string(result.near_states) +
           " states near the start (proven: each can still win); farther states were not "
           "all searched\n";
  }
  return text + "no dead end found within " + plural(result.states, "state", "states") +
         " (not proven)\n";
}

}  // namespace

std::string format_report(const Result& result, const std::filesystem::path& folder) {
  std::string out;
  if (result.won) {
    out += "won in " + plural(result.win.commands.size(), "move", "moves");
    if (!result.novelty.empty()) {
      out += " (by the novelty search";
      // The length before shortening: 3 opening commands and 120 found moves make 123, so a win of
      // 80 moves reads "shortened from 123". When the lengths are equal nothing is added.
      const std::size_t found = result.from_commands + result.found_moves;
      if (found > result.win.commands.size()) out += ", shortened from " + std::to_string(found);
      out += ": a shorter win may exist)";
    }
    if (result.from_commands > 0) {
      out += " (the first " + std::to_string(result.from_commands) + " given by --from)";
    }
    out += ":\n";
    for (const std::string& command : result.win.commands) out += "  " + command + "\n";
  } else {
    // Failing to find a win proves there is none only if no bound cut the search, hence the two
    // wordings.
    out += result.bounded ? "no win found within the bounds\n"
                          : "no win: every state the game can reach was explored\n";
  }
  out += dead_ends_text(result);
  for (std::size_t i = 0; i < result.dead_ends.size() && i < SHOWN_GROUPS; ++i) {
    const DeadEnd& dead = result.dead_ends[i];
    // An empty command marks the starting state as the dead end, with no command to blame.
    out += "  " + (dead.command.empty() ? std::string("(the start)") : dead.command) + " (" +
           plural(dead.ways, "state", "states") + "), first after: " + commands_of(dead.shortest) +
           "\n";
  }
  if (result.dead_ends.size() > SHOWN_GROUPS) {
    out += "  and " + std::to_string(result.dead_ends.size() - SHOWN_GROUPS) + " more\n";
  }
  out += "deaths: " + plural(result.deaths.size(), "action ends", "actions end") +
         " the game with DIE\n";
  for (std::size_t i = 0; i < result.deaths.size() && i < SHOWN_GROUPS; ++i) {
    const Death& death = result.deaths[i];
    out += "  " + at(folder, death.rule) + " (" + plural(death.ways, "way", "ways") +
           "), first after: " + commands_of(death.shortest) + "\n";
  }
  if (!result.stuck.empty()) {
    out += "stuck: " + plural(result.stuck.size(), "command waits", "commands wait") +
           " for an answer (a room file missing?)\n";
    for (std::size_t i = 0; i < result.stuck.size() && i < SHOWN_GROUPS; ++i) {
      out += "  " + result.stuck[i].rule + ", first after: " +
             commands_of(result.stuck[i].shortest) + "\n";
    }
  }
  out += "never fired: " + std::to_string(result.never_fired.lines.size()) + " of " +
         plural(result.never_fired.rule_lines, "rule line", "rule lines") + "\n";
  // lines and texts run in parallel: texts[i] is the wording of the rule at lines[i], so the two
  // must have the same length.
  for (std::size_t i = 0; i < result.never_fired.lines.size(); ++i) {
    out += "  " + at(folder, result.never_fired.lines[i]) + ": " + result.never_fired.texts[i] +
           "\n";
  }
  out += time_text(result);
  out += stop_text(result);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", result.seconds);
  // A run too short to measure would divide by zero, so it reports 0 states/s. The cast further
  // down drops the fraction: 1000 states in 3 s print as 333.
  double rate = result.seconds > 0 ? static_cast<double>(result.states) / result.seconds : 0;
  out += "kadrune-solve: " + plural(result.states, "state", "states") + " explored (" +
         std::to_string(result.expanded) + " expanded, " +
         plural(result.turns, "turn", "turns") + " played), depth " +
         std::to_string(result.depth) + ", " + seconds + " s, " +
         std::to_string(static_cast<long long>(rate)) + " states/s, " +
         plural(result.moves, "move", "moves");
  if (!result.novelty.empty()) {
    std::size_t kept = 0;
    std::size_t stages = 0;
    // States are summed over all the passes, but a stage is counted at its pass of width 1, so
    // passes of widths 1, 2 and 1 make two stages.
    for (const NoveltySearch& search : result.novelty) {
      kept += search.states;
      if (search.width == 1) ++stages;
    }
    out += "; novelty search: " + plural(stages, "stage", "stages") + ", " +
           plural(kept, "state", "states") + " kept";
  }
  if (result.probes > 0) {
    out += "; " + plural(result.probes, "search", "searches") + " for the win from a state";
  }
  return out + "\n";
}

// Writes startup_keys empty lines, then each command followed by as many empty lines as its pauses
// took: one startup key and the command N with two pauses give an empty line, N, and two empty
// lines. win.keys must have an entry for each command, and no count may be negative, as the cast
// to an unsigned size would make it huge.
std::string walkthrough_text(const Result& result) {
  std::string text(static_cast<std::size_t>(result.startup_keys), '\n');
  for (std::size_t i = 0; i < result.win.commands.size(); ++i) {
    text += result.win.commands[i] + "\n";
    text += std::string(static_cast<std::size_t>(result.win.keys[i]), '\n');
  }
  return text;
}

}  // namespace kadrune::solve
