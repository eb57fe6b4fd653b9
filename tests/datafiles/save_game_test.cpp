// Save sets: the dialogue, the five files and their exact bytes, restoring
// all or nothing, and saving that never loses an earlier set.
#include "datafiles/save_game.h"

#include <gtest/gtest.h>

#include "shell/turn_loop.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

// Everything a save set holds, as the engine has it in memory.
struct Snapshot {
  // The encoded bytes of each part, not its fields, so two snapshots are equal only if every
  // encoded byte is, unused slots included. The engine's default save name is not among them.
  std::string state, items, persons, puzzles;
  std::array<int, 4> counts;
  bool operator==(const Snapshot&) const = default;
};

// Joins the encoded records in table order with nothing between them, so the length is the number
// of slots times the size of a record. It works for any container whose records have an encode()
// giving bytes in one run.
template <typename Table>
std::string image_of(const Table& records) {
  std::string image;
  for (const auto& r : records) {
    auto bytes = r.encode();
    image.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return image;
}

Snapshot snapshot(const Engine& e) {
  auto state = e.state.encode();
  // The four counts stand in the order of the lines of a set's .DAT file: flags, items, persons,
  // rooms. The braces fill Snapshot by position, so this order and that of its members must change
  // together.
  return {std::string(reinterpret_cast<const char*>(state.data()), state.size()),
          image_of(e.items.records),
          image_of(e.persons.records),
          image_of(e.puzzles.records),
          {e.puzzles.puzzle_flag_count, e.items.item_count, e.persons.person_count, e.room_total}};
}

// Its own inverse: complementing twice gives back the same bytes. The operator ~ works on an int,
// and the cast to char keeps its low eight bits, so 0x00 becomes 0xFF.
std::string complement(std::string bytes) {
  for (char& c : bytes) c = static_cast<char>(~static_cast<unsigned char>(c));
  return bytes;
}

// Both prompts stop before the "(Default is ...)>" line, since the name in it changes from save to
// save; the tests add that line themselves.
const std::string SAVE_ASK = "\nInsert save diskette and enter SAVE FileName\n";
const std::string RESTORE_ASK = "\nInsert save diskette and enter RESTORE FileName\n";

// Starts an engine in a fixture world and gives each part of a save set some values of its own.
// The helpers type an answer, run one dialogue and return only what that dialogue printed, using
// the shared position in the console's output. Tests then compare snapshots of memory with each
// other or with the files in the world's folder, mostly in the order save, play_on, restore.
class SaveSets : public ::testing::Test {
 protected:
  SaveSets() : world("every_code"), w(world) {
    start_up(w.engine);
    // Takes the text of the start out of the way, so that the first dialogue's output is compared
    // alone.
    take_output(w.console, seen);
    Engine& e = w.engine;
    set_item_location(e.items, "KEY", USER_LOCATION);
    set_puzzle_flag(e.puzzles, "GATE", 1);
    set_person_location(e, "GUARD", 12);
    e.state.moves = 17;
    e.state.points = -4;
    // The longer name has to come first: the other way round, no remains of it would lie behind
    // the shorter one.
    e.state.set_room_name("A much longer room name");
    e.state.set_room_name("Gatehouse");  // the bytes behind the NUL are saved too
  }
  // Runs SAVE's or RESTORE's dialogue with the answer typed; what it printed.
  std::string save(const std::string& answer) {
    // The answer is queued before the call, because the dialogue reads it while it runs. An empty
    // answer is thus a bare line end, which picks the default name.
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
    // Room and moves alter the state, LAMP the items, LUCK the puzzles, GUARD the persons and
    // room_total the counts. A restore that skipped any of the five would leave a difference in
    // the snapshot.
    Engine& e = w.engine;
    e.state.room = 28;
    e.state.moves = 40;
    set_item_location(e.items, "LAMP", USER_LOCATION);
    set_puzzle_flag(e.puzzles, "LUCK", 5);
    set_person_location(e, "GUARD", 3);
    e.room_total = 9;
  }

  // The world must stay declared before w, which is built from it: members are made in the order
  // of declaration and destroyed in reverse.
  FixtureWorld world;
  EngineInWorld w;
  std::size_t seen = 0;
};

TEST_F(SaveSets, FilesHoldTheComplementedImagesAndTheCounts) {
  Snapshot before = snapshot(w.engine);
  EXPECT_EQ(save("game1.sav"), SAVE_ASK + "(Default is KADRUNE)>\nSaving...\n");
  EXPECT_EQ(snapshot(w.engine), before);  // saving changes nothing in memory
  EXPECT_EQ(w.engine.default_save_name, "GAME1");
  EXPECT_EQ(file("GAME1.USR"), complement(before.state));
  EXPECT_EQ(file("GAME1.ITM"), complement(before.items));
  EXPECT_EQ(file("GAME1.TCH"), complement(before.persons));
  EXPECT_EQ(file("GAME1.PZL"), complement(before.puzzles));
  EXPECT_EQ(file("GAME1.USR").size(), 48u);
  // The whole table is written, however few slots are in use: with 3 items the file still has 8540
  // bytes, which is 122 for each of the 70 slots.
  EXPECT_EQ(file("GAME1.ITM").size(), 8540u);
  EXPECT_EQ(file("GAME1.TCH").size(), 6600u);
  EXPECT_EQ(file("GAME1.PZL").size(), 1600u);
  EXPECT_EQ(static_cast<unsigned char>(file("GAME1.ITM").back()), 0xFF);  // an empty slot's zero
  // The counts are plain decimal text, not complemented: 2 flags, 3 items, 1 person, 30 rooms.
  EXPECT_EQ(file("GAME1.DAT"), "2\n3\n1\n30\n");
}

TEST_F(SaveSets, RestoreGivesBackEveryByte) {
  Snapshot saved = snapshot(w.engine);
  save("Keep");
  play_on();
  // Without a real change here, the last comparison would hold even if the restore did nothing.
  ASSERT_NE(snapshot(w.engine), saved);
  EXPECT_EQ(restore(""), RESTORE_ASK + "(Default is KEEP)>\nRestoring...\n");
  EXPECT_EQ(snapshot(w.engine), saved);
}

TEST_F(SaveSets, NamesFromTheAnswer) {
  struct Case {
    const char* answer;
    const char* file;  // the .USR file written
    const char* next_default;
  };
  // A name is cut at its first dot, put in capitals and held to 25 characters. "Mixed.Case.x"
  // gives MIXED, ".x" leaves an empty name and so the file ".USR", and the 36 characters of the
  // last case end at Y.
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
    // Each save replaces the default, so it is set back for every case; the empty answer of the
    // first one depends on it.
    w.engine.default_save_name = "KADRUNE";
    save(c.answer);
    EXPECT_EQ(file(c.file).size(), 48u);
    EXPECT_EQ(w.engine.default_save_name, c.next_default);
  }
  EXPECT_EQ(save("\n"), SAVE_ASK + "(Default is ABCDEFGHIJKLMNOPQRSTUVWXY)>\nSaving...\n");
}

