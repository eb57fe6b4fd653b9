#include "datafiles/data_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "datafiles/data_loading.h"
#include "shell/turn_loop.h"
#include "support/fixture_world.h"

namespace kadrune {
namespace {

DataFile file_of(const std::string& bytes) {
  return DataFile(std::make_unique<MemoryByteSource>(bytes));
}

// Every line the data-line loop hands over, descrambled.
std::vector<std::string> data_lines(const std::string& plain, std::size_t n) {
  DataFile file = file_of(scramble_text(plain, ScrambleKey()));
  std::vector<std::string> lines;
  for_each_data_line(file, n, ScrambleKey(),
                     [&](const DataLine& line) { lines.push_back(line.text); });
  return lines;
}

using Lines = std::vector<std::string>;

TEST(DataLineLoop, LineEndsAndEndOfData) {
  struct Case {
    const char* name;
    std::string plain;
    Lines lines;
  };
  const Case cases[] = {
      {"bare line feeds", "one\ntwo\n", {"one\n", "two\n"}},
      {"carriage return line feeds", "one\r\ntwo\r\n", {"one\n", "two\n"}},
      {"last line without line feed is dropped", "one\ntwo", {"one\n"}},
      {"byte 26 ends the data", "one\n\x1Atwo\n", {"one\n"}},
      {"byte 26 inside a line", "one\ntw\x1Ao\n", {"one\n"}},
      {"empty file", "", {}},
      {"lone carriage return stays", "a\rb\n", {"a\rb\n"}},
      {"carriage return before byte 26", "a\n\r\x1A", {"a\n"}},
      {"empty lines count", "\n\nx\n", {"\n", "\n", "x\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data_lines(c.plain, 24), c.lines);
  }
}

TEST(DataLineLoop, LongLinesArriveInPieces) {
  // Read size 6: at most 5 bytes a read. A line of exactly 5 characters is
  // delivered whole and its line feed follows as a line of its own.
  EXPECT_EQ(data_lines("abcde\nxy\n", 6), (Lines{"abcde", "\n", "xy\n"}));
  // A longer line: each piece is descrambled from key position 0, so the
  // pieces after the first come out wrong. "fgh" was stored under key
  // positions 5 to 7 ('N', 'E', 'Q') and is undone with positions 0 to 2
  // ('K', 'A', 'D'): 'f' ^ 'N' ^ 'K' is 'c', 'g' ^ 'E' ^ 'A' is 'c' and
  // 'h' ^ 'Q' ^ 'D' is '}'.
  EXPECT_EQ(data_lines("abcdefgh\n", 6), (Lines{"abcde", "cc}\n"}));
}

TEST(DataLineLoop, PiecesAndLineNumbersAreReported) {
  DataFile file = file_of(scramble_text("abcdefgh\nxy\n", ScrambleKey()));
  std::vector<std::pair<int, bool>> seen;
  for_each_data_line(file, 6, ScrambleKey(),
                     [&](const DataLine& line) { seen.emplace_back(line.number, line.is_piece); });
  EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}, {2, false}}));
}

