// The program's backslash commands: \undo and \redo against playing
// straight, the limit of the levels, \restart, \help, and lines that are
// not the program's.
#include "shell/program_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine.h"
#include "shell/play_image.h"
#include "shell/turn_loop.h"
#include "support/files.h"
#include "support/fixture_world.h"
#include "world/text_field.h"

namespace kadrune::testing {
namespace {

// The sample game, as the build scrambled it: timetables, persons who walk
// to random rooms, random draws, the jive switch, many rooms.
void copy_school_world(FixtureWorld& world) {
  for (const auto& entry : std::filesystem::directory_iterator(KADRUNE_SCHOOL_WORLD)) {
    world.put_raw(entry.path().filename().string(), read_file(entry.path()));
  }
}

// The typed lines of a game, each one level: a comma queue, SAVE and
// RESTORE with their answers, waits while persons walk their timetables.
const std::vector<std::string> LINES = {
    "get lantern", "s",           "e",        "u",       "w,get matchbox",
    "light lantern", "e",         "SAVE\nPOINT", "d",    "wait",
    "s",           "RESTORE\nPOINT", "jive on", "e",      "wait",
    "",            "d",           "e",        "get ladder", "w",
};

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Plays the lines, then the continuation that SAVEs the game as CHECK;
// gives the output and the saved set's files.
struct Played {
  std::string output;
  std::vector<std::string> saved;
};

const std::vector<std::string> CONTINUATION = {"info", "n", "look", "SAVE\nCHECK", "i"};

Played play_in_new_world(const std::string& input) {
  FixtureWorld world(PlainFiles{});
  copy_school_world(world);
  GameRun run = play(world, input + joined(CONTINUATION));
  Played played{run.output, {}};
  for (const char* extension : {".USR", ".ITM", ".TCH", ".PZL", ".DAT"}) {
    played.saved.push_back(read_file(world.folder() / (std::string("CHECK") + extension)));
  }
  return played;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

// What follows the last line undone or redone.
std::string after_last_program_line(const std::string& output) {
  std::size_t undone = output.rfind("[Undone: ");
  std::size_t redone = output.rfind("[Redone: ");
  std::size_t at = undone == std::string::npos
                       ? redone
                       : (redone == std::string::npos ? undone : std::max(undone, redone));
  return output.substr(output.find('\n', at) + 1);
}

TEST(Undo, TakingBackKMovesIsPlayingNMinusK) {
  struct Case {
    std::size_t n, k;
  };
  const Case cases[] = {{2, 1}, {5, 1}, {5, 2}, {10, 3}, {12, 1}, {13, 2},
                        {16, 1}, {20, 9}, {20, 20}};
  for (const Case& c : cases) {
    std::vector<std::string> lines(LINES.begin(), LINES.begin() + static_cast<long>(c.n));
    std::string undone = joined(lines);
    for (std::size_t i = 0; i < c.k; ++i) undone += i % 2 == 0 ? "\\undo\n" : "\\u\n";
    lines.resize(c.n - c.k);
    Played straight = play_in_new_world(joined(lines));
    Played taken_back = play_in_new_world(undone);
    std::string tail = after_last_program_line(taken_back.output);
    EXPECT_TRUE(straight.output.ends_with(tail)) << c.n << " lines, " << c.k << " undone:\n"
                                                 << tail;
    EXPECT_EQ(taken_back.saved, straight.saved) << c.n << " lines, " << c.k << " undone";
    EXPECT_EQ(occurrences(taken_back.output, "[Undone: "), c.k);
  }
}

TEST(Undo, RedoPutsBackWhatWasUndoneUntilANewMove) {
  const std::string all = joined(LINES);
  Played straight = play_in_new_world(all);
  Played redone = play_in_new_world(all + "\\undo\n\\undo\n\\undo\n\\redo\n\\redo\n\\redo\n");
  EXPECT_TRUE(straight.output.ends_with(after_last_program_line(redone.output)));
  EXPECT_EQ(redone.saved, straight.saved);
  // A new move ends what can be redone.
  Played moved = play_in_new_world(all + "\\undo\nlook\n\\redo\n");
  EXPECT_NE(moved.output.find("[Undone: w]"), std::string::npos);
  EXPECT_NE(moved.output.find("[Nothing to redo.]"), std::string::npos);
}

TEST(Undo, KeepsTheLastHundredLevels) {
  FixtureWorld world("solve");
  std::string input;
  for (int i = 0; i < 105; ++i) input += i % 2 == 0 ? "n\n" : "s\n";
  std::string undos;
  for (int i = 0; i < 101; ++i) undos += "\\u\n";
  GameRun run = play(world, input + undos + "info\n");
  EXPECT_EQ(occurrences(run.output, "[Undone: "), UndoHistory::LEVELS);
  EXPECT_NE(run.output.find("[Nothing to undo.]"), std::string::npos);
  // Back to the game after five moves: in the shed, at 5:36.
  EXPECT_TRUE(run.output.ends_with("Current Time..... : Monday,  5:36 Am\n"
                                   "Total Moves...... : 5\n"
                                   "Current Room..... : Shed\n"
                                   "Total Points..... : 0\n"
                                   "Current Insanity. : 0\n\n"
                                   "Shed - Monday,  5:38 Am\n>\n"))
      << run.output.substr(run.output.size() - 300);
}

// A move that changes the image's layout (a room past 255 seen, a count
// restored) is kept whole, and undone and redone like any other.
TEST(Undo, AMoveThatChangesTheLayoutIsKeptWhole) {
  FixtureWorld world("solve");
  EngineInWorld game(world);
  start_up(game.engine);
  Engine& e = game.engine;
  UndoHistory history;
  history.start(e);
  const std::string before = capture_play_image(e);
  e.mark_visited(300);
  e.items.item_count = 0;
  history.take(e, "far");
  const std::string after = capture_play_image(e);
  EXPECT_EQ(history.undo(e), "far");
  EXPECT_EQ(capture_play_image(e), before);
  EXPECT_FALSE(e.visited(300));
  EXPECT_EQ(history.redo(e), "far");
  EXPECT_EQ(capture_play_image(e), after);
  EXPECT_EQ(history.redo(e), std::nullopt);
}

// What a move changes, a new description, and a restore of a game whose
// names and timetables differ from the engine's in the same layout: levels
// like any other, though a move seldom changes the fixed fields.
TEST(Undo, TakesBackNamesDescriptionsAndTimetables) {
  FixtureWorld world(PlainFiles{});
  copy_school_world(world);
  EngineInWorld game(world);
  start_up(game.engine);
  Engine& e = game.engine;
  ASSERT_GT(e.items.item_count, 0);
  ASSERT_GT(e.persons.person_count, 0);
  ASSERT_GT(e.puzzles.puzzle_flag_count, 0);
  UndoHistory history;
  history.start(e);
  const std::string start = capture_play_image(e);
  // What a move changes, in the last record of each table too.
  const std::size_t last_person = static_cast<std::size_t>(e.persons.person_count - 1);
  e.persons.records[last_person].alive ^= 1;
  e.persons.records[last_person].location = 300;
  e.items.records[0].status ^= 1;
  e.items.records[static_cast<std::size_t>(e.items.item_count - 1)].location = -2;
  e.puzzles.records[static_cast<std::size_t>(e.puzzles.puzzle_flag_count - 1)].value = 0x80;
  history.take(e, "move");
  const std::string before = capture_play_image(e);
  ASSERT_NE(before, start);

  set_item_description(e.items, field_text(e.items.records[0].name), "A new look.");
  history.take(e, "describe");
  const std::string described = capture_play_image(e);

  std::string other = described;
  const PlayImageLayout layout = *PlayImageLayout::of(other);
  other[layout.items_at() + 1] ^= 1;                     // a name
  other[layout.persons_at() + 15] ^= 1;                  // a display name
  other[layout.persons_at() + 40] ^= 1;                  // the first stop's hour
  other[layout.flags_at() + PUZZLE_FLAG_SIZE + 2] ^= 1;  // a flag's name
  ASSERT_TRUE(restore_play_image(e, other).ok());
  history.take(e, "restore");
  ASSERT_EQ(capture_play_image(e), other);

  // Undo walks back through every level to the start, and redo forward.
  const std::vector<std::string> lines = {"move", "describe", "restore"};
  const std::vector<std::string> images = {start, before, described, other};
  for (std::size_t i = lines.size(); i-- > 0;) {
    EXPECT_EQ(history.undo(e), lines[i]);
    EXPECT_EQ(capture_play_image(e), images[i]);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(history.redo(e), lines[i]);
    EXPECT_EQ(capture_play_image(e), images[i + 1]);
  }
}

// A restore whose timetables differ from the engine's moves the persons by
// the restored stops from the next move on.
TEST(Undo, ARestoredTimetableMovesThePersonsFromTheNextMove) {
  FixtureWorld world(PlainFiles{});
  copy_school_world(world);
  EngineInWorld game(world);
  start_up(game.engine);
  Engine& e = game.engine;
  ASSERT_GT(e.persons.person_count, 0);
  advance_persons(e);  // the stop index is worked out for the loaded timetables

  // A time at which none of the first person's loaded stops is due.
  const std::int16_t hour = 23;
  const std::int16_t minute = 30;
  const PersonRecord& first = e.persons.records[0];
  for (std::int16_t i = 0; i < first.stop_count; ++i) {
    ASSERT_FALSE(first.stops[static_cast<std::size_t>(i)].hour == hour &&
                 std::abs(first.stops[static_cast<std::size_t>(i)].minute - minute) <= 1);
  }

  std::string other = capture_play_image(e);
  const PlayImageLayout layout = *PlayImageLayout::of(other);
  // The first person's first stop: due then, in a room no stop names.
  auto* stop = reinterpret_cast<unsigned char*>(other.data() + layout.persons_at() + 40);
  put_int16(stop, hour);
  put_int16(stop + 2, minute);
  put_int16(stop + 4, 999);
  if (first.stop_count < 1) {
    put_int16(reinterpret_cast<unsigned char*>(other.data() + layout.persons_at() + 38), 1);
  }
  ASSERT_TRUE(restore_play_image(e, other).ok());
  ASSERT_EQ(first.alive, 1);
  e.state.hour = hour;
  e.state.minute = minute;
  advance_persons(e);
  EXPECT_EQ(e.persons.records[0].location, 999);
}

// The marker shown while a room's file is read, and its erasure.
const std::string WAIT = "[Wait]\b \b\b \b\b \b\b \b\b \b\b \b";

// A world with no colours, for whole transcripts.
TEST(ProgramCommands, AnswerAtThePromptAndCostNothing) {
  FixtureWorld world("solve");
  GameRun run = play(world, "\\help\n\\undo\n\\redo\n\\Nonsense \x01\n\\UNDO  \nn\n\\u\n"
                            "n,\\undo\nbreak key\n");
  const std::string header = "\nHall - Monday,  5:26 Am\n>";
  EXPECT_EQ(run.output,
            WAIT + "A bare hall. A shed lies to the north, a gate to the east.\n" + header +
                "Commands to the program, each typed as a line of its own:\n"
                "  \\undo (or \\u)  takes back the last move\n"
                "  \\redo          puts back the move last taken back\n"
                "  \\restart       starts the game anew\n"
                "  \\help          shows this list\n" +
                header + "[Nothing to undo.]\n" + header + "[Nothing to redo.]\n" + header +
                "[\\Nonsense ? is no command of the program; \\help lists them.]\n" + header +
                "[Nothing to undo.]\n" + header +
                WAIT + "\nA shed full of cobwebs.\n\nShed - Monday,  5:28 Am\n>[Undone: n]\n" +
                header +
                // A piece after a comma is the game's, whatever it begins with:
                // no rule answers it, and it costs a move.
                WAIT + "\nA shed full of cobwebs.\n\nShed - Monday,  5:30 Am\n>"
                "\nShed - Monday,  5:32 Am\n>\n");
}

TEST(ProgramCommands, OffEveryLineGoesToTheGame) {
  FixtureWorld world("solve");
  EngineInWorld game(world, "\\undo\n");
  EXPECT_EQ(run_game(game.engine, PlayOptions{false}), 0);
  EXPECT_EQ(game.console.output(),
            WAIT + "A bare hall. A shed lies to the north, a gate to the east.\n"
            "\nHall - Monday,  5:26 Am\n>\nHall - Monday,  5:28 Am\n>\n");
}

TEST(ProgramCommands, RestartIsANewStartOnceConfirmed) {
  FixtureWorld world("solve");
  GameRun fresh = play(world, "look\n");
  GameRun restarted = play(world, "n\nbreak key\n\\restart\nno\n\\restart\ny\nlook\n");
  const std::string confirm = "Type [Y]es to start the game anew, [N]o to go on.\n>";
  std::size_t asked = restarted.output.find(confirm);
  ASSERT_NE(asked, std::string::npos);
  // No goes on where the game was.
  EXPECT_EQ(restarted.output.substr(asked + confirm.size(), 25), "\nShed - Monday,  5:30 Am\n");
  std::size_t again = restarted.output.rfind(confirm);
  EXPECT_EQ(restarted.output.substr(again + confirm.size()), fresh.output);
  // Nothing from before the restart can be undone.
  GameRun undone = play(world, "n\n\\restart\ny\n\\undo\n");
  EXPECT_NE(undone.output.find("[Nothing to undo.]"), std::string::npos);
}

}  // namespace
}  // namespace kadrune::testing
