// The real kadrune-pack binary: arguments, exit codes, standard streams, the
// key from the environment, and whole folders.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "datafiles/scramble.h"
#include "pack_test_files.h"
#include "support/run_program.h"

namespace kadrune::pack_test {
namespace {

using kadrune::testing::ProgramRun;

// Runs the kadrune-pack binary in a scratch folder and compares its exit code, both output streams
// and the files left behind with what is expected. The expected bytes come from scramble_text,
// called here directly with the same key, so the program is measured against the library as well
// as against its own way back. Each test writes its input through path() and names it to the
// program by its bare name, which works because run() starts the program in that same folder.
// Refused arguments exit with 2, a missing input or a bad key with 1.
const std::string BAD_KEY_ERROR =
    "kadrune-pack: KADRUNE_SCRAMBLE_KEY must be exactly 24 ASCII letters\n";

// GoogleTest makes a new fixture for each test, so each starts with an empty work folder. That
// lets tests compare names_in(work()) with the exact set of files they expect.
class PackProgram : public ScratchFolder {
 protected:
  void SetUp() override { std::filesystem::create_directory(work()); }

  // The folder tests put their files in; the program runs there.
  std::filesystem::path work() const { return root() / "work"; }

  // Runs kadrune-pack with args, input on standard input, and
  // KADRUNE_SCRAMBLE_KEY set to key or, without one, unset.
  ProgramRun run(const std::vector<std::string>& args, const std::string& input = {},
                 const std::optional<std::string>& key = std::nullopt) {
    // A key of nullopt and an empty one are different cases: the first removes the variable, so
    // the default key applies, the second sets it to nothing, which BadKeyIsRefused expects to be
    // an error.
    return kadrune::testing::run_program(KADRUNE_PACK_BINARY,
                                         {.arguments = args,
                                          .input = input,
                                          .folder = work(),
                                          .settings = {{"KADRUNE_SCRAMBLE_KEY", key}}});
  }

  std::string path(std::string_view name) const { return (work() / name).string(); }
};

TEST_F(PackProgram, FileToFileAndBackIsByteForByte) {
  const std::string plain = all_seven_bit_bytes();
  write_file(path("room.txt"), plain);

  const ProgramRun packed = run({"room.txt", "room.dat"});
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  const std::string data = read_file(path("room.dat"));
  EXPECT_EQ(data.size(), plain.size());
  // A default ScrambleKey is the key the program uses when the variable is unset, as it is in this
  // run.
  EXPECT_EQ(data, scramble_text(plain, ScrambleKey()));

  const ProgramRun unpacked = run({"room.dat", "back.txt"});
  EXPECT_EQ(unpacked.exit_code, 0) << unpacked.err;
  EXPECT_EQ(read_file(path("back.txt")), plain);
  // Compared as a whole set, so a temporary file left beside the output would fail the test.
  EXPECT_EQ(names_in(work()), (std::set<std::string>{"room.txt", "room.dat", "back.txt"}));
}

TEST_F(PackProgram, DashStandsForStandardInputAndOutput) {
  const std::string plain = "Bonjour.\nCaf\xE9.\n";
  const std::string data = scramble_text(plain, ScrambleKey());
  write_file(path("in.txt"), plain);
  struct Case {
    bool from_stdin;
    bool to_stdout;
  };
  // File to file is left out, as FileToFileAndBackIsByteForByte covers it.
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.from_stdin ? "stdin" : "file") + " to " +
                 (c.to_stdout ? "stdout" : "file"));
    // The second round writes out.dat; without this the third, which writes to standard output,
    // would find it still there and fail the check that no such file was made.
    std::filesystem::remove(path("out.dat"));
    const ProgramRun outcome = run({c.from_stdin ? "-" : "in.txt", c.to_stdout ? "-" : "out.dat"},
                                   c.from_stdin ? plain : std::string());
    EXPECT_EQ(outcome.exit_code, 0);
    // The byte is only warned about: the exit code is 0 and the output is complete. The warning
    // names the input as the command line did, "-" for standard input, and the line the byte is
    // in, here the second.
    EXPECT_EQ(outcome.err, std::string(c.from_stdin ? "-" : "in.txt") +
                               ":2: byte 0xE9 (128-255) cannot be stored in a data file; "
                               "keep to 7-bit characters\n");
    EXPECT_EQ(c.to_stdout ? outcome.out : read_file(path("out.dat")), data);
    if (c.to_stdout) {
      EXPECT_FALSE(std::filesystem::exists(path("out.dat")));
    }
  }
}

