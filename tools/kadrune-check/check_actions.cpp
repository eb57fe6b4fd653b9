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

// Judges one action line by what the engine would carry out, as listed by performed_actions,
// against what its first word seems to mean. The last entry, main, is taken as the code that
// settles the line, and the ones before it as happening on the way. Misread codes are reported
// first, then the arguments of main. The text is taken by value because its line end is cut off,
// and script is null for Init.DAT.
void Checker::check_action_line(const Where& at, std::string text, const ScriptFile* script) {
  cut_line_end(text);
  PerformedActions done = performed_actions(text);
  std::string first_word = text.substr(0, text.find(' '));
  if (done.empty()) {
    error(at.file, at.line,
          (is_code_of(first_word) || first_word.empty() ? std::string("no action code in this line")
                                                        : "unknown action code " + first_word) +
              ": the line does nothing" + codes_near(first_word, action_codes()));
    return;
  }
  const PerformedAction& main = done.back();
  // A null script leaves the mark alone, so an INIT in Init.DAT does not count as a reset.
  if (script != nullptr && main.info().code == std::string_view("INIT")) resets_count_ = true;
  // The code the line was meant to carry out is guessed in three steps: the first word if it is a
  // code, else the first catalogue code contained in it, else the code of main. With PRINT as
  // first word, PRI is taken unless a code earlier in the catalogue also occurs in the word.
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
  if (intended.empty()) intended = std::string(main.info().code);

  // Codes found inside a text or inside a longer word: the author meant a
  // word, the engine finds a code.
  bool told_culprit = false;
  for (const PerformedAction& p : done) {
    std::string code(p.info().code);
    bool in_text = inside_quotes(text, p.at);
    // A code at position 0 opens the line and is not an accident, and neither is one standing as a
    // word of its own outside quotes. What remains was found in a text or inside a longer word:
    // MOR in PRI "GOOD MORNING" sits in the word MORNING.
    if (p.at == 0 || (word_around(text, p.at, code.size()) == code && !in_text)) continue;
    std::string where = "the word " + word_around(text, p.at, code.size());
    if (in_text) where += " of the text";
    std::string effect;
    switch (p.info().flow) {
      case ActionFlow::EndsGame:
        effect = "ends the game";
        if (code != intended) effect += " before the " + intended + " is carried out";
        break;
      case ActionFlow::GoesOn:
        effect = code == "MOR" ? "pauses for a key first" : "shows the information screen first";
        break;
      case ActionFlow::Returns:
      case ActionFlow::StopsTable:
        // The continue belongs to the for loop, not to the switch: it skips both the error and
        // told_culprit, because the meant code is still the one carried out.
        if (code == intended) continue;
        effect = "is carried out instead of the " + intended;
        break;
    }
    // Codes that let the line go on do not keep the meant code from running, so they do not
    // explain its absence and leave the check below active.
    told_culprit = told_culprit || p.info().flow != ActionFlow::GoesOn;
    error(at.file, at.line,
          code + " in " + where + " " + effect +
              ": action codes are found anywhere in an action line; write such words in lower "
              "case");
  }
  // Codes written as words of their own, of which the one looked for first
  // wins: one line carries out one action.
  bool intended_done = std::any_of(done.begin(), done.end(), [&](const PerformedAction& p) {
    return p.info().code == intended;
  });
  // Reports a meant code that never runs, unless the loop has already named the code that
  // displaced it; otherwise one mistake would give two errors.
  if (!intended_done && !told_culprit) {
    std::string culprit(main.info().code);
    error(at.file, at.line,
          main.info().flow == ActionFlow::EndsGame
              ? culprit + " ends the game before the " + intended +
                    " is carried out: one action line carries out one action"
              : culprit + " is carried out, and the " + intended +
                    " never is: one action line carries out one action");
  }
  // For PRI, the word QUOTE asks for the player's quoted words, and it is found inside the text as
  // well. The search starts at the code and tells a plain QUOTE from one within a longer word,
  // such as QUOTES, only for the wording of the message.
  if (main.info().code == std::string_view("PRI")) {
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
                       word_around(text, main.at, main.info().code.size()) != main.info().code)) {
    return;
  }
  const std::string code(main.info().code);
  ActionArguments a;
  a.at = at;
  a.text = text;
  a.code = code;
  // Positions count from the code, not from the start of the line, and the arguments begin after
  // the next space. In PRINT "HI" the code ends at 3 and the space is at 5, so the rest of the
  // word, NT, is passed over and remainder is "HI" with its quotes.
  a.after_code = main.at + code.size();
  a.space = text.find(' ', a.after_code);
  a.remainder = a.space == std::string::npos ? std::string() : text.substr(a.space + 1);
  a.word1 = nth_word(a.remainder, 1);
  a.word2 = nth_word(a.remainder, 2);
  a.quote_text = between_quotes(text, a.after_code);
  // An odd number of quotes in the whole line leaves one open, but it matters only if a quote
  // comes after the code.
  a.unclosed = text.find('"', a.after_code) != std::string::npos && count_quotes(text) % 2 == 1;
  a.script = script;

  const ArgumentRule& rule = argument_rule(main.info().arguments);
  if (rule.quoted && a.unclosed) {
    error(at.file, at.line,
          "a double quote without its closing quote: " + code + " reads the text as empty");
  }
  // The check is a pointer to a member function, hence the call through this. It is null for codes
  // without arguments.
  if (rule.check != nullptr) (this->*rule.check)(a);
  // What follows is about running too early, which concerns Init.DAT alone.
  if (!a.init()) return;
  switch (rule.in_init) {
    case InInit::ChangesNothing:
      warning(at.file, at.line,
              code +
                  " changes nothing here: Init.DAT runs before the flags, items, persons and "
                  "scripts are loaded");
      break;
    case InInit::Undone:
      warning(at.file, at.line,
              code + " is undone: the game sets the room and the points after Init.DAT has run");
      break;
    case InInit::Harmless:
      // The table gives one answer for each argument form, not for each code, so INS has to be
      // picked out by name here.
      if (code == "INS") {
        warning(at.file, at.line,
                "INS is undone: the game sets the insanity after Init.DAT has run");
      }
      break;
  }
}

