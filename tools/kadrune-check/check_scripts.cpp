// The checks of the scripts: which lines the scan reaches, the condition
// lines and the names they use.
#include <algorithm>
#include <cstdint>
#include <set>

#include "checker.h"
#include "datafiles/line_fields.h"
#include "script/conditions.h"
#include "text/ascii.h"
#include "text/normalize.h"

namespace kadrune::check {

namespace {

// The labels the GOTO lines of a table name, each with its ':'.
void add_goto_labels(const ScriptFile& script, std::vector<std::string>& labels) {
  // Only a line that starts with '*' and holds "GOTO " in capitals counts. The 5 skips those five
  // characters, so "*GOTO CELLAR" gives the label "CELLAR:". The same label may be entered more
  // than once; the callers only test whether a line holds one of them, so repeats change nothing.
  for (int j = 0; j < script.count(); ++j) {
    std::string text = bare(script.line(j));
    std::size_t goto_at = text.find("GOTO ");
    if (!starts_with_star(text) || goto_at == std::string::npos) continue;
    std::string label(nth_word(text.substr(goto_at + 5), 1));
    if (!label.empty()) labels.push_back(label + ":");
  }
}

}  // namespace

// Walks the table as a worklist of scan starts. From each start it goes forward to the first line
// holding '?', marks what it passes as evaluated, and queues the two places where the scan can go
// on: after the rule fired and after it failed. Action lines reached on the way are marked in
// runs. Both marks mean "on some path", not "on every path". An empty table gives two empty
// vectors.
Reach Checker::reach_of(const ScriptFile& script) {
  const int n = script.count();
  // Both vectors start all false with one entry per script line, so the callers can index them
  // with the same i they use for script.line.
  Reach reach{std::vector<bool>(static_cast<std::size_t>(n)),
              std::vector<bool>(static_cast<std::size_t>(n))};
  auto at = [&](int i) -> std::string { return script.line(i); };
  std::vector<int> scan_from;
  // Holds each start ever queued, including those already popped. Two rules often lead to the same
  // next line, and without this set a table with many rules would be walked again for each path
  // through it.
  std::set<int> scanned;
  // Runs an action block from line i on; returns the index of the line that
  // ended it (used up), or n.
  auto block = [&](int i) {
    for (; i < n; ++i) {
      // The last line ends the block even when it starts with '*', so runs stays false there. With
      // action lines at 3 and 4 and "." at 5, block(3) marks 3 and 4 and returns 5.
      if (i == n - 1 || !starts_with_star(at(i))) return i;
      reach.runs[static_cast<std::size_t>(i)] = true;
    }
    // Reached when i starts at n or beyond, as after an ELSE on the last line. The caller then
    // resumes past the end, which resume ignores.
    return n;
  };
  auto resume = [&](int i) {
    // Indexes past the end are dropped here, so callers may pass end + 1 without a check of their
    // own. The insert must succeed before the push: that bounds the worklist to n starts and makes
    // the loop below end.
    if (i < n && scanned.insert(i).second) scan_from.push_back(i);
  };
  resume(0);
  // A GOTO may put the cursor on any label line: its block goes on from there.
  std::vector<std::string> labels;
  add_goto_labels(script, labels);
  // A label is looked for anywhere in the line and as written, without a change of case. The loop
  // is skipped when the table has no GOTO.
  for (int i = 0; i < n && !labels.empty(); ++i) {
    for (const std::string& label : labels) {
      if (at(i).find(label) == std::string::npos) continue;
      // The block starts on the label line itself. Without a '*' in front, that line ends the
      // block at once and the scan resumes on the next line; with one, it is marked as run and the
      // actions below it follow.
      resume(block(i) + 1);
      // One label is enough: a second match on this line would start the same block and resume at
      // the same index.
      break;
    }
  }
  // Starts are taken from the back, but the order does not matter, since marks are only ever set
  // and each start is handled once.
  while (!scan_from.empty()) {
    int p = scan_from.back();
    scan_from.pop_back();
    for (; p < n; ++p) {
      reach.evaluated[static_cast<std::size_t>(p)] = true;
      // The last line is marked as evaluated but not followed as a condition. This also keeps p +
      // 1 inside the table for the code below.
      if (p == n - 1) break;
      // The test does not look for '*', so an action line holding '?' is taken as a condition when
      // the scan gets to it. check_script warns of that case.
      if (!holds_question_mark(at(p))) continue;
      // Fired: the block runs; an end line holding ELSE uses up one more.
      int end = block(p + 1);
      if (end < n) {
        int next = end + 1;
        // With a condition at 0, "ELSE" at 1, an action at 2 and "." at 3, the fired path ends its
        // block at 1, skips 2 as well and resumes at 3. The search is on the stored text, so
        // "else" in small letters uses up nothing here.
        if (at(end).find("ELSE") != std::string::npos && next < n) ++next;
        resume(next);
      }
      // Failed: the next line is used up; holding ELSE, the alternative runs.
      int used = p + 1;
      // In the same example the failed path finds ELSE at 1, runs the block from 2, which ends at
      // 3, and resumes at 4. The line is upper-cased first, so here "else" counts too.
      if (upper_cased(at(used)).find("ELSE") != std::string::npos) {
        int alt_end = block(used + 1);
        resume(alt_end + 1);
      } else {
        resume(used + 1);
      }
      // Both ways on are queued by now. Walking further from p would mark lines as evaluated that
      // either path may use up.
      break;
    }
  }
  return reach;
}

namespace {

// Whether every token of a condition line is ALT alone: the rule always
// fires.
bool always_fires(const std::string& stored) {
  // The bit for ALT is its index in the catalogue, and it is compared below with the mask from
  // condition_codes_in. The two must number the codes alike, so a change to one order has to be
  // made in both.
  std::uint32_t alt = 0;
  const auto catalogue = condition_catalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    if (catalogue[i].code == "ALT") alt = std::uint32_t{1} << i;
  }
  std::string copy = bare(upper_cased(stored));
  bool any = false;
  for (std::size_t at = copy.find('?'); at != std::string::npos; at = copy.find('?', at + 1)) {
    // After the last '?' the inner find gives npos, and the resulting length is far too large;
    // substr cuts it at the end of the string, so the last token needs no special case.
    std::string token = copy.substr(at + 1, copy.find('?', at + 1) - at - 1);
    // Only the first word of the token is looked at. The mask must equal ALT's bit exactly, so a
    // word holding ALT and another code, or no code, makes the whole line not certain to fire.
    if (condition_codes_in(token.substr(0, token.find(' '))) != alt) return false;
    any = true;
  }
  // A line without '?' has no token that could fail, so it must be told apart here from one whose
  // tokens are all ALT.
  return any;
}

// Whether the line holds one of the labels: the cursor may land on it.
bool holds_a_goto_label(const std::string& line, const std::vector<std::string>& labels) {
  // A plain substring test, the same as reach_of uses for its label lines. An empty list of labels
  // gives false.
  return std::any_of(labels.begin(), labels.end(), [&](const std::string& label) {
    return line.find(label) != std::string::npos;
  });
}

}  // namespace