// The world's description (world.txt, in any case) is plain UTF-8 for the
// programs that show it, and goes over unchanged both ways, without the
// warnings a data file's bytes from 128 up would get.
TEST_F(PackProgram, DirPacksEachVisibleRegularFileOfTheFolder) {
  const std::string room = "A bare room.\r\nA door to the north.\r\n";
  const std::string items = "lamp\nrope\n";
  const std::string world = "The M\xC3\xBChle\nAn author\nA mill, a wheel and a lamp.\n";
  std::filesystem::create_directories(work() / "src" / "sub");
  write_file(path("src/room.txt"), room);
  write_file(path("src/items.txt"), items);
  write_file(path("src/World.TXT"), world);
  write_file(path("src/.notes"), "left out");
  write_file(path("src/sub/inner.txt"), "left out too");

  // Neither out nor out/data exists yet, so the program has to create both levels.
  const ProgramRun packed = run({"--dir", "src", "out/data"});
  EXPECT_EQ(packed.exit_code, 0) << packed.err;
  // World.TXT holds two bytes above 127, so a silent run shows that it is not checked as a data
  // file.
  EXPECT_EQ(packed.err, "");
  EXPECT_EQ(names_in(work() / "out" / "data"),
            (std::set<std::string>{"World.TXT", "items.txt", "room.txt"}));
  EXPECT_EQ(read_file(path("out/data/room.txt")), scramble_text(room, ScrambleKey()));
  EXPECT_EQ(read_file(path("out/data/items.txt")), scramble_text(items, ScrambleKey()));
  EXPECT_EQ(read_file(path("out/data/World.TXT")), world);

  // On the way back World.TXT must be recognised again; scrambling it here would spoil the plain
  // text.
  const ProgramRun unpacked = run({"--dir", "out/data", "back"});
  EXPECT_EQ(unpacked.exit_code, 0) << unpacked.err;
  EXPECT_EQ(read_file(path("back/room.txt")), room);
  EXPECT_EQ(read_file(path("back/items.txt")), items);
  EXPECT_EQ(read_file(path("back/World.TXT")), world);
}

TEST_F(PackProgram, HelpAndVersionGoToStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    const ProgramRun help = run({option});
    EXPECT_EQ(help.exit_code, 0) << option;
    EXPECT_EQ(help.out,
              "usage: kadrune-pack IN OUT\n"
              "       kadrune-pack --dir SRC OUT\n"
              "       kadrune-pack -h | --help | -V | --version\n"
              "\n"
              "Turns a plain text file into a data file, or a data file back into\n"
              "plain text: the transformation is its own inverse. '-' as IN reads\n"
              "standard input, '-' as OUT writes standard output.\n"
              "\n"
              "With --dir, every regular file of folder SRC whose name does not start\n"
              "with '.' is written under the same name into folder OUT, which is\n"
              "created when missing; world.txt, the world's description, is copied\n"
              "unchanged. Subfolders are left alone.\n"
              "\n"
              "A name that begins with '-' is given after '--', which ends the options.\n"
              "\n"
              "The key is KADRUNE_SCRAMBLE_KEY (exactly 24 ASCII letters) when that is\n"
              "set, else the engine's default key.\n")
        << option;
    EXPECT_EQ(help.err, "") << option;
  }
  for (const char* option : {"--version", "-V"}) {
    const ProgramRun version = run({option});
    EXPECT_EQ(version.exit_code, 0) << option;
    EXPECT_EQ(version.out, "kadrune-pack " KADRUNE_VERSION "\n") << option;
    EXPECT_EQ(version.err, "") << option;
  }
}

TEST_F(PackProgram, WrongArgumentsGiveAOneLineUsageErrorAndExitTwo) {
  // With a readable in.txt, the arguments alone can be the reason for a refusal, and the check of
  // the folder's names below shows that nothing was written.
  write_file(path("in.txt"), "Hi\n");
  const std::string usage = "; usage: kadrune-pack [--dir] [--] IN OUT | --help | --version\n";
  // Some cases depend on fine points. A carriage return in an option is shown as \x0D, which keeps
  // the message on one line. After "--" an argument is a name, even "--help" or a second "--": the
  // first leaves one name where two are needed, the second is a third name and so extra. Of "-h"
  // and "-V" together, the first is the one named.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "IN and OUT are needed"},
      {{"in.txt"}, "IN and OUT are needed"},
      {{"in.txt", "out.dat", "extra"}, "extra argument 'extra'"},
      {{"--dir"}, "--dir needs SRC and OUT"},
      {{"--dir", "."}, "--dir needs SRC and OUT"},
      {{"--dir", ".", "out", "extra"}, "extra argument 'extra'"},
      {{"--dir", "-", "out"}, "--dir cannot use '-' (standard input or output)"},
      {{"--dir", ".", "-"}, "--dir cannot use '-' (standard input or output)"},
      {{"--frobnicate", "in.txt"}, "unknown option '--frobnicate'"},
      {{"in.txt", "--out"}, "unknown option '--out'"},
      {{"-v"}, "unknown option '-v'"},
      {{"in.txt", "out.dat", "-x"}, "unknown option '-x'"},
      {{"in.txt", "-\r"}, "unknown option '-\\x0D'"},
      {{"--dir=.", "out"}, "--dir takes no value"},
      {{"--help=all"}, "--help takes no value"},
      {{"--help", "in.txt"}, "--help is used alone"},
      {{"--version", "in.txt"}, "--version is used alone"},
      {{"-h", "-V"}, "-h is used alone"},
      {{"--", "--help"}, "IN and OUT are needed"},
      {{"--", "in.txt", "out.dat", "--"}, "extra argument '--'"},
  };
  for (const auto& [args, error] : cases) {
    std::string shown;
    // The brackets show where each argument ends, and an empty list as an empty trace.
    for (const auto& a : args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const ProgramRun outcome = run(args);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.err, "kadrune-pack: " + error + usage);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(names_in(work()), std::set<std::string>{"in.txt"});
  }
}