TEST_F(SaveSets, MissingOrDamagedSetsChangeNothing) {
  save("good");
  const std::string items = file("GOOD.ITM");
  // The game in memory must differ from the good set, or a restore that took over some parts
  // before it failed could go unnoticed.
  play_on();
  const Snapshot playing = snapshot(w.engine);
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string message;
  };
  // The bad counts sit just outside their ranges: 71 items where 70 is the most, 0 rooms, -1
  // flags. In these three the other lines keep their good values 2, 3, 1 and 30, so the message
  // can only come from the changed one.
  const Case cases[] = {
      {"missing set", [] {},
       "Not restored: cannot read NONE.USR (No such file or directory). The game goes on as it "
       "was.\n"},
      {"truncated table", [&] { world.put_raw("BAD.ITM", items.substr(0, 8000)); },
       "Not restored: BAD.ITM holds 8000 bytes, not 8540. The game goes on as it was.\n"},
      {"too many items", [&] { world.put_raw("BAD.DAT", "2\n71\n1\n30\n"); },
       "Not restored: BAD.DAT gives 71 items, not 0 to 70. The game goes on as it was.\n"},
      {"no rooms", [&] { world.put_raw("BAD.DAT", "2\n3\n1\n0\n"); },
       "Not restored: BAD.DAT gives 0 rooms. The game goes on as it was.\n"},
      {"negative count", [&] { world.put_raw("BAD.DAT", "-1\n3\n1\n30\n"); },
       "Not restored: BAD.DAT gives -1 flags, not 0 to 100. The game goes on as it was.\n"},
      {"not numbers", [&] { world.put_raw("BAD.DAT", "two\n"); },
       "Not restored: BAD.DAT does not hold the four counts of a saved game. The game goes on as "
       "it was.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy of the good set undoes the damage of the case before, so it has to come ahead
    // of damage().
    for (const char* ext : {".USR", ".ITM", ".TCH", ".PZL", ".DAT"}) {
      world.put_raw(std::string("BAD") + ext, file(std::string("GOOD") + ext));
    }
    c.damage();
    std::string name = std::string(c.name) == "missing set" ? "none" : "bad";
    EXPECT_EQ(restore(name), RESTORE_ASK + "(Default is " + w.engine.default_save_name +
                                 ")>\nRestoring...\n" + c.message);
    EXPECT_EQ(snapshot(w.engine), playing);
  }
}

