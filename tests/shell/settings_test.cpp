/*
 * Pins down what the shell accepts as its command line, scramble key and debug digest, and how a
 * pass phrase is checked against a digest. The tests are mostly tables: a row holds the input and
 * the expected result, and a loop feeds it to the function under test. Results come back as an
 * Outcome, so a test for good input first makes sure it is ok before it reads the value, while a
 * test for bad input compares the reason text. The error texts are compared in full, so rewording
 * one means changing its expectation here too.
 */
#include "shell/settings.h"

#include <gtest/gtest.h>

#include "shell/debug_commands.h"

namespace kadrune {
namespace {

// Covers the folder, the pass phrase and the two information switches together, because they
// compete for the same words. The argument list holds no program name: an empty list gives the
// folder "." and no phrase.
TEST(CommandLine, OptionsAndPassPhrase) {
  struct Case {
    std::vector<std::string> arguments;
    std::string folder;
    // Unset means that no phrase was typed, which is a different result from a phrase that is
    // present.
    std::optional<std::string> phrase;
    // Independent flags, not a choice: for -h -V secret both are set and the phrase is still read,
    // so the parser must not stop at the first of them.
    bool help, version;
  };
  // Options and the phrase may come in either order, and a repeated option keeps its last value:
  // --data w --data=v gives v. Only the first "--" ends the options, so in "-- --" the second one
  // is the phrase.
  const Case cases[] = {
      {{}, ".", std::nullopt, false, false},
      {{"--data", "w"}, "w", std::nullopt, false, false},
      {{"--data=w", "secret"}, "w", "secret", false, false},
      {{"secret", "--data", "w"}, "w", "secret", false, false},
      {{"--data", "w", "--data=v"}, "v", std::nullopt, false, false},
      // The word after --data is the folder, whatever it looks like.
      {{"--data", "--help"}, "--help", std::nullopt, false, false},
      {{"--data", "-"}, "-", std::nullopt, false, false},
      {{"--data=--x", "--"}, "--x", std::nullopt, false, false},
      {{"--help"}, ".", std::nullopt, true, false},
      {{"-h"}, ".", std::nullopt, true, false},
      {{"--version"}, ".", std::nullopt, false, true},
      {{"-V"}, ".", std::nullopt, false, true},
      {{"-h", "-V", "secret"}, ".", "secret", true, true},
      // "-" alone is no option; after "--" nothing is.
      {{"-"}, ".", "-", false, false},
      {{""}, ".", "", false, false},
      {{"--"}, ".", std::nullopt, false, false},
      {{"--", "--help"}, ".", "--help", false, false},
      {{"--", "-secret"}, ".", "-secret", false, false},
      {{"--", "--"}, ".", "--", false, false},
      {{"--data", "w", "--", "-x"}, "w", "-x", false, false},
  };
  for (const Case& c : cases) {
    Outcome<CommandLine> parsed = parse_command_line(c.arguments);
    std::string trace;
    // Brackets keep word boundaries visible in a failure: [--data][w] and [--data=w] are different
    // inputs with the same result.
    for (const auto& a : c.arguments) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    // ASSERT leaves the whole test at the first refused row, because the fields read below exist
    // only in a successful result.
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    const CommandLine& line = *parsed;
    EXPECT_EQ(line.data_folder, c.folder);
    EXPECT_EQ(line.pass_phrase, c.phrase);
    EXPECT_EQ(line.show_help, c.help);
    EXPECT_EQ(line.show_version, c.version);
  }
}

TEST(CommandLine, PlainSources) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{}, false},
      {{"--plain"}, true},
      {{"--data", "w", "--plain", "secret"}, true},
      {{"--plain", "--plain"}, true},
      {{"--data", "--plain"}, false},  // the folder's name
      {{"--", "--plain"}, false},      // the pass phrase
  };
  // The flag must depend on the role of the word, not on its presence: --plain counts as an option
  // in three rows, but not as the value of --data or after "--".
  for (const auto& [arguments, plain] : cases) {
    Outcome<CommandLine> parsed = parse_command_line(arguments);
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    EXPECT_EQ(parsed->plain_sources, plain) << arguments.size();
  }
}

