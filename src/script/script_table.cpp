#include "script/script_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "datafiles/byte_blocks.h"
#include "datafiles/data_loading.h"
#include "engine.h"
#include "script/actions.h"
#include "script/conditions.h"
#include "text/ascii.h"

namespace kadrune {

// The step of every line of a room file, taken in the loader's loop: the
// loader is its only user.
[[gnu::always_inline]] inline bool ScriptLine::store_next_whole(DataLineReader& lines) {
  static_assert(TEXT_ROOM >= catalogue_entry(DataFileKind::RoomScript).read_size + DATA_LINE_SLACK);
  const std::optional<DataFile::WholeLine> whole = lines.next_whole_into(text_.data());
  else_ = 0;
  if (!whole) {
    // The bytes of the line may have been written over: what is worked out
    // is again that of the text it now holds, of the length it had.
    analyse(text_.data());
    return false;
  }
  // The descrambler found on its way what the scan would look for; most
  // lines are no condition lines, and that is all there is to them.
  length_ = static_cast<std::uint8_t>(std::min(whole->text, MAX_SCRIPT_LINE_LENGTH));
  if (whole->low_byte || whole->question_mark) {
    analyse(text_.data(), whole->low_byte, whole->question_mark);
  } else {
    condition_ = false;
    upper_length_ = 0;
    marks_ = 0;
    tokens_found_ = true;
  }
  return true;
}

namespace {

// Fills a table from a script file. Reading stops at the first line beyond
// the table's 400, and the author is told. True when the load told the
// author nothing: the file was read whole and fitted.
bool fill_script_table(Engine& engine, ScriptTable& table, std::string_view name, DataFile& file) {
  const DataFileEntry& file_info = catalogue_entry(DataFileKind::RoomScript);
  table.count = 0;
  table.lines.set_source(std::nullopt);
  TableLimit limit(name, file_info);
  bool told_long = false;
  bool full = false;
  DataLineReader lines(file, file_info.read_size, engine.options.key);
  for (;;) {
    // Most lines go straight into the table's next entry; the others, and
    // the first line beyond the table, come by the reader's other way.
    auto index = static_cast<std::size_t>(table.count);
    for (; index < file_info.capacity; ++index) {
      ScriptLine& stored = table.lines.stored(index);
      if (!stored.store_next_whole(lines)) break;
      stored.set_file_line(static_cast<std::uint16_t>(lines.number_of_last()));
    }
    table.count = static_cast<std::int16_t>(index);
    const DataLine* line = lines.next();
    if (line == nullptr) break;
    if (line->is_piece && !told_long) {
      report_data_fault(engine, name, line->number, long_line_message(file_info));
      told_long = true;
    }
    if (!limit.admits(engine, *line, index)) {
      full = true;
      file.set_eof();  // nothing after the table's last line is read
      break;
    }
    ScriptLine& stored = table.lines.stored(index);
    if (line->capacity + DATA_LINE_SLACK >= ScriptLine::BUFFER_BYTES) {
      stored.store_from_buffer(line->text, line->length);
    } else {
      stored = std::string_view(line->text, line->length);
    }
    stored.set_file_line(static_cast<std::uint16_t>(line->number));
    ++table.count;
  }
  report_read_failure(engine, name, file);
  return !told_long && !full && !file.read_failed();
}

// The table still holds the lines of this file, which has not changed since.
bool holds_unchanged(const ScriptTable& table, std::string_view name,
                     const std::optional<FileStamp>& stamp) {
  const std::optional<ScriptSource>& source = table.lines.source();
  return stamp && source && source->name == name && source->stamp == *stamp;
}

// Reads the room file into the table. Only a file read whole, that fitted
// and told the author nothing, is kept as the table's source: any other is
// read again next time, and tells again what it told.
void read_room_file(Engine& engine, ScriptTable& table, std::string_view file_name, DataFile& file,
                    const std::optional<FileStamp>& stamp) {
  table.lines.set_source(std::nullopt);
  try {
    if (fill_script_table(engine, table, file_name, file) && stamp) {
      table.lines.set_source(ScriptSource{std::string(file_name), *stamp, table.count});
    }
  } catch (const std::bad_alloc&) {
    engine.print("FATAL ERROR\n");
    throw GameOver{1};
  }
}

}  // namespace

ScriptLine& ScriptLine::operator=(std::string_view text) {
  length_ = static_cast<std::uint8_t>(std::min(text.size(), MAX_SCRIPT_LINE_LENGTH));
  if (length_ > 0) std::memcpy(text_.data(), text.data(), length_);
  else_ = 0;
  analyse(text_.data());
  return *this;
}

void ScriptLine::store_from_buffer(const char* buffer, std::size_t length) {
  // A copy of fixed size is a few vector moves; the bytes past the length
  // are never read as text. The scan reads the buffer, just written in the
  // same blocks, rather than the copy.
  std::memcpy(text_.data(), buffer, BUFFER_BYTES);
  length_ = static_cast<std::uint8_t>(std::min(length, MAX_SCRIPT_LINE_LENGTH));
  else_ = 0;
  analyse(buffer);
}

namespace {

// The places of one kind of byte in a line, one bit a byte.
class LinePlaces {
 public:
  // Each block is put once: one store of its sixteen bits.
  void put(std::size_t block, std::uint32_t bits) {
    blocks_[block] = static_cast<std::uint16_t>(bits);
  }
  // The first place in [from, to) that is set; to when there is none.
  std::size_t first_in(std::size_t from, std::size_t to) const {
    if (from >= to) return to;
    std::size_t word = from / 64;
    std::uint64_t bits = word_at(word) & (~std::uint64_t{0} << (from % 64));
    if (bits == 0 && word == 0) bits = word_at(++word);
    if (bits == 0) return to;
    return std::min(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)), to);
  }
  // One past the last place in [from, to) that is set; from when there is
  // none.
  std::size_t end_of_last_in(std::size_t from, std::size_t to) const {
    if (from >= to) return from;
    std::size_t word = (to - 1) / 64;
    const std::size_t in_word = to - word * 64;  // 1 to 64 places
    std::uint64_t bits =
        word_at(word) & (in_word == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << in_word) - 1);
    if (bits == 0 && word == 1) bits = word_at(--word);
    if (bits == 0) return from;
    return std::max(word * 64 + 64 - static_cast<std::size_t>(std::countl_zero(bits)), from);
  }

  // How many places before `to` are set, counted up to `most`: one step a
  // place (the processors the engine is built for need not count bits in
  // one instruction).
  std::size_t count_before(std::size_t to, std::size_t most) const {
    auto below = [](std::size_t places) {
      return places >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << places) - 1;
    };
    std::size_t count = 0;
    for (std::uint64_t bits : {word_at(0) & below(to), word_at(1) & below(to < 64 ? 0 : to - 64)}) {
      for (; bits != 0 && count < most; bits &= bits - 1) ++count;
    }
    return count;
  }
  // The places that are not set, in a line of any length: places past its
  // end come out set, and are never asked for.
  LinePlaces inverted() const {
    LinePlaces other;
    for (std::size_t block = 0; block < BLOCKS; ++block) {
      other.blocks_[block] = static_cast<std::uint16_t>(~blocks_[block]);
    }
    return other;
  }

 private:
  // Places 64 * word to 64 * word + 63, place k at bit k % 64.
  std::uint64_t word_at(std::size_t word) const {
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&bits, blocks_.data() + word * 4, sizeof bits);  // one load
      return bits;
    }
    for (std::size_t k = 0; k < 4; ++k) {
      bits |= std::uint64_t{blocks_[word * 4 + k]} << (k * BYTE_BLOCK);
    }
    return bits;
  }
  static constexpr std::size_t BLOCKS = 8;
  std::array<std::uint16_t, BLOCKS> blocks_{};
};