// A saved-games folder whose writes fail, to show what the engine does then.
class FailingSaves : public SaveFiles {
 public:
  std::optional<std::string> read(const std::string&, std::string* error) override {
    *error = "unreadable";
    return std::nullopt;
  }
  // No name is taken, so the save goes on to write_all and fails there.
  bool exists(const std::string&) override { return false; }
  // The files of a set arrive together as pairs of name and bytes. On false, the text left in
  // error appears word for word in the message to the player.
  bool write_all(const std::vector<std::pair<std::string, std::string>>&,
                 std::string* error) override {
    *error = "cannot write GAME.ITM (No space left on device)";
    return false;
  }
};

TEST(SaveFailure, ThePlayerIsToldAndNothingChanges) {
  FixtureWorld world("every_code");
  ScriptedConsole console("game\n");
  // Console, data and saves are declared before the engine that uses them, so they outlive it.
  DiskDataDirectory data(world.folder());
  FailingSaves saves;
  Engine engine(console, data, {}, &saves);
  start_up(engine);
  Snapshot before = snapshot(engine);
  std::size_t seen = 0;
  take_output(console, seen);
  save_game(engine);
  EXPECT_EQ(take_output(console, seen),
            SAVE_ASK +
                "(Default is KADRUNE)>\nSaving...\nNot saved: cannot write GAME.ITM (No "
                "space left on device). Any earlier saved game of that name is unchanged.\n");
  EXPECT_EQ(snapshot(engine), before);
}

TEST_F(SaveSets, ASaveNeverOverwritesAFileThatIsNotASavedGame) {
  // Saved under the name of a room, the counts would replace the room file.
  const std::string room = file("27.DAT");
  EXPECT_EQ(save("27"), SAVE_ASK +
                            "(Default is KADRUNE)>\nSaving...\nNot saved: 27.DAT is not part of a "
                            "saved game and would be lost.\n");
  EXPECT_EQ(file("27.DAT"), room);
  // The refusal comes before anything is written: not even the files whose names were free are
  // left behind.
  EXPECT_FALSE(std::filesystem::exists(world.folder() / "27.USR"));
  // An earlier set of the same name is replaced as a whole.
  save("again");
  // Makes the second set differ from the first, so the check below tells a replaced file from one
  // left alone.
  play_on();
  save("again");
  EXPECT_EQ(file("AGAIN.USR"), complement(snapshot(w.engine).state));
}

