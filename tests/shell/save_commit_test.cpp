// Saving all or nothing: a disk that fails at any step of a save, a game
// killed at any step, another game holding the set, and a save folder that
// holds nothing but sets and that no link leads out of.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <map>
#include <set>

#include "shell/save_game.h"
#include "shell/turn_loop.h"
#include "support/failing_disk.h"
#include "support/fixture_world.h"
#include "support/saved_state.h"
#include "support/screen_text.h"
#include "text/ascii.h"

namespace kadrune::testing {
namespace {

std::string set_on_disk(const std::filesystem::path& folder) {
  std::string all;
  for (const char* ext : EXTENSIONS) {
    std::filesystem::path path = folder / ("GAME" + std::string(ext));
    all += std::filesystem::exists(path) ? read_file(path) + "|" : "(none)|";
  }
  return all;
}

// A world with the set GAME saved at start-up.
struct WorldWithASet {
  WorldWithASet() {
    EngineInWorld first(world, "game\n");
    start_up(first.engine);
    save_game(first.engine);
    earlier = snapshot(first.engine);
  }
  FixtureWorld world{"every_code"};
  Snapshot earlier;
};

// The game that saves GAME again after a few moves, on the given disk: what
// it had in memory when it saved.
Snapshot save_again(const FixtureWorld& world, SaveFiles& disk, ScriptedConsole& console) {
  DiskDataDirectory data(world.folder());
  Engine engine(console, data, disk);
  start_up(engine);
  engine.state.moves = 50;
  set_item_location(engine.items, "LAMP", USER_LOCATION);
  const Snapshot saving = snapshot(engine);
  save_game(engine);
  return saving;
}

// What RESTORE of GAME brings back, on a plain disk, as the next game after
// a failed or killed one; nothing when it restores nothing.
std::optional<Snapshot> restore_next(const FixtureWorld& world) {
  ScriptedConsole console("game\n");
  DiskDataDirectory data(world.folder());
  DiskSaveFiles disk(world.folder());
  Engine engine(console, data, disk);
  start_up(engine);
  engine.state.moves = 999;
  std::size_t seen = 0;
  take_output(console, seen);
  restore_game(engine);
  if (take_output(console, seen) != restoring("KADRUNE")) return std::nullopt;
  return snapshot(engine);
}

TEST(SaveFailure, EveryStepOfTheWriterFailingKeepsTheEarlierSetOrSavesTheNewOne) {
  WorldWithASet before;
  const std::string earlier = set_on_disk(before.world.folder());
  const std::set<std::string> files_before = names_in(before.world.folder());
  const std::string unchanged = ". Any earlier saved game of that name is unchanged.\n";
  struct Case {
    FailingSaveFiles::Step step;
    int nth;
    int error;
    std::string message;  // empty: saved all the same
    bool then_every = false;
  };
  std::vector<Case> cases = {
      {FailingSaveFiles::LOCK, 1, EIO, "cannot lock GAME (Input/output error).\n"},
      {FailingSaveFiles::LOCK, 2, EWOULDBLOCK, "another game is saving GAME now.\n", true},
      {FailingSaveFiles::CREATE, 6, ENOSPC, "cannot commit the save (No space left on device)" + unchanged},
      {FailingSaveFiles::WRITE, 6, ENOSPC, "cannot commit the save (No space left on device)" + unchanged},
      {FailingSaveFiles::SYNC, 6, EIO, "cannot commit the save (Input/output error)" + unchanged},
      {FailingSaveFiles::SYNC, 7, EIO, "cannot commit the save (Input/output error)" + unchanged},
      {FailingSaveFiles::RENAME, 6, EPERM, "cannot commit the save (Operation not permitted)" + unchanged},
  };
  for (int n = 1; n <= 5; ++n) {
    const std::string file = std::string("GAME") + EXTENSIONS[n - 1];
    // The earlier set is read first, to tell it is one: a file that cannot
    // be read is not replaced.
    cases.push_back({FailingSaveFiles::OPEN, n, EIO,
                     file + " is not part of a saved game and would be lost. Choose another name, "
                            "or remove " + file + ".\n"});
    cases.push_back({FailingSaveFiles::CREATE, n, ENOSPC,
                     "cannot write " + file + " (No space left on device)" + unchanged});
    cases.push_back({FailingSaveFiles::WRITE, n, ENOSPC,
                     "cannot write " + file + " (No space left on device)" + unchanged});
    cases.push_back({FailingSaveFiles::SYNC, n, EIO,
                     "cannot write " + file + " (Input/output error)" + unchanged});
    // Renames: five move the earlier files aside, one puts the record in
    // place, five put the new files in place.
    cases.push_back({FailingSaveFiles::RENAME, n, EPERM,
                     "cannot replace " + file + " (Operation not permitted)" + unchanged});
    cases.push_back({FailingSaveFiles::RENAME, n + 6, EPERM,
                     "cannot put " + file + " in place (Operation not permitted)" + unchanged});
  }
  for (int n = 1; n <= 11; ++n) {
    const std::string file = member_of_read(n);
    cases.push_back({FailingSaveFiles::READ, n, EIO,
                     file + " is not part of a saved game and would be lost. Choose another name, "
                            "or remove " + file + ".\n"});
  }
  // Once the new set stands whole, what fails is only tidying, which the
  // next game to hold the set finishes: the removal of leftovers of an
  // earlier save (1 to 6), of the earlier files (7 to 11) and of the record
  // (12), and the syncs of the folder after the record is placed.
  for (int n = 1; n <= 12; ++n) cases.push_back({FailingSaveFiles::REMOVE, n, EIO, ""});
  for (int n = 8; n <= 10; ++n) cases.push_back({FailingSaveFiles::SYNC, n, EIO, ""});

  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " at call " + std::to_string(c.nth));
    WorldWithASet w;
    ScriptedConsole console("game\n");
    FailingSaveFiles disk(w.world.folder(), c.step, c.nth, c.error, c.then_every);
    const Snapshot saved = save_again(w.world, disk, console);
    const std::string shown = console.output().substr(console.output().find(SAVE_ASK));
    EXPECT_EQ(shown, saving("KADRUNE") + (c.message.empty() ? "" : "Not saved: " + c.message));
    EXPECT_GT(disk.calls(), 0);
    if (!c.message.empty()) {
      EXPECT_EQ(set_on_disk(w.world.folder()), earlier);
    }
    // The next game finds the earlier set or the new one, and nothing else.
    EXPECT_EQ(restore_next(w.world), c.message.empty() ? saved : w.earlier);
    EXPECT_EQ(names_in(w.world.folder()), files_before);
  }
}

