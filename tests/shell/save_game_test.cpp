// Save sets: the dialogue, the five files and their exact bytes, restoring
// all or nothing, and saving that never loses an earlier set.
#include "shell/save_game.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "shell/turn_loop.h"
#include "support/failing_disk.h"
#include "support/saved_state.h"
#include "support/fixture_world.h"
#include "support/screen_text.h"
#include "text/ascii.h"

namespace kadrune::testing {
namespace {

// Flips each bit, so a second call gives the first bytes back: 0x00 becomes 0xFF and 0xFF becomes
// 0x00. The tests use it both to check what was written and to make files that a restore can read.
// The parameter is a copy, so the caller's image stays as it was.
std::string complement(std::string bytes) {
  // The step through unsigned char keeps the value in 0 to 255 before it is widened to int and
  // inverted; the outer cast then keeps the low byte.
  for (char& c : bytes) c = static_cast<char>(~static_cast<unsigned char>(c));
  return bytes;
}

// googletest builds a new fixture for each test, so files, default name and game start afresh. The
// saved games go into the same folder as the world's data files, which is what lets a save name
// collide with a room or item file in the tests below.
class SaveSets : public ::testing::Test {
 protected:
  SaveSets() : world("every_code"), w(world) {
    start_up(w.engine);
    // Moves `seen` past the start-up text, so that the first dialogue a test runs is compared on
    // its own.
    take_output(w.console, seen);
    Engine& e = w.engine;
    set_item_location(e.items, "KEY", USER_LOCATION);
    set_puzzle_flag(e.puzzles, "GATE", 1);
    set_person_location(e, "GUARD", 12);
    e.state.moves = 17;
    e.state.points = -4;
    e.state.set_room_name("A much longer room name");
    e.state.set_room_name("Gatehouse");  // the bytes behind the NUL are saved too
  }
  // Runs SAVE's or RESTORE's dialogue with the answer typed; what it printed.
  std::string save(const std::string& answer) {
    // The newline ends the answer, so an empty string is an empty line and takes the default name.
    // The input must be queued before the dialogue runs, because the dialogue reads it at once.
    w.console.add_input(answer + "\n");
    save_game(w.engine);
    return take_output(w.console, seen);
  }
  std::string restore(const std::string& answer) {
    w.console.add_input(answer + "\n");
    restore_game(w.engine);
    return take_output(w.console, seen);
  }
  std::string file(const std::string& name) { return read_file(world.folder() / name); }
  // Changes every part of what a save set holds.
  void play_on() {
    // The values differ from those the constructor set: 40 moves against 17, GUARD at 12 goes to
    // 3, room 27 becomes 28. A restore that left one of them alone would therefore leave a
    // difference to see.
    Engine& e = w.engine;
    e.state.room = 28;
    e.state.moves = 40;
    set_item_location(e.items, "LAMP", USER_LOCATION);
    set_puzzle_flag(e.puzzles, "LUCK", 5);
    set_person_location(e, "GUARD", 3);
    e.room_total = 9;
  }