TEST_F(SaveSets, AMissingFolderIsAFailedSaveAndAFailedRestore) {
  const Snapshot before = snapshot(w.engine);
  EXPECT_EQ(save("nofolder/game"),
            SAVE_ASK +
                "(Default is KADRUNE)>\nSaving...\nNot saved: cannot write NOFOLDER/GAME.USR "
                "(No such file or directory). Any earlier saved game of that name is "
                "unchanged.\n");
  // The failed save has still made its name the default, folder included, and the empty answer
  // picks it.
  EXPECT_EQ(restore(""), RESTORE_ASK +
                             "(Default is NOFOLDER/GAME)>\nRestoring...\nNot restored: "
                             "cannot read NOFOLDER/GAME.USR (No such file or "
                             "directory). The game goes on as it was.\n");
  EXPECT_EQ(snapshot(w.engine), before);
}

TEST_F(SaveSets, WriteProtectedFolderKeepsTheEarlierSet) {
  save("old");
  const std::string old_state = file("OLD.USR");
  play_on();
  // Skips before the mode is changed, so the folder is not left write-protected.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes whatever the folder's mode";
  // The mode of a folder bars making, renaming and removing files in it, but not writing into a
  // file already there. The refusal expected below therefore also shows that OLD.USR is not
  // overwritten in place.
  std::filesystem::permissions(
      world.folder(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::string printed = save("old");
  std::filesystem::permissions(world.folder(), std::filesystem::perms::owner_all);
  EXPECT_NE(printed.find("Not saved: cannot write OLD.USR (Permission denied)."),
            std::string::npos);
  EXPECT_EQ(file("OLD.USR"), old_state);
}

TEST(SaveTranscript, SaveThenRestoreBringsBackMovesClockAndRoom) {
  FixtureWorld world("every_code");
  // The default name, then a room change, then the restore: the entry rules
  // of the restored room run again, with no description.
  GameRun run = play(world, "look\nsave\n\nopen gate\nrestore\n\ninfo\nrestore\nnothing\n");
  // Six times back, blank, back: one for each character of "[Wait]", which wipes it from the row.
  const std::string wait = "[Wait]\b \b\b \b\b \b\b \b\b \b\b \b";
  // Each command here takes two minutes. SAVE is typed at 5:28 and the clock has reached 5:32 when
  // RESTORE is typed; the restore puts back 5:28 and its own two minutes make 5:30. The failed
  // restore at the end puts nothing back, so the clock simply goes from 5:32 to 5:34.
  const std::string expected =
      "The gates of Harrowby stand before you.\n" + wait +
      "A cold gatehouse. A yard lies north.\nLamp, Key, Box are here.\n"
      "\nGatehouse - Monday,  5:26 Am\n>"
      "A cold gatehouse. A yard lies north.\nLamp, Key, Box are here.\n"
      "\nGatehouse - Monday,  5:28 Am\n>" +
      SAVE_ASK + "(Default is KADRUNE)>\nSaving...\n" +
      "\nGatehouse - Monday,  5:30 Am\n>You have no key.\n"
      "\nGatehouse - Monday,  5:32 Am\n>" +
      RESTORE_ASK + "(Default is KADRUNE)>\nRestoring...\n" + wait +
      // The clock and the moves go on as they did after the SAVE line.
      "\nGatehouse - Monday,  5:30 Am\n>"
      "\nKadrune Information:\nCurrent Time..... : Monday,  5:30 Am\nTotal Moves...... : 1\n"
      "Current Room..... : Gatehouse\nTotal Points..... : 0\nCurrent Insanity. : 0\n"
      "\nGatehouse - Monday,  5:32 Am\n>" +
      // A name with no saved game: the room is loaded again all the same.
      RESTORE_ASK + "(Default is KADRUNE)>\nRestoring...\n" +
      "Not restored: cannot read NOTHING.USR (No such file or directory). The game goes on as it "
      "was.\n" +
      wait + "\nGatehouse - Monday,  5:34 Am\n>\n";
  EXPECT_EQ(run.output, expected);
}

}  // namespace
}  // namespace kadrune::testing