// The first count bytes of a block, as a comparison's result.
auto first_bytes(std::size_t count) {
  return BLOCK_PLACES < static_cast<unsigned char>(std::min(count, BYTE_BLOCK));
}

// What the scan of a condition line finds in its upper-case copy: the places
// of its '?', of its spaces and of its double quotes. The copy is made on
// the way, when there is room for it (`upper`); the places are the same in
// the line and in its copy.
struct ConditionPlaces {
  LinePlaces marks, spaces, quotes;
};

ConditionPlaces copy_in_capitals(const char* text, char* upper, std::size_t length) {
  ConditionPlaces places;
  for (std::size_t block = 0; block * BYTE_BLOCK < length; ++block) {
    std::size_t at = block * BYTE_BLOCK;
    ByteBlock bytes = load_block(text + at);
    // A byte from 'a' to 'z' is one of the 26 from 'a' on: one comparison.
    auto small_letter = static_cast<ByteBlock>(bytes - 'a') < 26;
    if (upper != nullptr) {
      store_block(upper + at, bytes - (as_block<ByteBlock>(small_letter) & 0x20));
    }
    places.marks.put(block, set_places(bytes == '?'));
    places.spaces.put(block, set_places(bytes == ' '));
    places.quotes.put(block, set_places(bytes == '"'));
  }
  return places;
}