  // The order of these members matters: `w` is built on `world`, so the world must be declared
  // first to be constructed first and destroyed last.
  FixtureWorld world;
  EngineInWorld w;
  std::size_t seen = 0;
};

// The snapshot taken before the save serves twice: it shows that inverting the bytes for the files
// did not touch the tables in memory, and it is the source of the bytes expected on disk.
TEST_F(SaveSets, FilesHoldTheComplementedImagesAndTheCounts) {
  Snapshot before = snapshot(w.engine);
  EXPECT_EQ(save("game1.sav"), saving("KADRUNE"));
  EXPECT_EQ(snapshot(w.engine), before);  // saving changes nothing in memory
  // The typed extension is dropped and the rest put in upper case, and that name becomes the next
  // default.
  EXPECT_EQ(w.engine.default_save_name, "GAME1");
  EXPECT_EQ(file("GAME1.USR"), complement(before.state));
  EXPECT_EQ(file("GAME1.ITM"), complement(before.items));
  EXPECT_EQ(file("GAME1.TCH"), complement(before.persons));
  EXPECT_EQ(file("GAME1.PZL"), complement(before.puzzles));
  EXPECT_EQ(file("GAME1.USR").size(), 48u);
  // The table is saved at full size whatever the number of items in use: the counts file says 3
  // items, yet the image has all 70 slots, 8540 / 70 = 122 bytes each.
  EXPECT_EQ(file("GAME1.ITM").size(), 8540u);
  EXPECT_EQ(file("GAME1.TCH").size(), 6600u);
  EXPECT_EQ(file("GAME1.PZL").size(), 1600u);
  EXPECT_EQ(static_cast<unsigned char>(file("GAME1.ITM").back()), 0xFF);  // an empty slot's zero
  // Unlike the four images, the counts are plain text, one number to a line. The first is the
  // flags, the second the items and the fourth the rooms, as the messages for damaged counts in
  // MissingOrDamagedSetsChangeNothing show.
  EXPECT_EQ(file("GAME1.DAT"), "2\n3\n1\n30\n");
}

TEST_F(SaveSets, RestoreGivesBackEveryByte) {
  Snapshot saved = snapshot(w.engine);
  save("Keep");
  play_on();
  // Without a difference here, the comparison after the restore would pass even if the restore did
  // nothing.
  ASSERT_NE(snapshot(w.engine), saved);
  // The empty answer takes KEEP, which the save before it made the default.
  EXPECT_EQ(restore(""), restoring("KEEP"));
  EXPECT_EQ(snapshot(w.engine), saved);
}

TEST_F(SaveSets, NamesFromTheAnswer) {
  struct Case {
    const char* answer;
    const char* file;  // the .USR file written
    const char* next_default;
  };
  // The name ends at the first dot, not the last, so Mixed.Case.x gives MIXED. An answer that
  // starts with a dot leaves an empty name, whose state file is just .USR. The 36 characters of
  // the long answer are cut to 25, and the default is cut in the same way.
  const Case cases[] = {
      {"", "KADRUNE.USR", "KADRUNE"},
      {"game1.sav", "GAME1.USR", "GAME1"},
      {"Mixed.Case.x", "MIXED.USR", "MIXED"},
      {".x", ".USR", ""},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXY.USR",
       "ABCDEFGHIJKLMNOPQRSTUVWXY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Set back for each case, so the default checked afterwards comes from this answer and not
    // from the one before.
    w.engine.default_save_name = "KADRUNE";
    save(c.answer);
    EXPECT_EQ(file(c.file).size(), 48u);
    EXPECT_EQ(w.engine.default_save_name, c.next_default);
  }
  // The first of the two newlines is the empty answer; the prompt must offer the name as it was
  // cut, not as it was typed.
  EXPECT_EQ(save("\n"), saving("ABCDEFGHIJKLMNOPQRSTUVWXY"));
}

// Playing on after the save makes the game in memory differ from the set on disk. A restore that
// copied the good files before it met the damaged one would then show up in the last comparison.
TEST_F(SaveSets, MissingOrDamagedSetsChangeNothing) {
  save("good");
  const std::string items = file("GOOD.ITM");
  play_on();
  const Snapshot playing = snapshot(w.engine);
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string message;
  };
  // Each damage spoils one file of an otherwise whole set. The counts are tried just outside their
  // limits: 71 items where 70 fit, -1 flags, and 40000 rooms where a signed 16-bit number ends at
  // 32767.
  const Case cases[] = {
      {"missing set", [] {},
       "Not restored: cannot read NONE.USR (No such file or directory). The game goes on as it "
       "was.\n"},
      {"truncated table", [&] { world.put_raw("BAD.ITM", items.substr(0, 8000)); },
       "Not restored: BAD.ITM holds 8000 bytes, not 8540. The game goes on as it was.\n"},
      {"too many items", [&] { world.put_raw("BAD.DAT", "2\n71\n1\n30\n"); },
       "Not restored: BAD.DAT gives 71 items, not 0 to 70. The game goes on as it was.\n"},
      {"rooms beyond 16 bits", [&] { world.put_raw("BAD.DAT", "2\n3\n1\n40000\n"); },
       "Not restored: BAD.DAT gives 40000 rooms. The game goes on as it was.\n"},
      {"negative count", [&] { world.put_raw("BAD.DAT", "-1\n3\n1\n30\n"); },
       "Not restored: BAD.DAT gives -1 flags, not 0 to 100. The game goes on as it was.\n"},
      {"not numbers", [&] { world.put_raw("BAD.DAT", "two\n"); },
       "Not restored: BAD.DAT does not hold the four counts of a saved game. The game goes on as "
       "it was.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* ext : {".USR", ".ITM", ".TCH", ".PZL", ".DAT"}) {
      // Copies the good set over BAD each time round, which undoes the damage of the case before.
      // The short BAD.ITM, for example, is whole again when BAD.DAT is spoiled, so the message can
      // only be about the counts.
      world.put_raw(std::string("BAD") + ext, file(std::string("GOOD") + ext));
    }
    c.damage();
    // The missing set needs a name of its own, since a whole BAD set has just been written.
    std::string name = std::string(c.name) == "missing set" ? "none" : "bad";
    EXPECT_EQ(restore(name), restoring(w.engine.default_save_name) + c.message);
    EXPECT_EQ(snapshot(w.engine), playing);
  }
}

// A saved-games folder whose writes fail, to show what the engine does then.
class FailingSaves : public SaveFiles {
 public:
  // The three answers together look like an empty folder: nothing exists, nothing differs only in
  // case, nothing can be read. The save thus finds no file to protect and goes on to write_all,
  // the step meant to fail.
  Outcome<std::string> read(const std::string&) override { return Failure{"unreadable"}; }
  bool exists(const std::string&) override { return false; }
  std::optional<std::string> case_twin(const std::string&) override { return std::nullopt; }
  Status write_all(const std::string&,
                   const std::vector<std::pair<std::string, std::string>>&) override {
    // Only the reason is given here. The words "Not saved: " before it and the sentence about the
    // earlier saved game after it are added on the way to the player, as the test below expects.
    return Failure{"cannot write GAME.ITM (No space left on device)"};
  }
};

// Starts a game of the world whose saved games go to `saves`, plays on for
// `moves` moves and answers SAVE's dialogue with GAME: what the dialogue
// printed. Whatever the saved-games folder does, the game in memory stays
// as it was.
std::string save_game_to(const FixtureWorld& world, SaveFiles& saves, int moves = 0) {
  ScriptedConsole console("game\n");
  DiskDataDirectory data(world.folder());
  Engine engine(console, data, saves);
  start_up(engine);
  // The sum is an int, so it is cast back to the 16 bits of the move counter.
  engine.state.moves = static_cast<std::int16_t>(engine.state.moves + moves);
  const Snapshot before = snapshot(engine);
  std::size_t seen = 0;
  take_output(console, seen);
  save_game(engine);
  // Checked here so that the tests calling this helper need not do it. A failed EXPECT does not
  // end the function, so the caller still gets the text to compare.
  EXPECT_EQ(snapshot(engine), before);
  return take_output(console, seen);
}

// The failing folder stores nothing, so this covers the message and the game in memory; what stays
// on a real disk is checked by the tests that use DiskSaveFiles or FailingSaveFiles.
TEST(SaveFailure, ThePlayerIsToldAndNothingChanges) {
  FixtureWorld world("every_code");
  FailingSaves saves;
  EXPECT_EQ(save_game_to(world, saves),
            saving("KADRUNE") +
                "Not saved: cannot write GAME.ITM (No space left on device). Any earlier saved "
                "game of that name is unchanged.\n");
}

TEST_F(SaveSets, ASaveNeverOverwritesAFileThatIsNotASavedGame) {
  // Saved under the name of a room, the counts would replace the room file.
  const std::string room = file("27.DAT");
  // The set named 27 would need 27.DAT for its counts, and that is the file of room 27.
  EXPECT_EQ(save("27"), saving("KADRUNE") +
                            "Not saved: 27.DAT is not part of a saved game and would be lost. "
                            "Choose another name, or remove 27.DAT.\n");
  EXPECT_EQ(file("27.DAT"), room);
  // The refusal has to come before the first file is put in place, or a lone 27.USR would be left
  // behind.
  EXPECT_FALSE(std::filesystem::exists(world.folder() / "27.USR"));
  // An earlier set of the same name is replaced as a whole.
  save("again");
  // The second save must hold other bytes than the first, 40 moves instead of 17, or the check on
  // AGAIN.USR could not tell whether it was replaced.
  play_on();
  save("again");
  EXPECT_EQ(file("AGAIN.USR"), complement(snapshot(w.engine).state));
}

// An earlier file may be replaced only as part of a set of five that fit together in size and
// form. The cases put different files under NOTE48 and expect either a refusal that names one of
// them or a full replacement.
TEST_F(SaveSets, OnlyAWholeEarlierSetIsReplaced) {
  save("good");
  std::map<std::string, std::string> good;
  for (const char* ext : {".USR", ".ITM", ".TCH", ".PZL", ".DAT"})
    good[ext] = file("GOOD" + std::string(ext));
  // `refused` is the extension that the message must name, or nullptr where the save goes through.
  // A set that lacks its counts is reported by its .USR file, since the missing file cannot be
  // named as one that would be lost.
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // by extension: what stands there
    const char* refused;                       // the file named, or none: saved
  };
  // Has the 48 bytes of a real state file, so size alone must not be enough to take it for one.
  const std::string note48(48, 'n');
  const Case cases[] = {
      {"a lone note of a state file's size", {{".USR", note48}}, ".USR"},
      {"a lone text that starts with four numbers",
       {{".DAT", "2\n3\n1\n30\nand a note\n"}},
       ".DAT"},
      {"a lone counts file", {{".DAT", good[".DAT"]}}, ".DAT"},
      {"a set without its counts",
       {{".USR", good[".USR"]},
        {".ITM", good[".ITM"]},
        {".TCH", good[".TCH"]},
        {".PZL", good[".PZL"]}},
       ".USR"},
      {"a set whose counts go on",
       {{".USR", good[".USR"]},
        {".ITM", good[".ITM"]},
        {".TCH", good[".TCH"]},
        {".PZL", good[".PZL"]},
        {".DAT", "2\n3\n1\n30\n4\n"}},
       ".DAT"},
      {"counts in another form",
       {{".USR", good[".USR"]},
        {".ITM", good[".ITM"]},
        {".TCH", good[".TCH"]},
        {".PZL", good[".PZL"]},
        {".DAT", " 2 3 1 30\n"}},
       ".DAT"},
      {"a table of the wrong size",
       {{".USR", good[".USR"]},
        {".ITM", good[".ITM"] + "x"},
        {".TCH", good[".TCH"]},
        {".PZL", good[".PZL"]},
        {".DAT", good[".DAT"]}},
       ".ITM"},
      {"a set the engine wrote", good, nullptr},
      {"a set with DOS line ends",
       {{".USR", good[".USR"]},
        {".ITM", good[".ITM"]},
        {".TCH", good[".TCH"]},
        {".PZL", good[".PZL"]},
        {".DAT", "2\r\n3\r\n1\r\n-32768\r\n"}},
       nullptr},
  };
  // Extra lines or a leading blank in the counts are refused, but carriage returns before the line
  // ends are accepted, and so is -32768 rooms, the lowest 16-bit number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases put down between one and five files, so leftovers of the case before could complete a
    // set that is meant to have gaps.
    for (const char* ext : {".USR", ".ITM", ".TCH", ".PZL", ".DAT"})
      world.remove(std::string("NOTE48") + ext);
    for (const auto& [ext, bytes] : c.files) world.put_raw("NOTE48" + ext, bytes);
    // Refused or saved, the name is taken through the empty answer, so the prompt reads the same
    // in each case.
    w.engine.default_save_name = "NOTE48";
    const std::string printed = save("");
    if (c.refused) {
      const std::string path = "NOTE48" + std::string(c.refused);
      EXPECT_EQ(printed, SAVE_ASK + "(Default is NOTE48)>\nSaving...\nNot saved: " + path +
                             " is not part of a saved game and would be lost. Choose another "
                             "name, or remove " +
                             path + ".\n");
      // A refusal must leave the files byte for byte, including those the message does not name.
      for (const auto& [ext, bytes] : c.files) EXPECT_EQ(file("NOTE48" + ext), bytes) << ext;
      // The item file may be there only if the case put it there; otherwise part of the new set
      // was written in spite of the refusal.
      EXPECT_EQ(std::filesystem::exists(world.folder() / "NOTE48.ITM"), c.files.count(".ITM") != 0);
    } else {
      EXPECT_EQ(printed, SAVE_ASK + "(Default is NOTE48)>\nSaving...\n");
      for (const char* ext : {".USR", ".ITM", ".TCH", ".PZL", ".DAT"}) {
        // The game has not changed since GOOD was saved, so saving it again must give the same
        // five files. In the case with DOS line ends this also shows the replacement: the counts
        // come back with plain newlines and 30 rooms instead of -32768.
        EXPECT_EQ(file("NOTE48" + std::string(ext)), good[ext]) << ext;
      }
    }
  }
}