TEST(SaveFailure, ASetThatCannotBePutBackIsNotCalledUnchangedAndIsCompletedLater) {
  WorldWithASet w;
  // The third new file cannot go in place, and from then on nothing can be
  // renamed, so the new files cannot be taken back.
  ScriptedConsole console("game\n");
  FailingSaveFiles disk(w.world.folder(), FailingSaveFiles::RENAME, 9, EPERM, true);
  const Snapshot saved = save_again(w.world, disk, console);
  EXPECT_EQ(console.output().substr(console.output().find(SAVE_ASK)),
            saving("KADRUNE") +
                "Not saved: cannot put GAME.TCH in place (Operation not permitted). The earlier "
                "saved game of that name could not be put back whole.\n");
  // The record still stands, and the next game completes the new set.
  EXPECT_EQ(restore_next(w.world), saved);
}

// Killed at every step of a save: the next game finds the earlier set or the
// new one whole, and saves and restores it again.
TEST(SaveKilled, AtEveryStepTheNextGameFindsTheEarlierOrTheNewSet) {
  const std::set<std::string> files_before = names_in(WorldWithASet().world.folder());
  int steps = 0;
  {
    WorldWithASet w;
    ScriptedConsole console("game\n");
    FailingSaveFiles counting(w.world.folder(), FailingSaveFiles::ANY, -1, 0);
    save_again(w.world, counting, console);
    steps = counting.calls();
  }
  ASSERT_GT(steps, 40);
  int old_sets = 0, new_sets = 0;
  for (int n = 1; n <= steps; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    WorldWithASet w;
    ScriptedConsole console("game\n");
    FailingSaveFiles dying(w.world.folder(), FailingSaveFiles::ANY, n, 0);
    EXPECT_THROW(save_again(w.world, dying, console), FailingSaveFiles::Killed);
    std::optional<Snapshot> next = restore_next(w.world);
    ASSERT_TRUE(next.has_value());
    if (*next == w.earlier) {
      ++old_sets;
    } else {
      ++new_sets;
      ScriptedConsole replay("game\n");
      DiskSaveFiles plain(w.world.folder());
      EXPECT_EQ(*next, save_again(w.world, plain, replay)) << "neither set";
    }
    EXPECT_EQ(names_in(w.world.folder()), files_before);
    // And the name is still good for a save and a restore.
    ScriptedConsole again("game\n");
    DiskSaveFiles plain(w.world.folder());
    const Snapshot resaved = save_again(w.world, plain, again);
    EXPECT_EQ(restore_next(w.world), resaved);
  }
  EXPECT_GT(old_sets, 0);
  EXPECT_GT(new_sets, 0);
  std::cout << "killed at " << steps << " steps: " << old_sets << " earlier sets, " << new_sets
            << " new sets\n";
}

