// The two script tables (the current room's and the general rules), their
// loaders, and the start-up script that runs once without being stored.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "datafiles/data_catalogue.h"
#include "platform/data_directory.h"

namespace kadrune {

struct Engine;
class DataLineReader;

// A stored line holds what one read of a script file gives.
inline constexpr std::size_t MAX_SCRIPT_LINE_LENGTH =
    catalogue_entry(DataFileKind::RoomScript).read_size - 1;

// Cuts the next condition token out of the upper-case copy of a condition
// line: the text after the copy's first '?' up to the next '?' or the end,
// its trailing spaces removed. The copy keeps what follows that first '?'.
// None when the copy holds no '?'.
std::optional<std::string_view> next_condition_token(std::string_view& copy);

// A condition token of a stored line, found when the line was stored: where
// it lies in the upper-case copy, how long its code word is, and the
// condition codes found in that code word (condition_codes_in).
struct ConditionToken {
  std::uint32_t codes = 0;
  std::uint8_t at = 0;
  std::uint8_t length = 0;
  std::uint8_t code_word_length = 0;
  std::uint8_t phrase_at = 0;  // condition_phrase of its arguments
  std::uint8_t phrase_length = 0;
};

// One stored script line: its bytes exactly as read and descrambled, line
// feed included, and what rule evaluation asks of it. Storing a line works
// out, while its bytes are at hand, what the rule index reads of every line:
// whether it is a condition line, and of one its upper-case copy and first
// token. Its other tokens, which only a rule that is tested reads, are found
// the first time they are asked for, and kept with the line until another
// text is stored in it: asking changes the line, so one line is never read
// from two threads at once (every engine holds tables of its own).
class ScriptLine {
 public:
  ScriptLine() = default;
  // Stores the text; a line holds at most MAX_SCRIPT_LINE_LENGTH bytes, and
  // a longer text is cut there.
  ScriptLine& operator=(std::string_view text);
  // The same for a text that lies in a buffer of at least BUFFER_BYTES
  // bytes, as the loader's does: read and copied in whole blocks.
  static constexpr std::size_t BUFFER_BYTES = 96;
  void store_from_buffer(const char* buffer, std::size_t length);
  // Stores the next line of a script file's reader when the reader can
  // give it whole (DataLineReader::next_whole_into): descrambled straight
  // into the line, with no copy on the way. True when it did; otherwise
  // the reader gives that line by next(), and this one holds what it held,
  // or, where the try wrote over it, what the try left there.
  bool store_next_whole(DataLineReader& lines);

  std::string_view text() const { return {text_.data(), length_}; }
  operator std::string_view() const { return text(); }
  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

  // The line's first character is '*'.
  bool is_action() const { return length_ > 0 && text_[0] == '*'; }
  // The upper-case copy of the line, cut at its line end, holds a '?'.
  bool is_condition() const { return condition_; }
  // That upper-case copy; empty for a line that is no condition line.
  std::string_view condition_text() const { return {upper_.data(), upper_length_}; }
  // The condition tokens of a condition line, in line order; none for a
  // line with more tokens than are kept with it (they are then cut out of
  // condition_text as the line is evaluated).
  std::optional<std::span<const ConditionToken>> condition_tokens() const {
    if (!tokens_found_) find_tokens();
    if (marks_ > MAX_KEPT_TOKENS) return std::nullopt;
    return std::span<const ConditionToken>(tokens_.data(), marks_);
  }
  // The first of those tokens, without the others; none for a line that is
  // no condition line, or whose tokens are not kept.
  std::optional<ConditionToken> first_condition_token() const {
    if (marks_ == 0 || marks_ > MAX_KEPT_TOKENS) return std::nullopt;
    return tokens_[0];
  }
  std::string_view token_text(const ConditionToken& token) const {
    return {upper_.data() + token.at, token.length};
  }
  std::string_view token_phrase(const ConditionToken& token) const {
    return {upper_.data() + token.phrase_at, token.phrase_length};
  }
  // The line of its file this entry starts on, counted from 1: a line too
  // long for one read fills several entries, each of that line.
  std::uint16_t file_line() const { return file_line_; }
  void set_file_line(std::uint16_t line) { file_line_ = line; }

  // The line as stored holds ELSE.
  bool holds_else() const { return (else_bits() & ELSE_AS_STORED) != 0; }
  // The line holds ELSE in any case.
  bool holds_else_in_any_case() const { return (else_bits() & ELSE_ANY_CASE) != 0; }

 private:
  static constexpr std::uint8_t ELSE_KNOWN = 1, ELSE_AS_STORED = 2, ELSE_ANY_CASE = 4;
  // Only the lines that follow a rule are ever asked for ELSE: worked out
  // when first asked, and kept with the line.
  std::uint8_t else_bits() const {
    if ((else_ & ELSE_KNOWN) == 0) work_out_else();
    return else_;
  }
  void work_out_else() const;

  static constexpr std::size_t MAX_KEPT_TOKENS = 4;
  // Works out what the index asks of the text now stored, reading it in
  // whole blocks from `blocks`: the stored text, or the buffer it came from.
  void analyse(const char* blocks);
  // The same, once it is known whether the text before its line end holds
  // a byte below 14 and whether it holds a '?'.
  void analyse(const char* blocks, bool low_byte, bool question_mark);
  void find_tokens() const;