TEST_F(SaveSets, AMissingFolderIsAFailedSaveAndAFailedRestore) {
  const Snapshot before = snapshot(w.engine);
  // The folder part is put in upper case with the rest of the name, and the save does not create a
  // folder that is missing.
  EXPECT_EQ(save("nofolder/game"),
            saving("KADRUNE") +
                "Not saved: cannot write NOFOLDER/GAME.USR (No such file or directory). Any "
                "earlier saved game of that name is unchanged.\n");
  // A save that failed for want of a folder has still made its name the default, so the empty
  // answer tries that name again.
  EXPECT_EQ(restore(""), restoring("NOFOLDER/GAME") +
                             "Not restored: cannot read NOFOLDER/GAME.USR (No such file or "
                             "directory). The game goes on as it was.\n");
  EXPECT_EQ(snapshot(w.engine), before);
}

TEST_F(SaveSets, WriteProtectedFolderKeepsTheEarlierSet) {
  save("game");
  const std::string old_state = file("GAME.USR");
  // A folder the player may not write to refuses the first new file.
  FailingSaveFiles locked(world.folder(), FailingSaveFiles::CREATE, 1, EACCES, true);
  // A second game, 50 moves on from its start, saves through the failing disk into the folder that
  // already holds GAME. The first file created is the state file, hence the name in the message.
  EXPECT_EQ(save_game_to(world, locked, 50),
            saving("KADRUNE") +
                "Not saved: cannot write GAME.USR (Permission denied). Any earlier saved game of "
                "that name is unchanged.\n");
  EXPECT_EQ(file("GAME.USR"), old_state);
}

