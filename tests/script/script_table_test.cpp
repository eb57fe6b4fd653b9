#include "script/script_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "datafiles/scramble.h"
#include "script/conditions.h"
#include "script/rule_evaluator.h"
#include "support/fixture_world.h"
#include "support/screen_text.h"
#include "text/ascii.h"

namespace kadrune::testing {
namespace {

std::vector<std::string> lines_of(const ScriptTable& table) {
  return {table.lines.begin(), table.lines.begin() + table.count};
}

TEST(ScriptTable, RoomFileLinesAsStored) {
  FixtureWorld world(
      PlainFiles{{"5.DAT", "?CPI \"OPEN\"\r\n*PRI \"Hi\"\n.\nno line feed"}, {"127.DAT", ""}});
  EngineInWorld l(world);
  EXPECT_EQ(room_file_name_for(5), "5.DAT");
  EXPECT_EQ(room_file_name_for(127), "127.DAT");
  load_room_script(l.engine, "5.DAT");
  // Line feeds are kept, carriage returns before them dropped, and the last
  // line without a line feed is not stored.
  EXPECT_EQ(lines_of(l.engine.room_script),
            (std::vector<std::string>{"?CPI \"OPEN\"\n", "*PRI \"Hi\"\n", ".\n"}));
  EXPECT_EQ(l.console.output(), WAIT_MARK);
  load_room_script(l.engine, "127.dat");
  EXPECT_EQ(l.engine.room_script.count, 0);
  EXPECT_EQ(l.console.warnings(), "");
}

TEST(ScriptTable, LongLineIsReadAsTwoEntries) {
  std::string line(100, 'x');
  FixtureWorld world(PlainFiles{{"1.DAT", line + "\n"}});
  EngineInWorld l(world);
  load_room_script(l.engine, "1.DAT");
  ASSERT_EQ(l.engine.room_script.count, 2);
  EXPECT_EQ(l.engine.room_script.lines[0], std::string(88, 'x'));
  // The second piece is descrambled from key position 0 again: its twelve
  // 'x' were stored under key positions 16 to 23 and 0 to 3 ("EMYTHWAX",
  // "KADR") and are undone with 0 to 11 ("KADRUNEQUILL"), so the first
  // comes out as 'x' ^ 'E' ^ 'K', a 'v'.
  EXPECT_EQ(l.engine.room_script.lines[1], "vte~ea|qfppf\n");
  EXPECT_EQ(l.console.warnings(),
            "1.DAT:1: line longer than 87 characters; it is read in pieces\n");
}

TEST(ScriptTable, ShorterRoomAfterLongerOneAndTheCapacity) {
  std::string many, few;
  for (int i = 0; i < 410; ++i) many += "line " + std::to_string(i) + "\n";
  for (int i = 0; i < 20; ++i) few += "short " + std::to_string(i) + "\n";
  FixtureWorld world(PlainFiles{{"1.DAT", many}, {"2.DAT", few}});
  EngineInWorld l(world);
  load_room_script(l.engine, "1.DAT");
  EXPECT_EQ(l.engine.room_script.count, 400);
  EXPECT_EQ(l.engine.room_script.lines[399], "line 399\n");
  EXPECT_EQ(l.console.warnings(), "1.DAT:401: more than 400 script lines; the rest is ignored\n");
  load_room_script(l.engine, "2.DAT");
  EXPECT_EQ(l.engine.room_script.count, 20);
  EXPECT_EQ(l.engine.room_script.lines[19], "short 19\n");
  EXPECT_EQ(l.engine.room_script.lines[20], "line 20\n");  // left as it was, never read
}

TEST(ScriptTable, ReadingStopsAtTheCapacity) {
  // 401 lines fill the first block the disk gives; reading on would meet
  // the disk error behind it. The items file stops at its 71st line too.
  std::string lines, items;
  for (int i = 0; i < 401; ++i) lines += "line\n";
  for (int i = 0; i < 71; ++i) items += "ITEM \"An item.\" OK 1 27\n";
  for (std::string* text : {&lines, &items}) *text += std::string(8000, 'x') + "\n";
  FixtureWorld world(PlainFiles{{"1.DAT", lines}, {"Item.DAT", items}});
  for (const char* file : {"1.DAT", "Item.DAT"}) {
    SCOPED_TRACE(file);
    EngineInWorld l(world, "", {.failing_read = file});
    if (std::string(file) == "1.DAT") {
      load_room_script(l.engine, file);
      EXPECT_EQ(l.console.warnings(),
                "1.DAT:401: more than 400 script lines; the rest is ignored\n");
    } else {
      load_items(l.engine, l.engine.items);
      EXPECT_EQ(l.console.warnings(), "Item.DAT:71: more than 70 items; the rest are ignored\n");
    }
  }
}

// What rule evaluation would work out from the text of a line itself, to
// hold a stored line's analysis against. The first token is asked for
// first, as the rule index asks for it, before the others are found.
void expect_analysed_as_its_text(const ScriptLine& line, std::string_view text) {
  const std::optional<ConditionToken> first = line.first_condition_token();
  std::string cut(text.substr(0, text.find('\r')));
  cut = cut.substr(0, cut.find('\n'));
  bool condition = cut.find('?') != std::string::npos;
  EXPECT_EQ(line.text(), text);
  EXPECT_EQ(line.is_condition(), condition);
  EXPECT_EQ(line.condition_text(), condition ? upper_cased(cut) : "");
  std::string lower = lower_cased(text);
  EXPECT_EQ(line.holds_else(), text.find("ELSE") != std::string_view::npos);
  EXPECT_EQ(line.holds_else_in_any_case(), lower.find("else") != std::string::npos);
  std::vector<FoundCodes> found;
  std::string_view copy = line.condition_text();
  while (std::optional<std::string_view> token = next_condition_token(copy)) {
    found.push_back(find_condition_codes(*token));
  }
  auto tokens = line.condition_tokens();
  ASSERT_EQ(tokens.has_value(), found.size() <= 4);
  ASSERT_EQ(first.has_value(), tokens && !found.empty());
  if (!tokens) return;
  ASSERT_EQ(tokens->size(), found.size());
  if (first) {
    const ConditionToken& token = tokens->front();
    EXPECT_EQ(std::tie(first->codes, first->at, first->length, first->code_word_length,
                       first->phrase_at, first->phrase_length),
              std::tie(token.codes, token.at, token.length, token.code_word_length, token.phrase_at,
                       token.phrase_length));
  }
  const char* base = line.condition_text().data();
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    const ConditionToken& token = (*tokens)[i];
    EXPECT_EQ(line.token_text(token).data() - base, found[i].token.data() - base);
    EXPECT_EQ(line.token_text(token), found[i].token);
    EXPECT_EQ(token.code_word_length, found[i].code_word_length);
    EXPECT_EQ(token.codes, found[i].codes);
    // An empty phrase lies where the arguments start.
    std::string_view arguments =
        found[i].token.substr(std::min(found[i].code_word_length + 1, found[i].token.size()));
    std::string_view phrase = found[i].phrase.empty() ? arguments.substr(0, 0) : found[i].phrase;
    EXPECT_EQ(line.token_phrase(token), phrase);
    EXPECT_EQ(line.token_phrase(token).data() - base, phrase.data() - base);
  }
}

// Lines of the shapes rule evaluation meets, and every place of a '?', a
// quote, a space and ELSE across the blocks the line is scanned in.
std::vector<std::string> line_shapes() {
  std::vector<std::string> lines = {
      "?OWL \"LOOK\"\n",
      "?OWL \"look\"      \n",
      "?TIS KEY ?ALT\n",
      "?ALT?\n",
      "? ALT\n",
      "?A?B?C?D\n",
      "?A?B?C?D?E\n",
      "?CPI \"\"\n",
      "?CPI \"half\n",
      "?CPI x \"a\" \"b\"\n",
      "*PRI \"else\"\n",
      "ELSEWHERE:\n",
      "eLsE\n",
      "ELS\n",
      "LSE\n",
      "ELSE",
      "a\rb?\n",
      "?TIS\rKEY?\n",
      "?x\x01y?z\n",
      "\n",
      "",
      "?",
      "??",
      "?\"\"\"\n",
      "?ALT \x7F?\n",
      std::string(87, ' ') + "\n",
      "?" + std::string(86, ' ') + "\n",
      std::string(88, '?'),
  };
  for (std::size_t at = 0; at + 12 <= 87; ++at) {
    std::string line(87, 'x');
    line.replace(at, 4, at % 2 ? "ELSE" : "elSe");
    lines.push_back(line + "\n");
    std::string rule(87, ' ');
    rule.replace(at, 12, at % 3 ? "?CPI \"A B\"?" : "?TIS KEY 1 ?");
    lines.push_back(rule + "\n");
  }
  return lines;
}

TEST(ScriptLine, WhatIsWorkedOutWhenStoredIsWhatTheTextSays) {
  // Each line stored both ways, with bytes past its end that must not
  // count, and once more into a line that held the one before, all of it
  // worked out.
  const std::vector<std::string> lines = line_shapes();
  ScriptLine reused;
  for (const std::string& text : lines) {
    SCOPED_TRACE(text);
    reused = text;
    expect_analysed_as_its_text(reused, text);
    ScriptLine assigned;
    assigned = text;
    expect_analysed_as_its_text(assigned, text);
    std::array<char, ScriptLine::BUFFER_BYTES> buffer;
    buffer.fill('?');
    std::string_view tail = "ELSE\"? else";
    for (std::size_t i = text.size(); i < buffer.size(); ++i) buffer[i] = tail[i % tail.size()];
    std::copy(text.begin(), text.end(), buffer.begin());
    ScriptLine stored;
    stored.store_from_buffer(buffer.data(), text.size());
    expect_analysed_as_its_text(stored, text);
  }
}

TEST(ScriptTable, WhatIsWorkedOutWhenReadIsWhatTheLineSays) {
  // Each shape of line that a file can hold, after a first line (which
  // brings the first bytes of the file) read from a file where it is the
  // last line (near the end of the bytes read) and then from one where a
  // long line follows it (in whole blocks), and each time into the entry
  // the line before it filled. A byte that comes out as 0 ends the text
  // there.
  std::vector<std::pair<std::string, std::string>> cases;  // file line, text
  for (const std::string& text : line_shapes()) {
    if (!text.empty() && text.back() == '\n' && text.find("\r\n") == std::string::npos) {
      cases.emplace_back(text, text);
    }
  }
  using std::string_literals::operator""s;
  cases.emplace_back("?A\0B ELSE\n"s, "?A");
  cases.emplace_back("*PRI \"a\0?\"\n"s, "*PRI \"a");
  cases.emplace_back(std::string(40, 'x') + "\0?"s + std::string(40, ' ') + "\n",
                     std::string(40, 'x'));
  // A file not made by the packer may hold a byte that comes out as a
  // carriage return or a line feed inside the line: the condition text is
  // cut there.
  std::vector<std::string> stored_cut = {"ab\r?x", "?A\nB?C", "?OWL \"X\"\r ?NOT"};
  const ScrambleKey key;
  const std::string after = std::string(86, 'y') + "\n";
  FixtureWorld world(PlainFiles{});
  EngineInWorld l(world);
  for (const auto& [line, text] : cases) {
    SCOPED_TRACE(line);
    for (const std::string& file : {"*\n" + line, "*\n" + line + after}) {
      world.put("4.DAT", file);
      load_room_script(l.engine, "4.DAT");
      ASSERT_GE(l.engine.room_script.count, 2);
      expect_analysed_as_its_text(l.engine.room_script.lines[1], text);
    }
  }
  for (const std::string& plain : stored_cut) {
    SCOPED_TRACE(plain);
    std::string stored = plain;
    for (std::size_t j = 0; j < stored.size(); ++j) {
      stored[j] = static_cast<char>(stored[j] ^ key.complemented_stream()[j]);
    }
    for (const std::string& tail : {std::string(), scramble_text(after, key)}) {
      world.put_raw("4.DAT", scramble_text("*\n", key) + stored + "\n" + tail);
      load_room_script(l.engine, "4.DAT");
      ASSERT_GE(l.engine.room_script.count, 2);
      expect_analysed_as_its_text(l.engine.room_script.lines[1], plain + "\n");
    }
  }
  EXPECT_EQ(l.console.warnings(), "");
}

TEST(ScriptTable, GeneralScriptHasNoMarker) {
  FixtureWorld world(PlainFiles{{"GP.DAT", "?ALT\n*INIT\n.\n"}});
  EngineInWorld l(world);
  load_general_script(l.engine);
  EXPECT_EQ(lines_of(l.engine.general_script),
            (std::vector<std::string>{"?ALT\n", "*INIT\n", ".\n"}));
  EXPECT_EQ(l.console.output(), "");
}

TEST(ScriptTable, ARoomFileThatCannotBeOpenedBringsTheAlternateDiskRequest) {
  // Every open of 3.DAT fails, as on a damaged disk. At the second request
  // the player puts in the other disk: the file is there as 3.dat.
  FixtureWorld world(PlainFiles{{"3.DAT", "?ALT\n.\n"}});
  EngineInWorld l(world, "\n\n\n", {.failing_open = "3.DAT", .error = EIO});
  l.console.on_read([&](int reads) {
    if (reads == 1) std::filesystem::rename(world.folder() / "3.DAT", world.folder() / "3.dat");
  });
  load_room_script(l.engine, "3.DAT");
  const std::string& request = DISK_ASK;
  EXPECT_EQ(l.engine.room_script.count, 2);
  EXPECT_EQ(l.console.output(), request + request + WAIT_MARK);
  EXPECT_EQ(l.console.warnings(),
            "kadrune: 3.DAT: the room file cannot be opened (Input/output error)\n");
  // Until it opens, the request comes back after every Return.
  EngineInWorld locked(world, "\n\n", {.failing_open = "3.dat", .error = EACCES});
  EXPECT_THROW(load_room_script(locked.engine, "3.DAT"), GameOver);
  EXPECT_EQ(locked.console.output(), request + request + request + "\n");
}

// Writes the file anew with the given text and gives it the modification
// time it had before; when the size stays too, nothing a stat tells changes.
void rewrite_keeping_the_time(FixtureWorld& world, const std::string& name,
                              const std::string& plain) {
  std::filesystem::path path = world.folder() / name;
  auto when = std::filesystem::last_write_time(path);
  world.put(name, plain);
  std::filesystem::last_write_time(path, when);
}

const std::string ROOM_ONE = "?ALT\n*PRI \"one\"\n.\n";
const std::string ROOM_TWO = "?ALT\n*PRI \"two\"\n.\n";  // the same size

// A data folder that counts the reads of its files.
class CountedReads : public DiskDataDirectory {
 public:
  using DiskDataDirectory::DiskDataDirectory;
  int reads = 0;