// The first rule that always fires and ends the scan with DEL: every rule
// after it is dead, unless a GOTO can put the cursor past it.
void Checker::check_hiding_rule(const ScriptFile& script, const Reach& reach) {
  // Looks for one rule only and reports at most one error per table. A candidate must be certain
  // to be reached, certain to fire and certain to stop the scan; where one of these is in doubt
  // the rule is passed over, so the error is not given for a table that may work.
  const int n = script.count();
  std::vector<std::string> labels;
  // Labels are gathered from the general table and all the rooms, not just from this script, so a
  // GOTO written in another table also counts as a way past the rule.
  if (general_) add_goto_labels(*general_, labels);
  for (const auto& room : rooms_) add_goto_labels(*room, labels);

  for (int k = 0; k < n; ++k) {
    const std::string line = script.line(k);
    // A line the scan cannot reach hides nothing, and check_script reports it by itself.
    if (starts_with_star(line) || !holds_question_mark(line) ||
        !reach.evaluated[static_cast<std::size_t>(k)]) {
      continue;
    }
    // Reached on every path: the line before neither ends a fired rule's
    // actions nor holds the ELSE that uses up the line after it.
    if (k > 0 && (reach.runs[static_cast<std::size_t>(k - 1)] ||
                  upper_cased(script.line(k - 1)).find("ELSE") != std::string::npos)) {
      continue;
    }
    if (!always_fires(line)) continue;
    bool deletes = false;
    int end = k + 1;
    // The step runs once more after deletes is set, so end is then the line after the stopping
    // action. With the rule at 4 and the DEL action at 5, end is 6 and the count of hidden rules
    // starts there. The last line is left out because an action there does not run.
    for (; end < n - 1 && starts_with_star(script.line(end)) && !deletes; ++end) {
      PerformedActions done = performed_actions(bare(script.line(end)));
      if (done.empty()) continue;
      // One line may perform several actions; the flow of the last one performed decides how the
      // line ends.
      ActionFlow flow = done.back().info().flow;
      // A GOTO moves the cursor before a later stop can be reached, so deletes stays false and the
      // rule is not taken as hiding anything.
      if (done.back().info().code == "GOTO") break;
      deletes = flow == ActionFlow::StopsTable || flow == ActionFlow::EndsGame;
    }
    if (!deletes) continue;
    int hidden = 0;
    for (int j = end; j < n; ++j) {
      // One label line anywhere after the rule is enough to give up on the whole table: the cursor
      // could land there and bring the rules below it back into the scan.
      if (holds_a_goto_label(script.line(j), labels)) return;
      // Only rules that reach_of found reachable are counted. The others have an error of their
      // own from check_script and would be told twice.
      if (!starts_with_star(script.line(j)) && holds_question_mark(script.line(j)) &&
          reach.evaluated[static_cast<std::size_t>(j)]) {
        ++hidden;
      }
    }
    if (hidden > 0) {
      error(script.name, script.numbers[static_cast<std::size_t>(k)],
            "this rule always fires and ends the scan of the table: the " + std::to_string(hidden) +
                (hidden == 1 ? " rule after it is" : " rules after it are") + " never evaluated");
    }
    // Leaves even when nothing was hidden. The scan does not get past this rule, so a later rule
    // of the same kind has nothing more to tell.
    return;
  }
}