// Earlier versions wrote a set as .GAME.USR.saving-PID beside it and moved
// the earlier one aside as .GAME.USR.old-PID; a game of theirs killed in the
// middle is completed, or undone, by the next.
TEST(SaveKilled, WhatAnEarlierVersionLeftIsSettled) {
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string pid = std::to_string(gone);
  for (bool moved_aside : {true, false}) {
    SCOPED_TRACE(moved_aside ? "killed while moving aside" : "killed while writing");
    WorldWithASet w;
    const Snapshot earlier = w.earlier;
    const std::set<std::string> files = names_in(w.world.folder());
    // The new set, as the killed game had it.
    FixtureWorld scratch("every_code");
    ScriptedConsole console("game\n");
    DiskSaveFiles there(scratch.folder());
    const Snapshot fresh = save_again(scratch, there, console);
    const auto folder = w.world.folder();
    for (const char* ext : EXTENSIONS) {
      const std::string member = std::string("GAME") + ext;
      write_file(folder / ("." + member + ".saving-" + pid), read_file(scratch.folder() / member));
    }
    if (moved_aside) {
      std::filesystem::rename(folder / "GAME.USR", folder / (".GAME.USR.old-" + pid));
    } else {
      std::filesystem::remove(folder / (".GAME.PZL.saving-" + pid));
      std::filesystem::remove(folder / (".GAME.DAT.saving-" + pid));
    }
    EXPECT_EQ(restore_next(w.world), moved_aside ? fresh : earlier);
    EXPECT_EQ(names_in(folder), files);
  }
}

// The current folder may hold anything: start-up and a save look only at
// what a save of this engine leaves.
TEST(SaveKilled, FilesOfOtherProgramsAreLeftAlone) {
  TempFolder folder;
  const std::map<std::string, std::string> others = {
      {".config.yaml.old", "an editor's backup"}, {".config.yaml.new", "an editor's draft"},
      {".other.lock", ""},                       {".GAME.commit", "not a record of ours\n"},
      {".OUT.commit", "kadrune save commit\n../OUT.USR\nend\n"}, {"OUT.USR", "a lone file"},
      {".GAME.txt.old", "a note"},               {"GAME.txt", "the note"},
      {".notes.saving-1", "x"}};
  for (const auto& [name, bytes] : others) write_file(folder.path() / name, bytes);
  DiskSaveFiles disk(folder.path());
  disk.settle_all(save_set_extensions());
  { Outcome<SetHold> held = disk.hold("GAME", save_set_extensions()); EXPECT_TRUE(held.ok()); }
  { Outcome<SetHold> held = disk.hold("CONFIG", save_set_extensions()); EXPECT_TRUE(held.ok()); }
  std::set<std::string> names;
  for (const auto& [name, bytes] : others) {
    names.insert(name);
    EXPECT_EQ(read_file(folder.path() / name), bytes) << name;
  }
  EXPECT_EQ(names_in(folder.path()), names);
}

// A name with a folder of its own, without a save folder: the set, its lock
// and its record are all in that folder.
TEST(SaveFolder, ANameWithItsOwnFolderIsSavedAndRestoredThere) {
  FixtureWorld world("every_code");
  std::filesystem::create_directory(world.folder() / "SUB");
  const std::set<std::string> files = names_in(world.folder());
  ScriptedConsole console("sub/game\nsub/game\n");
  DiskDataDirectory data(world.folder());
  DiskSaveFiles disk(world.folder());
  Engine engine(console, data, disk);
  start_up(engine);
  engine.state.moves = 12;
  const Snapshot saved = snapshot(engine);
  std::size_t seen = 0;
  take_output(console, seen);
  save_game(engine);
  engine.state.moves = 40;
  restore_game(engine);
  EXPECT_EQ(take_output(console, seen), saving("KADRUNE") + restoring("SUB/GAME"));
  EXPECT_EQ(snapshot(engine), saved);
  EXPECT_EQ(names_in(world.folder() / "SUB"),
            (std::set<std::string>{"GAME.DAT", "GAME.ITM", "GAME.PZL", "GAME.TCH", "GAME.USR"}));
  EXPECT_EQ(names_in(world.folder()), files);
}