TEST_F(PackProgram, NamesThatBeginWithADashFollowTheEndOfOptions) {
  const std::string plain = "Hi\n";
  write_file(path("-in.txt"), plain);
  // The "--" covers both names, so the output may begin with dashes too.
  const ProgramRun file = run({"--", "-in.txt", "--out.dat"});
  EXPECT_EQ(file.exit_code, 0) << file.err;
  EXPECT_EQ(read_file(path("--out.dat")), scramble_text(plain, ScrambleKey()));

  // "-" after "--" is still standard input or output.
  const ProgramRun streams = run({"--", "-", "-"}, plain);
  EXPECT_EQ(streams.exit_code, 0) << streams.err;
  EXPECT_EQ(streams.out, scramble_text(plain, ScrambleKey()));

  std::filesystem::create_directory(work() / "-src");
  write_file(path("-src/room.txt"), plain);
  // Here --dir stands before the "--"; behind it, it would be taken as a name.
  const ProgramRun folder = run({"--dir", "--", "-src", "-out"});
  EXPECT_EQ(folder.exit_code, 0) << folder.err;
  EXPECT_EQ(read_file(path("-out/room.txt")), scramble_text(plain, ScrambleKey()));
}

TEST_F(PackProgram, DirMayFollowTheNames) {
  std::filesystem::create_directory(work() / "src");
  write_file(path("src/room.txt"), "Hi\n");
  // What the two names mean is settled only once all arguments are read: without the last one, src
  // and out would be a single input and output file.
  const ProgramRun outcome = run({"src", "out", "--dir"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(read_file(path("out/room.txt")), scramble_text("Hi\n", ScrambleKey()));
}

TEST_F(PackProgram, MissingInputExitsOneAndWritesNoOutput) {
  const ProgramRun outcome = run({"missing.txt", "out.dat"});
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err,
            "kadrune-pack: cannot open missing.txt: No such file or "
            "directory\n");
  // Not even an empty out.dat may remain, so the input has to be opened before the output is
  // created.
  EXPECT_TRUE(names_in(work()).empty());
}

TEST_F(PackProgram, BadKeyIsRefused) {
  write_file(path("in.txt"), "Hi\n");
  // In order: no letters, 8 letters, 25 letters, then two of the right length, 24 characters, but
  // with a digit or a hyphen among them. The last two show that the length alone is not enough.
  for (const char* key : {"", "SHORTKEY", "KADRUNEQUILLFORGEMYTHWAXY", "KADRUNEQUILLFORGEMYTHWA1",
                          "KADRUNE-QUILLFORGEMYTHWA"}) {
    SCOPED_TRACE(key);
    const ProgramRun outcome = run({"in.txt", "out.dat"}, {}, key);
    EXPECT_EQ(outcome.exit_code, 1);
    // The message is compared whole and does not repeat the key that was given.
    EXPECT_EQ(outcome.err, BAD_KEY_ERROR);
    EXPECT_FALSE(std::filesystem::exists(path("out.dat")));
  }
}

TEST_F(PackProgram, AnotherKeyGivesOtherBytesAndUndoesThem) {
  const std::string key_text = "ZYXWVUTSRQPONMLKJIHGFEDC";
  const std::string plain = "Take the lamp.\nGo north.\n";
  write_file(path("in.txt"), plain);

  EXPECT_EQ(run({"in.txt", "default.dat"}).exit_code, 0);
  EXPECT_EQ(run({"in.txt", "other.dat"}, {}, key_text).exit_code, 0);
  const std::string other = read_file(path("other.dat"));
  // If the program ignored the variable, both files would be the same; the next check shows that
  // it uses exactly this key.
  EXPECT_NE(other, read_file(path("default.dat")));
  // The dereference needs a key that parse accepts, and key_text has the required 24 letters.
  EXPECT_EQ(other, scramble_text(plain, *ScrambleKey::parse(key_text)));

  // The way back needs the same key again, since the transformation is its own inverse only under
  // one key.
  EXPECT_EQ(run({"other.dat", "back.txt"}, {}, key_text).exit_code, 0);
  EXPECT_EQ(read_file(path("back.txt")), plain);
}

}  // namespace
}  // namespace kadrune::pack_test