// A line cut off from its rule by the piece of a long line before it (the
// action lines between them included) follows from that long line.
void Checker::error_unless_from_piece(const ScriptFile& script, int i, const std::string& message) {
  const Where at{script.name, script.numbers[static_cast<std::size_t>(i)]};
  int k = i - 1;
  // Steps back over whole action lines only. It stops on the first line that is not an action, or
  // on one whose number equals the number before it, which is a piece itself.
  while (k > 0 && starts_with_star(script.line(k)) &&
         script.numbers[static_cast<std::size_t>(k)] !=
             script.numbers[static_cast<std::size_t>(k - 1)]) {
    --k;
  }
  // The test of k comes first because k is -1 when i is 0, and numbers[k - 1] must stay inside the
  // vector.
  if (k > 0 && script.numbers[static_cast<std::size_t>(k)] ==
                   script.numbers[static_cast<std::size_t>(k - 1)]) {
    // The key is the name within the world folder and the file line number. When no long line was
    // recorded there, the message falls through to an ordinary error.
    auto root = long_lines_.find(
        {world_.name_in_folder(script.name), script.numbers[static_cast<std::size_t>(k)]});
    if (root != long_lines_.end()) {
      follows_from(root->second, at, message);
      return;
    }
  }
  error(at.file, at.line, message);
}