// How the arguments of each of the catalogue's argument forms are checked.
const Checker::ArgumentRule& Checker::argument_rule(ActionArgumentForm form) {
  using F = ActionArgumentForm;
  // The fields of a row are the form, whether an unclosed quote is an error, what the code
  // achieves in Init.DAT, and the method that checks the arguments. A new form needs a row of its
  // own.
  static const ArgumentRule RULES[] = {
      {F::None, false, InInit::Harmless, nullptr},
      {F::Label, false, InInit::ChangesNothing, &Checker::check_label},
      {F::ItemAndText, true, InInit::ChangesNothing, &Checker::check_item_and_text},
      {F::FlagAndValue, false, InInit::ChangesNothing, &Checker::check_flag_and_value},
      {F::FlagName, false, InInit::ChangesNothing, &Checker::check_flag_name},
      {F::Number, false, InInit::Undone, &Checker::check_points},
      {F::RoomName, true, InInit::Harmless, &Checker::check_room_name},
      {F::Room, false, InInit::Undone, &Checker::check_room},
      {F::StatusWord, false, InInit::Harmless, &Checker::check_status_word},
      {F::ItemAndStatus, false, InInit::ChangesNothing, &Checker::check_item_word},
      {F::Item, false, InInit::ChangesNothing, &Checker::check_item_word},
      {F::ItemAndLocation, false, InInit::ChangesNothing, &Checker::check_item_word},
      {F::PersonAndLocation, false, InInit::ChangesNothing, &Checker::check_person_word},
      {F::PersonAndStatus, false, InInit::ChangesNothing, &Checker::check_person_word},
      {F::Text, true, InInit::Harmless, &Checker::check_text},
      {F::FileName, true, InInit::Harmless, &Checker::check_file_name},
  };
  for (const ArgumentRule& rule : RULES) {
    if (rule.form == form) return rule;
  }
  // A form without a row is treated as having no arguments, so nothing about them is checked.
  return RULES[0];
}