// With its second argument true, DiskSaveFiles takes plain names only. The refusal must hold for
// saving and restoring alike, and must come before anything is created in the folder.
TEST(ConfinedSaves, ANameWithAFolderIsRefused) {
  FixtureWorld world("every_code");
  TempFolder saves;
  ScriptedConsole console;
  DiskDataDirectory data(world.folder());
  DiskSaveFiles confined(saves.path(), true);
  Engine engine(console, data, confined);
  start_up(engine);
  std::size_t seen = 0;
  take_output(console, seen);
  const Snapshot before = snapshot(engine);
  // A slash inside, in front and at the end, and a backslash, which Linux would accept as an
  // ordinary character in a file name.
  for (const char* answer : {"a/b", "/tmp/x", "a\\b", "sub/"}) {
    SCOPED_TRACE(answer);
    std::string name(answer);
    upper_case_ascii(name);
    const std::string refused =
        name + " is not a plain file name (one without / or \\) in the save folder";
    // Queues the answer twice, one line for the save and one for the restore.
    console.add_input(std::string(answer) + "\n" + answer + "\n");
    // Read before the save, because even a refused name becomes the default: the save's prompt
    // shows the old one, the restore's prompt the name just refused.
    const std::string shown = engine.default_save_name;
    save_game(engine);
    EXPECT_EQ(take_output(console, seen),
              SAVE_ASK + "(Default is " + shown + ")>\nSaving...\nNot saved: " + refused + ".\n");
    restore_game(engine);
    EXPECT_EQ(take_output(console, seen), RESTORE_ASK + "(Default is " + name +
                                              ")>\nRestoring...\nNot restored: " + refused +
                                              ". The game goes on as it was.\n");
    EXPECT_EQ(snapshot(engine), before);
  }
  // Not even a lock file may be left by the refused names.
  EXPECT_TRUE(std::filesystem::is_empty(saves.path()));
  // A plain name is saved inside the save folder.
  console.add_input("game\n");
  save_game(engine);
  EXPECT_EQ(read_file(saves.path() / "GAME.DAT"), "2\n3\n1\n30\n");
}