// Sorts each line into condition, action or other, and compares its place with the marks of
// reach_of before checking its content. Content is checked for unreachable lines too, so one run
// shows the faults of both kinds.
void Checker::check_script(ScriptFile& script) {
  const int n = script.count();
  if (n == 0) return;
  Reach reach = reach_of(script);
  check_hiding_rule(script, reach);
  for (int i = 0; i < n; ++i) {
    const std::string& stored = script.line(i);
    const Where at{script.name, script.numbers[static_cast<std::size_t>(i)]};
    std::string text = bare(stored);
    // The '*' wins over '?': a line with both is handled as an action here, although the scan may
    // read it as a condition.
    bool action = starts_with_star(stored);
    bool condition = holds_question_mark(stored) && !action;
    bool last = i == n - 1;
    // True when the scan may have read the line before as a condition, which is the only place
    // where a failed rule looks for ELSE. An action line holding '?' does not count for this.
    bool after_condition = i > 0 && holds_question_mark(script.line(i - 1)) &&
                           !starts_with_star(script.line(i - 1)) &&
                           reach.evaluated[static_cast<std::size_t>(i - 1)];

    if (condition) {
      if (last) {
        error(at.file, at.line,
              "a condition line on the last line of a table is never evaluated; end the file "
              "with a line such as '.'");
      } else if (!reach.evaluated[static_cast<std::size_t>(i)]) {
        error_unless_from_piece(script, i,
                                "this condition line is never evaluated: the line after a "
                                "condition line is always used up; put a line such as '.' "
                                "between the rules");
      } else if (i > 0 && reach.runs[static_cast<std::size_t>(i - 1)]) {
        warning(at.file, at.line,
                "this condition line follows the action lines of the rule above directly: when "
                "that rule fires, it is used up and not evaluated; put a line such as '.' "
                "between the rules");
      }
      check_condition_line(script, i);
      continue;
    }

    if (action) {
      if (last) {
        error(at.file, at.line,
              "an action line on the last line of a table never runs; end the file with a line "
              "such as '.'");
      } else if (!reach.runs[static_cast<std::size_t>(i)]) {
        error_unless_from_piece(script, i,
                                "this action line never runs: no rule's actions reach it (the "
                                "line before it ends them)");
      } else if (reach.evaluated[static_cast<std::size_t>(i)] &&
                 text.find('?') != std::string::npos) {
        warning(at.file, at.line,
                "this action line holds '?': when the rule above fails, the scan reads it as a "
                "condition line and uses up the line after it");
      }
      // The action line takes the place of the ELSE line when the rule fails. It matters only if
      // another action line follows, since otherwise the alternative is empty.
      if (after_condition && upper_cased(text).find("ELSE") != std::string::npos && i + 1 < n &&
          starts_with_star(script.line(i + 1))) {
        warning(at.file, at.line,
                "this first action line holds ELSE in some case: when the rule fails, the "
                "action lines after it run as its alternative");
      }
      // The leading '*' is cut off; check_action_line gets the text of the action alone.
      check_action_line(at, text.substr(1), &script);
      continue;
    }

    // Neither a condition nor an action line.
    std::string upper = upper_cased(text);
    // After a failed condition line ELSE counts in any case; at the end of
    // a fired rule's actions only in capitals, as stored.
    if (upper.find("ELSE") != std::string::npos) {
      bool plain_else = trimmed(upper) == "ELSE";
      // If the line before ran, this one is where the block of a fired rule ends, and there ELSE
      // in capitals uses up the next line.
      bool ends_actions = i > 0 && reach.runs[static_cast<std::size_t>(i - 1)];
      if (after_condition) {
        if (!plain_else) {
          warning(at.file, at.line, "this line holds ELSE, so it is read as the rule's ELSE line");
        }
      } else if (ends_actions && text.find("ELSE") != std::string::npos) {
        if (plain_else) {
          error(at.file, at.line,
                "this ELSE never runs the lines after it: a failed rule looks for ELSE only on "
                "the line right after its condition line (when the rule fires, ELSE uses up the "
                "line after it)");
        } else {
          warning(at.file, at.line,
                  "this line holds ELSE and ends the actions above it: when that rule fires, the "
                  "line after it is used up");
        }
      } else if (plain_else) {
        error(at.file, at.line,
              "this ELSE never counts: ELSE counts only on the line right after a condition "
              "line");
      }
      continue;
    }
    // What is left is free text such as ".". It is reported only when its first word is a code,
    // which points to a missing mark.
    std::string first_word = text.substr(0, text.find(' '));
    if (is_code_of(first_word)) {
      error(at.file, at.line,
            "this line is neither a condition, an action, ELSE nor the end of a rule: it starts "
            "with " +
                first_word + " but has no " + (is_action_code(first_word) ? "'*'" : "'?'") +
                " in front, so it does nothing");
    }
  }
}