  // Room for whole blocks of sixteen bytes past the longest line, and for
  // the three more that the search for ELSE reads past a block.
  static constexpr std::size_t TEXT_ROOM = BUFFER_BYTES + 16;
  static constexpr std::size_t UPPER_ROOM = BUFFER_BYTES;
  std::array<char, TEXT_ROOM> text_{};
  std::array<char, UPPER_ROOM> upper_{};
  std::uint8_t length_ = 0;
  std::uint8_t upper_length_ = 0;
  bool condition_ = false;
  mutable bool tokens_found_ = true;  // all of them, not only the first
  mutable std::uint8_t else_ = 0;
  // The '?' of the copy: one token each. Above MAX_KEPT_TOKENS, too many
  // to keep.
  std::uint8_t marks_ = 0;
  std::uint16_t file_line_ = 0;
  mutable std::array<ConditionToken, MAX_KEPT_TOKENS> tokens_{};
};

bool operator==(const ScriptLine& line, std::string_view text);

// The file whose lines a table holds, as the data folder told it when they
// were read: a load of the same file, unchanged, need not read it again.
struct ScriptSource {
  std::string name;
  FileStamp stamp;
  std::int16_t count = 0;
};

// The lines of a table. Changing a line by hand (as tests do) makes the
// table forget the file it was read from.
class ScriptLines {
 public:
  ScriptLines() = default;
  // A copy holds the lines in room of its own.
  ScriptLines(const ScriptLines& other)
      : own_(*other.lines_), source_(other.source_), revision_(other.revision_) {}
  // Lines put in place of others are new to whatever was worked out from
  // the old ones, whatever revision they came with: the revision only grows.
  ScriptLines& operator=(const ScriptLines& other) {
    if (this == &other) return *this;
    *lines_ = *other.lines_;
    source_ = other.source_;
    revision_ = std::max(revision_, other.revision_) + 1;
    return *this;
  }
  ~ScriptLines() = default;

  // A line put in by hand stands on the line of its place in the table.
  ScriptLine& operator[](std::size_t i) {
    source_.reset();
    ++revision_;
    (*lines_)[i].set_file_line(static_cast<std::uint16_t>(i + 1));
    return (*lines_)[i];
  }
  const ScriptLine& operator[](std::size_t i) const { return (*lines_)[i]; }
  const ScriptLine* begin() const { return lines_->data(); }
  const ScriptLine* end() const { return lines_->data() + lines_->size(); }

  // The loader's own access: it sets the source itself.
  ScriptLine& stored(std::size_t i) {
    ++revision_;
    return (*lines_)[i];
  }
  // Changes whenever a line may have changed: what is worked out from the
  // lines is up to date while the revision is the same.
  std::uint64_t revision() const { return revision_; }
  const std::optional<ScriptSource>& source() const { return source_; }
  void set_source(std::optional<ScriptSource> source) { source_ = std::move(source); }
  // Trades lines and sources with another table's lines without moving a
  // byte of them: each then holds its lines in the other's room, so both
  // must live as long as either is used. What was worked out from either
  // is out of date for both.
  void exchange(ScriptLines& other) {
    std::swap(lines_, other.lines_);
    std::swap(source_, other.source_);
    revision_ = other.revision_ = std::max(revision_, other.revision_) + 1;
  }

 private:
  using Lines = std::array<ScriptLine, MAX_SCRIPT_LINES>;
  Lines own_{};
  Lines* lines_ = &own_;  // own_, or the room of a table exchanged with
  std::optional<ScriptSource> source_;
  std::uint64_t revision_ = 0;
};

// Entries hold lines exactly as read and descrambled, line feed included.
// Entries at count and beyond keep what an earlier, longer load left, or
// what the load left in the one at count when its last line was not
// stored; nothing reads them.
struct ScriptTable {
  ScriptLines lines;
  std::int16_t count = 0;
};

void load_general_script(Engine& engine);
// Returns once the file exists and RoomScript holds its lines; until then it
// asks for the alternate disk. A file that has not changed since the table,
// or the table of the room left last, was filled from it (same file, size,
// modification and change time, as one stat tells) is not read again;
// everything else the load shows is the same. Without the marker, the
// "[Wait]" shown while the file is read is left out: for putting back the
// rules of a room the game was in before, which is no entering. The
// engine's room_file_name names the file once its rules are in the table,
// and nothing while they are read.
enum class WaitMarker { Shown, Hidden };
void load_room_script(Engine& engine, std::string_view file_name,
                      WaitMarker marker = WaitMarker::Shown);
void run_init_script(Engine& engine, std::string_view file_name);

// "27.DAT" for room 27.
std::string room_file_name_for(std::int16_t room);

// The file whose lines the table holds: GP.DAT, or the room file the engine
// loaded last.
std::string script_file_of(const Engine& engine, const ScriptTable& table);

// The line of its file the table's entry at index stands on, counted from
// 1. An index at the table's count or past it is taken as lines after its
// last.
int script_line_of(const ScriptTable& table, std::int16_t index);

// That place with its file, as "27.DAT:12".
std::string script_place(const Engine& engine, const ScriptTable& table, std::int16_t index);

}  // namespace kadrune