TEST(SaveTranscript, SaveThenRestoreBringsBackMovesClockAndRoom) {
  FixtureWorld world("every_code");
  // The default name, then a room change, then the restore: the entry rules
  // of the restored room run again, with no description.
  GameRun run = play(world, "look\nsave\n\nopen gate\nrestore\n\ninfo\nrestore\nnothing\n");
  const std::string g = "Gatehouse";
  // The clock gains two minutes a turn. It stands at 5:28 when SAVE is typed and 5:30 after it,
  // then 5:32 after "open gate". The restore takes it back to 5:30, not to 5:28. The failed
  // restore is an ordinary turn: typed at 5:32, it leads to 5:34.
  const std::string expected =
      "The gates of Harrowby stand before you.\n" + WAIT_MARK +
      "A cold gatehouse. A yard lies north.\nLamp, Key, Box are here.\n" +
      prompt(g, monday_am("5:26")) +
      "A cold gatehouse. A yard lies north.\nLamp, Key, Box are here.\n" +
      prompt(g, monday_am("5:28")) + saving("KADRUNE") + prompt(g, monday_am("5:30")) +
      "You have no key.\n" + prompt(g, monday_am("5:32")) + restoring("KADRUNE") + WAIT_MARK +
      // The clock and the moves go on as they did after the SAVE line.
      prompt(g, monday_am("5:30")) + info_screen(monday_am("5:30"), 1, g) +
      prompt(g, monday_am("5:32")) +
      // A name with no saved game: the room is loaded again all the same.
      restoring("KADRUNE") +
      "Not restored: cannot read NOTHING.USR (No such file or directory). The game goes on as it "
      "was.\n" +
      WAIT_MARK + prompt(g, monday_am("5:34")) + "\n";
  EXPECT_EQ(run.output, expected);
}

