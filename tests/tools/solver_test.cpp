// kadrune-solve's search, in process: the shortest win, the dead end and the
// command that caused it, the death and the rule that can never fire in a
// fixture world; the time a key leaves out and the win that costs; a game
// restored from a snapshot going on as the game played straight; and the
// crew of threads the search keeps.
#include "solver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine.h"
#include "game_snapshot.h"
#include "key_set.h"
#include "report.h"
#include "shell/turn_loop.h"
#include "support/files.h"
#include "solve_big_world.h"
#include "steady_world.h"
#include "thread_crew.h"
#include "world_folder.h"

namespace kadrune::testing {
namespace {

const std::filesystem::path FIXTURES = KADRUNE_FIXTURES_DIR;

// The report without its summary line, which tells the time taken.
std::string without_summary(const std::string& report) {
  std::size_t last = report.rfind("kadrune-solve: ");
  return last == std::string::npos ? report : report.substr(0, last);
}

solve::Result solved(const std::filesystem::path& folder, const solve::Options& options = {}) {
  auto world = tools::WorldFolder::read(folder, ScrambleKey());
  EXPECT_TRUE(world.ok()) << folder;
  return solve::solve(**world, options);
}

TEST(Solver, FindsTheShortestWinTheDeadEndTheDeathAndTheRuleThatCannotFire) {
  solve::Result result = solved(FIXTURES / "solve");
  EXPECT_EQ(without_summary(solve::format_report(result, "solve")),
            "won in 5 moves:\n"
            "  N\n"
            "  GET KEY\n"
            "  S\n"
            "  E\n"
            "  OPEN GATE\n"
            "dead ends: 1 command makes the game unwinnable (proven: no state it leads to can "
            "win)\n"
            "  BREAK KEY (2 states), first after: N, GET KEY, BREAK KEY\n"
            "deaths: 1 action ends the game with DIE\n"
            "  solve/29.DAT:19 (6 ways), first after: E, JUMP\n"
            "never fired: 2 of 35 rule lines\n"
            "  solve/29.DAT:21: ?OWL \"PRAY\"?TPS NEVER 1\n"
            "  solve/29.DAT:22: *PRI \"A voice answers.\"\n"
            "time: No rule, timetable or random draw reads the clock or the move count, so the "
            "search loses nothing by leaving them out.\n");
  EXPECT_FALSE(result.bounded);
  EXPECT_EQ(result.states, result.expanded);
  // The gate's pause waits for a key: an empty line answers it.
  EXPECT_EQ(solve::walkthrough_text(result), "N\nGET KEY\nS\nE\nOPEN GATE\n\n");
}

// The threads expand states in batches, the shortening and the search for
// the win from each state try ways in batches, and the search takes their
// turns in order, so that the report is the same whatever their number: on
// the school world, with its timetables, random draws and room changes, a
// bounded search and the novelty stages after it, and again cut short by
// the bound of turns; on the detour world, a novelty win shortened; on the
// dead-end world, the states near the start decided.
TEST(Solver, TheReportIsTheSameForAnyNumberOfThreads) {
  struct Case {
    std::filesystem::path folder;
    std::size_t max_states;
    std::size_t max_turns;
  };
  const Case cases[] = {{KADRUNE_SCHOOL_SOURCES, 600, 2000000},
                        {KADRUNE_SCHOOL_SOURCES, 600, 30000},
                        {FIXTURES / "shorten", 40, 2000000},
                        {FIXTURES / "deadend", 3000, 2000000}};
  for (const Case& c : cases) {
    auto world = tools::WorldFolder::read(c.folder, ScrambleKey());
    ASSERT_TRUE(world.ok());
    solve::Options options;
    options.max_states = c.max_states;
    options.max_turns = c.max_turns;
    options.max_depth = 14;
    options.jobs = 1;
    const std::string one =
        without_summary(solve::format_report(solve::solve(**world, options), "s"));
    for (std::size_t jobs : {2U, 5U}) {
      options.jobs = jobs;
      EXPECT_EQ(without_summary(solve::format_report(solve::solve(**world, options), "s")), one)
          << c.folder << ", " << c.max_turns << " turns, " << jobs << " threads";
    }
    EXPECT_NE(one.find("never fired: "), std::string::npos);
  }
}

// The dead-end world has more states than the search from the start keeps
// by default, and smashing the vase, four commands in, leaves no win: the
// default run proves it, having decided every state near the start.
TEST(Solver, ADeadEndFourCommandsDeepIsProvenWithinTheDefaultBounds) {
  solve::Result result = solved(FIXTURES / "deadend");
  EXPECT_EQ(without_summary(solve::format_report(result, "deadend")),
            "won in 13 moves:\n"
            "  N\n  GET VASE\n  S\n  GET LAMP\n  S\n  D\n  SEARCH\n  GET KEY\n  U\n  N\n"
            "  W\n  PLACE VASE\n  OPEN DOOR\n"
            "dead ends: 1 command makes the game unwinnable (proven: no state it leads to can "
            "win); farther states were not all searched\n"
            "  SMASH VASE (127 states), first after: N, GET VASE, E, SMASH VASE\n"
            "deaths: 0 actions end the game with DIE\n"
            "never fired: 0 of 50 rule lines\n"
            "time: No rule, timetable or random draw reads the clock or the move count, so the "
            "search loses nothing by leaving them out.\n"
            "bound: the search from the start stopped at 10000 states (--max-states)\n");
  EXPECT_EQ(result.decided, result.near_states);
  EXPECT_EQ(result.stopped, solve::Stop::None);
}

// A generated world of many full rooms, searched within bounds scaled
// down: the bound of turns and the bound of memory each stop the search
// exactly where they say, and the report says which.
TEST(Solver, TheBoundsOfTurnsAndMemoryStopTheSearch) {
  TempFolder folder;
  write_big_world(folder.path(), 120);
  auto world = tools::WorldFolder::read(folder.path(), ScrambleKey());
  ASSERT_TRUE(world.ok());
  solve::Options options;
  options.max_turns = 20000;
  solve::Result turns = solve::solve(**world, options);
  EXPECT_EQ(turns.stopped, solve::Stop::Turns);
  EXPECT_EQ(turns.turns, 20000U);
  EXPECT_NE(solve::format_report(turns, "big").find(
                "\nbound: the searches stopped at 20000 turns played (--max-turns)\n"),
            std::string::npos);
  options.max_turns = 2000000;
  options.max_memory = std::size_t{1} << 20;
  solve::Result memory = solve::solve(**world, options);
  EXPECT_EQ(memory.stopped, solve::Stop::Memory);
  EXPECT_LT(memory.states, 4000U);
  EXPECT_NE(solve::format_report(memory, "big").find(
                "\nbound: the searches stopped at 1 MiB of stored states (--max-memory)\n"),
            std::string::npos);
  // An interrupt before the search ends it at once, with what it found.
  std::atomic<bool> stop{true};
  options.interrupt = &stop;
  solve::Result interrupted = solve::solve(**world, options);
  EXPECT_EQ(interrupted.stopped, solve::Stop::Interrupted);
  EXPECT_EQ(interrupted.turns, 0U);
  EXPECT_TRUE(solve::format_report(interrupted, "big")
                  .starts_with("no win found within the bounds\n"
                               "dead ends: no dead end found within 1 state (not proven)\n"));
}

// The detour world: the novelty search's first stage takes the lamp down
// to the cellar for the coin, its second comes back up for the key, and the
// shortening takes the key at the start and leaves out the walk back: the
// win of the exhaustive search, in as many moves.
TEST(Solver, TheNoveltySearchsWinIsShortened) {
  solve::Options options;
  options.max_states = 40;
  solve::Result novel = solved(FIXTURES / "shorten", options);
  ASSERT_TRUE(novel.won);
  EXPECT_EQ(novel.found_moves, 8U);
  EXPECT_EQ(novel.win.commands,
            (std::vector<std::string>{"GET KEY", "GET LAMP", "N", "SEARCH", "N", "OPEN GATE"}));
  EXPECT_TRUE(solve::format_report(novel, "shorten")
                  .starts_with("won in 6 moves (by the novelty search, shortened from 8: a "
                               "shorter win may exist):\n"));
  solve::Result exhaustive = solved(FIXTURES / "shorten");
  ASSERT_TRUE(exhaustive.won);
  EXPECT_TRUE(exhaustive.novelty.empty());
  EXPECT_EQ(exhaustive.win.commands.size(), novel.win.commands.size());
}

// Bounded to fewer states than the exhaustive search needs, the solver
// finds the win by the novelty search from the start and says so; then the
// win is sought again from the states near the start, and the key broken
// in the shed is proven a dead end all the same. Too few states for either
// search: no win, and no dead end claimed.
TEST(Solver, ANoveltySearchFindsTheWinBeyondTheBounds) {
  solve::Options options;
  options.max_states = 15;
  solve::Result result = solved(FIXTURES / "solve", options);
  EXPECT_EQ(without_summary(solve::format_report(result, "solve")),
            "won in 5 moves (by the novelty search: a shorter win may exist):\n"
            "  N\n"
            "  GET KEY\n"
            "  S\n"
            "  E\n"
            "  OPEN GATE\n"
            "dead ends: 1 command makes the game unwinnable (proven: no state it leads to can "
            "win); farther states were not all searched\n"
            "  BREAK KEY (1 state), first after: N, GET KEY, BREAK KEY\n"
            "deaths: 1 action ends the game with DIE\n"
            "  solve/29.DAT:19 (4 ways), first after: E, JUMP\n"
            "never fired: 2 of 35 rule lines\n"
            "  solve/29.DAT:21: ?OWL \"PRAY\"?TPS NEVER 1\n"
            "  solve/29.DAT:22: *PRI \"A voice answers.\"\n"
            "time: No rule, timetable or random draw reads the clock or the move count, so the "
            "search loses nothing by leaving them out.\n"
            "bound: the search from the start stopped at 15 states (--max-states)\n");
  EXPECT_TRUE(result.bounded);
  ASSERT_FALSE(result.novelty.empty());
  EXPECT_TRUE(result.novelty.back().won);
  EXPECT_EQ(solve::walkthrough_text(result), "N\nGET KEY\nS\nE\nOPEN GATE\n\n");
  options.max_states = 5;
  solve::Result none = solved(FIXTURES / "solve", options);
  EXPECT_FALSE(none.won);
  const std::string report = solve::format_report(none, "solve");
  EXPECT_TRUE(report.starts_with("no win found within the bounds\n"
                                 "dead ends: no dead end found within 5 states (not proven)\n"))
      << report;
}

// A guard who stands in the hall from 5:24 and leaves at 5:40; PASS wins
// once he is gone. Waiting in the hall changes nothing but the clock until
// he leaves, so a key without the clock takes every wait for the state it
// started from and never sees him go.
const std::map<std::string, std::string> GUARDED = {
    {"Total.DAT", "30\n"},
    {"Init.DAT", "*UUS ALIVE\n*SCR \"Hall\"\n"},
    {"Puzzle.DAT", ""},
    {"Item.DAT", ""},
    {"Person.DAT", "GUARD \"The guard\" ALIVE 2 *5:24:27 5:40:28 \n"},
    {"General.DAT", ""},
    {"Trash.DAT", "THE\n"},
    {"GP.DAT", ".\n"},
    {"27.DAT", "?OWL \"PASS\"?NPL GUARD ROOM\n*PRI \"You slip by.\"\n*STOP\n.\n"},
};

TEST(Solver, AKeyWithoutTheClockMissesAWinThatWaitsForATimetable) {
  TempFolder folder;
  for (const auto& [name, text] : GUARDED) write_file(folder.path() / name, text);
  solve::Options options;
  options.max_depth = 6;
  solve::Result free = solved(folder.path(), options);
  EXPECT_FALSE(free.won);
  EXPECT_NE(solve::format_report(free, "guarded").find(
                "time: The world reads the clock and where the persons on a timetable are. The "
                "search counts two states as one when they differ only in the clock and where "
                "the persons on a timetable are, so it can miss a win that needs a certain "
                "time, and a dead end it reports may not be one; --exact-time tells them "
                "apart.\n"),
            std::string::npos);
  options.exact_time = true;
  solve::Result exact = solved(folder.path(), options);
  ASSERT_TRUE(exact.won);
  EXPECT_EQ(exact.win.commands, (std::vector<std::string>{"WAIT", "WAIT", "PASS"}));
  EXPECT_NE(solve::format_report(exact, "guarded").find(
                "time: The world reads the clock. The search tells states apart by it, so it "
                "misses no win.\n"),
            std::string::npos);
}

// The school world has timetables, random stops, random draws and the jive
// switch: a game restored from a snapshot and played on shows what the game
// played straight shows, and ends in the same state.
// Read as the solver's players read the world (steady) or as a folder
// without stamps, whose every room is read again.
class Played {
 public:
  explicit Played(tools::WorldFolder& world, bool steady = false)
      : steady_(world),
        saves_(std::filesystem::temp_directory_path()),
        engine_(console_, files(world, steady), saves_,
                EngineOptions{world.key(), std::nullopt, 0}),
        scripts_(files(world, steady), world.key()),
        format_(solve::KeyFields{}) {
    start_up(engine_);
  }
  // What the turns showed.
  std::string play(const std::vector<std::string>& commands) {
    std::size_t from = console_.output().size();
    for (const std::string& command : commands) {
      console_.add_input(command + "\n");
      play_turn(engine_);
    }
    return console_.output().substr(from);
  }
  std::string snapshot() const { return format_.take(engine_); }
  // The snapshot without what no rule reads: the stamp of the room's file
  // among it, which a folder without stamps leaves out.
  std::string key() const { return format_.key(snapshot()); }
  void restore(const std::string& snapshot) {
    std::size_t from = console_.output().size();
    ASSERT_TRUE(format_.restore(engine_, snapshot, scripts_).ok());
    EXPECT_EQ(console_.output().substr(from), "");
  }
  const Engine& engine() const { return engine_; }

