// The real kadrune binary: its command line, settings, exit codes and piped
// input.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "shell/debug_commands.h"
#include "support/fixture_world.h"
#include "support/run_program.h"
#include "support/screen_text.h"

namespace kadrune::testing {
namespace {

// Runs the built kadrune program as a user would and checks its output, its error text and its
// exit code. A test describes each run in a ProgramSetup, with arguments, piped input, settings
// and a current folder, mostly on a FixtureWorld, a scrambled world that the test may alter first.
// Expected screens are put together from shared pieces such as WAIT_MARK, prompt and QUIT_ASK.
// Exit code 0 goes with a game that was played or a text asked for, 1 with a world or setting that
// cannot be used, and 2 with a refused command line, trace file or transcript.
ProgramRun kadrune(const ProgramSetup& setup) { return run_program(KADRUNE_BINARY, setup); }

TEST(Program, PlaysAWorldFromPipedInput) {
  FixtureWorld world("spine");
  ProgramRun run =
      kadrune({.arguments = {"--data", world.folder().string()}, .input = "wait\nquit\ny\n"});
  // Piped input is not echoed, so the reply follows the prompt at once. The wait moves the clock
  // ten minutes, from 5:26 to 5:36.
  EXPECT_EQ(run.out, WAIT_MARK + prompt(monday_am("5:26")) + "Time passes...\n" +
                         prompt(monday_am("5:36")) + QUIT_ASK + BYE);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, DataFilesDefaultToTheCurrentFolder) {
  FixtureWorld world("spine");
  // Without --data the run's own folder has to supply the world. The input is over at the first
  // prompt: the game then ends with a line feed, without the question that quit asks, and still
  // with exit code 0.
  ProgramRun run = kadrune({.input = "", .folder = world.folder()});
  EXPECT_EQ(run.out, WAIT_MARK + prompt(monday_am("5:26")) + "\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, SampleWorldShowsItsOpeningAndTheFirstPrompt) {
  ProgramRun run = kadrune({.arguments = {"--data", KADRUNE_SAMPLE_WORLD}, .input = "quit\ny\n"});
  // The prompt carries the room's name here as well as the time. The opening and the room's text
  // belong to the sample world, so an edit of that world has to be followed here.
  EXPECT_EQ(run.out,
            "Kadrune sample world: Lantern Hill.\nType look to look around, and quit to leave.\n" +
                WAIT_MARK +
                "Two cart tracks cross under a leaning signpost. A mill lies to the north,\n"
                "and a low well house to the east.\nLamp is here.\n" +
                prompt("The Old Crossroads", monday_am("5:26")) + QUIT_ASK + BYE);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, ASaveFolderKeepsEverySaveInside) {
  FixtureWorld world("spine");
  TempFolder saves, elsewhere;
  const std::string ask = "\nInsert save diskette and enter SAVE FileName\n";
  // The six lines are three saves, each a command and a file name. Names are put in upper case,
  // and the name typed for one save is the default offered by the next, as GAME is after KADRUNE.
  // Each save moves the clock two minutes, the refused one too: 5:26, 5:28, 5:30, 5:32.
  ProgramRun run = kadrune(
      {.arguments = {"--save-dir", saves.path().string(), "--data", world.folder().string()},
       .input = "save\ngame\nsave\n../game\nsave\nsub/game\n",
       .folder = elsewhere.path()});
  EXPECT_EQ(run.out, "[Wait]" + ERASE_WAIT + "\n - Monday,  5:26 Am\n>" + ask +
                         "(Default is KADRUNE)>\nSaving...\n\n - Monday,  5:28 Am\n>" + ask +
                         "(Default is GAME)>\nSaving...\n\n - Monday,  5:30 Am\n>" + ask +
                         "(Default is )>\nSaving...\nNot saved: SUB/GAME is not a plain file name "
                         "(one without / or \\) in the save folder.\n\n - Monday,  5:32 Am\n>\n");
  EXPECT_EQ(run.exit_code, 0);
  // "../game" is cut at its first full stop: the empty name's set.
  for (const char* name : {"GAME.USR", "GAME.DAT", ".USR", ".DAT"}) {
    EXPECT_TRUE(std::filesystem::exists(saves.path() / name)) << name;
  }
  // The program ran in this folder, so a save that ignored --save-dir would have landed here.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(Program, MissingDataFilesAreNamed) {
  FixtureWorld world("spine");
  world.remove("Item.DAT");
  world.remove("Trash.DAT");
  ProgramRun run = kadrune({.arguments = {"--data", world.folder().string()}});
  // One run names both files in a single message, and nothing of the game is shown.
  EXPECT_EQ(run.err, "kadrune: missing data files in " + world.folder().string() +
                         ": Item.DAT, Trash.DAT\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_code, 1);
}

// The build's kadrune started in a folder without a game offers the build's
// worlds, each by the title in its world.txt, with the command that plays it.
TEST(Program, WithNoGameInItsFolderTheBuildOffersItsWorlds) {
  TempFolder empty;
  // The build's worlds lie side by side, so the sample world's parent folder leads to the school
  // world too. The typed look has no effect: the offer goes to standard error and the run ends
  // with exit code 1.
  std::filesystem::path worlds = std::filesystem::path(KADRUNE_SAMPLE_WORLD).parent_path();
  ProgramRun run = kadrune({.input = "look\n", .folder = empty.path()});
  EXPECT_EQ(run.err, "kadrune: there is no game in the current folder. The games of this build:\n"
                     "  Lantern Hill (sample): " KADRUNE_BINARY " --data " +
                         (worlds / "sample").string() +
                         "\n"
                         "  The Last Bell (school): " KADRUNE_BINARY " --data " +
                         (worlds / "school").string() +
                         "\n"
                         "kadrune --help tells of the options, --data among them.\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_code, 1);
}

TEST(Program, RefusesWhatItCannotUse) {
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  struct Case {
    ProgramSetup setup;
    int exit_code;
    std::string err;
  };
  // Each case has one thing wrong. Item.DAT exists but is a file, and as a save folder it counts
  // as not found; TOOSHORT has 8 letters instead of 24; 0xZZ has the mark of a hex number but no
  // hex digits behind it.
  const Case cases[] = {
      {{.arguments = {"--data", "/nonexistent/kadrune"}},
       1,
       "kadrune: the data folder /nonexistent/kadrune cannot be found\n"},
      {{.arguments = {"--data", data, "--save-dir", data + "/Item.DAT"}},
       1,
       "kadrune: the save folder " + data + "/Item.DAT cannot be found\n"},
      {{.arguments = {"--data", data}, .settings = {{"KADRUNE_SCRAMBLE_KEY", "TOOSHORT"}}},
       1,
       "kadrune: KADRUNE_SCRAMBLE_KEY must be exactly 24 ASCII letters\n"},
      {{.arguments = {"--data", data}, .settings = {{"KADRUNE_DEBUG_DIGEST", "0xZZ"}}},
       1,
       "kadrune: KADRUNE_DEBUG_DIGEST must be a number from 0 to 65535 (decimal or 0x-hex)\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run = kadrune(c.setup);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.err, c.err);
    // Empty output shows that the refusal came before the first screen. Exit code 1 sets these
    // cases apart from command lines that are wrong in themselves, which end with 2.
    EXPECT_EQ(run.out, "");
  }
}

TEST(Program, TraceGoesToItsFileAndNotToTheScreen) {
  FixtureWorld world("spine");
  TempFolder here;
  // The trace file is given by a bare name, which must be taken from the run's current folder. The
  // screen has to be the same as for the untraced game with this input.
  ProgramRun run = kadrune({.arguments = {"--data", world.folder().string(), "--trace=rules.txt"},
                            .input = "wait\nquit\ny\n",
                            .folder = here.path()});
  EXPECT_EQ(run.out, WAIT_MARK + prompt(monday_am("5:26")) + "Time passes...\n" +
                         prompt(monday_am("5:36")) + QUIT_ASK + BYE);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  // The spine world has no rules: start-up evaluates its room twice, and the
  // two commands are the engine's own.
  EXPECT_EQ(read_file(here.path() / "rules.txt"),
            "== 27.DAT: room rules for \"\" at Monday,  5:24 Am\n"
            "== 27.DAT: room rules for \"LOOK\" at Monday,  5:24 Am\n");
}

TEST(Program, ATraceFileThatCannotBeOpenedIsRefused) {
  FixtureWorld world("spine");
  // The folder above the file does not exist, so the opening fails and the system's reason ends
  // the message. The game is not begun, in spite of the input waiting for it.
  ProgramRun run = kadrune({.arguments = {"--data", world.folder().string(), "--trace",
                                          "/nonexistent/kadrune/rules.txt"},
                            .input = "quit\ny\n"});
  EXPECT_EQ(run.err,
            "kadrune: the trace file '/nonexistent/kadrune/rules.txt' cannot be opened: No such "
            "file or directory\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_code, 2);
}

TEST(Program, ATraceThatCannotBeWrittenIsToldOnceTheGameIsOver) {
  FixtureWorld world("spine");
  // /dev/full can be opened, but writing to it fails as on a full disk. The trouble therefore
  // shows when the trace is written and not at the start, and the game that was played keeps exit
  // code 0.
  ProgramRun run = kadrune(
      {.arguments = {"--data", world.folder().string(), "--trace", "/dev/full"}, .input = ""});
  EXPECT_EQ(run.out, WAIT_MARK + prompt(monday_am("5:26")) + "\n");
  EXPECT_EQ(run.err, "kadrune: the trace file '/dev/full' could not be written whole\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, DebugDigestSettingUnlocksThePassPhrase) {
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  // CRC-16/XMODEM of "SECRET" is 0xA1ED; the phrase is upper-cased first.
  for (const char* digest : {"0xA1ED", "41453"}) {
    // 0xA1ED is 10 * 4096 + 1 * 256 + 14 * 16 + 13 = 41453, so both spellings set the same digest.
    SCOPED_TRACE(digest);
    ProgramRun run = kadrune({.arguments = {"--data", data, "secret"},
                              .input = "bddcr\n",
                              .settings = {{"KADRUNE_DEBUG_DIGEST", digest}}});
    // Unlocked, bddcr shows the room's text. The clock moves two minutes here and in the locked
    // run below alike, so the two screens differ in that text alone.
    EXPECT_EQ(run.out, WAIT_MARK + prompt(monday_am("5:26")) + "Room twenty-seven: a clearing.\n" +
                           prompt(monday_am("5:28")) + "\n");
    EXPECT_EQ(run.exit_code, 0);
  }
  // Without the setting the built-in digest is not that of SECRET: the
  // line goes to the rules, and the spine world's have nothing to say.
  ProgramRun locked = kadrune({.arguments = {"--data", data, "secret"},
                               .input = "bddcr\n",
                               .settings = {{"KADRUNE_DEBUG_DIGEST", std::nullopt}}});
  EXPECT_EQ(locked.out, WAIT_MARK + prompt(monday_am("5:26")) + prompt(monday_am("5:28")) + "\n");
}

TEST(Program, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    ProgramRun help = kadrune({.arguments = {option}});
    EXPECT_EQ(help.exit_code, 0) << option;
    // The whole text is compared for both spellings, so a new or reworded option has to be entered
    // here, and a change of the usage line also in the test of refused command lines below.
    EXPECT_EQ(help.out,
              "Usage: kadrune [--data DIR] [--plain] [--save-dir DIR] [--trace FILE] "
              "[--transcript FILE] [--no-backslash] [--resume] [--autosave | --no-autosave] "
              "[--help] [--version] [--] [PASSPHRASE]\n"
              "Plays the text adventure whose data files are in DIR (default: the\n"
              "current folder). Saved games are kept relative to the current folder;\n"
              "the autosave in $XDG_STATE_HOME/kadrune (default ~/.local/state/kadrune).\n"
              "\n"
              "  --data DIR         read the game's data files from DIR (also --data=DIR)\n"
              "  --plain            the data files are plain sources, not yet scrambled:\n"
              "                     play them as they stand, as kadrune-pack would pack them\n"
              "  --save-dir DIR     keep every saved game in DIR, under a plain file name\n"
              "                     (also --save-dir=DIR)\n"
              "  --trace FILE       write to FILE which rules were tested and fired, and why\n"
              "                     not (also --trace=FILE)\n"
              "  --transcript FILE  append everything the game shows, and each typed line,\n"
              "                     to FILE as plain text (also --transcript=FILE)\n"
              "  --no-backslash     hand a typed line that begins with \\ to the game, as\n"
              "                     any other, instead of taking it for \\undo, \\help, ...\n"
              "  --resume           go on with the game autosaved for this world\n"
              "  --autosave         keep the game after every move even when the input is\n"
              "                     not a terminal (at a terminal it always is)\n"
              "  --no-autosave      keep no autosave, not even at a terminal\n"
              "  -h, --help         show this text\n"
              "  -V, --version      show the engine's version\n"
              "  --                 end of options; the next argument is the pass phrase,\n"
              "                     even when it begins with '-'\n"
              "  PASSPHRASE         unlocks the debug commands when its digest matches\n"
              "\n"
              "Settings:\n"
              "  XDG_STATE_HOME         the folder whose kadrune folder keeps the autosaves\n"
              "  KADRUNE_SCRAMBLE_KEY   the 24-letter key the data files are scrambled with\n"
              "  KADRUNE_DEBUG_DIGEST   the digest that unlocks the debug commands\n"
              "                         (decimal or 0x-hex)\n")
        << option;
    EXPECT_EQ(help.err, "") << option;
  }
  for (const char* option : {"--version", "-V"}) {
    ProgramRun version = kadrune({.arguments = {option}});
    EXPECT_EQ(version.exit_code, 0) << option;
    EXPECT_EQ(version.out, std::string("kadrune ") + KADRUNE_VERSION + "\n") << option;
    EXPECT_EQ(version.err, "") << option;
  }
}

TEST(Program, CommandLineItCannotUseIsOneLineOnStandardErrorAndExitTwo) {
  // Each is refused before the settings and the data folder are looked at,
  // so the broken key and the world beside each case change nothing.
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  // Joined straight to the error text, so that a refusal stays one line: error, semicolon, usage.
  const std::string usage =
      "; usage: kadrune [--data DIR] [--plain] [--save-dir DIR] [--trace FILE] "
      "[--transcript FILE] [--no-backslash] [--resume] [--autosave | --no-autosave] "
      "[--help] [--version] [--] [PASSPHRASE]\n";
  // A wrong option is refused even behind --help, and an empty value, as in --data=, counts as a
  // missing one. The escape byte in "-\x1B[2J" is shown as the four characters \x1B, so the
  // message does not clear the terminal it is printed on. After -- the limit of one pass phrase
  // still holds.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-v"}, "unknown option '-v'"},
      {{"--bogus", "--data", data}, "unknown option '--bogus'"},
      {{"--data", data, "-secret"}, "unknown option '-secret'"},
      {{"--help", "-x"}, "unknown option '-x'"},
      {{"-\x1B[2J"}, "unknown option '-\\x1B[2J'"},
      {{"--version=2"}, "--version takes no value"},
      {{"--data", data, "--resume=yes"}, "--resume takes no value"},
      {{"--data"}, "--data needs a folder"},
      {{"--data="}, "--data needs a folder"},
      {{"--data", data, "--trace"}, "--trace needs a file"},
      {{"--data", data, "--transcript"}, "--transcript needs a file name"},
      {{"--save-dir"}, "--save-dir needs a folder"},
      {{"--data", data, "one", "two"}, "extra argument 'two' (one pass phrase at most)"},
      {{"--data", data, "--", "one", "two"}, "extra argument 'two' (one pass phrase at most)"},
  };
  for (const auto& [arguments, error] : cases) {
    std::string trace;
    for (const auto& a : arguments) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    ProgramRun run = kadrune({.arguments = arguments,
                              .input = "quit\ny\n",
                              .settings = {{"KADRUNE_SCRAMBLE_KEY", "TOOSHORT"}}});
    // Had the settings been looked at first, the short key would have given exit code 1 and its
    // own message.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "kadrune: " + error + usage);
    EXPECT_EQ(run.out, "");
  }
}

// Piped input gives the same output with a transcript as without; the
// transcript holds the text and the typed lines, and is appended to.
TEST(Program, TranscriptOfAPipedGame) {
  FixtureWorld world("spine");
  // Four colour sequences, so that the game's output holds escape codes; the transcript expected
  // below has none of them.
  world.put("Color.DAT", "\x1b[36m\n\x1b[33m\n\x1b[32m\n\x1b[0m\n");
  TempFolder folder;
  const std::string log = (folder.path() / "game.log").string();
  const std::string input = "wait\nquit\ny\n";
  ProgramRun plain = kadrune({.arguments = {"--data", world.folder().string()}, .input = input});
  // Unlike the piped screen, the transcript has each typed line behind its prompt, and it leaves
  // out the [Wait] mark.
  const std::string game =
      "\n - Monday,  5:26 Am\n>wait\nTime passes...\n"
      "\n - Monday,  5:36 Am\n>quit\nType [Y]es to quit, [N]o to contine.\n>y\n\nBye!\n";
  // Both rounds write to the same log: the first leaves one game in it and the second adds its
  // own, so the file then holds the text twice.
  for (const std::string& expected : {game, game + game}) {
    ProgramRun logged = kadrune(
        {.arguments = {"--transcript=" + log, "--data", world.folder().string()}, .input = input});
    EXPECT_EQ(logged.out, plain.out);
    EXPECT_EQ(logged.err, "");
    EXPECT_EQ(logged.exit_code, 0);
    EXPECT_EQ(read_file(log), expected);
  }
}

TEST(Program, ATranscriptThatCannotBeOpenedEndsTheStartWithExitTwo) {
  FixtureWorld world("spine");
  TempFolder folder;
  // The first path lies in a folder that does not exist, and the second is itself a folder. The
  // opening fails for a different reason each time, and the reason expected is chosen by the path.
  for (const std::string& file :
       {(folder.path() / "no" / "game.log").string(), folder.path().string()}) {
    ProgramRun run =
        kadrune({.arguments = {"--data", world.folder().string(), "--transcript", file},
                 .input = "quit\ny\n"});
    const std::string reason =
        file == folder.path().string() ? "Is a directory" : "No such file or directory";
    EXPECT_EQ(run.err, "kadrune: the transcript " + file + " cannot be opened: " + reason + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.exit_code, 2);
  }
}

TEST(Program, DataFolderInOneWordAndAPassPhraseThatBeginsWithADash) {
  FixtureWorld world("spine");
  // Without the -- this phrase would be refused as the unknown option '-secret'. The digest is
  // that of "-SECRET" because the phrase is upper-cased first, and to_string gives the decimal
  // form that the setting accepts.
  ProgramRun run =
      kadrune({.arguments = {"--data=" + world.folder().string(), "--", "-secret"},
               .input = "bddcr\n",
               .settings = {{"KADRUNE_DEBUG_DIGEST", std::to_string(pass_digest("-SECRET"))}}});
  EXPECT_EQ(run.out, WAIT_MARK + prompt(monday_am("5:26")) + "Room twenty-seven: a clearing.\n" +
                         prompt(monday_am("5:28")) + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, AnotherKeyReadsFilesScrambledWithIt) {
  // A world scrambled with the built-in key and read with another: a byte p
  // stored under key letter k comes back as p ^ k ^ k', where k' is the
  // other key's letter at that place, so Color.DAT's "<st>" comes out as
  // '<' ^ 'K' ^ 'Z', 's' ^ 'A' ^ 'Y', 't' ^ 'D' ^ 'X', '>' ^ 'R' ^ 'W'.
  FixtureWorld world("spine");
  // The key restarts on each line, so all four strings meet the letters K, A, D, R on writing and
  // Z, Y, X, W on reading. The pairs XOR to 0x11, 0x18, 0x1C and 0x05: '<' 0x3C becomes 0x2D '-',
  // and 's' 0x73 becomes 0x6B 'k'. The NOT is applied twice and drops out.
  world.put("Color.DAT", "<st>\n<hi>\n<in>\n<no>\n");
  const std::string data = world.folder().string();
  // The game that ends at once, in the four colour strings.
  auto shown = [](const std::string& status, const std::string& highlight, const std::string& input,
                  const std::string& normal) {
    // The order shows where each colour acts: the [Wait] mark is highlighted and erased in normal,
    // the status colour stands before the time, the > is highlighted again, the input colour
    // follows it, and the end goes back to normal.
    return normal + highlight + "[Wait]" + normal + ERASE_WAIT + status + "\n - " +
           monday_am("5:26") + highlight + "\n>" + input + normal + "\n";
  };
  ProgramRun same = kadrune({.arguments = {"--data", data}});
  EXPECT_EQ(same.out, shown("<st>", "<hi>", "<in>", "<no>"));
  EXPECT_EQ(same.err, "");
  ProgramRun other = kadrune({.arguments = {"--data", data},
                              .settings = {{"KADRUNE_SCRAMBLE_KEY", "ZYXWVUTSRQPONMLKJIHGFEDC"}}});
  // A key that does not fit is told of but does not stop the game, so the garbled colour strings
  // reach the screen and the exit code stays 0.
  EXPECT_EQ(other.out, shown("-kh;", "-pu;", "-qr;", "-vs;"));
  EXPECT_EQ(other.err, "kadrune: the data files in " + data +
                           " do not descramble to a world with this key; were they scrambled with "
                           "another key (KADRUNE_SCRAMBLE_KEY)?\n"
                           "Total.DAT:1: the number of rooms is not 1 or more; persons cannot walk "
                           "to a random room\n");
  EXPECT_EQ(other.exit_code, 0);
}

TEST(Program, SavedGamesGoToTheCurrentFolderAndAFailedSaveKeepsTheEarlierSet) {
  FixtureWorld world("spine");
  TempFolder here;
  ProgramRun first = kadrune({.arguments = {"--data", world.folder().string()},
                              .input = "save\nold\nquit\ny\n",
                              .folder = here.path()});
  ASSERT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.out, WAIT_MARK + prompt(monday_am("5:26")) + saving("KADRUNE") +
                           prompt(monday_am("5:28")) + QUIT_ASK + BYE);
  // One saved game is these five files together. Their bytes are kept to be compared after the
  // failed save.
  const char* extensions[] = {".USR", ".ITM", ".TCH", ".PZL", ".DAT"};
  std::map<std::string, std::string> saved;
  for (const char* ext : extensions) {
    saved[ext] = read_file(here.path() / (std::string("OLD") + ext));
    EXPECT_FALSE(saved[ext].empty()) << ext;
  }
  // A limit on the size of written files makes the 8540-byte item table
  // fail to be written, whoever runs the test.
  ProgramRun second = run_program(
      "/bin/sh", {.arguments = {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" --data \"$1\"",
                                KADRUNE_BINARY, world.folder().string()},
                  .input = "wait\nsave\nold\nquit\ny\n",
                  .folder = here.path()});
  // In the shell command above, ignoring XFSZ makes a write past the limit fail with "File too
  // large" instead of killing the program, and exec passes the ignoring on. Eight blocks are 4096
  // bytes at 512 each, or 8192 in a shell that counts 1024, below 8540 either way. With sh -c the
  // first argument after the command is $0, here the binary, and the next is $1, the world's
  // folder.
  EXPECT_EQ(second.out, WAIT_MARK + prompt(monday_am("5:26")) + "Time passes...\n" +
                            prompt(monday_am("5:36")) + saving("KADRUNE") +
                            "Not saved: cannot write OLD.ITM (File too large). Any earlier saved "
                            "game of that name is unchanged.\n" +
                            prompt(monday_am("5:38")) + QUIT_ASK + BYE);
  EXPECT_EQ(second.exit_code, 0);
  // The second game waited before it saved, so its state was not that of the first; equal bytes in
  // all five files show that none of the set was replaced.
  for (const char* ext : extensions) {
    EXPECT_EQ(read_file(here.path() / (std::string("OLD") + ext)), saved[ext]) << ext;
  }
  // No half-written file is left behind.
  EXPECT_EQ(names_in(here.path()),
            (std::set<std::string>{"OLD.USR", "OLD.ITM", "OLD.TCH", "OLD.PZL", "OLD.DAT"}));
}

TEST(Program, AnEndlessTypedLineCostsNoMoreMemoryThanItsKeptPart) {
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  // This short game gives the program's ordinary peak, so the limit below is measured against the
  // same build on the same machine.
  ProgramRun small = kadrune({.arguments = {"--data", data}, .input = "wait\n"});
  // 64 MiB of one line without a line feed, then the end of input; written
  // in pieces, so that the test itself holds none of it.
  TempFolder input;
  {
    // The inner block closes the file, which writes out what is still buffered, before the program
    // opens it. Each piece is 1u << 20 bytes, or 1 MiB, and there are 64.
    std::ofstream out(input.path() / "line", std::ios::binary);
    const std::string piece(1u << 20, 'a');
    for (int i = 0; i < 64; ++i) out << piece;
  }
  ProgramRun huge = kadrune({.arguments = {"--data", data}, .input_file = input.path() / "line"});
  EXPECT_EQ(huge.exit_code, 0);
  // The allowance is 8 * 1024 = 8192 KiB, or 8 MiB, while keeping the whole line would take at
  // least 65536 KiB.
  EXPECT_LT(huge.peak_memory_kib, small.peak_memory_kib + 8L * 1024)
      << "small run: " << small.peak_memory_kib << " KiB";
}

TEST(Program, AMissingRoomFileIsNamedToTheAuthorOnce) {
  FixtureWorld world("spine");
  world.remove("27.DAT");
  // The alternate-disk request is answered twice, then the input ends.
  ProgramRun run = kadrune({.arguments = {"--data", world.folder().string()}, .input = "\n\n"});
  EXPECT_EQ(run.err, "kadrune: 27.DAT: no such room file in " + world.folder().string() + "\n");
  // The request is shown once at the start and again after each of the two answers; then the end
  // of input ends the game. The message on standard error must not be repeated with it.
  EXPECT_EQ(run.out, DISK_ASK + DISK_ASK + DISK_ASK + "\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, DataFilesThatAreNotScrambledAreNamed) {
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  ProgramRun right = kadrune({.arguments = {"--data", data}});
  EXPECT_EQ(right.err, "");
  EXPECT_EQ(right.out, WAIT_MARK + prompt(monday_am("5:26")) + "\n");
  // The same world as plain sources: every file written as it is.
  TempFolder plain;
  // The fixtures are kept as plain sources, so a bare copy of them gives the unscrambled folder,
  // where FixtureWorld would have scrambled them.
  for (const auto& entry : std::filesystem::directory_iterator(KADRUNE_FIXTURES_DIR "/spine")) {
    std::filesystem::copy_file(entry.path(), plain.path() / entry.path().filename());
  }
  ProgramRun unscrambled = kadrune({.arguments = {"--data", plain.path().string()}});
  // The game goes on with what the files descramble to, and the loaders
  // say what they make of it.
  EXPECT_EQ(unscrambled.err,
            "kadrune: the data files in " + plain.path().string() +
                " are plain text, not scrambled; play them as they stand with: kadrune --plain "
                "--data " +
                plain.path().string() + ", or prepare them with: kadrune-pack --dir " +
                plain.path().string() +
                " OUTPUT-FOLDER\n"
                "Total.DAT:1: the number of rooms is not 1 or more; persons cannot walk to a "
                "random room\n");
  // The screen is the same as that of the scrambled world above; the trouble is told on standard
  // error alone.
  EXPECT_EQ(unscrambled.out, WAIT_MARK + prompt(monday_am("5:26")) + "\n");
  EXPECT_EQ(unscrambled.exit_code, 0);
  // Scrambled files read with another key get a different first message from plain ones: it asks
  // about the key instead of offering --plain.
  FixtureWorld larger("every_code");
  ProgramRun wrong = kadrune({.arguments = {"--data", larger.folder().string()},
                              .settings = {{"KADRUNE_SCRAMBLE_KEY", "ZYXWVUTSRQPONMLKJIHGFEDC"}}});
  // The messages come in the order key, Total.DAT, Item.DAT, Person.DAT, and by line within a
  // file. A garbled line without a space has no end to its key, which is why "no space after the
  // key" is followed by the cut to 14 characters.
  EXPECT_EQ(wrong.err, "kadrune: the data files in " + larger.folder().string() +
                           " do not descramble to a world with this key; were they scrambled "
                           "with another key (KADRUNE_SCRAMBLE_KEY)?\n"
                           "Total.DAT:1: the number of rooms is not 1 or more; persons cannot "
                           "walk to a random room\n"
                           "Item.DAT:1: no space after the key\n"
                           "Item.DAT:1: key longer than 14 characters; it is cut\n"
                           "Item.DAT:2: no space after the key\n"
                           "Item.DAT:2: key longer than 14 characters; it is cut\n"
                           "Item.DAT:2: the description has no closing double quote\n"
                           "Item.DAT:3: no space after the key\n"
                           "Item.DAT:3: key longer than 14 characters; it is cut\n"
                           "Item.DAT:3: no description in double quotes\n"
                           "Person.DAT:1: no space after the key\n"
                           "Person.DAT:1: key longer than 14 characters; it is cut\n"
                           "Person.DAT:1: no display name in double quotes\n"
                           "Person.DAT:1: no asterisk before the timetable; the person has no "
                           "stops\n");
  EXPECT_EQ(wrong.out, WAIT_MARK + prompt(monday_am("5:26")) + "\n");
  EXPECT_EQ(wrong.exit_code, 0);
}

// With --plain the folder's plain sources are scrambled as they are read:
// the game is the packed world's, byte for byte, and nothing is said of
// the scrambling. A packed world read so is named.
TEST(Program, PlainSourcesPlayAsThePackedWorld) {
  FixtureWorld packed("every_code");
  TempFolder plain;
  for (const auto& entry : std::filesystem::directory_iterator(KADRUNE_FIXTURES_DIR "/every_code")) {
    std::filesystem::copy_file(entry.path(), plain.path() / entry.path().filename());
  }
  const std::string input = "look\nwait\ni\nquit\ny\n";
  ProgramRun from_packed = kadrune({.arguments = {"--data", packed.folder().string()}, .input = input});
  ProgramRun from_plain =
      kadrune({.arguments = {"--plain", "--data", plain.path().string()}, .input = input});
  // Both runs get the same commands, so a difference could come from the reading of the files
  // alone.
  EXPECT_EQ(from_plain.out, from_packed.out);
  EXPECT_EQ(from_plain.err, from_packed.err);
  EXPECT_EQ(from_plain.exit_code, 0);
  // Two empty outputs would be equal as well; this makes sure that a game was really played.
  EXPECT_GT(from_packed.out.size(), 100u);
  ProgramRun packed_as_plain =
      kadrune({.arguments = {"--plain", "--data", packed.folder().string()}, .input = input});
  // The beginning alone is compared, which leaves room for messages from the loaders about what
  // they make of files scrambled a second time.
  EXPECT_TRUE(packed_as_plain.err.starts_with(
      "kadrune: the data files in " + packed.folder().string() +
      " are scrambled already, not plain sources; play them without --plain\n"))
      << packed_as_plain.err;
  EXPECT_EQ(packed_as_plain.exit_code, 0);
}

}  // namespace
}  // namespace kadrune::testing