TEST(CommandLine, SaveFolder) {
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{"--save-dir", "s"}, "s"},
      {{"--save-dir=s", "--data", "w"}, "s"},
      {{"--save-dir", "s", "--save-dir=t"}, "t"},
      {{"--save-dir", "--data"}, "--data"},  // the next word, whatever it looks like
      {{"--", "--save-dir"}, std::nullopt},
  };
  for (const auto& [arguments, folder] : cases) {
    Outcome<CommandLine> parsed = parse_command_line(arguments);
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    // The first row has no arguments, so arguments[0] may be read only after the check for an
    // empty list.
    EXPECT_EQ(parsed->save_folder, folder) << (arguments.empty() ? "" : arguments[0]);
  }
}

TEST(CommandLine, ResumeAndAutosave) {
  struct Case {
    std::vector<std::string> arguments;
    bool resume;
    // Three states: unset when neither switch was typed, otherwise the value of the last one.
    // Folding unset into false would lose the difference between saying nothing and --no-autosave.
    std::optional<bool> autosave;
  };
  const Case cases[] = {
      {{}, false, std::nullopt},
      {{"--resume"}, true, std::nullopt},
      {{"--autosave", "--resume"}, true, true},
      {{"--autosave", "--no-autosave"}, false, false},  // the later wins
      {{"--no-autosave", "--autosave"}, false, true},
      {{"--", "--resume"}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    Outcome<CommandLine> parsed = parse_command_line(c.arguments);
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    EXPECT_EQ(parsed->resume, c.resume);
    // Compares the optionals themselves, so an unset value does not pass for false.
    EXPECT_EQ(parsed->autosave, c.autosave);
  }
}

TEST(CommandLine, TranscriptFile) {
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{"--transcript", "game.log"}, "game.log"},
      {{"--transcript=game.log"}, "game.log"},
      {{"--transcript", "a", "--transcript=b"}, "b"},
      // The word after --transcript is the file, whatever it looks like.
      {{"--transcript", "--help"}, "--help"},
      {{"--transcript", "-"}, "-"},
  };
  for (const auto& [arguments, file] : cases) {
    std::string trace;
    for (const auto& a : arguments) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    Outcome<CommandLine> parsed = parse_command_line(arguments);
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    EXPECT_EQ(parsed->transcript_file, file);
    // A word taken as the file name must not also act as itself: --transcript --help names a file
    // and leaves help off, and the name must not turn up as the pass phrase either.
    EXPECT_FALSE(parsed->show_help);
    EXPECT_EQ(parsed->pass_phrase, std::nullopt);
  }
}

TEST(CommandLine, TraceFile) {
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{"--trace", "t.txt"}, "t.txt"},
      {{"--trace=t.txt", "secret"}, "t.txt"},
      {{"--trace", "a", "--trace=b"}, "b"},
      // The word after --trace is the file, whatever it looks like.
      {{"--trace", "--help"}, "--help"},
      {{"--trace=--data=x"}, "--data=x"},
  };
  for (const auto& [arguments, file] : cases) {
    std::string trace;
    for (const auto& a : arguments) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    Outcome<CommandLine> parsed = parse_command_line(arguments);
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    EXPECT_EQ(parsed->trace_file, file);
    // The value starts after the first '=' and is not read again as an option: --trace=--data=x
    // gives the file "--data=x" and leaves the data folder at its default.
    EXPECT_EQ(parsed->data_folder, ".");
    EXPECT_FALSE(parsed->show_help);
  }
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  // Words are judged from left to right and the first fault is the one reported: "--bogus --data"
  // names --bogus, though --data lacks its folder as well. An earlier --help does not excuse a
  // later mistake. Names must match whole and in the same case, so --hel, --HELP, --database and
  // the bundled -hV are all unknown.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-v"}, "unknown option '-v'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-secret"}, "unknown option '-secret'"},
      {{"-hV"}, "unknown option '-hV'"},
      {{"--hel"}, "unknown option '--hel'"},
      {{"--HELP"}, "unknown option '--HELP'"},
      {{"--data", "w", "-x", "--"}, "unknown option '-x'"},
      {{"secret", "--bogus"}, "unknown option '--bogus'"},
      {{"--help", "--bogus"}, "unknown option '--bogus'"},
      {{"--bogus", "--data"}, "unknown option '--bogus'"},
      // Control characters are shown, never sent to the terminal.
      {{"-\x1B[2J\n"}, "unknown option '-\\x1B[2J\\x0A'"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--version="}, "--version takes no value"},
      {{"--plain=yes"}, "--plain takes no value"},
      {{"--plains"}, "unknown option '--plains'"},
      {{"--data"}, "--data needs a folder"},
      {{"secret", "--data"}, "--data needs a folder"},
      {{"--data="}, "--data needs a folder"},
      {{"--data", ""}, "--data needs a folder"},
      {{"--trace"}, "--trace needs a file"},
      {{"--trace="}, "--trace needs a file"},
      {{"--trace", ""}, "--trace needs a file"},
      {{"--traces", "t"}, "unknown option '--traces'"},
      {{"--transcript"}, "--transcript needs a file name"},
      {{"--transcript="}, "--transcript needs a file name"},
      {{"--transcripts=x"}, "unknown option '--transcripts=x'"},
      {{"--datax"}, "unknown option '--datax'"},
      {{"--save-dir"}, "--save-dir needs a folder"},
      {{"--save-dir="}, "--save-dir needs a folder"},
      {{"--save-dirs"}, "unknown option '--save-dirs'"},
      {{"--database"}, "unknown option '--database'"},
      {{"one", "two"}, "extra argument 'two' (one pass phrase at most)"},
      {{"one", "--", "two"}, "extra argument 'two' (one pass phrase at most)"},
      {{"--", "one", "-"}, "extra argument '-' (one pass phrase at most)"},
      {{"one", "two", "--bogus"}, "extra argument 'two' (one pass phrase at most)"},
  };
  for (const auto& [arguments, error] : cases) {
    std::string trace;
    for (const auto& a : arguments) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    Outcome<CommandLine> parsed = parse_command_line(arguments);
    EXPECT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.reason(), error);
  }
}