void Checker::check_label(const ActionArguments& a) {
  if (a.word1.empty()) {
    form_error(a.at, a.code, "no label", "the cursor does not move", "LABEL");
  } else if (!a.init()) {
    // check_goto dereferences the script, so it must not be reached from Init.DAT.
    check_goto(a.at, a.word1, a.script);
  }
}

void Checker::check_item_and_text(const ActionArguments& a) {
  // The search for the description starts behind the item name. In CID LAMP "A lamp" the space is
  // at 3 and the name has 4 letters, so it starts at 3 + 1 + 4 = 8, just before the opening quote.
  // Without a space it starts at the end of the line and finds nothing.
  std::string text_of = std::string(between_quotes(
      a.text, a.space == std::string::npos ? a.text.size() : a.space + 1 + a.word1.size()));
  if (a.text.find('"', a.after_code) == std::string::npos) {
    form_error(a.at, a.code, "no description in double quotes", "the description becomes empty",
               "ITEM \"DESCRIPTION\"");
  }
  // The other item codes are checked with the name in upper case, but CID compares it as written.
  // A name with lower case can match no key, so it gets this message instead of a lookup.
  if (has_lower_case(a.word1)) {
    error(a.at.file, a.at.line,
          "CID compares the item name as written: " + a.word1 +
              " matches no item, since item keys are upper case");
  } else if (!a.init()) {
    name_item(a.at, a.word1, a.code, NOTHING_CHANGES);
  }
  // A description that exactly fills the record still fits. One that is too long is reported as
  // cut, and its width is then not measured.
  if (constexpr auto most = TEXT_CAPACITY<decltype(ItemRecord::description)>;
      text_of.size() > most) {
    error(a.at.file, a.at.line, cut_to_fit("the description is", most));
  } else {
    check_width(a.at, text_of, "the description");
  }
}

void Checker::check_flag_and_value(const ActionArguments& a) {
  if (!a.init()) name_flag(a.at, upper_cased(a.word1), a.code, NOTHING_CHANGES, true);
  if (a.word2.find("RAND") != std::string::npos) {
    // The words are counted from the flag name: in SET DOOR RAND 1 6, the flag is word 1, RAND is
    // word 2, and the bounds 1 and 6 are words 3 and 4.
    if (!starts_with_number(nth_word(a.remainder, 3)) ||
        !starts_with_number(nth_word(a.remainder, 4))) {
      form_error(a.at, a.code, "no bounds after RAND", "the missing bounds count as 0",
                 "FLAG RAND LOW HIGH");
    }
  } else if (!starts_with_number(a.word2)) {
    warning(a.at.file, a.at.line,
            "SET reads no number after the flag name: the flag becomes " +
                std::to_string(parse_leading_int(a.word2)));
  }
}

void Checker::check_flag_name(const ActionArguments& a) {
  // The whole rest of the line is the flag name here, not just its first word, so further words
  // after the name become part of the name looked up.
  if (!a.init()) name_flag(a.at, upper_cased(a.remainder), a.code, NOTHING_CHANGES, true);
}

void Checker::check_points(const ActionArguments& a) {
  if (!starts_with_number(a.remainder)) {
    warning(a.at.file, a.at.line, "INP reads no number: it adds 0 points");
  }
}

