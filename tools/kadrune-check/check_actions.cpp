// The checks of action lines: which codes a line carries out and what
// their arguments name; GOTO's labels; Init.DAT; the text pages DIS shows.
#include <algorithm>

#include "checker.h"
#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "datafiles/line_fields.h"
#include "script/actions.h"
#include "text/ascii.h"

namespace kadrune::check {

namespace {

// Which codes run_action carries out for a line: every code found, in
// catalogue order, until one that does not go on.
struct Performed {
  ActionCodeInfo info;
  std::size_t at;
};
std::vector<Performed> performed_codes(std::string_view text) {
  std::vector<Performed> done;
  for (const ActionCodeInfo& info : action_catalogue()) {
    std::size_t at = text.find(info.code);
    if (at == std::string_view::npos) continue;
    done.push_back(Performed{info, at});
    if (info.flow != ActionFlow::GoesOn) break;
  }
  return done;
}

}  // namespace

void Checker::check_action_line(const Where& at, std::string text, const ScriptFile* script) {
  cut_line_end(text);
  std::vector<Performed> done = performed_codes(text);
  std::string first_word = text.substr(0, text.find(' '));
  if (done.empty()) {
    error(at.file, at.line,
          (is_code_of(first_word) || first_word.empty() ? std::string("no action code in this line")
                                                        : "unknown action code " + first_word) +
              ": the line does nothing");
    return;
  }
  const Performed& main = done.back();
  if (script != nullptr && main.info.code == std::string_view("INIT")) resets_count_ = true;
  std::string intended = is_action_code(first_word) ? first_word : std::string();
  if (intended.empty()) {
    for (const ActionCodeInfo& info : action_catalogue()) {
      if (first_word.find(info.code) != std::string::npos) {
        intended = std::string(info.code);
        warning(at.file, at.line, "the word " + first_word + " is read as " + intended);
        break;
      }
    }
  }
  if (intended.empty()) intended = std::string(main.info.code);

  // Codes found inside a text or inside a longer word: the author meant a
  // word, the engine finds a code.
  bool told_culprit = false;
  for (const Performed& p : done) {
    std::string code(p.info.code);
    bool in_text = inside_quotes(text, p.at);
    if (p.at == 0 || (word_around(text, p.at, code.size()) == code && !in_text)) continue;
    std::string where = "the word " + word_around(text, p.at, code.size());
    if (in_text) where += " of the text";
    std::string effect;
    switch (p.info.flow) {
      case ActionFlow::EndsGame:
        effect = "ends the game";
        if (code != intended) effect += " before the " + intended + " is carried out";
        break;
      case ActionFlow::GoesOn:
        effect = code == "MOR" ? "pauses for a key first" : "shows the information screen first";
        break;
      case ActionFlow::Returns:
      case ActionFlow::StopsTable:
        if (code == intended) continue;
        effect = "is carried out instead of the " + intended;
        break;
    }
    told_culprit = told_culprit || p.info.flow != ActionFlow::GoesOn;
    error(at.file, at.line,
          code + " in " + where + " " + effect +
              ": action codes are found anywhere in an action line; write such words in lower "
              "case");
  }
  // Codes written as words of their own, of which the one looked for first
  // wins: one line carries out one action.
  bool intended_done = std::any_of(done.begin(), done.end(),
                                   [&](const Performed& p) { return p.info.code == intended; });
  if (!intended_done && !told_culprit) {
    std::string culprit(main.info.code);
    error(at.file, at.line,
          main.info.flow == ActionFlow::EndsGame
              ? culprit + " ends the game before the " + intended +
                    " is carried out: one action line carries out one action"
              : culprit + " is carried out, and the " + intended +
                    " never is: one action line carries out one action");
  }
  if (main.info.code == std::string_view("PRI")) {
    std::size_t quote = text.find("QUOTE", main.at);
    if (quote != std::string::npos && inside_quotes(text, quote)) {
      std::string word = word_around(text, quote, 5);
      error(at.file, at.line,
            "QUOTE in " +
                (word == "QUOTE" ? std::string("the text") : "the word " + word + " of the text") +
                " makes PRI print the player's quoted words instead of this text");
    }
  }

  // The arguments of the code carried out, read as run_action reads them;
  // a code the author did not mean has none worth reading.
  if (main.at != 0 && (inside_quotes(text, main.at) ||
                       word_around(text, main.at, main.info.code.size()) != main.info.code)) {
    return;
  }
  const std::string code(main.info.code);
  std::size_t after_code = main.at + code.size();
  std::size_t space = text.find(' ', after_code);
  std::string remainder = space == std::string::npos ? std::string() : text.substr(space + 1);
  std::string word1(nth_word(remainder, 1));
  std::string word2(nth_word(remainder, 2));
  std::string quote_text(between_quotes(text, after_code));
  bool unclosed = text.find('"', after_code) != std::string::npos && count_quotes(text) % 2 == 1;
  const bool init = script == nullptr;
  const char* nothing = "the line changes nothing";

  switch (main.info.arguments) {
    case ActionArgumentForm::Text:
    case ActionArgumentForm::RoomName:
    case ActionArgumentForm::FileName:
    case ActionArgumentForm::ItemAndText:
      if (unclosed) {
        error(at.file, at.line,
              "a double quote without its closing quote: " + code + " reads the text as empty");
      }
      break;
    default:
      break;
  }

  switch (main.info.arguments) {
    case ActionArgumentForm::ItemAndText: {
      std::string text_of = std::string(between_quotes(
          text, space == std::string::npos ? text.size() : space + 1 + word1.size()));
      if (has_lower_case(word1)) {
        error(at.file, at.line,
              "CID compares the item name as written: " + word1 +
                  " matches no item, since item keys are upper case");
      } else if (!init) {
        name_item(at, word1, code, nothing);
      }
      if (text_of.size() > 100) {
        error(at.file, at.line, "the description is longer than 100 characters; it is cut");
      }
      break;
    }
    case ActionArgumentForm::FlagAndValue:
      if (!init) name_flag(at, upper_cased(word1), code, nothing, true);
      if (word2.find("RAND") == std::string::npos && !starts_with_number(word2)) {
        warning(at.file, at.line,
                "SET reads no number after the flag name: the flag becomes " +
                    std::to_string(parse_leading_int(word2)));
      }
      break;
    case ActionArgumentForm::FlagName:
      if (!init) name_flag(at, upper_cased(remainder), code, nothing, true);
      break;
    case ActionArgumentForm::RoomName:
      if (quote_text.size() > 29) {
        error(at.file, at.line, "the room name is longer than 29 characters; it is cut");
      }
      break;
    case ActionArgumentForm::Room: {
      int room = parse_leading_int(remainder);
      if (!starts_with_number(remainder)) {
        error(at.file, at.line, "UUL reads no room number: the player goes to room 0");
      }
      if (init) break;
      leads_to_[script->room].insert(room);
      if (!room_exists(room)) {
        error(at.file, at.line,
              "UUL leads to room " + std::to_string(room) + ", whose file " + room_file(room) +
                  " is missing: the game waits for the alternate disk there");
      }
      break;
    }
    case ActionArgumentForm::StatusWord:
      if (remainder != "ALIVE" && upper_cased(remainder).find("ALIVE") != std::string::npos) {
        warning(at.file, at.line,
                "UUS makes the player alive only when the rest of the line is ALIVE exactly; " +
                    in_quotes(remainder) + " makes the player not alive");
      }
      break;
    case ActionArgumentForm::ItemAndStatus:
    case ActionArgumentForm::Item:
    case ActionArgumentForm::ItemAndLocation:
      if (!init) name_item(at, upper_cased(word1), code, nothing);
      break;
    case ActionArgumentForm::PersonAndLocation:
    case ActionArgumentForm::PersonAndStatus:
      if (!init) name_person(at, upper_cased(word1), code, nothing);
      if (main.info.arguments == ActionArgumentForm::PersonAndStatus && word2 != "ALIVE" &&
          upper_cased(word2) == "ALIVE") {
        warning(at.file, at.line,
                "UTS makes a person alive only for the word ALIVE in capitals; " + word2 +
                    " makes the person not alive");
      }
      break;
    case ActionArgumentForm::Label:
      if (!init) check_goto(at, word1, script);
      break;
    case ActionArgumentForm::FileName:
      if (!unclosed) {
        if (!world_.exists(quote_text)) {
          error(at.file, at.line,
                "DIS names the text file " + in_quotes(quote_text) +
                    ", which is not in the world folder: nothing is shown");
        } else {
          text_pages_.emplace(upper_cased(quote_text), at);
        }
      }
      break;
    case ActionArgumentForm::Number:
      if (!starts_with_number(remainder)) {
        warning(at.file, at.line, "INP reads no number: it adds 0 points");
      }
      break;
    case ActionArgumentForm::Text:
    case ActionArgumentForm::None:
      break;
  }

  if (init) {
    switch (main.info.arguments) {
      case ActionArgumentForm::ItemAndText:
      case ActionArgumentForm::FlagAndValue:
      case ActionArgumentForm::FlagName:
      case ActionArgumentForm::ItemAndStatus:
      case ActionArgumentForm::Item:
      case ActionArgumentForm::ItemAndLocation:
      case ActionArgumentForm::PersonAndLocation:
      case ActionArgumentForm::PersonAndStatus:
      case ActionArgumentForm::Label:
        warning(at.file, at.line,
                code +
                    " changes nothing here: Init.DAT runs before the flags, items, persons "
                    "and scripts are loaded");
        break;
      case ActionArgumentForm::Room:
      case ActionArgumentForm::Number:
        warning(at.file, at.line,
                code +
                    " is undone: the game sets the room and the points after Init.DAT has "
                    "run");
        break;
      default:
        if (code == "INS") {
          warning(at.file, at.line,
                  "INS is undone: the game sets the insanity after Init.DAT has run");
        }
        break;
    }
  }
}

void Checker::check_goto(const Where& at, std::string_view label, const ScriptFile* script) {
  std::string mark = std::string(label) + ":";
  auto holds = [&](const ScriptFile& file) {
    for (int i = 0; i < file.count(); ++i) {
      if (file.line(i).find(mark) != std::string::npos) return true;
    }
    return false;
  };
  bool in_own = holds(*script);
  bool in_general = script != general_.get() && holds(*general_);
  if (script == general_.get()) {
    if (in_own) return;
    bool in_a_room =
        std::any_of(rooms_.begin(), rooms_.end(),
                    [&](const std::unique_ptr<ScriptFile>& room) { return holds(*room); });
    if (in_a_room) {
      warning(at.file, at.line,
              "GOTO " + std::string(label) +
                  " finds its label only in a room file: the line number found there is applied "
                  "to GP.DAT");
      return;
    }
  } else if (in_general) {
    warning(at.file, at.line,
            "GOTO " + std::string(label) +
                " finds its label in GP.DAT, whose line wins: that line number is applied to this "
                "room's table");
    return;
  } else if (in_own) {
    return;
  }
  error(at.file, at.line,
        "GOTO " + std::string(label) + ": no line holds the label " + mark +
            ", so the cursor does not move");
}

void Checker::check_init_script() {
  const DataFileEntry& row = catalogue_entry(DataFileKind::InitScript);
  for (const WorldLine& line : world_.lines(row.name, row.read_size)) {
    if (line.is_piece) error(row.name, line.number, long_line_message(row));
    std::string text = bare(line.text);
    if (text.empty()) continue;
    // Init.DAT hands the whole line to run_action, leading '*' and all.
    check_action_line(Where{std::string(row.name), line.number},
                      text[0] == '*' ? text.substr(1) : text, nullptr);
  }
}

void Checker::check_text_pages() {
  const DataFileEntry& row = catalogue_entry(DataFileKind::TextPage);
  for (const auto& [name, at] : text_pages_) {
    (void)at;
    check_long_lines(world_.name_in_folder(name), row.read_size,
                     "the rest is typed as a garbled line of its own");
  }
}

}  // namespace kadrune::check