TEST(SaveLock, AGameHoldingTheSetMakesAnotherWaitThenRefuse) {
  WorldWithASet w;
  const std::string earlier = set_on_disk(w.world.folder());
  int fd = ::open((w.world.folder() / ".GAME.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  ScriptedConsole console("game\ngame\n");
  DiskDataDirectory data(w.world.folder());
  DiskSaveFiles disk(w.world.folder(), false, std::chrono::milliseconds(50));
  Engine engine(console, data, disk);
  start_up(engine);
  engine.state.moves = 7;
  const Snapshot playing = snapshot(engine);
  std::size_t seen = 0;
  take_output(console, seen);
  save_game(engine);
  EXPECT_EQ(take_output(console, seen),
            saving("KADRUNE") + "Not saved: another game is saving GAME now.\n");
  restore_game(engine);
  EXPECT_EQ(take_output(console, seen),
            restoring("GAME") +
                "Not restored: another game is saving GAME now. The game goes on as it was.\n");
  EXPECT_EQ(snapshot(engine), playing);
  EXPECT_EQ(set_on_disk(w.world.folder()), earlier);
  ::close(fd);
  // Let go, the set is the game's again.
  console.add_input("game\n");
  save_game(engine);
  EXPECT_EQ(take_output(console, seen), saving("GAME"));
  EXPECT_EQ(restore_next(w.world), playing);
}

TEST(SaveFolder, ASetSavedOverLeavesOnlyItsFiveFiles) {
  FixtureWorld world("every_code");
  TempFolder saves;
  ScriptedConsole console("game\ngame\n");
  DiskDataDirectory data(world.folder());
  DiskSaveFiles confined(saves.path(), true);
  Engine engine(console, data, confined);
  start_up(engine);
  save_game(engine);
  engine.state.moves = 30;
  save_game(engine);
  EXPECT_EQ(names_in(saves.path()),
            (std::set<std::string>{"GAME.DAT", "GAME.ITM", "GAME.PZL", "GAME.TCH", "GAME.USR"}));
}

// Links in the save folder lead nowhere: a set read through one, or a
// folder swapped for a link while the game runs.
TEST(SaveFolder, NoLinkLeadsOutOfIt) {
  FixtureWorld world("every_code");
  TempFolder saves, outside;
  ScriptedConsole console;
  DiskDataDirectory data(world.folder());
  const std::filesystem::path folder = saves.path() / "games";
  std::filesystem::create_directory(folder);
  DiskSaveFiles confined(folder, true);
  Engine engine(console, data, confined);
  start_up(engine);
  std::size_t seen = 0;
  take_output(console, seen);
  // A whole set outside, each of its files linked in under the name OUT,
  // and a state file linked to a file that is no saved game.
  console.add_input("out\n");
  {
    DiskSaveFiles elsewhere(outside.path(), true);
    Engine other(console, data, elsewhere);
    start_up(other);
    save_game(other);
  }
  for (const char* ext : EXTENSIONS) {
    std::filesystem::create_symlink(outside.path() / ("OUT" + std::string(ext)),
                                    folder / ("OUT" + std::string(ext)));
  }
  std::filesystem::create_symlink("/etc/passwd", folder / "PASSWD.USR");
  take_output(console, seen);
  const Snapshot playing = snapshot(engine);
  const std::pair<const char*, const char*> answers[] = {{"out", "KADRUNE"}, {"passwd", "OUT"}};
  for (const auto& [answer, shown] : answers) {
    SCOPED_TRACE(answer);
    std::string upper = answer;
    upper_case_ascii(upper);
    console.add_input(std::string(answer) + "\n");
    restore_game(engine);
    EXPECT_EQ(take_output(console, seen),
              restoring(shown) + "Not restored: cannot read " + upper +
                  ".USR (a link, which is not followed). The game goes on as it was.\n");
    EXPECT_EQ(snapshot(engine), playing);
  }
  // A save over links replaces none of them and writes through none.
  const std::string outside_state = read_file(outside.path() / "OUT.USR");
  console.add_input("out\n");
  save_game(engine);
  EXPECT_EQ(take_output(console, seen),
            saving("PASSWD") +
                "Not saved: OUT.USR is not part of a saved game and would be lost. Choose another "
                "name, or remove OUT.USR.\n");
  EXPECT_EQ(read_file(outside.path() / "OUT.USR"), outside_state);
  // The folder moved away and a link to another put in its place: the game
  // keeps saving into the folder it opened.
  std::filesystem::rename(folder, saves.path() / "moved");
  std::filesystem::create_directory_symlink(outside.path(), folder);
  console.add_input("inside\n");
  save_game(engine);
  EXPECT_EQ(take_output(console, seen), saving("OUT"));
  EXPECT_TRUE(std::filesystem::exists(saves.path() / "moved" / "INSIDE.USR"));
  EXPECT_FALSE(std::filesystem::exists(outside.path() / "INSIDE.USR"));
}

}  // namespace
}  // namespace kadrune::testing