void Checker::check_room_name(const ActionArguments& a) {
  if (a.text.find('"', a.after_code) == std::string::npos) {
    form_error(a.at, a.code, "no name in double quotes", "the room's name becomes empty",
               "\"NAME\"");
  } else if (constexpr auto most = TEXT_CAPACITY<decltype(GameState::room_name)>;
             a.quote_text.size() > most) {
    error(a.at.file, a.at.line, cut_to_fit("the room name is", most));
  }
}

void Checker::check_room(const ActionArguments& a) {
  int room = parse_leading_int(a.remainder);
  if (!starts_with_number(a.remainder)) {
    error(a.at.file, a.at.line, "UUL reads no room number: the player goes to room 0");
  }
  // Init.DAT belongs to no room and has no script, so there is no exit to record and a.script must
  // not be touched below.
  if (a.init()) return;
  // The exit is recorded before the room's file is looked for, so leads_to_ and the facts also
  // hold exits to rooms that do not exist.
  leads_to_[a.script->room].insert(room);
  if (facts_ != nullptr) facts_->exits.push_back(ExitFact{a.script->room, room, {a.at.file, a.at.line}});
  if (!room_exists(room)) {
    std::optional<std::string> what = world_.kind_of_entry(room_file(room));
    error(a.at.file, a.at.line,
          "UUL leads to room " + std::to_string(room) + ", whose file " + room_file(room) +
              (what ? " is " + *what + ", not a file" : std::string(" is missing")) +
              ": the game waits for the alternate disk there");
  }
}

void Checker::check_status_word(const ActionArguments& a) {
  if (a.remainder.empty()) {
    form_error(a.at, a.code, "no status word", "the player becomes not alive",
               "ALIVE, or another word for not alive");
  } else if (a.remainder != "ALIVE" &&
             upper_cased(a.remainder).find("ALIVE") != std::string::npos) {
    warning(a.at.file, a.at.line,
            "UUS makes the player alive only when the rest of the line is ALIVE exactly; " +
                in_quotes(a.remainder) + " makes the player not alive");
  }
}

// Serves each form that begins with an item. The name is looked up first, and only then do UIS and
// UIL have their second word checked. A missing name ends the check early, so the line is not also
// blamed for its second word.
void Checker::check_item_word(const ActionArguments& a) {
  if (!a.init()) name_item(a.at, upper_cased(a.word1), a.code, NOTHING_CHANGES);
  if (a.word1.empty()) return;
  if (!a.init() && (a.code == "UIL" || a.code == "UIS")) {
    // Collected only from scripts, because an item change in Init.DAT has no effect. Keys are
    // upper case.
    items_changed_.insert(upper_cased(a.word1));
  }
  if (a.code == "UIS" && a.word2.empty()) {
    form_error(a.at, a.code, "no status word after the item", "the item becomes takeable",
               "ITEM OK, which makes it not takeable, or ITEM and another word, which makes it "
               "takeable");
  } else if (a.code == "UIL" && !names_a_location(upper_cased(a.word2), true)) {
    form_error(a.at, a.code, "no location after the item", "the item goes to room 0",
               "ITEM ROOM, USER or a room number");
  }
}

void Checker::check_person_word(const ActionArguments& a) {
  if (!a.init()) name_person(a.at, upper_cased(a.word1), a.code, NOTHING_CHANGES);
  if (a.word1.empty()) return;
  if (a.code == "UTL" && !names_a_location(upper_cased(a.word2), false)) {
    form_error(a.at, a.code, "no location after the person", "the person goes to room 0",
               "PERSON ROOM or a room number");
  } else if (a.code == "UTS" && a.word2.empty()) {
    form_error(a.at, a.code, "no status word after the person", "the person becomes not alive",
               "PERSON ALIVE, or another word for not alive");
  } else if (a.code == "UTS" && a.word2 != "ALIVE" && upper_cased(a.word2) == "ALIVE") {
    warning(a.at.file, a.at.line,
            "UTS makes a person alive only for the word ALIVE in capitals; " + a.word2 +
                " makes the person not alive");
  }
}