void Checker::check_condition_line(const ScriptFile& script, int index) {
  const Where at{script.name, script.numbers[static_cast<std::size_t>(index)]};
  // The evaluator's view: an upper-case copy without line end, cut into
  // tokens at every '?', each stripped of trailing spaces.
  std::string copy = bare(upper_cased(script.line(index)));
  // The whole line is kept, since copy is eaten up by the loop and the token check must compare
  // the quotes of a token with those of the line.
  const std::string line = copy;
  while (copy.find('?') != std::string::npos) {
    // Whatever stands before the first '?' is dropped without a check. For "?TFD A ?ALT" the
    // tokens are "TFD A" and "ALT".
    copy.erase(0, copy.find('?') + 1);
    std::string token = copy.substr(0, copy.find('?'));
    std::size_t end = token.find_last_not_of(' ');
    // A token of spaces alone becomes empty here and is then reported as a '?' with nothing after
    // it.
    token.resize(end == std::string::npos ? 0 : end + 1);
    check_condition_token(at, line, token);
  }
}

void Checker::check_condition_token(const Where& at, const std::string& line,
                                    const std::string& token) {
  if (token.empty()) {
    error(at.file, at.line,
          "a '?' with nothing after it is a condition that never holds: the rule never fires");
    return;
  }
  // The cut is at the first space only, so rest keeps further spaces, and a second space after the
  // code becomes part of the name.
  std::size_t space = token.find(' ');
  std::string word = token.substr(0, space);
  std::string rest = space == std::string::npos ? std::string() : token.substr(space + 1);
  if (word.empty()) {
    error(at.file, at.line,
          "a space right after '?' leaves the condition without a code: it never holds, so the "
          "rule never fires");
    return;
  }
  std::vector<ConditionCodeInfo> found;
  // A code counts wherever it stands inside the word, not only as the whole word, so one word may
  // hold several codes. The cases below depend on how many were found.
  for (const ConditionCodeInfo& info : condition_catalogue()) {
    if (word.find(info.code) != std::string::npos) found.push_back(info);
  }
  if (found.empty()) {
    error(at.file, at.line,
          "unknown condition code " + word +
              ": the condition never holds, so the rule never fires" +
              codes_near(word, condition_codes()));
    return;
  }
  if (found.size() > 1) {
    std::string codes;
    for (const ConditionCodeInfo& info : found) {
      codes += (codes.empty() ? "" : ", ") + std::string(info.code);
    }
    error(at.file, at.line,
          "the code word " + word + " holds several condition codes (" + codes +
              "): each is applied, and the rule fires only when exactly one of them holds");
  } else if (word != found[0].code) {
    warning(at.file, at.line,
            "the code word " + word + " is read as " + std::string(found[0].code));
  }

  // For ?OWL "WHO? ME" the first token holds one quote and the line two: the '?' cut the phrase.
  // If the line's count is odd as well, a closing quote is missing.
  if (count_quotes(token) % 2 == 1) {
    if (count_quotes(line) % 2 == 0) {
      error(at.file, at.line,
            "a '?' inside a quoted phrase ends the condition there; the phrase is cut");
    } else {
      error(at.file, at.line,
            "a double quote without its closing quote: the phrase reads as empty \"\"");
    }
  }

  auto first = [](const std::string& text) { return text.substr(0, text.find(' ')); };
  auto after_first = [](const std::string& text) {
    std::size_t s = text.find(' ');
    return s == std::string::npos ? std::string() : text.substr(s + 1);
  };
  // Each code found is checked against the same rest, so a word with two codes may give messages
  // for both forms.
  for (const ConditionCodeInfo& info : found) {
    std::string code(info.code);
    if (code == "NOT" || code == "TFD") count_readers_.emplace(code, at);
    // Codes that begin with N test the opposite, so a name that is not defined makes them hold
    // instead of fail. The outcome text handed to the name checks follows from this.
    bool negated = code[0] == 'N';
    std::string outcome = negated ? "it always holds" : "it never holds";
    switch (info.arguments) {
      case ConditionArgumentForm::ItemName:
        // The whole rest is the name here, spaces included, while the forms with a second argument
        // take only the first word as the name.
        name_item(at, rest, code, outcome);
        item_tests_[rest].push_back(ItemTest{at, code, ""});
        break;
      case ConditionArgumentForm::ItemAndLocation: {
        name_item(at, first(rest), code, outcome);
        std::string where = after_first(rest);
        // Stored under the item's name with the location text as written, even if the location
        // turns out to be missing just below.
        item_tests_[first(rest)].push_back(ItemTest{at, code, where});
        if (!names_a_location(where, true)) {
          form_error(at, code, "no location after the item", "it tests room 0",
                     "ITEM ROOM, USER or a room number");
        }
        break;
      }
      case ConditionArgumentForm::PersonAndLocation: {
        name_person(at, first(rest), code, outcome);
        std::string where = after_first(rest);
        if (!names_a_location(where, false)) {
          form_error(at, code, "no location after the person", "it tests room 0",
                     "PERSON ROOM or a room number");
        } else if (where.find("USER") != std::string::npos) {
          error(at.file, at.line,
                code + " reads USER as room 0 for a person: persons are never carried");
        } else if (where != "ROOM" && where.find("ROOM") != std::string::npos) {
          error(at.file, at.line,
                code + " knows the player's room only as the word ROOM alone; " + where +
                    " reads as room " + std::to_string(parse_leading_int(where)));
        }
        break;
      }
      case ConditionArgumentForm::Person:
        name_person(at, first(rest), code, outcome);
        break;
      case ConditionArgumentForm::FlagAndNumber:
        // The false marks this as a test of the flag, so name_flag records it apart from the
        // places that set one.
        name_flag(at, first(rest), code, outcome, false);
        if (!starts_with_number(after_first(rest))) {
          form_error(at, code, "no number after the flag", "it compares the flag with 0",
                     "FLAG NUMBER");
        }
        break;
      case ConditionArgumentForm::Room: {
        int room = parse_leading_int(rest);
        if (!starts_with_number(rest)) {
          form_error(at, code, "no room number", "it tests room 0", "ROOM-NUMBER");
        } else if (!room_exists(room)) {
          warning(at.file, at.line,
                  "room " + std::to_string(room) + " has no room file " + room_file(room) +
                      ": the player is never there, so " + code + " " + std::to_string(room) +
                      (negated ? " always holds" : " never holds"));
        }
        break;
      }
      case ConditionArgumentForm::WeightOrItem:
        // A digit in front means a weight, which needs no check. Anything else, "-5" and an empty
        // text included, is looked up as an item name.
        if (rest.empty() || rest[0] < '0' || rest[0] > '9') {
          name_item(at, rest, code, "its weight counts as 0");
          item_tests_[rest].push_back(ItemTest{at, code, ""});
        }
        break;
      case ConditionArgumentForm::Phrase: {
        if (rest.find('"') == std::string::npos) {
          form_error(at, code, "no phrase in double quotes", "it compares the empty phrase",
                     "\"PHRASE\"");
          break;
        }
        std::string phrase(between_quotes(rest));
        std::string seen = normalize_line(engine_->words, phrase);
        // Player input is compared after normalizing, so a phrase that normalizing changes cannot
        // equal it in full. Phrases with an odd quote count were reported above and are left out.
        if (trimmed(seen) != trimmed(phrase) && count_quotes(token) % 2 == 0) {
          std::string because =
              " typed lines reach the rules normalized, and this phrase is seen as " +
              in_quotes(trimmed(seen));
          if (code == "OWL") {
            error(at.file, at.line, "OWL " + in_quotes(phrase) + " never holds:" + because);
          } else {
            warning(at.file, at.line, code + " " + in_quotes(phrase) + ":" + because);
          }
        }
        break;
      }
      case ConditionArgumentForm::Number:
        if (!starts_with_number(rest)) {
          form_error(at, code, "no number", "it compares with 0", "NUMBER");
        }
        break;
      case ConditionArgumentForm::None:
        break;
    }
  }
}