 protected:
  ssize_t read_bytes(int fd, char* buffer, std::size_t length) override {
    ++reads;
    return DiskDataDirectory::read_bytes(fd, buffer, length);
  }
};

TEST(ScriptTable, AnUnchangedRoomFileIsNotReadAgain) {
  FixtureWorld world(PlainFiles{{"5.DAT", ROOM_ONE}});
  ScriptedConsole console;
  CountedReads data(world.folder());
  DiskSaveFiles saves(world.folder());
  Engine engine(console, data, saves);
  load_room_script(engine, "5.DAT");
  const int reads = data.reads;
  EXPECT_GT(reads, 0);
  load_room_script(engine, "5.DAT");
  EXPECT_EQ(data.reads, reads);
  EXPECT_EQ(lines_of(engine.room_script),
            (std::vector<std::string>{"?ALT\n", "*PRI \"one\"\n", ".\n"}));
  // The marker and its erasure are shown as for every load.
  EXPECT_EQ(console.output(), "[Wait]" + ERASE_WAIT + "[Wait]" + ERASE_WAIT);
}

TEST(ScriptTable, TheRoomLeftLastIsNotReadAgainWhileUnchanged) {
  FixtureWorld world(PlainFiles{{"5.DAT", ROOM_ONE},
                                {"6.DAT", "?ALT\n*PRI \"six\"\n.\n"},
                                {"7.DAT", "?ALT\n.\n"}});
  ScriptedConsole console;
  CountedReads data(world.folder());
  DiskSaveFiles saves(world.folder());
  Engine engine(console, data, saves);
  // The room entered, whether it was read for it, and the lines it then has.
  struct Step {
    const char* file;
    bool read;
    std::vector<std::string> lines;
  };
  const Step steps[] = {
      {"5.DAT", true, {"?ALT\n", "*PRI \"one\"\n", ".\n"}},
      {"6.DAT", true, {"?ALT\n", "*PRI \"six\"\n", ".\n"}},
      {"5.DAT", false, {"?ALT\n", "*PRI \"one\"\n", ".\n"}},
      {"6.DAT", false, {"?ALT\n", "*PRI \"six\"\n", ".\n"}},
      {"6.DAT", false, {"?ALT\n", "*PRI \"six\"\n", ".\n"}},
      // One room is kept besides the current one: the room left last.
      {"7.DAT", true, {"?ALT\n", ".\n"}},
      {"6.DAT", false, {"?ALT\n", "*PRI \"six\"\n", ".\n"}},
      {"5.DAT", true, {"?ALT\n", "*PRI \"one\"\n", ".\n"}},
  };
  std::string shown;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.file);
    const int reads = data.reads;
    load_room_script(engine, step.file);
    EXPECT_EQ(data.reads > reads, step.read);
    EXPECT_EQ(lines_of(engine.room_script), step.lines);
    shown += "[Wait]" + ERASE_WAIT;
  }
  EXPECT_EQ(console.output(), shown);
  // A kept room whose file changed meanwhile is read again.
  rewrite_keeping_the_time(world, "6.DAT", "?NOT\n.\n");
  load_room_script(engine, "6.DAT");
  EXPECT_EQ(lines_of(engine.room_script), (std::vector<std::string>{"?NOT\n", ".\n"}));
}