void Checker::check_text(const ActionArguments& a) {
  // An unclosed text has already been reported and is read as empty, so it has no width worth
  // measuring.
  if (!a.unclosed) check_width(a.at, a.quote_text, "the text");
  // PRI needs either a text in quotes or the word QUOTE; it prints an empty line only when both
  // are absent after the code.
  if (a.text.find('"', a.after_code) == std::string::npos &&
      a.text.find("QUOTE", a.after_code) == std::string::npos) {
    form_error(a.at, a.code, "no text in double quotes", "it prints an empty line",
               "\"TEXT\" or PRI QUOTE");
  }
}

void Checker::check_file_name(const ActionArguments& a) {
  // With an open quote the name is read as empty, and looking that up would add a second error for
  // the same mistake.
  if (a.unclosed) return;
  if (!world_.exists(a.quote_text)) {
    error(a.at.file, a.at.line,
          "DIS names the text file " + in_quotes(a.quote_text) +
              ", which is not in the world folder: nothing is shown");
  } else {
    // Remembers the page for check_text_pages and check_line_ends. The upper-case key makes
    // different spellings of one file name meet.
    text_pages_.emplace(upper_cased(a.quote_text), a.at);
    note_use(NameKind::Page, world_.name_in_folder(a.quote_text), a.code, a.at);
  }
}

// Works out where a GOTO finds its label, with GP.DAT taking precedence over the room's own table.
// A label is written with a colon and may stand anywhere in a line. Both script and general_ must
// be set.
void Checker::check_goto(const Where& at, std::string_view label, const ScriptFile* script) {
  std::string mark = std::string(label) + ":";
  auto holds = [&](const ScriptFile& file) {
    for (int i = 0; i < file.count(); ++i) {
      if (file.line(i).find(mark) != std::string::npos) return true;
    }
    return false;
  };
  bool in_own = holds(*script);
  // Looked up only for room scripts; for GP.DAT itself the own table is the general one.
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

// Checks Init.DAT straight from its lines, since it has no rule table and so no ScriptFile. The
// null script passed on is what tells the argument checks that they are dealing with this file.
void Checker::check_init_script() {
  const DataFileEntry& row = catalogue_entry(DataFileKind::InitScript);
  if (facts_ != nullptr) facts_->init.name = std::string(row.name);
  for (const WorldLine& line : world_.lines(row.name, row.read_size)) {
    // The overlong line is reported before its content is checked, so that add can fold later
    // faults on the same line into it.
    if (line.is_piece) error(row.name, line.number, long_line_message(row));
    // The facts keep a leading '*', but the check gets the text without it: the code then stands
    // at position 0 and is taken as the first word of the line.
    std::string text = bare(line.text);
    if (text.empty()) continue;
    if (facts_ != nullptr) facts_->init.lines.push_back({text, line.number});
    // Init.DAT hands the whole line to run_action, leading '*' and all.
    check_action_line(Where{std::string(row.name), line.number},
                      text[0] == '*' ? text.substr(1) : text, nullptr);
  }
}

// Checks the pages that DIS lines have named, so it has to run after Init.DAT and the scripts. The
// keys are upper case and are turned back into the names used in the folder.
void Checker::check_text_pages() {
  const DataFileEntry& row = catalogue_entry(DataFileKind::TextPage);
  for (const auto& [name, at] : text_pages_) {
    (void)at;
    std::string file = world_.name_in_folder(name);
    check_long_lines(file, row.read_size, "the rest is typed as a garbled line of its own");
    for (const WorldLine& line : world_.lines(file, row.read_size)) {
      // Pieces of an overlong line are left out, since check_long_lines has dealt with that line
      // and the width of a fragment says nothing about the page.
      if (!line.is_piece) check_width(Where{file, line.number}, bare(line.text), "the line");
    }
  }
}

}  // namespace kadrune::check