void Checker::form_error(const Where& at, std::string_view code, std::string_view missing,
                         std::string_view effect, std::string_view form) {
  // The four parts are put together as code, missing, effect and form, for example: OWL reads no
  // phrase in double quotes: it compares the empty phrase; the form is OWL "PHRASE".
  error(at.file, at.line,
        std::string(code) + " reads " + std::string(missing) + ": " + std::string(effect) +
            "; the form is " + std::string(code) + " " + std::string(form));
}

void Checker::name_item(const Where& at, const std::string& name, std::string_view code,
                        std::string_view outcome) {
  // The use is recorded before the name is looked up, so undefined names are recorded as well.
  items_named_.emplace(name, at);
  note_use(NameKind::Item, name, code, at);
  if (loaded_items_ && !item_defined(name)) {
    // check_items enters these names through check_key, so it must run before the scripts are
    // checked. Otherwise each use of a broken key would be told as an error of its own instead of
    // as a consequence of the one in the table.
    if (auto root = broken_items_.find(name); root != broken_items_.end()) {
      follows_from(root->second, at, code);
      return;
    }
    error(at.file, at.line,
          std::string(code) + " names the item " + (name.empty() ? "\"\"" : name) +
              ", which Item.DAT does not define: " + std::string(outcome) +
              did_you_mean(name, names_of(engine_->items.records, engine_->items.item_count)));
  }
}