TEST_F(SaveSets, AnAnswerEndsAtItsFirstNul) {
  // The length is given because a string built from the literal alone would stop at the NUL and
  // never test it.
  const std::string answer("ab\0cd", 5);
  EXPECT_EQ(save(answer), saving("KADRUNE"));
  EXPECT_EQ(file("AB.USR").size(), 48u);
  EXPECT_EQ(file("AB.DAT"), "2\n3\n1\n30\n");
  // File calls take C strings, so a name that kept its NUL in front of the added extension would
  // open a file called just AB.
  EXPECT_FALSE(std::filesystem::exists(world.folder() / "AB"));
  play_on();
  // Here the NUL comes first, so the x behind it is ignored and the answer counts as empty.
  EXPECT_EQ(restore(std::string("\0x", 2)), restoring("AB"));
  EXPECT_EQ(w.engine.state.room, 27);  // the empty answer took the default set AB
}

TEST_F(SaveSets, AControlCharacterRefusesTheNameAndNeverBecomesTheDefault) {
  const std::set<std::string> before = names_in(world.folder());
  const Snapshot playing = snapshot(w.engine);
  // The whole answer up to a NUL is checked, not just the part that becomes the name: in the fifth
  // answer the escape stands behind the dot, where OK alone would be a good name. In the last one
  // the control character stands before the NUL and so still counts.
  for (const std::string& answer :
       {std::string("\x1b]0;owned\x07"), std::string("ga\rme"), std::string("a\tb"),
        std::string("x\x7f"), std::string("ok.\x1b"), std::string("\x01\0z", 3)}) {
    // PrintToString writes control characters as escapes, so a failure report does not send them
    // to the terminal.
    SCOPED_TRACE(::testing::PrintToString(answer));
    EXPECT_EQ(save(answer), saving("KADRUNE") +
                                "Not saved: a save name cannot hold control characters.\n");
    // The prompt still offers KADRUNE, so the refused save did not store its name. This differs
    // from the names refused for their folder, which do become the default.
    EXPECT_EQ(restore(answer), restoring("KADRUNE") +
                                   "Not restored: a save name cannot hold control characters. "
                                   "The game goes on as it was.\n");
    EXPECT_EQ(w.engine.default_save_name, "KADRUNE");
  }
  EXPECT_EQ(names_in(world.folder()), before);
  EXPECT_EQ(snapshot(w.engine), playing);
  // What follows a NUL is not part of the answer at all.
  EXPECT_EQ(save(std::string("ok\0\x1b", 4)), saving("KADRUNE"));
  EXPECT_EQ(w.engine.default_save_name, "OK");
}