TEST(ScriptTable, TheRulesOfARoomBroughtBackAreThoseOfItsFile) {
  // Each room's rules for the same words differ, and a rule the phrase
  // index passes over in one room fires in the other.
  FixtureWorld world(PlainFiles{
      {"5.DAT", "?OWL \"HI\"\n*PRI \"five\"\n.\n?OWL \"BYE\"\n*PRI \"bye five\"\n.\nEND\n"},
      {"6.DAT", "?OWL \"BYE\"\n*PRI \"bye six\"\n.\nEND\n"}});
  EngineInWorld l(world);
  std::string expected;
  for (const char* file : {"5.DAT", "6.DAT", "5.DAT", "6.DAT", "6.DAT", "5.DAT"}) {
    load_room_script(l.engine, file);
    evaluate_rules(l.engine, "HI", ROOM_SCRIPT);
    evaluate_rules(l.engine, "BYE", ROOM_SCRIPT);
    expected += "[Wait]" + ERASE_WAIT +
                (std::string(file) == "5.DAT" ? "five\nbye five\n" : "bye six\n");
  }
  EXPECT_EQ(l.console.output(), expected);
}

TEST(ScriptTable, RestoreReadsARoomFileRewrittenWithItsTimePutBack) {
  // The same size, and the modification time it had (as cp -p, tar and
  // rsync -t leave it): only the change time tells.
  FixtureWorld world("spine");
  world.put("27.DAT", "?OWL \"HELLO\"\n*PRI \"Hello from the old rules.\"\n.\nEND\n");
  // Reads: the command SAVE, its name, the command RESTORE, ...
  GameRun run = play(world, "save\nplace\nrestore\nplace\nhello\n", {}, [&](int reads) {
    if (reads == 2) {
      rewrite_keeping_the_time(world, "27.DAT",
                               "?OWL \"HELLO\"\n*PRI \"Hello from the new rules.\"\n.\nEND\n");
    }
  });
  const std::string wait = "[Wait]" + ERASE_WAIT;
  EXPECT_EQ(run.output, wait + "\n - Monday,  5:26 Am\n>" + SAVE_ASK +
                            "(Default is KADRUNE)>\nSaving...\n\n - Monday,  5:28 Am\n>" +
                            RESTORE_ASK + "(Default is PLACE)>\nRestoring...\n" + wait +
                            "\n - Monday,  5:28 Am\n>Hello from the new rules.\n"
                            "\n - Monday,  5:30 Am\n>\n");
  EXPECT_EQ(run.warnings, "");
}

