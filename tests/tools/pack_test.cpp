// kadrune-pack's library: the transformation of file images, the choice of
// the plain side and its warnings, the key from the environment, and the
// file and folder operations with their failures.
#include "pack.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "pack_test_files.h"
#include "shell/settings.h"

namespace kadrune::pack {
namespace {

using pack_test::all_seven_bit_bytes;
using pack_test::names_in;
using pack_test::read_file;
using pack_test::write_file;
using namespace std::string_literals;

// Checks the packing library from its byte rule up to whole folders. The first tests hold
// pack_bytes to results worked out by hand and then to scramble_text, which later expectations use
// as their measure; the two warning helpers spell texts that are compared word for word. Table
// tests follow for the key setting and the command line, where ok() has to be asked before the
// value is used. The file and folder tests each start in a fresh scratch folder and check the
// Report as well as what is left on disk.
constexpr std::string_view DEFAULT_KEY_TEXT = "KADRUNEQUILLFORGEMYTHWAX";

std::string bytes(std::initializer_list<unsigned char> values) {
  return std::string(values.begin(), values.end());
}

// The argument where is the input's name and the line number, as in notes.txt:2; hex names the
// byte of the plain side, not the stored one.
std::string high_byte_warning(std::string_view where, std::string_view hex) {
  return std::string(where) + ": byte " + std::string(hex) +
         " (128-255) cannot be stored in a data file; keep to 7-bit "
         "characters";
}

std::string nul_warning(std::string_view where) {
  return std::string(where) +
         ": byte 0x00 (NUL) ends the line for the engine; the rest of the "
         "line would be lost";
}

// These expected bytes do not come from the library, so a mistake that packing and unpacking
// share, and that a round trip would hide, still shows here.
TEST(PackBytes, MatchesBytesWorkedOutByHandWithTheDefaultKey) {
  // Key positions 0, 1, 2 of the default key are 'K' 0x4B, 'A' 0x41,
  // 'D' 0x44:
  //   'H' 0x48: NOT 0xB7, XOR 0x4B = 0xFC
  //   'i' 0x69: NOT 0x96, XOR 0x41 = 0xD7
  //   '!' 0x21: NOT 0xDE, XOR 0x44 = 0x9A
  struct Case {
    const char* what;
    std::string plain;
    std::string packed;
  };
  // Line feed, carriage return and byte 26 pass unchanged, but of these the line feed alone sets
  // the key back. In "Hi\r!" the '!' is therefore still at position 2 and gives 0x9A; after a
  // restart it would be 0xDE XOR 0x4B = 0x95.
  const Case cases[] = {
      {"bare line feed", "Hi\n", bytes({0xFC, 0xD7, 0x0A})},
      {"carriage return and line feed", "Hi\r\n", bytes({0xFC, 0xD7, 0x0D, 0x0A})},
      {"carriage return uses no key position", "H\ri", bytes({0xFC, 0x0D, 0xD7})},
      {"byte 26 passes and uses no key position", "H\x1ai", bytes({0xFC, 0x1A, 0xD7})},
      {"key restarts after each line feed", "Hi!\nHi!\n",
       bytes({0xFC, 0xD7, 0x9A, 0x0A, 0xFC, 0xD7, 0x9A, 0x0A})},
      {"carriage return alone does not restart the key", "Hi\r!", bytes({0xFC, 0xD7, 0x0D, 0x9A})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pack_bytes(c.plain, ScrambleKey(), "x").bytes, c.packed);
  }
}

TEST(PackBytes, LineLongerThanTheKeyWrapsAroundIt) {
  // Thirty characters run six past the 24-letter key, so indexes 24 to 29 use key letters 0 to 5
  // again.
  const std::string line(30, 'a');
  const std::string packed = pack_bytes(line + "\n" + line, ScrambleKey(), "x").bytes;
  ASSERT_EQ(packed.size(), 2 * line.size() + 1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    SCOPED_TRACE(i);
    // ~'a' is an int and is cut to one byte before the XOR: 0x61 gives 0x9E, and with 'K' 0x4B the
    // first byte is 0xD5.
    auto expected = static_cast<char>(static_cast<unsigned char>(~'a') ^
                                      static_cast<unsigned char>(DEFAULT_KEY_TEXT[i % 24]));
    EXPECT_EQ(packed[i], expected);
    EXPECT_EQ(packed[line.size() + 1 + i], expected);
  }
  EXPECT_EQ(packed[24], packed[0]);
}

// Packing undoes itself because NOT and XOR cancel when repeated, and because a 7-bit character
// under a 7-bit key letter becomes 128 or more. A packed character can thus not pass for a line
// feed, carriage return or byte 26, and the key keeps step on the way back.
TEST(PackBytes, PackingTwiceGivesBackSevenBitTextByteForByte) {
  const std::string plain = all_seven_bit_bytes();
  const PackResult packed = pack_bytes(plain, ScrambleKey(), "x");
  EXPECT_EQ(packed.bytes.size(), plain.size());
  EXPECT_NE(packed.bytes, plain);
  EXPECT_EQ(packed.bytes, scramble_text(plain, ScrambleKey()));
  EXPECT_EQ(pack_bytes(packed.bytes, ScrambleKey(), "x").bytes, plain);
}

TEST(PackBytes, ChecksThePlainSideOfEachFile) {
  struct Case {
    const char* what;
    std::string input;
    bool input_was_data_file;
    std::vector<std::string> warnings;
  };
  const ScrambleKey key;
  // The side is chosen by counting: high bytes must outnumber low ones for a data file, so one of
  // each is still plain. In the data file with e-acute, 0xE9 under key letter 'R' is stored as
  // 0x44, one low byte against twelve high ones, and the warning names the plain 0xE9. The s
  // suffix keeps the text behind a \0, which would otherwise end the string.
  const Case cases[] = {
      {"plain 7-bit text", "Take the lamp.\r\nGo north.\n", false, {}},
      {"plain e-acute warned once for its line",
       "Bonjour.\nCaf\xE9 cr\xE8me.\n",
       false,
       {high_byte_warning("notes.txt:2", "0xE9")}},
      {"plain NUL", "ab\0cd\n"s, false, {nul_warning("notes.txt:1")}},
      {"each line with such bytes warned, in order",
       "\xFF\nfine\nx\0y\xBE\n"s,
       false,
       {high_byte_warning("notes.txt:1", "0xFF"), nul_warning("notes.txt:3"),
        high_byte_warning("notes.txt:3", "0xBE")}},
      {"data file of 7-bit text unpacks cleanly",
       scramble_text("Take the lamp.\r\nGo north.\n", key),
       true,
       {}},
      {"data file whose plain side holds e-acute",
       scramble_text("Bonjour.\nCaf\xE9.\n", key),
       true,
       {high_byte_warning("notes.txt:2", "0xE9")}},
      {"empty file", "", false, {}},
      {"only line ends and byte 26", "\r\n\x1a\n", false, {}},
      {"as many high bytes as low counts as plain",
       "a\xE9",
       false,
       {high_byte_warning("notes.txt:1", "0xE9")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PackResult result = pack_bytes(c.input, key, "notes.txt");
    EXPECT_EQ(result.input_was_data_file, c.input_was_data_file);
    EXPECT_EQ(result.warnings, c.warnings);
    // The transformation is the same whichever side the input was, and a warning does not change
    // the bytes.
    EXPECT_EQ(result.bytes, scramble_text(c.input, key));
  }
}

TEST(KeyFromEnvironment, TakesTheDefaultOrExactlyTwentyFourLetters) {
  struct Case {
    const char* value;
    std::optional<std::string_view> key_text;
  };
  // nullptr stands for an unset variable and gives the default key; lower-case letters are kept as
  // they are. The last three values are 24 bytes long and fail for a digit, a space and the two
  // bytes of a UTF-8 e-acute, so checking the length alone would let them through.
  const Case cases[] = {
      {nullptr, DEFAULT_KEY_TEXT},
      {"ZYXWVUTSRQPONMLKJIHGFEDC", "ZYXWVUTSRQPONMLKJIHGFEDC"},
      {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},
      {"", std::nullopt},
      {"ABCDEFGHIJKLMNOPQRSTUVW", std::nullopt},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", std::nullopt},
      {"ABCDEFGHIJKLMNOPQRSTUVW1", std::nullopt},
      {"ABCDEFGHIJK MNOPQRSTUVWX", std::nullopt},
      {"ABCDEFGHIJKLMNOPQRSTUV\xC3\xA9", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    const auto key = scramble_key_setting(c.value);
    ASSERT_EQ(key.ok(), c.key_text.has_value());
    if (key) {
      EXPECT_EQ(key->text(), *c.key_text);
    }
  }
}

TEST(ParseArguments, FormsAndNames) {
  using Form = Arguments::Form;
  struct Case {
    std::vector<std::string> args;
    Form form;
    std::string in, out;
  };
  // A lone "-" is a name, and after the first "--" so is whatever follows, even another "--" or
  // "--dir". Before that, --dir may stand between the names or be repeated; it takes no value, so
  // "src --dir out" still names src and out.
  const Case cases[] = {
      {{"a.txt", "a.dat"}, Form::pack_file, "a.txt", "a.dat"},
      {{"-", "-"}, Form::pack_file, "-", "-"},
      {{"--", "-a", "--"}, Form::pack_file, "-a", "--"},
      {{"--", "-", "--dir"}, Form::pack_file, "-", "--dir"},
      {{"--dir", "src", "out"}, Form::pack_folder, "src", "out"},
      {{"src", "--dir", "out"}, Form::pack_folder, "src", "out"},
      {{"--dir", "--dir", "--", "-src", "out"}, Form::pack_folder, "-src", "out"},
      {{"--help"}, Form::help, "", ""},
      {{"-h"}, Form::help, "", ""},
      {{"--version"}, Form::version, "", ""},
      {{"-V"}, Form::version, "", ""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const Outcome<Arguments> arguments = parse_arguments(c.args);
    ASSERT_TRUE(arguments.ok()) << arguments.reason();
    const Arguments& parsed = *arguments;
    EXPECT_EQ(parsed.form, c.form);
    EXPECT_EQ(parsed.in, c.in);
    EXPECT_EQ(parsed.out, c.out);
  }
  // The first fault is the one reported.
  EXPECT_EQ(parse_arguments({"a", "b", "c", "-x"}).reason(), "unknown option '-x'");
  // --help does not end the reading of the arguments: a wrong option behind it still refuses the
  // whole line.
  EXPECT_EQ(parse_arguments({"--help", "-x"}).reason(), "unknown option '-x'");
}

using PackFile = pack_test::ScratchFolder;

TEST_F(PackFile, WritesTheOutputAndLeavesNothingElse) {
  const std::string plain = "Bonjour.\nCaf\xE9.\n";
  write_file(root() / "in.txt", plain);
  const Report report = pack_file(root() / "in.txt", root() / "out.dat", ScrambleKey());
  EXPECT_TRUE(report.ok());
  EXPECT_EQ(report.warnings, std::vector<std::string>{
                                 high_byte_warning((root() / "in.txt").string() + ":2", "0xE9")});
  EXPECT_EQ(read_file(root() / "out.dat"), scramble_text(plain, ScrambleKey()));
  EXPECT_EQ(names_in(root()), (std::set<std::string>{"in.txt", "out.dat"}));
}

TEST_F(PackFile, CanReplaceItsOwnInput) {
  write_file(root() / "room.txt", "Hi\n");
  // With one path for both, the input has to be read before the output takes its place, or the
  // text would be lost.
  EXPECT_TRUE(pack_file(root() / "room.txt", root() / "room.txt", ScrambleKey()).ok());
  EXPECT_EQ(read_file(root() / "room.txt"), bytes({0xFC, 0xD7, 0x0A}));
}

TEST_F(PackFile, WritesThroughALinkAndIntoAPipeWithoutReplacingThem) {
  namespace fs = std::filesystem;
  write_file(root() / "in.txt", "Hi\n");
  const std::string packed = bytes({0xFC, 0xD7, 0x0A});

  write_file(root() / "target.dat", "old");
  fs::create_symlink("target.dat", root() / "link.dat");
  EXPECT_TRUE(pack_file(root() / "in.txt", root() / "link.dat", ScrambleKey()).ok());
  EXPECT_TRUE(fs::is_symlink(root() / "link.dat"));
  EXPECT_EQ(read_file(root() / "target.dat"), packed);

  const fs::path pipe = root() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The reading end is opened first and without blocking: a blocking open would wait here for a
  // writer, and pack_file's own open could wait for a reader. The three packed bytes stay in the
  // pipe's buffer until they are read below.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(pack_file(root() / "in.txt", pipe, ScrambleKey()).ok());
  char got[8] = {};
  const ssize_t count = ::read(reader, got, sizeof got);
  ::close(reader);
  EXPECT_EQ(std::string(got, count > 0 ? static_cast<std::size_t>(count) : 0), packed);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(names_in(root()), (std::set<std::string>{"in.txt", "target.dat", "link.dat", "pipe"}));
}

TEST_F(PackFile, FailureNamesTheFileAndLeavesTheFolderAsItWas) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
    std::string error;  // after the folder's path
  };
  // The {} in each error is replaced by the scratch folder's path, which is not known until the
  // test runs. The entry named folder serves twice, as an input that cannot be read and as an
  // output that a file cannot replace.
  const Case cases[] = {
      {"input missing", "missing.txt", "good.dat",
       "cannot open {}/missing.txt: No such file or directory"},
      {"input is a folder", "folder", "good.dat", "cannot read {}/folder: Is a directory"},
      {"output folder missing", "in.txt", "nowhere/out.dat",
       "cannot write {}/nowhere/out.dat: No such file or directory"},
      {"output is a folder", "in.txt", "folder", "cannot replace {}/folder: Is a directory"},
  };
  write_file(root() / "in.txt", "Take the lamp.\n");
  write_file(root() / "good.dat", "a good data file");
  std::filesystem::create_directory(root() / "folder");
  const std::set<std::string> before = names_in(root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Report report = pack_file(root() / c.in, root() / c.out, ScrambleKey());
    std::string expected = c.error;
    expected.replace(expected.find("{}"), 2, root().string());
    EXPECT_EQ(report.errors, std::vector<std::string>{expected});
    EXPECT_EQ(names_in(root()), before);
    // good.dat is the output of the first two cases, so a failed read must leave an earlier data
    // file whole.
    EXPECT_EQ(read_file(root() / "good.dat"), "a good data file");
    EXPECT_TRUE(names_in(root() / "folder").empty());
  }
}

using PackFolder = pack_test::ScratchFolder;

TEST_F(PackFolder, FailsWhenEitherFolderCannotBeUsed) {
  write_file(root() / "plain-file", "not a folder");
  std::filesystem::create_directory(root() / "src");
  write_file(root() / "src" / "room.txt", "Hi\n");
  struct Case {
    const char* what;
    std::string src;
    std::string out;
    std::string error;  // after the folder's path
  };
  const Case cases[] = {
      {"source missing", "nothing", "out",
       "cannot read folder {}/nothing: No such file or directory"},
      {"source is a file", "plain-file", "out",
       "cannot read folder {}/plain-file: Not a directory"},
      {"output is a file", "src", "plain-file",
       "cannot create folder {}/plain-file: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Report report = pack_folder(root() / c.src, root() / c.out, ScrambleKey());
    std::string expected = c.error;
    expected.replace(expected.find("{}"), 2, root().string());
    EXPECT_EQ(report.errors, std::vector<std::string>{expected});
    // The first two cases name out as their output: a source that cannot be read must be found out
    // before the output folder is made.
    EXPECT_FALSE(std::filesystem::exists(root() / "out"));
    EXPECT_EQ(read_file(root() / "plain-file"), "not a folder");
  }
}

}  // namespace
}  // namespace kadrune::pack