TEST_F(SaveSets, EveryRoomTotalThatStartUpTakesIsRestored) {
  // Room totals have no range of their own, unlike the counts of items and flags: zero, a negative
  // number and both ends of the 16-bit range must come back.
  for (int rooms : {0, -5, -32768, 32767}) {
    SCOPED_TRACE(rooms);
    w.engine.room_total = static_cast<std::int16_t>(rooms);
    save("rooms");
    // Puts another total in memory, so the value found after the restore can only have come from
    // the file.
    w.engine.room_total = 30;
    EXPECT_EQ(restore("rooms"), restoring("ROOMS"));
    EXPECT_EQ(w.engine.room_total, rooms);
  }
}

TEST_F(SaveSets, ASaveNeverHidesADataFileNamedInAnotherCase) {
  // The data folder matches names without regard to case, so 27.DAT beside
  // 27.dat would be read as the room from then on.
  const std::string room = file("27.DAT"), items = file("Item.DAT");
  // With the upper-case files gone, looking for exactly 27.DAT finds nothing. The save can notice
  // the clash only by searching for a name that differs in case.
  world.remove("27.DAT");
  world.remove("Item.DAT");
  world.put_raw("27.dat", room);
  world.put_raw("item.dat", items);
  const std::set<std::string> before = names_in(world.folder());
  EXPECT_EQ(save("27"), saving("KADRUNE") +
                            "Not saved: 27.DAT would hide 27.dat, which is not part of this saved "
                            "game. Choose another name, or remove 27.dat.\n");
  // The prompt offers 27 because the refused save before it set the default.
  EXPECT_EQ(save("Item"), saving("27") +
                              "Not saved: ITEM.DAT would hide item.dat, which is not part of this "
                              "saved game. Choose another name, or remove item.dat.\n");
  EXPECT_EQ(names_in(world.folder()), before);
  EXPECT_EQ(file("27.dat"), room);
  EXPECT_EQ(file("item.dat"), items);
}