TEST(ScriptTable, AChangedRoomFileIsReadAgain) {
  struct Case {
    const char* change;
    std::function<void(FixtureWorld&, Engine&)> apply;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the same size, its modification time put back",
       [](FixtureWorld& w, Engine&) { rewrite_keeping_the_time(w, "5.DAT", ROOM_TWO); },
       {"?ALT\n", "*PRI \"two\"\n", ".\n"}},
      {"another size",
       [](FixtureWorld& w, Engine&) { rewrite_keeping_the_time(w, "5.DAT", "?ALT\n.\n"); },
       {"?ALT\n", ".\n"}},
      {"another modification time",
       [](FixtureWorld& w, Engine&) {
         std::filesystem::path path = w.folder() / "5.DAT";
         auto when = std::filesystem::last_write_time(path);
         w.put("5.DAT", ROOM_TWO);
         std::filesystem::last_write_time(path, when + std::chrono::seconds(1));
       },
       {"?ALT\n", "*PRI \"two\"\n", ".\n"}},
      {"another room file loaded in between",
       [](FixtureWorld& w, Engine& e) {
         w.put("6.DAT", "?ALT\n");
         rewrite_keeping_the_time(w, "5.DAT", ROOM_TWO);
         load_room_script(e, "6.DAT");
       },
       {"?ALT\n", "*PRI \"two\"\n", ".\n"}},
      {"another file of the same size and time put in its place",
       [](FixtureWorld& w, Engine&) {
         std::filesystem::path path = w.folder() / "5.DAT";
         auto when = std::filesystem::last_write_time(path);
         w.put("5.new", ROOM_TWO);
         std::filesystem::last_write_time(w.folder() / "5.new", when);
         std::filesystem::rename(w.folder() / "5.new", path);
       },
       {"?ALT\n", "*PRI \"two\"\n", ".\n"}},
      {"the table changed by hand",
       [](FixtureWorld& w, Engine& e) {
         rewrite_keeping_the_time(w, "5.DAT", ROOM_TWO);
         set_script(e.room_script, {"x"});
       },
       {"?ALT\n", "*PRI \"two\"\n", ".\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    FixtureWorld world(PlainFiles{{"5.DAT", ROOM_ONE}});
    EngineInWorld l(world);
    load_room_script(l.engine, "5.DAT");
    c.apply(world, l.engine);
    load_room_script(l.engine, "5.DAT");
    EXPECT_EQ(lines_of(l.engine.room_script), c.lines);
  }
}

TEST(ScriptTable, ARoomFileCutShortByADiskErrorKeepsTheLinesBeforeIt) {
  // The disk gives the first 4096 bytes, then fails: the lines read whole
  // are stored, the one cut in the middle is not, and the author is told.
  // A short read is the end only once it reaches the size the open told,
  // so the read after the first block is made, and fails.
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "?ALT " + std::to_string(1000 + i) + " x\n";  // 12 bytes
  FixtureWorld world(PlainFiles{{"7.DAT", lines}});
  EngineInWorld l(world, "", {.failing_read = "7.DAT"});
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    load_room_script(l.engine, "7.DAT");
    ASSERT_EQ(l.engine.room_script.count, 4096 / 12);
    EXPECT_EQ(l.engine.room_script.lines[4096 / 12 - 1], "?ALT 1340 x\n");
    // Never kept as the table's source: the next load reads the file again.
    EXPECT_FALSE(l.engine.room_script.lines.source().has_value());
  }
  EXPECT_EQ(l.console.warnings(), "7.DAT: a disk error cut the file short\n");
  EXPECT_EQ(l.console.output(), "[Wait]" + ERASE_WAIT + "[Wait]" + ERASE_WAIT);
}