// Gives its bytes one a read, so that no line is ever whole in the bytes
// read so far: every line then goes the byte-by-byte way.
class TrickleSource : public ByteSource {
 public:
  explicit TrickleSource(std::string bytes) : bytes_(std::move(bytes)) {}
  int next() override {
    return position_ < bytes_.size() ? static_cast<unsigned char>(bytes_[position_++]) : -1;
  }
  std::size_t read(char* buffer, std::size_t size) override {
    if (size == 0 || position_ == bytes_.size()) return 0;
    buffer[0] = bytes_[position_++];
    return 1;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

struct SeenLine {
  std::string text;
  int number;
  bool is_piece;
  bool operator==(const SeenLine&) const = default;
};

std::vector<SeenLine> lines_from(DataFile file, std::size_t n) {
  std::vector<SeenLine> lines;
  for_each_data_line(file, n, ScrambleKey(), [&](const DataLine& line) {
    EXPECT_EQ(line.length, std::strlen(line.text));
    lines.push_back({std::string(line.text, line.length), line.number, line.is_piece});
  });
  return lines;
}

TEST(DataLineLoop, LinesTakenWholeAreAsTheByteByByteWayGivesThem) {
  // Lines of every length around the blocks the descrambler works in, each
  // with a byte that sends it the other way (or stops its text) at every
  // place: what the loop hands over is the same whichever way it went.
  const ScrambleKey key;
  const std::string specials[] = {"", "\r", "\xBE", "\x01", "\x7F"};
  std::string stored;
  for (std::size_t length = 0; length <= 100; ++length) {
    for (const std::string& special : specials) {
      for (std::size_t at = 0; at <= length; at += special.empty() ? length + 1 : 7) {
        std::string plain(length, 'q');
        for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<char>('A' + (i * 7) % 58);
        plain.insert(at, special);
        stored += scramble_text(plain + "\n", key);
      }
    }
    // A byte that comes out as 0: stored under the key position of its place.
    std::string line = scramble_text(std::string(length, 'z') + "\n", key);
    if (length > 0) line[length / 2] = static_cast<char>(~key.at((length / 2) % 24));
    stored += line;
  }
  stored += scramble_text(std::string(40, 'e') + "\x1A" + "after the end of the data\n", key);
  for (std::size_t n : {6u, 24u, 89u, 200u}) {
    SCOPED_TRACE(n);
    std::vector<SeenLine> whole = lines_from(file_of(stored), n);
    EXPECT_EQ(whole, lines_from(DataFile(std::make_unique<TrickleSource>(stored)), n));
    EXPECT_GT(whole.size(), 500u);
  }
}

TEST(ReadTextLine, EndOfFileIndicator) {
  DataFile file = file_of("ab\ncd");
  std::array<char, 10> buffer{};
  EXPECT_EQ(read_text_line(file, buffer), 3u);
  EXPECT_STREQ(buffer.data(), "ab\n");
  EXPECT_FALSE(file.eof());
  // The last line without line feed is read, and the indicator is set by
  // that same read.
  EXPECT_EQ(read_text_line(file, buffer), 2u);
  EXPECT_STREQ(buffer.data(), "cd");
  EXPECT_TRUE(file.eof());
  // Nothing left: the buffer is not touched.
  EXPECT_EQ(read_text_line(file, buffer), 0u);
  EXPECT_STREQ(buffer.data(), "cd");
}

TEST(ReadTextLine, ReadSizeOneReadsNothing) {
  DataFile file = file_of("ab\n");
  std::array<char, 1> buffer{'q'};
  EXPECT_EQ(read_text_line(file, buffer), 0u);
  EXPECT_EQ(buffer[0], 'q');
}

TEST(CutLineEnd, CutsAtCarriageReturnThenLineFeed) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc\n", "abc"}, {"abc\r\n", "abc"}, {"a\rb\n", "a"}, {"a\nb\r", "a"}, {"abc", "abc"}};
  for (const auto& [in, out] : cases) {
    std::string text = in;
    cut_line_end(text);
    EXPECT_EQ(text, out);
    std::vector<char> chars(in.begin(), in.end());
    chars.push_back('\0');
    cut_line_end(chars.data());
    EXPECT_STREQ(chars.data(), out.c_str());
  }
}

// Gives a few bytes, then fails as a bad sector would.
class FailingSource : public ByteSource {
 public:
  int next() override {
    if (given_ < 3) return "ab\n"[given_++];
    failed_ = true;
    return -1;
  }
  bool failed() const override { return failed_; }

 private:
  int given_ = 0;
  bool failed_ = false;
};

TEST(DataLineLoop, ADiskErrorEndsTheDataAndIsReported) {
  DataFile file(std::make_unique<FailingSource>());
  std::vector<std::string> lines;
  for_each_data_line(file, 24, ScrambleKey(),
                     [&](const DataLine& line) { lines.push_back(line.text); });
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_TRUE(file.read_failed());
  testing::FixtureWorld world(testing::PlainFiles{});
  testing::EngineInWorld w(world);
  report_read_failure(w.engine, "GP.DAT", file);
  EXPECT_EQ(w.console.warnings(), "GP.DAT: a disk error cut the file short\n");
  DataFile whole = file_of("ab\n");
  report_read_failure(w.engine, "GP.DAT", whole);
  EXPECT_EQ(w.console.warnings(), "GP.DAT: a disk error cut the file short\n");
}

TEST(DataLoading, ARequiredFileThatCannotBeOpenedStopsTheStart) {
  // Every table loader opens its file the same way; each one, made to fail,
  // ends the start with the file's name and the disk's reason.
  for (const char* name : {"Total.DAT", "Init.DAT", "Puzzle.DAT", "Item.DAT", "Person.DAT",
                           "General.DAT", "Trash.DAT", "GP.DAT"}) {
    SCOPED_TRACE(name);
    testing::FixtureWorld world("spine");
    testing::EngineInWorld w(world, "", {.failing_open = name, .error = EIO});
    EXPECT_EQ(run_game(w.engine), 1);
    EXPECT_EQ(w.console.warnings(),
              "kadrune: cannot open the data file " + std::string(name) + ": Input/output error\n");
  }
}

}  // namespace
}  // namespace kadrune