TEST_F(SaveSets, AFifoUnderASaveNameIsRefusedWithoutWaiting) {
  // A plain open of a FIFO for reading waits until some process opens it for writing. None does
  // here, so a mistake would show as a test that hangs, not as a failed check.
  ASSERT_EQ(::mkfifo((world.folder() / "KADRUNE.TCH").c_str(), 0600), 0);
  const Snapshot before = snapshot(w.engine);
  EXPECT_EQ(save(""), saving("KADRUNE") +
                          "Not saved: KADRUNE.TCH is not part of a saved game and would be lost. "
                          "Choose another name, or remove KADRUNE.TCH.\n");
  // The state and item files are made valid so that the restore gets past them and reaches the
  // FIFO, third in order.
  world.put_raw("KADRUNE.USR", complement(before.state));
  world.put_raw("KADRUNE.ITM", complement(before.items));
  EXPECT_EQ(restore(""), restoring("KADRUNE") +
                             "Not restored: cannot read KADRUNE.TCH (not a regular file). The game "
                             "goes on as it was.\n");
  EXPECT_EQ(snapshot(w.engine), before);
}

// A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. The write returns
// the "File too large" error expected here only if that signal is ignored or handled, so this test
// also depends on the signal's setting.
TEST_F(SaveSets, AWriteBeyondTheFileSizeLimitIsAFailedSave) {
  save("limit");
  const std::string old_items = file("LIMIT.ITM");
  play_on();
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
  // again. The 48 bytes of the state file fit in 4096, which makes the item file the first to
  // fail.
  small.rlim_cur = 4096;  // the item table's image is 8540 bytes
  const std::set<std::string> names = names_in(world.folder());
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so the output is kept and checked only after the old
  // limit is back.
  std::string printed = save("limit");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(printed, saving("LIMIT") +
                         "Not saved: cannot write LIMIT.ITM (File too large). Any earlier saved "
                         "game of that name is unchanged.\n");
  EXPECT_EQ(file("LIMIT.ITM"), old_items);
  EXPECT_EQ(names_in(world.folder()), names);  // no file left behind
}

// One saved set serves all rounds, since a restore that fails leaves the files alone. The console,
// disk and engine are new in each round, so the calls are counted from the start again.
TEST(RestoreFailure, EveryStepOfTheReaderFailingChangesNothing) {
  FixtureWorld world("every_code");
  {
    EngineInWorld first(world, "game\n");
    start_up(first.engine);
    save_game(first.engine);
  }
  for (FailingSaveFiles::Step step : {FailingSaveFiles::OPEN, FailingSaveFiles::READ}) {
    // A restore opens five files but makes eleven reads, so the number of a read is not the number
    // of a file; member_of_read gives the file that read belongs to.
    for (int n = 1; n <= (step == FailingSaveFiles::OPEN ? 5 : 11); ++n) {
      const std::string file = step == FailingSaveFiles::OPEN
                                   ? std::string("GAME") + EXTENSIONS[n - 1]
                                   : member_of_read(n);
      SCOPED_TRACE(file + (step == FailingSaveFiles::OPEN ? " opened" : " read") + " at call " +
                   std::to_string(n));
      ScriptedConsole console("game\n");
      DiskDataDirectory data(world.folder());
      FailingSaveFiles disk(world.folder(), step, n, EIO);
      Engine engine(console, data, disk);
      start_up(engine);
      // Moves the game away from the saved one, so a restore that took over the files read before
      // the failure would be noticed.
      set_item_location(engine.items, "LAMP", USER_LOCATION);
      engine.state.moves = 12;
      const Snapshot playing = snapshot(engine);
      std::size_t seen = 0;
      take_output(console, seen);
      restore_game(engine);
      EXPECT_EQ(take_output(console, seen),
                RESTORE_ASK + "(Default is KADRUNE)>\nRestoring...\nNot restored: cannot read " +
                    file + " (Input/output error). The game goes on as it was.\n");
      EXPECT_EQ(snapshot(engine), playing);
    }
  }
}

}  // namespace
}  // namespace kadrune::testing