TEST(ScriptTable, ARoomFileThatToldTheAuthorSomethingIsReadAndToldAgain) {
  std::string many;
  for (int i = 0; i < 401; ++i) many += "line " + std::to_string(i) + "\n";
  FixtureWorld world(PlainFiles{{"1.DAT", many}});
  EngineInWorld l(world);
  load_room_script(l.engine, "1.DAT");
  load_room_script(l.engine, "1.DAT");
  // Read again, and not kept as the table's source; the engine tells each
  // warning once.
  EXPECT_FALSE(l.engine.room_script.lines.source().has_value());
  EXPECT_EQ(l.engine.room_script.count, 400);
  EXPECT_EQ(l.console.warnings(), "1.DAT:401: more than 400 script lines; the rest is ignored\n");
}

TEST(ScriptTable, ARoomFileGoneSinceItWasReadBringsTheAlternateDiskRequest) {
  FixtureWorld world(PlainFiles{{"5.DAT", ROOM_ONE}});
  EngineInWorld l(world, "\n");
  load_room_script(l.engine, "5.DAT");
  world.remove("5.DAT");
  l.console.on_read([&](int) { world.put("5.DAT", ROOM_TWO); });
  load_room_script(l.engine, "5.DAT");
  EXPECT_EQ(l.console.output(),
            "[Wait]" + ERASE_WAIT +
                "Insert alternate disk into default drive and tap [Return].\n>" + "[Wait]" +
                ERASE_WAIT);
  EXPECT_EQ(l.console.warnings(),
            "kadrune: 5.DAT: no such room file in " + world.folder().string() + "\n");
  EXPECT_EQ(lines_of(l.engine.room_script),
            (std::vector<std::string>{"?ALT\n", "*PRI \"two\"\n", ".\n"}));
}

TEST(RoomTotal, FirstLineOfTotalDat) {
  struct Case {
    const char* plain;
    int total;
    bool warned;
  };
  const Case cases[] = {{"120\n", 120, false}, {"120", 120, false}, {"  7 rooms\nx\n", 7, false},
                        {"", 0, true},         {"none\n", 0, true}, {"-3\n", -3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    FixtureWorld world(PlainFiles{{"Total.DAT", c.plain}});
    EngineInWorld l(world);
    l.engine.room_total = load_room_total(l.engine);
    EXPECT_EQ(l.engine.room_total, c.total);
    EXPECT_EQ(l.console.warnings(), c.warned ? "Total.DAT:1: the number of rooms is not 1 or more; "
                                               "persons cannot walk to a random room\n"
                                             : "");
  }
}

}  // namespace
}  // namespace kadrune::testing
