// Reading data files: the text-mode byte rules, the line reader with its
// end-of-file indicator, and the data-line loop that every loader uses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/scramble.h"
#include "platform/byte_source.h"

namespace kadrune {

// The buffer at a DataLine's text holds this many bytes more past its
// capacity, set, for those who read it in whole blocks.
inline constexpr std::size_t DATA_LINE_SLACK = 16;

// An open data file. Text-mode rules apply on every platform: a carriage
// return right before a line feed is dropped, any other carriage return is an
// ordinary byte, and the byte 26 ends the data.
class DataFile {
 public:
  explicit DataFile(std::unique_ptr<ByteSource> source);
  // The next byte after the text-mode rules, or -1 at the end of the data.
  int get();
  // Copies the next bytes, up to size, while none of them is one that a
  // text-mode rule or the line reader must look at (10, 13, 26). Gives the
  // number copied; 0 when the next byte is such a byte or the data ends.
  std::size_t take_plain(char* out, std::size_t size);
  // Takes the next line, line feed included, when it is all in the bytes
  // read from the source so far (or, when every byte read has been taken,
  // in those the next read brings), holds at most size bytes, and no byte
  // before its line feed is one up to 26 (no carriage return, byte 26 or
  // NUL): a line that the line reader would give just so. Writes it to out
  // descrambled, as descramble_line leaves it, NUL-terminated, and gives its
  // length as read and the length of the text it descrambled to, and of
  // that text what descramble_to_line_feed tells. None, with nothing taken
  // and out in no particular state, for any other line. Out has room for
  // size + DATA_LINE_SLACK bytes.
  struct WholeLine {
    std::size_t read;
    std::size_t text;
    bool low_byte;
    bool question_mark;
  };
  // Inline: it is the step of every line of a room file.
  std::optional<WholeLine> take_whole_line(char* out, std::size_t size, const ScrambleKey& key) {
    if (peeked_ != -2 || ended_) return std::nullopt;
    // The first line of a file, or of the next bytes of a long one, is
    // taken so too once they are read.
    if (position_ == filled_ && !refill()) return std::nullopt;
    const std::size_t available = filled_ - position_;
    std::optional<ScrambledLine> line = descramble_to_line_feed(
        chunk_.get() + position_, available, out, std::min(size, available), key);
    if (!line) return std::nullopt;
    position_ += line->stored + 1;
    return WholeLine{line->stored + 1, line->text == line->stored ? line->stored + 1 : line->text,
                     line->low_byte, line->question_mark};
  }
  bool eof() const { return eof_; }
  // Whether a disk error cut the data short.
  bool read_failed() const { return source_ && source_->failed(); }
  // The stamp of the file opened, when its source can tell it.
  std::optional<FileStamp> stamp() const {
    return source_ ? source_->stamp() : std::optional<FileStamp>();
  }
  void set_eof() { eof_ = true; }

 private:
  // Large enough for a whole room file in one read.
  static constexpr std::size_t CHUNK_SIZE = std::size_t{64} * 1024;
  int raw();
  bool fill();
  // fill(), and the data ends when it brings nothing, as raw() has it.
  bool refill() {
    if (fill()) return true;
    ended_ = true;
    return false;
  }
  std::unique_ptr<ByteSource> source_;
  // Bytes taken from the source and not yet delivered.
  std::unique_ptr<char[]> chunk_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  int peeked_ = -2;  // -2: nothing peeked
  bool ended_ = false;
  bool eof_ = false;
};

// Reads one line of at most buffer.size() - 1 bytes, its line feed kept, and
// NUL-terminates it. Sets the end-of-file indicator when the end of the data
// was met during this read; when nothing at all could be read the buffer is
// left untouched. Returns the number of bytes read (0 when none).
std::size_t read_text_line(DataFile& file, std::span<char> buffer);

// Cuts the text at its first carriage return, then at its first line feed.
void cut_line_end(char* text);
void cut_line_end(std::string& text);

// One line as the data-line loop hands it to a loader.
struct DataLine {
  char* text;            // descrambled, NUL-terminated, line feed kept
  int number;            // the 1-based line of the file this piece starts on
  bool is_piece;         // no line feed ended it: the line was longer than the read
                         // size allows and the rest follows as further pieces
  std::size_t length;    // of the text, up to its NUL
  std::size_t capacity;  // bytes of the buffer at text: the read size
};

// The data-line loop's reader: reads lines of read size n and descrambles
// each; the read that sets the end-of-file indicator is discarded, so a last
// line without line feed is never given.
class DataLineReader {
 public:
  DataLineReader(DataFile& file, std::size_t n, const ScrambleKey& key);
  // The line it gives points into its own buffer.
  DataLineReader(const DataLineReader&) = delete;
  DataLineReader& operator=(const DataLineReader&) = delete;
  // The next line, valid until the next call; none once the end-of-file
  // indicator is set (by the reader or by whoever set it on the file).
  const DataLine* next();
  // The next line, when it is whole in the bytes read so far and needs no
  // text-mode rule (DataFile::take_whole_line), descrambled straight into
  // out, which has room for the read size and DATA_LINE_SLACK bytes more:
  // the line is counted as next() counts it. None, with nothing taken, for
  // any other line, which next() then gives; out is then in no particular
  // state.
  std::optional<DataFile::WholeLine> next_whole_into(char* out) {
    if (file_.eof()) return std::nullopt;
    std::optional<DataFile::WholeLine> whole = file_.take_whole_line(out, n_ - 1, key_);
    if (whole) ++number_;
    return whole;
  }
  // The line of the file the line given last starts on.
  int number_of_last() const { return number_ - 1; }

 private:
  DataFile& file_;
  const ScrambleKey& key_;
  std::vector<char> buffer_;
  std::size_t n_;
  DataLine line_{};
  int number_ = 1;
};

// The data-line loop: hands every line the reader gives to `use`.
template <typename Use>
void for_each_data_line(DataFile& file, std::size_t n, const ScrambleKey& key, Use&& use) {
  DataLineReader lines(file, n, key);
  while (const DataLine* line = lines.next()) use(*line);
}

}  // namespace kadrune