 private:
  DataDirectory& files(tools::WorldFolder& world, bool steady) {
    return steady ? static_cast<DataDirectory&>(steady_) : world;
  }

  solve::SteadyWorld steady_;
  ScriptedConsole console_;
  DiskSaveFiles saves_;
  Engine engine_;
  solve::RoomScripts scripts_;
  solve::SnapshotFormat format_;
};

TEST(Snapshot, PlayingOnFromARestoredSnapshotIsPlayingStraight) {
  auto world = tools::WorldFolder::read(KADRUNE_SCHOOL_SOURCES, ScrambleKey());
  ASSERT_TRUE(world.ok());
  const std::vector<std::string> before = {"get lantern", "s", "e", "jive on", "listen"};
  const std::vector<std::string> after = {"u", "w", "get matchbox", "light lantern", "e",
                                          "d",  "w", "listen"};

  Played straight(**world);
  straight.play(before);
  const ScriptTable room_before = straight.engine().room_script;
  const std::string file_before = straight.engine().room_file_name;
  std::string expected = straight.play(after);

  Played restored(**world);
  restored.play(before);
  std::string snapshot = restored.snapshot();
  // Elsewhere, later, with the jive off: the snapshot puts all of it back.
  restored.play({"jive off", "s", "wait", "n", "n", "wait", "e"});
  restored.restore(snapshot);
  EXPECT_EQ(restored.snapshot(), snapshot);
  // The room's script is the room's again.
  EXPECT_EQ(restored.engine().room_file_name, file_before);
  ASSERT_EQ(restored.engine().room_script.count, room_before.count);
  for (std::int16_t i = 0; i < room_before.count; ++i) {
    EXPECT_EQ(restored.engine().room_script.lines[static_cast<std::size_t>(i)].text(),
              room_before.lines[static_cast<std::size_t>(i)].text());
  }
  EXPECT_EQ(restored.play(after), expected);
  EXPECT_EQ(restored.snapshot(), straight.snapshot());
  EXPECT_EQ(restored.engine().room_file_name, straight.engine().room_file_name);
}

// A restore puts back the room's script whatever the engine held: the lines
// of the room a turn just left (which the engine keeps), those of a room two
// moves away, the same room's, or a room another restore put in. Playing on
// shows what playing straight shows, re-entering the room left included,
// though straight play reads every room's file again and the solver's
// engine keeps the lines of the room left last.
TEST(Snapshot, ARestoreAfterTurnsInOtherRoomsPlaysOnAsStraight) {
  auto world = tools::WorldFolder::read(KADRUNE_SCHOOL_SOURCES, ScrambleKey());
  ASSERT_TRUE(world.ok());
  const std::vector<std::string> before = {"get lantern", "s", "e"};
  const std::vector<std::string> after = {"u", "w", "d", "e", "listen", "s", "n"};
  Played straight(**world);
  straight.play(before);
  const std::string room = straight.engine().room_file_name;
  const ScriptTable& lines = straight.engine().room_script;
  auto texts_of = [](const ScriptTable& table) {
    std::vector<std::string> held;
    for (std::int16_t i = 0; i < table.count; ++i) {
      held.emplace_back(table.lines[static_cast<std::size_t>(i)].text());
    }
    return held;
  };
  const std::vector<std::string> texts = texts_of(lines);
  const std::string expected = straight.play(after);
  const std::string end = straight.key();

  Played restored(**world, true);
  restored.play(before);
  const std::string snapshot = restored.snapshot();
  restored.play({"u"});
  const std::string elsewhere = restored.snapshot();
  const std::vector<std::vector<std::string>> between = {
      {"u"}, {"u", "w"}, {}, {"listen"}, {"u", "w", "d", "e", "u"}};
  for (const std::vector<std::string>& turns : between) {
    SCOPED_TRACE(turns.empty() ? std::string("no turn") : turns.back());
    restored.restore(snapshot);
    restored.play(turns);
    restored.restore(snapshot);
    EXPECT_EQ(restored.engine().room_file_name, room);
    EXPECT_EQ(texts_of(restored.engine().room_script), texts);
    EXPECT_EQ(restored.play(after), expected);
    EXPECT_TRUE(restored.key() == end);
    // The lines of another room put in by a restore, then this room's.
    restored.restore(elsewhere);
    restored.restore(snapshot);
    EXPECT_EQ(texts_of(restored.engine().room_script), texts);
    EXPECT_EQ(restored.play(after), expected);
  }
}

TEST(Snapshot, PackingIsUndoneByUnpacking) {
  const std::string base = std::string(40, 'a') + "tail";
  for (const std::string& snapshot :
       {base, std::string(40, 'a') + "tAil", std::string("b") + std::string(39, 'a') + "tail!!",
        std::string("short"), std::string()}) {
    std::string packed = solve::pack(snapshot, base);
    EXPECT_EQ(solve::unpack(packed, base), snapshot);
    EXPECT_LT(packed.size(), snapshot.size() + 8);
    // Into strings that held something before, as the search's threads
    // pack and unpack.
    std::string onto = "kept";
    solve::pack_onto(snapshot, base, onto);
    EXPECT_EQ(onto, "kept" + packed);
    std::string used = std::string(60, 'z');
    solve::unpack(packed, base, used);
    EXPECT_EQ(used, snapshot);
  }
  EXPECT_NE(solve::pack("abc", base), solve::pack("abd", base));
}

// The runs of equal and differing bytes are found eight bytes at a time:
// runs of every length from every place across the words' edges, a run
// to the end, and snapshots longer and shorter than the base.
TEST(Snapshot, PackingFindsEveryRunAcrossTheWords) {
  std::string base;
  for (int i = 0; i < 64; ++i) base.push_back(static_cast<char>('a' + i % 26));
  std::vector<std::string> snapshots;
  for (std::size_t at = 0; at < 24; ++at) {
    for (std::size_t length = 1; at + length <= base.size() && length < 20; ++length) {
      std::string changed = base;
      for (std::size_t i = at; i < at + length; ++i) {
        changed[i] = static_cast<char>(changed[i] ^ 0x20);
      }
      snapshots.push_back(changed);
      // Two runs, one alike byte between them.
      if (at + length + 2 <= base.size()) {
        changed[at + length + 1] = '!';
        snapshots.push_back(changed);
      }
      snapshots.push_back(changed.substr(0, at + length));
      snapshots.push_back(changed + "longer than the base");
    }
  }
  for (const std::string& snapshot : snapshots) {
    const std::string packed = solve::pack(snapshot, base);
    ASSERT_EQ(solve::unpack(packed, base), snapshot) << snapshot;
    // Only the bytes that differ are stored, with a few bytes of runs.
    std::size_t differ = snapshot.size() > base.size() ? snapshot.size() - base.size() : 0;
    for (std::size_t i = 0; i < std::min(snapshot.size(), base.size()); ++i) {
      if (snapshot[i] != base[i]) ++differ;
    }
    EXPECT_LE(packed.size(), differ + 7) << snapshot;
  }
}

// The table of states tells keys apart by the whole key, not only the hash
// in its first eight bytes; numbers them as they were added, through its
// growth; and finds nothing in an empty table.
TEST(KeySet, KeysAreTheSameOnlyWhenAllTheirBytesAre) {
  solve::KeySet set;
  EXPECT_FALSE(set.find("12345678tail").has_value());
  std::vector<std::string> keys;
  keys.reserve(3002);
  for (int i = 0; i < 3000; ++i) {
    // Every key of a hundred shares its hash with the others.
    keys.push_back(std::string(8, static_cast<char>(i % 100)) + "state " + std::to_string(i));
  }
  keys.push_back("short");
  keys.push_back("");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(set.insert(keys[i])) << i;
    ASSERT_FALSE(set.insert(keys[i])) << i;
  }
  EXPECT_EQ(set.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(set.find(keys[i]), i) << i;
  EXPECT_FALSE(set.find(keys[5] + "!").has_value());
  EXPECT_FALSE(set.find(std::string(8, '\x05') + "state 6").has_value());
}

// A thread's work is waited for, what it throws is handed to the one that
// waits, and the thread then takes more work; work started and not waited
// for is done before the crew ends.
TEST(ThreadCrew, HandsBackWhatWorkThrowsAndEndsAfterTheWorkStarted) {
  std::atomic<int> done{0};
  {
    solve::ThreadCrew crew(3);
    ASSERT_EQ(crew.size(), 3U);
    for (int round = 0; round < 50; ++round) {
      crew.start(0, [&] { ++done; });
      crew.start(1, [] { throw std::runtime_error("the work failed"); });
      crew.start(2, [&] { ++done; });
      EXPECT_EQ(crew.wait(0), nullptr);
      std::exception_ptr failure = crew.wait(1);
      ASSERT_NE(failure, nullptr);
      EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
      EXPECT_EQ(crew.wait(2), nullptr);
    }
    EXPECT_EQ(done.load(), 100);
    crew.start(1, [&] { ++done; });
  }
  EXPECT_EQ(done.load(), 101);
  solve::ThreadCrew none(0);
  EXPECT_EQ(none.size(), 0U);
}

}  // namespace
}  // namespace kadrune::testing