// Where the text holds ELSE: as stored, and in any case. With the case bit
// set, E, L and S of either case are e, l and s, and no other byte is. The
// text lies in a buffer with three bytes to spare past whole blocks.
std::uint8_t else_bits_of(const char* text, std::size_t length, std::uint8_t as_stored,
                          std::uint8_t any_case) {
  using Mask = decltype(first_bytes(0));
  Mask found{};
  // The L and S are looked for first: few lines hold them side by side.
  auto search = [&](std::size_t at, Mask starts) {
    const char* from = text + at;
    const Mask ls =
        starts & ((load_block(from + 1) | 0x20) == 'l') & ((load_block(from + 2) | 0x20) == 's');
    if (!any_set(ls)) return;
    found |= ls & ((load_block(from) | 0x20) == 'e') & ((load_block(from + 3) | 0x20) == 'e');
  };
  const std::size_t starts = length >= 4 ? length - 3 : 0;  // the places ELSE may start at
  std::size_t at = 0;
  for (; at + BYTE_BLOCK <= starts; at += BYTE_BLOCK) search(at, first_bytes(BYTE_BLOCK));
  if (at < starts) search(at, first_bytes(starts - at));
  if (!any_set(found)) return 0;
  bool stored = std::string_view(text, length).find("ELSE") != std::string_view::npos;
  return stored ? any_case | as_stored : any_case;
}

// The condition token after the '?' at mark of a copy of n bytes, as
// next_condition_token cuts it out, found from the places of the bytes that
// delimit it: up to the next '?' or the end, its trailing spaces removed.
ConditionToken token_after(const ConditionPlaces& places, const char* copy, std::size_t mark,
                           std::size_t n) {
  const std::size_t start = mark + 1;
  const std::size_t end =
      places.spaces.inverted().end_of_last_in(start, places.marks.first_in(start, n));
  const std::size_t code_end = places.spaces.first_in(start, end);
  const std::size_t arguments = code_end < end ? code_end + 1 : end;
  // condition_phrase: between the first two double quotes of the
  // arguments; an empty phrase lies at their start.
  std::size_t phrase_at = arguments;
  std::size_t phrase_length = 0;
  if (std::size_t open = places.quotes.first_in(arguments, end); open < end) {
    if (std::size_t close = places.quotes.first_in(open + 1, end);
        close < end && close > open + 1) {
      phrase_at = open + 1;
      phrase_length = close - phrase_at;
    }
  }
  return ConditionToken{condition_codes_in(std::string_view(copy + start, code_end - start)),
                        static_cast<std::uint8_t>(start),
                        static_cast<std::uint8_t>(end - start),
                        static_cast<std::uint8_t>(code_end - start),
                        static_cast<std::uint8_t>(phrase_at),
                        static_cast<std::uint8_t>(phrase_length)};
}

}  // namespace

void ScriptLine::analyse(const char* blocks) {
  static_assert(BUFFER_BYTES >=
                (MAX_SCRIPT_LINE_LENGTH + BYTE_BLOCK - 1) / BYTE_BLOCK * BYTE_BLOCK);
  static_assert(TEXT_ROOM >= BUFFER_BYTES + 3);
  static_assert(UPPER_ROOM <= 128);  // the places of a line fit in LinePlaces
  // Rule evaluation reads a condition line in capitals and without its
  // line end: cut at the first carriage return, then at the first line feed.
  // A line as read holds neither before its last byte, and that is looked
  // for first. Bytes past the text are left out by their places.
  const std::size_t length = length_;
  const std::size_t body = length > 0 && blocks[length - 1] == '\n' ? length - 1 : length;
  using Mask = decltype(first_bytes(0));
  Mask low{}, question{};
  auto scan = [&](std::size_t at, Mask in_body) {
    ByteBlock bytes = load_block(blocks + at);
    low |= in_body & (bytes < 14);
    question |= in_body & (bytes == '?');
  };
  std::size_t at = 0;
  for (; at + BYTE_BLOCK <= body; at += BYTE_BLOCK) scan(at, first_bytes(BYTE_BLOCK));
  if (at < body) scan(at, first_bytes(body - at));
  analyse(blocks, any_set(low), any_set(question));
}