TEST(Settings, ScrambleKey) {
  // Null selects the built-in key, compared through a default-constructed ScrambleKey so that the
  // key's letters are not repeated here.
  EXPECT_EQ(scramble_key_setting(nullptr)->text(), ScrambleKey().text());
  Outcome<ScrambleKey> other = scramble_key_setting("ZYXWVUTSRQPONMLKJIHGFEDC");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other->text(), "ZYXWVUTSRQPONMLKJIHGFEDC");
  // The last two rows sit just outside the rule: 24 characters ending in a digit, and 25 letters.
  for (const char* bad : {"", "short", "ZYXWVUTSRQPONMLKJIHGFED1", "ZYXWVUTSRQPONMLKJIHGFEDCB"}) {
    Outcome<ScrambleKey> refused = scramble_key_setting(bad);
    EXPECT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.reason(), "KADRUNE_SCRAMBLE_KEY must be exactly 24 ASCII letters") << bad;
  }
}

TEST(Settings, DebugDigest) {
  EXPECT_EQ(*debug_digest_setting(nullptr), DEFAULT_DEBUG_DIGEST);
  // 12739 and 0x31C3 are the same number, 3 * 4096 + 1 * 256 + 195, written both ways. The hex
  // prefix and digits may be in either case, and 65535 is the largest value a 16-bit digest holds.
  const std::pair<const char*, int> good[] = {
      {"0", 0}, {"12739", 12739}, {"0x31C3", 0x31C3}, {"0XffFF", 0xFFFF}, {"65535", 65535}};
  for (const auto& [text, value] : good) {
    Outcome<std::uint16_t> digest = debug_digest_setting(text);
    ASSERT_TRUE(digest.ok()) << text;
    EXPECT_EQ(*digest, value) << text;
  }
  // 65536 and 0x10000 are one past the top and must be refused, not wrapped to 0. The rows with a
  // blank or a sign ask for more strictness than strtol, which skips leading blanks and takes a
  // minus sign.
  for (const char* bad : {"", "65536", "0x", "0x10000", "12a", "-1", " 5", "0x-1"}) {
    EXPECT_EQ(debug_digest_setting(bad).reason(),
              "KADRUNE_DEBUG_DIGEST must be a number from 0 to 65535 (decimal or 0x-hex)")
        << bad;
  }
}

TEST(PassDigest, Crc16Xmodem) {
  // "123456789" is the customary check input for CRC algorithms, and 0x31C3 is its published
  // result for CRC-16/XMODEM. Digits have no case, so the upper-casing leaves them alone.
  EXPECT_EQ(pass_digest("123456789"), 0x31C3);
  EXPECT_EQ(pass_digest(""), 0);
  // The phrase is upper-cased first, so any mix of case unlocks.
  std::uint16_t digest = pass_digest("OPEN SESAME");
  EXPECT_TRUE(debug_unlocked("open Sesame", digest));
  // Case is the only difference that is forgiven; the added '!' goes into the digest and changes
  // it.
  EXPECT_FALSE(debug_unlocked("open sesame!", digest));
}

}  // namespace
}  // namespace kadrune