void Checker::name_person(const Where& at, const std::string& name, std::string_view code,
                          std::string_view outcome) {
  persons_named_.emplace(name, at);
  note_use(NameKind::Person, name, code, at);
  // When the person table did not load, no name could be found in it, and each use would look
  // undefined; the check is then skipped.
  if (loaded_persons_ && !person_defined(name)) {
    if (auto root = broken_persons_.find(name); root != broken_persons_.end()) {
      follows_from(root->second, at, code);
      return;
    }
    error(
        at.file, at.line,
        std::string(code) + " names the person " + (name.empty() ? "\"\"" : name) +
            ", which Person.DAT does not define: " + std::string(outcome) +
            did_you_mean(name, names_of(engine_->persons.records, engine_->persons.person_count)));
  }
}

void Checker::name_flag(const Where& at, const std::string& name, std::string_view code,
                        std::string_view outcome, bool sets) {
  (sets ? flags_set_ : flags_tested_).emplace(name, at);
  // Setting and testing a flag are kept in separate collections but noted as the same kind of use
  // here.
  note_use(NameKind::Flag, name, code, at);
  if (loaded_flags_ && !flag_defined(name)) {
    // Here the name is the part of a flag name before its first space, as entered by check_flags,
    // which therefore has to run first.
    if (auto root = broken_flags_.find(name); root != broken_flags_.end()) {
      follows_from(root->second, at, code);
      return;
    }
    error(at.file, at.line,
          std::string(code) + " names the flag " + (name.empty() ? "\"\"" : name) +
              ", which Puzzle.DAT does not define: " + std::string(outcome) +
              did_you_mean(name,
                           names_of(engine_->puzzles.records, engine_->puzzles.puzzle_flag_count)));
  }
}

}  // namespace kadrune::check