void ScriptLine::analyse(const char* blocks, bool low_byte, bool question_mark) {
  const std::size_t length = length_;
  const std::size_t body = length > 0 && text_[length - 1] == '\n' ? length - 1 : length;
  std::string_view scanned = text().substr(0, body);
  if (low_byte) {
    scanned = text().substr(0, text().find('\r'));
    scanned = scanned.substr(0, scanned.find('\n'));
    condition_ = scanned.find('?') != std::string_view::npos;
  } else {
    condition_ = question_mark;
  }
  const std::size_t n = condition_ ? scanned.size() : 0;
  upper_length_ = static_cast<std::uint8_t>(n);
  marks_ = 0;
  tokens_found_ = true;
  if (!condition_) return;
  // The copy, and the first token: the rest are found when asked for.
  const ConditionPlaces places = copy_in_capitals(blocks, upper_.data(), n);
  // One token a '?'; above MAX_KEPT_TOKENS the count stops.
  const std::size_t marks = places.marks.count_before(n, MAX_KEPT_TOKENS + 1);
  if (marks > 0) tokens_[0] = token_after(places, upper_.data(), places.marks.first_in(0, n), n);
  marks_ = static_cast<std::uint8_t>(marks);
  tokens_found_ = marks_ <= 1 || marks_ > MAX_KEPT_TOKENS;
}

void ScriptLine::find_tokens() const {
  const std::size_t n = upper_length_;
  const ConditionPlaces places = copy_in_capitals(upper_.data(), nullptr, n);
  std::size_t mark = places.marks.first_in(0, n);
  for (std::size_t i = 1; i < marks_; ++i) {
    mark = places.marks.first_in(mark + 1, n);
    tokens_[i] = token_after(places, upper_.data(), mark, n);
  }
  tokens_found_ = true;
}

