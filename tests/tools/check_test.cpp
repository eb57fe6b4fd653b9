// kadrune-check on small worlds: one fault each, and the exact report. Each
// world is the clean one below with a file or two changed; the checker reads
// it as plain sources, and a scrambled copy gives the same report.
#include "check.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/fixture_world.h"
#include "world_folder.h"

namespace kadrune::testing {
namespace {

const std::string BASE_ITEMS = "KEY \"A small key.\" OK 1 27\n";

// Two rooms, a key that opens a door while Anna looks on, and nothing else.
const std::map<std::string, std::string> CLEAN_WORLD = {
    {"Total.DAT", "30\n"},
    {"Init.DAT", "*UUS ALIVE\n"},
    {"Puzzle.DAT", "DOOR\n"},
    {"Item.DAT", BASE_ITEMS},
    {"Person.DAT", "ANNA \"Anna\" ALIVE 1 *6:00:27 \n"},
    {"General.DAT", "N NORTH\n"},
    {"Trash.DAT", "THE\n"},
    {"GP.DAT", "?NOT\n*PRI \"Nothing happens.\"\n.\n"},
    {"27.DAT",
     "?ALT\n*INIT\n.\n?OWL \"OPEN\"?TIL KEY USER?TPS DOOR 0?TPL ANNA ROOM\n*SET DOOR 1\n.\n"
     "?OWL \"NORTH\"?TPS DOOR 1\n*UUL 28\n.\n"},
    {"28.DAT", "?OWL \"SOUTH\"\n*UUL 27\n.\n"},
};

// Builds a table of count rows, the prefix followed by 0, 1, 2 and so on, to fill a table past its
// capacity without writing it out. The numbers make the rows differ from each other, so a full
// table is not at the same time a table of duplicates. A count of 0 gives an empty text.
std::string numbered_lines(const std::string& prefix, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

using Changes = std::map<std::string, std::optional<std::string>>;

// The world's files, plain or scrambled, in a folder of their own.
std::vector<std::string> check(const Changes& changes, bool scrambled = false) {
  // Works on a copy, since CLEAN_WORLD is shared by all the cases: each call starts again from the
  // same clean files, whatever the call before it changed.
  std::map<std::string, std::string> files = CLEAN_WORLD;
  // A map holds a name once and each entry touches only its own file, so the order in which the
  // changes are applied makes no difference.
  for (const auto& [name, text] : changes) {
    // Asks whether a text was given, not whether it has anything in it: an empty string still
    // writes an empty file, and only nullopt takes the file away.
    if (text) {
      files[name] = *text;
    } else {
      // Used for files that must be absent, as Trash.DAT in MissingRequiredFile and 27.DAT in
      // MissingStartRoom. Erasing a name that is not in the map does nothing, so a misspelt name
      // leaves the world clean and shows up as an empty report where the case expects a line.
      files.erase(name);
    }
  }
  // A new folder for each call, because the checker judges what it finds there: a 30.DAT left over
  // from RoomNoRuleLeadsTo would add its warning to the next case. It is declared at function
  // level so that it outlives both the reading and the checking below.
  TempFolder folder;
  for (const auto& [name, text] : files) {
    // In a scrambled world each file goes through scramble_text, a text file such as letter.txt
    // included. The key has to be the one handed to WorldFolder::read below; both are a default
    // ScrambleKey, so change them together.
    write_file(folder.path() / name, scrambled ? scramble_text(text, ScrambleKey()) : text);
  }
  // The same call reads plain and scrambled folders; nothing here tells it which of the two it
  // gets. The result is kept in a variable because the world that check_world looks at is reached
  // through it.
  auto world = tools::WorldFolder::read(folder.path(), ScrambleKey());
  // EXPECT and not ASSERT: the ASSERT macros leave the function with a bare return, which does not
  // compile in one that returns a vector. Reading is expected to succeed even for a world with a
  // required file gone, since that is a fault for the report (see MissingRequiredFile) and not a
  // failed read.
  EXPECT_TRUE(world.ok());
  // Two stars because there are two layers: the first opens the result of the read, the second
  // goes through the pointer it holds to the world itself.
  check::Report report = check::check_world(**world);
  std::vector<std::string> lines;
  // Keeps the checker's own order, unsorted, so the order is tested along with the wording.
  // MissingStartRoom shows it: Puzzle.DAT, Item.DAT, Person.DAT, GP.DAT, then the rooms 27 and 28,
  // which is neither alphabetical nor errors before warnings.
  for (const check::Diagnostic& d : report.diagnostics) {
    // With an empty folder name a line starts at the file name, as in "28.DAT:1: error: ...". The
    // expected texts can then be written as constants, free of the temporary folder's path, which
    // a case could not know. CountsAndSummary covers the form with a folder name.
    lines.push_back(check::format_diagnostic(d, ""));
  }
  return lines;
}

// One faulty world and everything the checker must say about it. CheckWorld runs each Case twice,
// once as plain files and once scrambled, against the same report, so a new row in CASES gives two
// tests. The rows are filled by position, so the order of the fields matters.
struct Case {
  // Becomes the last part of the test's name, so it has to be unique among the cases and made of
  // letters and digits; GoogleTest refuses a name with spaces or punctuation, and duplicates.
  const char* name;
  // The files that differ from CLEAN_WORLD, each with its whole new text, or nullopt to leave it
  // out. A file not named here stays as it is in the clean world, so its rules still count: 27.DAT
  // goes on using DOOR, KEY and ANNA whatever the case does to 28.DAT.
  Changes changes;
  // The full list in the checker's order, not just the line the case is named for: what follows
  // from the fault belongs here too. THEGREATGATEOPEN has 16 letters and is cut to 14, so
  // FlagNameLongerThanField expects the error about its length and then a warning that
  // THEGREATGATEOP is never used. An empty list means the world must pass without a word, which
  // guards against false alarms, as in ElseInLowerCaseAfterActions.
  std::vector<std::string> report;
};

// Test names show a case by its name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Long messages are written over several lines of adjacent literals.
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
const Case CASES[] = {
    {"TableOverCapacity",
     {{"Trash.DAT", numbered_lines("W", 46)}},
     {"Trash.DAT:46: error: more than 45 noise words; the rest are ignored"}},
    {"LineLongerThanReadSize",
     {{"General.DAT", "NORTHWARDS NORTH AND MORE\n"}},
     {"General.DAT:1: error: line longer than 22 characters; it is read in pieces; 1 more fault "
      "follows from it, its pieces being read as lines of their own"}},
    {"ItemKeyLongerThanField",
     {{"Item.DAT", "KEY \"A small key.\" OK 1 27\nSILVERCANDLESTICK \"A candlestick.\" OK 3 27\n"}},
     {"Item.DAT:2: error: key longer than 14 characters; it is cut"}},
    {"DescriptionLongerThanField",
     {{"Item.DAT", BASE_ITEMS + "ROPE \"" + std::string(101, 'r') + "\" OK 3 27\n"}},
     {"Item.DAT:2: error: description longer than 100 characters; it is cut"}},
    {"DisplayNameLongerThanField",
     {{"Person.DAT", "ANNA \"Anna Maria Theresa of Kell\" ALIVE 1 *6:00:27 \n"}},
     {"Person.DAT:1: error: display name longer than 20 characters; it is cut"}},
    {"FlagNameLongerThanField",
     {{"Puzzle.DAT", "DOOR\nTHEGREATGATEOPEN\n"}},
     {"Puzzle.DAT:2: error: flag name longer than 14 characters; it is cut",
      "Puzzle.DAT:2: warning: the flag THEGREATGATEOP is never used by a rule"}},
    {"RoomNameLongerThanField",
     {{"28.DAT",
       "?OWL \"\"\n*SCR \"The Long Hall of the Northern Kings\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: the room name is longer than 29 characters; it is cut"}},
    {"MissingRequiredFile",
     {{"Trash.DAT", std::nullopt}},
     {"Trash.DAT: error: the file is missing; the game cannot start without it"}},
    {"MissingStartRoom",
     {{"27.DAT", std::nullopt}},
     {"Puzzle.DAT:1: warning: the flag DOOR is never used by a rule",
      "Item.DAT:1: warning: the item KEY is never named by a rule and lies in room 27, which has "
      "no room file: the player never meets it",
      "Person.DAT:1: warning: the person ANNA is never named by a rule and no stop leads to a room "
      "the player can enter",
      "GP.DAT:1: warning: NOT holds only while no rule has fired since the last INIT, and no "
      "script has an INIT: once a rule has fired, NOT never holds again",
      "27.DAT: error: the start room's file is missing; the game waits for the alternate disk "
      "before it shows anything",
      "28.DAT: warning: no rule leads to this room: no UUL 28 in any script",
      "28.DAT:2: error: UUL leads to room 27, whose file 27.DAT is missing: the game waits for the "
      "alternate disk there"}},
    {"UulToMissingRoom",
     {{"28.DAT", "?OWL \"SOUTH\"\n*UUL 27\n.\n?OWL \"EAST\"\n*UUL 29\n.\n"}},
     {"28.DAT:5: error: UUL leads to room 29, whose file 29.DAT is missing: the game waits for the "
      "alternate disk there"}},
    {"ItemWithoutQuotes",
     {{"Item.DAT", "KEY \"A small key.\" OK 1 27\nLAMP A lamp. OK 5 27\n"}},
     {"Item.DAT:2: error: no description in double quotes"}},
    {"ItemWithoutWeight",
     {{"Item.DAT", "KEY \"A small key.\" OK 1 27\nLAMP \"A lamp.\" OK\n"}},
     {"Item.DAT:2: error: no weight: the line holds no digit",
      "Item.DAT:2: error: no location after the last space; the item lies in room 0",
      "Item.DAT:2: warning: the item LAMP is never named by a rule and lies in room 0, which has "
      "no room file: the player never meets it"}},
    {"ItemWeightFromKey",
     {{"Item.DAT", "KEY \"A small key.\" OK 1 27\nR2D2 \"A robot.\" OK 9 27\n"}},
     {"Item.DAT:2: error: the weight is the first number on the line, which is in the key: the "
      "item weighs 2"}},
    {"ItemWeightFromDescription",
     {{"Item.DAT", "KEY \"A small key.\" OK 1 27\nBOX \"A box with 3 locks.\" OK 8 27\n"}},
     {"Item.DAT:2: error: the weight is the first number on the line, which is in the description: "
      "the item weighs 3"}},
    {"PersonWithoutAsterisk",
     {{"Person.DAT", "ANNA \"Anna\" ALIVE 1 6:00:27 \n"}},
     {"Person.DAT:1: error: no asterisk before the timetable; the person has no stops"}},
    {"PersonStopCountAboveStops",
     {{"Person.DAT", "ANNA \"Anna\" ALIVE 2 *6:00:27 \n"}},
     {"Person.DAT:1: error: the stop count is more than the stops written; the rest are left out"}},
    {"PersonCountFromDisplayName",
     {{"Person.DAT", "ANNA \"Anna\" ALIVE 1 *6:00:27 \nBOB \"Bob 2nd\" ALIVE 1 *7:00:27 \n"}},
     {"Person.DAT:2: error: the stop count is more than the stops written; the rest are left out",
      "Person.DAT:2: error: the number of stops is the first number on the line, which is in the "
      "display name: the person has 2 stops"}},
    {"PersonKeyInLowerCase",
     {{"Person.DAT", "ANNA \"Anna\" ALIVE 1 *6:00:27 \nBob \"Bob\" ALIVE 1 *7:00:27 \n"}},
     {"Person.DAT:2: error: the key Bob has lower-case letters; rules name persons in upper case, "
      "so none finds it"}},
    {"LastLineWithoutLineEnd",
     {{"Item.DAT", "KEY \"A small key.\" OK 1 27"}},
     {"Item.DAT:1: error: the last line has no line end; the engine never reads it",
      "27.DAT:4: error: TIL names the item KEY, which Item.DAT does not define: it never holds"}},
    {"UnclosedQuoteInCondition",
     {{"28.DAT", "?OWL \"LOOK\n*PRI \"A yard.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:1: error: a double quote without its closing quote: the phrase reads as empty \"\""}},
    {"UnclosedQuoteInAction",
     {{"28.DAT", "?OWL \"LOOK\"\n*PRI \"A yard.\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: a double quote without its closing quote: PRI reads the text as empty"}},
    {"QuestionMarkInsidePhrase",
     {{"28.DAT", "?CPI \"WHO?\"\n*PRI \"Nobody.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:1: error: a '?' inside a quoted phrase ends the condition there; the phrase is cut",
      "28.DAT:1: error: unknown condition code \": the condition never holds, so the rule never "
      "fires"}},
    {"ActionLineWithoutStar",
     {{"28.DAT", "?OWL \"LOOK\"\nPRI \"A yard.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: this line is neither a condition, an action, ELSE nor the end of a rule: "
      "it starts with PRI but has no '*' in front, so it does nothing"}},
    {"ActionLineNeverRuns",
     {{"28.DAT",
       "?OWL \"LOOK\"\n*PRI \"A yard.\"\nAnd a fence.\n*PRI \"More.\"\n.\n?OWL \"SOUTH\"\n*UUL "
       "27\n.\n"}},
     {"28.DAT:4: error: this action line never runs: no rule's actions reach it (the line before "
      "it ends them)"}},
    {"UnknownConditionCode",
     {{"28.DAT", "?FOO 3\n*PRI \"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:1: error: unknown condition code FOO: the condition never holds, so the rule never "
      "fires"}},
    {"MisspeltCodes",
     {{"28.DAT",
       "?TLP ANNA ROOM\n*PRI \"x\"\n.\n?XIL KEY ROOM\n*PRI \"x\"\n.\n?OWL \"LOOK\"\n*PIR "
       "\"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:1: error: unknown condition code TLP: the condition never holds, so the rule never "
      "fires (did you mean TPL?)",
      "28.DAT:4: error: unknown condition code XIL: the condition never holds, so the rule never "
      "fires (did you mean TIL or NIL?)",
      "28.DAT:8: error: unknown action code PIR: the line does nothing (did you mean PRI?)"}},
    {"ConditionCodeInsideWord",
     {{"28.DAT", "?XALTX\n*PRI \"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:1: warning: the code word XALTX is read as ALT"}},
    {"UnknownActionCode",
     {{"28.DAT", "?OWL \"LOOK\"\n*FOO 3\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: unknown action code FOO: the line does nothing"}},
    {"UnknownItemInCondition",
     {{"28.DAT", "?OWL \"LOOK\"?TIL LAMP ROOM\n*PRI \"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:1: error: TIL names the item LAMP, which Item.DAT does not define: it never holds"}},
    {"UnknownPersonInAction",
     {{"28.DAT", "?OWL \"CALL\"\n*UTL BOB ROOM\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: UTL names the person BOB, which Person.DAT does not define: the line "
      "changes nothing"}},
    {"MisspeltFlag",
     {{"28.DAT", "?OWL \"PUSH\"\n*SET DOR 1\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: SET names the flag DOR, which Puzzle.DAT does not define: the line changes "
      "nothing (did you mean DOOR?)"}},
    {"FlagNeverUsed",
     {{"Puzzle.DAT", "DOOR\nLAMPLIT\n"}},
     {"Puzzle.DAT:2: warning: the flag LAMPLIT is never used by a rule"}},
    {"FlagTestedNeverSet",
     {{"Puzzle.DAT", "DOOR\nLAMPLIT\n"},
      {"28.DAT", "?OWL \"LOOK\"?TPS LAMPLIT 1\n*PRI \"Light.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"Puzzle.DAT:2: warning: the flag LAMPLIT is tested but no rule sets it: it stays 0"}},
    {"ItemNeverMet",
     {{"Item.DAT", "KEY \"A small key.\" OK 1 27\nGEM \"A gem.\" OK 1 40\n"}},
     {"Item.DAT:2: warning: the item GEM is never named by a rule and lies in room 40, which has "
      "no room file: the player never meets it"}},
    {"PersonNeverMet",
     {{"Person.DAT", "ANNA \"Anna\" ALIVE 1 *6:00:27 \nBOB \"Bob\" ALIVE 1 *7:00:40 \n"}},
     {"Person.DAT:2: warning: the person BOB is never named by a rule and no stop leads to a room "
      "the player can enter"}},
    {"DieInsideText",
     {{"28.DAT", "?OWL \"LOOK\"\n*PRI \"NOBODY DIED HERE YET.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: DIE in the word DIED of the text ends the game before the PRI is carried "
      "out: action codes are found anywhere in an action line; write such words in lower case"}},
    {"DieInsideSoldier",
     {{"28.DAT",
       "?OWL \"LOOK\"\n*PRI \"A SOLDIER stands guard.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: DIE in the word SOLDIER of the text ends the game before the PRI is "
      "carried out: action codes are found anywhere in an action line; write such words in lower "
      "case"}},
    {"MoreInsideText",
     {{"28.DAT", "?OWL \"LOOK\"\n*PRI \"NO MORE.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: MOR in the word MORE of the text pauses for a key first: action codes are "
      "found anywhere in an action line; write such words in lower case"}},
    {"DrinkInsideText",
     {{"28.DAT", "?OWL \"LOOK\"\n*PRI \"DRINK ME.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: DRI in the word DRINK of the text is carried out instead of the PRI: "
      "action codes are found anywhere in an action line; write such words in lower case"}},
    {"ResetInsideText",
     {{"28.DAT", "?OWL \"LOOK\"\n*PRI \"Press RESET.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: SET in the word RESET of the text is carried out instead of the PRI: "
      "action codes are found anywhere in an action line; write such words in lower case"}},
    {"QuoteInsideText",
     {{"28.DAT",
       "?OWL \"LOOK\"\n*PRI \"A QUOTE from the wall.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: QUOTE in the text makes PRI print the player's quoted words instead of "
      "this text"}},
    {"StopBeforePri",
     {{"28.DAT", "?OWL \"JUMP\"\n*PRI \"You fall.\" STOP\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: STOP ends the game before the PRI is carried out: one action line carries "
      "out one action"}},
    {"ConditionOnLastLine",
     {{"28.DAT", "?OWL \"SOUTH\"\n*UUL 27\n.\n?OWL \"LOOK\"\n"}},
     {"28.DAT:4: error: a condition line on the last line of a table is never evaluated; end the "
      "file with a line such as '.'"}},
    {"ActionOnLastLine",
     {{"28.DAT", "?OWL \"SOUTH\"\n*UUL 27\n"}},
     {"28.DAT:2: error: an action line on the last line of a table never runs; end the file with a "
      "line such as '.'"}},
    {"ElseAfterActions",
     {{"28.DAT",
       "?OWL \"LOOK\"?TPS DOOR 1\n*PRI \"Open.\"\nELSE\n*PRI \"Shut.\"\n.\n?OWL \"SOUTH\"\n*UUL "
       "27\n.\n"}},
     {"28.DAT:3: error: this ELSE never runs the lines after it: a failed rule looks for ELSE only "
      "on the line right after its condition line (when the rule fires, ELSE uses up the line "
      "after it)",
      "28.DAT:4: error: this action line never runs: no rule's actions reach it (the line before "
      "it ends them)"}},
    {"ElseInsideAWordEndsActions",
     {{"28.DAT",
       "?OWL \"LOOK\"\n*PRI \"A yard.\"\nELSEWHERE: more\n?OWL \"L\"\n*PRI \"x\"\n.\n?OWL "
       "\"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:3: warning: this line holds ELSE and ends the actions above it: when that rule "
      "fires, the line after it is used up"}},
    // Only capitals count there: a comment in sentence case is harmless.
    {"ElseInLowerCaseAfterActions",
     {{"28.DAT",
       "?OWL \"LOOK\"\n*PRI \"A yard.\"\nOr else, nothing.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {}},
    {"PlayerInRoomWithoutFile",
     {{"28.DAT", "?OWL \"LOOK\"?TUL 40\n*PRI \"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:1: warning: room 40 has no room file 40.DAT: the player is never there, so TUL 40 "
      "never holds"}},
    {"ElseNeverCounts",
     {{"28.DAT", "?OWL \"SOUTH\"\n*UUL 27\n.\nELSE\n*PRI \"Shut.\"\n.\n"}},
     {"28.DAT:4: error: this ELSE never counts: ELSE counts only on the line right after a "
      "condition line",
      "28.DAT:5: error: this action line never runs: no rule's actions reach it (the line before "
      "it ends them)"}},
    {"ConditionLineUsedUp",
     {{"28.DAT", "?OWL \"LOOK\"\n?OWL \"L\"\n*PRI \"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: this condition line is never evaluated: the line after a condition line is "
      "always used up; put a line such as '.' between the rules",
      "28.DAT:3: error: this action line never runs: no rule's actions reach it (the line before "
      "it ends them)"}},
    {"GotoWithoutLabel",
     {{"28.DAT", "?OWL \"LOOK\"\n*GOTO TOP\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: GOTO TOP: no line holds the label TOP:, so the cursor does not move"}},
    {"GotoFromGeneralToRoomLabel",
     {{"GP.DAT", "?NOT\n*PRI \"Nothing happens.\"\n.\n?OWL \"JUMP\"\n*GOTO TOP\n.\n"},
      {"28.DAT", "TOP:\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"GP.DAT:5: warning: GOTO TOP finds its label only in a room file: the line number found "
      "there is applied to GP.DAT"}},
    {"GotoFromRoomToGeneralLabel",
     {{"GP.DAT", "TOP:\n?NOT\n*PRI \"Nothing happens.\"\n.\n"},
      {"28.DAT", "?OWL \"JUMP\"\n*GOTO TOP\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: warning: GOTO TOP finds its label in GP.DAT, whose line wins: that line number "
      "is applied to this room's table"}},
    // A location left out reads as room 0; an explicit 0 sends a person
    // nowhere on purpose.
    {"LocationArgumentMissing",
     {{"28.DAT",
       "?OWL \"DROP\"\n*UIL KEY\n.\n?OWL \"LOOK\"?TIL KEY\n*PRI \"x\"\n.\n?OWL \"CALL\"\n*UTL "
       "ANNA\n.\n"
       "?OWL \"WAVE\"?TPL ANNA\n*UTL ANNA 0\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: UIL reads no location after the item: the item goes to room 0; the form is "
      "UIL ITEM ROOM, USER or a room number",
      "28.DAT:4: error: TIL reads no location after the item: it tests room 0; the form is TIL "
      "ITEM ROOM, USER or a room number",
      "28.DAT:8: error: UTL reads no location after the person: the person goes to room 0; the "
      "form is UTL PERSON ROOM or a room number",
      "28.DAT:10: error: TPL reads no location after the person: it tests room 0; the form is TPL "
      "PERSON ROOM or a room number"}},
    {"ArgumentMissing",
     {{"28.DAT",
       "?OWL \"A\"?TPS DOOR\n*GOTO\n.\n?OWL \"B\"?TUL\n*CID KEY\n.\n?OWL \"C\"?ETH\n*SCR\n.\n"
       "?CPI\n*UUS\n.\n?OWL \"D\"\n*UIS KEY\n.\n?OWL \"E\"\n*UTS ANNA\n.\n?OWL \"F\"\n*PRI\n.\n"
       "?OWL \"G\"\n*SET DOOR RAND 1\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:1: error: TPS reads no number after the flag: it compares the flag with 0; the "
      "form is TPS FLAG NUMBER",
      "28.DAT:2: error: GOTO reads no label: the cursor does not move; the form is GOTO LABEL",
      "28.DAT:4: error: TUL reads no room number: it tests room 0; the form is TUL ROOM-NUMBER",
      "28.DAT:5: error: CID reads no description in double quotes: the description becomes "
      "empty; the form is CID ITEM \"DESCRIPTION\"",
      "28.DAT:7: error: ETH reads no number: it compares with 0; the form is ETH NUMBER",
      "28.DAT:8: error: SCR reads no name in double quotes: the room's name becomes empty; the "
      "form is SCR \"NAME\"",
      "28.DAT:10: error: CPI reads no phrase in double quotes: it compares the empty phrase; "
      "the form is CPI \"PHRASE\"",
      "28.DAT:11: error: UUS reads no status word: the player becomes not alive; the form is "
      "UUS ALIVE, or another word for not alive",
      "28.DAT:14: error: UIS reads no status word after the item: the item becomes takeable; the "
      "form is UIS ITEM OK, which makes it not takeable, or ITEM and another word, which makes it "
      "takeable",
      "28.DAT:17: error: UTS reads no status word after the person: the person becomes not "
      "alive; the form is UTS PERSON ALIVE, or another word for not alive",
      "28.DAT:20: error: PRI reads no text in double quotes: it prints an empty line; the form "
      "is PRI \"TEXT\" or PRI QUOTE",
      "28.DAT:23: error: SET reads no bounds after RAND: the missing bounds count as 0; the "
      "form is SET FLAG RAND LOW HIGH"}},
    // A needed item the player never meets: its room number left out, so it
    // lies in room 1. GEM is parked in a room without a file and moved in
    // by a rule, which is fine.
    {"NeededItemInRoomWithoutFile",
     {{"Item.DAT", BASE_ITEMS + "TICKET \"A ticket.\" OK 1\nGEM \"A gem.\" OK 1 40\n"},
      {"28.DAT",
       "?OWL \"SHOW\"?TIL TICKET USER\n*PRI \"x\"\n.\n?OWL \"DIG\"\n*UIL GEM ROOM\n.\n"
       "?OWL \"LOOK\"?TIL GEM USER\n*PRI \"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"Item.DAT:2: warning: the item TICKET lies in room 1 (the line holds one number after the "
      "description, read as both the weight and the room), which has no room file, and no action "
      "moves it, but 28.DAT:1 needs it (TIL): the player never meets it"}},
    // A rule needs LAMP carried, but it cannot be taken; the STATUE is only
    // ever tested where it stands.
    {"NeededItemNotTakeable",
     {{"Item.DAT", BASE_ITEMS + "LAMP \"A lamp.\" 5 28\nSTATUE \"A statue.\" 90 28\n"},
      {"28.DAT",
       "?OWL \"LIGHT\"?TIL LAMP USER\n*PRI \"x\"\n.\n?OWL \"LOOK\"?TIL STATUE ROOM\n*PRI "
       "\"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"Item.DAT:2: warning: the item LAMP cannot be taken (no OK on its line) and no action moves "
      "it, but 28.DAT:1 needs it carried (TIL LAMP USER), which never holds"}},
    {"AlwaysFiringRuleWithDelHidesTheRest",
     {{"28.DAT",
       "?ALT\n*PRI \"A yard.\"\n*DEL\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n?OWL \"LOOK\"\n*PRI "
       "\"x\"\n.\n"}},
     {"28.DAT:1: error: this rule always fires and ends the scan of the table: the 2 rules after "
      "it are never evaluated"}},
    {"ByteOutsideAscii",
     {{"28.DAT",
       "?OWL \"LOOK\"\n*PRI \"It\xE2\x80\x99s a yard.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: warning: byte 0xE2 (128-255) cannot be stored in a data file; keep to 7-bit "
      "characters"}},
    // Colour strings take no columns: the 80 letters in bold fit.
    {"TextsWiderThanTheTerminal",
     {{"Item.DAT", BASE_ITEMS + "ROPE \"" + std::string(81, 'r') + "\" OK 3 28\n"},
      {"28.DAT",
       "?OWL \"LOOK\"\n*PRI \"\t\t\t\t\t\t\t\t\tA long table.\"\n.\n?OWL \"BOLD\"\n*PRI \"\x1B[1m" +
           std::string(70, 'b') +
           "\x1B[0m\"\n.\n?OWL \"READ\"\n*DIS \"letter.txt\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"},
      {"letter.txt", "Dear reader,\n" + std::string(84, 'l') + "\n"}},
     {"Item.DAT:2: warning: the description is 81 columns wide: at an 80-column terminal it wraps "
      "in the middle of a word",
      "28.DAT:2: warning: the text is 85 columns wide: at an 80-column terminal it wraps in the "
      "middle of a word",
      "letter.txt:2: warning: the line is 84 columns wide: at an 80-column terminal it wraps in "
      "the "
      "middle of a word"}},
    // Each root cause is told once, at its own line, with what follows from
    // it: a tab after a key, a blank after a flag name, a long script line.
    {"CascadesToldAtTheirRoot",
     {{"Item.DAT", "KEY\t\"A small key.\" OK 1 27\n"},
      {"Person.DAT", "ANNA\t\"Anna\" ALIVE 1 *6:00:27 \n"},
      {"Puzzle.DAT", "DOOR \n"},
      {"28.DAT", "?OWL \"LOOK\"?TIL KEY ROOM\n*PRI \"" + std::string(85, 'p') +
                     "\"\n*PRI \"More.\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"Puzzle.DAT:1: error: the flag name \"DOOR \" holds a space; SET, TPS and NPS read a flag "
      "name up to the first space, so they cannot name it; 3 rule lines name DOOR and find "
      "nothing",
      "Item.DAT:1: error: the key \"KEY\\t\"A\" holds a tab after KEY: a key runs up to the first "
      "space, so no rule can name it as KEY; 2 rule lines name KEY and find nothing",
      "Person.DAT:1: error: the key \"ANNA\\t\"Anna\"\" holds a tab after ANNA: a key runs up to "
      "the "
      "first space, so no rule can name it as ANNA; 1 rule line names ANNA and finds nothing",
      "28.DAT:2: error: line longer than 87 characters; it is read in pieces; 2 more faults "
      "follow from it, its pieces being read as lines of their own"}},
    // A GOTO can put the cursor past the rule that ends the scan.
    {"AlwaysFiringRuleWithDelAndAGotoPastIt",
     {{"28.DAT",
       "?OWL \"JUMP\"\n*GOTO BACK\n.\n?ALT\n*DEL\n.\nBACK:\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {}},
    {"StopThatNeverFires",
     {{"Person.DAT", "ANNA \"Anna\" ALIVE 1 *6:59:27 \n"}},
     {"Person.DAT:1: warning: the stop at 6:59 never fires: the clock shows the even minutes 0 to "
      "58, and an odd minute fires one minute later"}},
    {"RoomNoRuleLeadsTo",
     {{"30.DAT", "?OWL \"WEST\"\n*UUL 27\n.\n"}},
     {"30.DAT: warning: no rule leads to this room: no UUL 30 in any script"}},
    {"DuplicateItem",
     {{"Item.DAT", "KEY \"A small key.\" OK 1 27\nKEY \"A small key.\" OK 1 27\n"}},
     {"Item.DAT:2: warning: the item KEY is defined again (first on line 1); conditions see only "
      "the first, actions change both"}},
    {"DuplicateFlag",
     {{"Puzzle.DAT", "DOOR\nDOOR\n"}},
     {"Puzzle.DAT:2: warning: the flag DOOR is defined again (first on line 1)"}},
    {"InitChangesNothing",
     {{"Init.DAT", "*UUS ALIVE\n*SET DOOR 1\n"}},
     {"Init.DAT:2: warning: SET changes nothing here: Init.DAT runs before the flags, items, "
      "persons and scripts are loaded"}},
    {"QuestionMarkInActionText",
     {{"28.DAT",
       "?OWL \"LOOK\"\n*PRI \"Hello.\"\n*PRI \"Who is there?\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:3: warning: this action line holds '?': when the rule above fails, the scan reads it "
      "as a condition line and uses up the line after it"}},
    {"OwlPhraseNotNormalized",
     {{"28.DAT", "?OWL \"OPEN THE GATE\"\n*PRI \"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:1: error: OWL \"OPEN THE GATE\" never holds: typed lines reach the rules normalized, "
      "and this phrase is seen as \"OPEN GATE\""}},
    {"NotWithoutInit",
     {{"27.DAT",
       "?OWL \"OPEN\"?TIL KEY USER?TPS DOOR 0?TPL ANNA ROOM\n*SET DOOR 1\n.\n?OWL \"NORTH\"?TPS "
       "DOOR 1\n*UUL 28\n.\n"}},
     {"GP.DAT:1: warning: NOT holds only while no rule has fired since the last INIT, and no "
      "script has an INIT: once a rule has fired, NOT never holds again"}},
    {"DisWithoutFile",
     {{"28.DAT", "?OWL \"READ\"\n*DIS \"letter.txt\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n"}},
     {"28.DAT:2: error: DIS names the text file \"letter.txt\", which is not in the world folder: "
      "nothing is shown"}},
};
// NOLINTEND(bugprone-suspicious-missing-comma)

class CheckWorld : public ::testing::TestWithParam<Case> {};

// Compares the whole list, so a line too many fails the case just as a lost or reworded one does.
// A change to the wording of a message therefore has to be made in CASES as well.
TEST_P(CheckWorld, ReportsTheFault) { EXPECT_EQ(check(GetParam().changes), GetParam().report); }

// Holds the checker to judging the text behind the scrambling. Line numbers, lengths and columns
// must come out as for plain files: the first line of General.DAT in LineLongerThanReadSize is 25
// characters against a limit of 22 either way, and the byte 0xE2 in ByteOutsideAscii must still be
// told by its own value.
TEST_P(CheckWorld, ScrambledFilesGiveTheSameReport) {
  // The expected report is the very one the plain run uses, so the two runs cannot drift apart.
  // The true is the scrambled argument of check, which otherwise defaults to plain files.
  EXPECT_EQ(check(GetParam().changes, true), GetParam().report);
}

// Without this the two TEST_P bodies above would have no cases to run on. The prefix goes in front
// of the suite, which gives names such as Faults/CheckWorld.ReportsTheFault/TableOverCapacity.
INSTANTIATE_TEST_SUITE_P(Faults, CheckWorld, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           // The first param is GoogleTest's record about the test, the second the
                           // Case inside it. Left to itself GoogleTest would number the cases, and
                           // a failure would then name a position that shifts with each row put in
                           // above it.
                           return std::string(param.param.name);
                         });

// The ground the cases stand on: a diagnostic in the unchanged world would also turn up in cases
// that do not touch its cause. Look here first when many cases fail at once after an edit to
// CLEAN_WORLD. The empty vector is written with its type because EXPECT_EQ cannot deduce one from
// bare braces. As a plain TEST it runs as CheckWorld.TheCleanWorldChecksClean, without the Faults/
// prefix, so the filter CheckWorld.* picks this one and the next but none of the cases.
TEST(CheckWorld, TheCleanWorldChecksClean) { EXPECT_EQ(check({}), std::vector<std::string>{}); }

// Tests what check() throws away: it returns formatted lines only, while the counts and the
// summary need the Report itself. That is why this test writes and reads its world by hand instead
// of calling check().
TEST(CheckWorld, CountsAndSummary) {
  TempFolder folder;
  // The whole clean world goes in first and the two faulty files are written over it afterwards.
  // The other way round, this loop would put the clean 28.DAT and Puzzle.DAT back and leave
  // nothing to count.
  for (const auto& [name, text] : CLEAN_WORLD) write_file(folder.path() / name, text);
  // The one error: FOO is no condition code. The rule for SOUTH is kept from the clean file, so
  // apart from the added rule the room is unchanged.
  write_file(folder.path() / "28.DAT", "?FOO\n*PRI \"x\"\n.\n?OWL \"SOUTH\"\n*UUL 27\n.\n");
  // The one warning: no rule names LAMPLIT. DOOR has to stay in the table, since 27.DAT sets and
  // tests it and would otherwise add faults of its own to the counts.
  write_file(folder.path() / "Puzzle.DAT", "DOOR\nLAMPLIT\n");
  auto world = tools::WorldFolder::read(folder.path(), ScrambleKey());
  // The body of a TEST returns nothing, so ASSERT can be used here, and a failed read ends the
  // test before the world is looked at.
  ASSERT_TRUE(world.ok());
  check::Report report = check::check_world(**world);
  // Counts the unknown code FOO alone. Errors and warnings are counted apart: the report holds two
  // diagnostics, and neither number includes the other kind.
  EXPECT_EQ(report.errors(), 1u);
  EXPECT_EQ(report.warnings(), 1u);
  // Both counts are 1, which pins the singular forms "error" and "warning". The name in the line
  // is the text passed in, not the folder that was read, so the expected line does not depend on
  // where the temporary folder lies.
  EXPECT_EQ(check::summary_line(report, "w"), "kadrune-check: w: 1 error, 1 warning");
  // The warning comes first although the world also has an error: Puzzle.DAT is reported before
  // the rooms, and the order does not go by severity. Here the folder name is given, and it is put
  // before the file name with a slash, "w/Puzzle.DAT:2", where check() passes an empty one and
  // gets neither name nor slash.
  EXPECT_EQ(check::format_diagnostic(report.diagnostics[0], "w"),
            "w/Puzzle.DAT:2: warning: the flag LAMPLIT is never used by a rule");
}

}  // namespace
}  // namespace kadrune::testing