std::optional<std::string_view> next_condition_token(std::string_view& copy) {
  std::size_t mark = copy.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  copy.remove_prefix(mark + 1);
  std::string_view token = copy.substr(0, copy.find('?'));
  std::size_t end = token.find_last_not_of(' ');
  return token.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

void ScriptLine::work_out_else() const {
  else_ = ELSE_KNOWN | else_bits_of(text_.data(), length_, ELSE_AS_STORED, ELSE_ANY_CASE);
}

bool operator==(const ScriptLine& line, std::string_view text) { return line.text() == text; }

std::string room_file_name_for(std::int16_t room) { return std::to_string(room) + ".DAT"; }

std::string script_file_of(const Engine& engine, const ScriptTable& table) {
  if (&table == &engine.general_script) {
    return std::string(catalogue_entry(DataFileKind::GeneralScript).name);
  }
  return engine.room_file_name.empty() ? room_file_name_for(engine.state.room)
                                       : engine.room_file_name;
}

int script_line_of(const ScriptTable& table, std::int16_t index) {
  if (index >= 0 && index < table.count) {
    return table.lines[static_cast<std::size_t>(index)].file_line();
  }
  if (index >= table.count && table.count > 0) {
    return table.lines[static_cast<std::size_t>(table.count - 1)].file_line() + 1 +
           (index - table.count);
  }
  return index + 1;
}

std::string script_place(const Engine& engine, const ScriptTable& table, std::int16_t index) {
  return script_file_of(engine, table) + ":" + std::to_string(script_line_of(table, index));
}

void load_general_script(Engine& engine) {
  std::string_view name = catalogue_entry(DataFileKind::GeneralScript).name;
  DataFile file = open_required_data_file(engine, name);
  fill_script_table(engine, engine.general_script, name, file);
}

namespace {

// The room's file, opened; none when it is not there, is no file (a folder,
// a pipe) or cannot be opened (a damaged or locked disk), and the author is
// told which. Only an open that failed asks whether the file is there at
// all.
std::optional<DataFile> open_room_file(Engine& engine, std::string_view file_name) {
  auto source = engine.data.open(file_name);
  if (source) return DataFile(std::move(*source));
  if (std::optional<std::string> what = engine.data.kind_of_entry(file_name)) {
    engine.warn("kadrune: " + std::string(file_name) + " in " + engine.data.describe() + " is " +
                *what + ", not a room file\n");
  } else if (!engine.data.exists(file_name)) {
    engine.warn("kadrune: " + std::string(file_name) + ": no such room file in " +
                engine.data.describe() + "\n");
  } else {
    engine.warn("kadrune: " + std::string(file_name) + ": the room file cannot be opened (" +
                source.reason() + ")\n");
  }
  return std::nullopt;
}

void show_wait_marker(Engine& engine) {
  engine.print_control(engine.colors.highlight);
  engine.print("[Wait]");
  engine.print_control(engine.colors.normal);
}

void erase_wait_marker(Engine& engine) {
  engine.print_control("\b \b\b \b\b \b\b \b\b \b\b \b");
}

// The lines of the file, in the table or kept from the room left last, put
// in place when one stat shows the file unchanged since they were read: no
// open and no read. The screen shows what a load shows, the marker when it
// is shown. False when the file is to be opened and read.
bool load_unchanged_room(Engine& engine, std::string_view file_name, bool shown) {
  ScriptTable& table = engine.room_script;
  const std::optional<ScriptSource>& source = table.lines.source();
  const bool in_table = source && source->name == file_name;
  if (!in_table && !engine.recent_rooms.holds(file_name)) return false;
  const std::optional<FileStamp> stamp = engine.data.stamp_of(file_name);
  if (!stamp) return false;
  if (in_table) {
    if (source->stamp != *stamp) return false;
    table.count = source->count;
  } else if (!engine.recent_rooms.exchange(table, engine.room_rules, file_name, *stamp)) {
    return false;
  }
  engine.room_file_name = std::string(file_name);
  if (shown) {
    show_wait_marker(engine);
    erase_wait_marker(engine);
  }
  return true;
}

}  // namespace

void load_room_script(Engine& engine, std::string_view file_name, WaitMarker marker) {
  const bool shown = marker == WaitMarker::Shown;
  if (load_unchanged_room(engine, file_name, shown)) return;
  // A room file that is missing or cannot be opened brings the request for
  // the alternate disk, until the file opens.
  std::optional<DataFile> file = open_room_file(engine, file_name);
  while (!file) {
    engine.print("Insert alternate disk into default drive and tap [Return].\n");
    engine.print(">");
    if (!engine.console.read_line(0)) engine.end_of_input();
    file = open_room_file(engine, file_name);
  }
  if (shown) show_wait_marker(engine);
  ScriptTable& table = engine.room_script;
  // Until the load is done the table holds no file's rules.
  engine.room_file_name.clear();
  table.count = 0;
  std::optional<FileStamp> stamp = file->stamp();
  if (holds_unchanged(table, file_name, stamp)) {
    table.count = table.lines.source()->count;
  } else {
    if (!(table.lines.source() && table.lines.source()->name == file_name)) {
      engine.recent_rooms.keep(table, engine.room_rules);
    }
    read_room_file(engine, table, file_name, *file, stamp);
  }
  engine.room_file_name = std::string(file_name);
  if (shown) erase_wait_marker(engine);
}

void run_init_script(Engine& engine, std::string_view file_name) {
  DataFile file = open_required_data_file(engine, file_name);
  const DataFileEntry& file_info = catalogue_entry(DataFileKind::InitScript);
  if (too_large_to_read(file, file_info)) {
    throw StartupError(std::string(file_name) + " in " + engine.data.describe() + " " +
                       too_large_message());
  }
  for_each_data_line(file, file_info.read_size, engine.options.key, [&](const DataLine& line) {
    if (line.is_piece)
      report_data_fault(engine, file_name, line.number, long_line_message(file_info));
    // The whole line, leading '*' and line feed included; DEL's result is
    // of no meaning here.
    std::string text(line.text);
    run_action(engine, text);
  });
  report_read_failure(engine, file_name, file);
}

}  // namespace kadrune
