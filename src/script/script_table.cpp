#include "script/script_table.h"

#include <cstring>
#include <new>

#include "datafiles/data_loading.h"
#include "engine.h"
#include "script/actions.h"
#include "script/conditions.h"
#include "script/rule_evaluator.h"
#include "text/ascii.h"

namespace kadrune {

namespace {

char upper_case_letter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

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
  for_each_data_line(file, file_info.read_size, engine.options.key, [&](const DataLine& line) {
    if (line.is_piece && !told_long) {
      report_data_fault(engine, name, line.number, long_line_message(file_info));
      told_long = true;
    }
    if (!limit.admits(engine, line, static_cast<std::size_t>(table.count))) {
      full = true;
      file.set_eof();  // nothing after the table's last line is read
      return;
    }
    ScriptLine& stored = table.lines.stored(static_cast<std::size_t>(table.count));
    if (line.capacity >= MAX_SCRIPT_LINE_LENGTH) {
      stored.store_from_buffer(line.text, line.length);
    } else {
      stored = std::string_view(line.text, line.length);
    }
    ++table.count;
  });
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
  analyse();
  return *this;
}

void ScriptLine::store_from_buffer(const char* buffer, std::size_t length) {
  // A copy of fixed size is a few vector moves; the bytes past the length
  // are never read.
  std::memcpy(text_.data(), buffer, MAX_SCRIPT_LINE_LENGTH);
  length_ = static_cast<std::uint8_t>(std::min(length, MAX_SCRIPT_LINE_LENGTH));
  analyse();
}

void ScriptLine::analyse() {
  else_ = 0;
  // Rule evaluation reads a condition line in capitals and without its
  // line end: cut at the first carriage return, then at the first line feed.
  // A line as read holds neither before its last byte, and that is looked
  // for first.
  std::string_view scanned = this->text();
  std::size_t body =
      !scanned.empty() && scanned.back() == '\n' ? scanned.size() - 1 : scanned.size();
  // One plain loop, which the compiler turns into vector code, asks both.
  unsigned char low = 0;
  unsigned char question = 0;
  for (std::size_t i = 0; i < body; ++i) {
    auto c = static_cast<unsigned char>(scanned[i]);
    low |= c < 14 ? 1 : 0;
    question |= c == '?' ? 1 : 0;
  }
  if (low != 0) {
    scanned = scanned.substr(0, scanned.find('\r'));
    scanned = scanned.substr(0, scanned.find('\n'));
    condition_ = scanned.find('?') != std::string_view::npos;
  } else {
    scanned = scanned.substr(0, body);
    condition_ = question != 0;
  }
  std::size_t n = condition_ ? scanned.size() : 0;
  upper_length_ = static_cast<std::uint8_t>(n);
  for (std::size_t i = 0; i < n; ++i) upper_[i] = upper_case_letter(scanned[i]);
  find_condition_tokens();
}

void ScriptLine::find_condition_tokens() {
  token_count_ = 0;
  std::string_view copy = condition_text();
  while (std::optional<std::string_view> token = next_condition_token(copy)) {
    if (token_count_ == MAX_KEPT_TOKENS) {
      token_count_ = MAX_KEPT_TOKENS + 1;
      return;
    }
    std::size_t code_word_length = std::min(token->find(' '), token->size());
    std::string_view arguments = code_word_length < token->size()
                                     ? token->substr(code_word_length + 1)
                                     : token->substr(token->size());
    std::string_view phrase = condition_phrase(arguments);
    if (phrase.empty()) phrase = arguments.substr(0, 0);  // an offset inside the line all the same
    auto offset = [&](std::string_view part) {
      return static_cast<std::uint8_t>(part.data() - upper_.data());
    };
    tokens_[token_count_++] = ConditionToken{condition_codes_in(token->substr(0, code_word_length)),
                                             offset(*token),
                                             static_cast<std::uint8_t>(token->size()),
                                             static_cast<std::uint8_t>(code_word_length),
                                             offset(phrase),
                                             static_cast<std::uint8_t>(phrase.size())};
  }
}

std::optional<std::string_view> next_condition_token(std::string_view& copy) {
  std::size_t mark = copy.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  copy.remove_prefix(mark + 1);
  std::string_view token = copy.substr(0, copy.find('?'));
  std::size_t end = token.find_last_not_of(' ');
  return token.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

std::uint8_t ScriptLine::else_bits() const {
  if (else_ & ELSE_KNOWN) return else_;
  // One pass over the line, stepping by what its fourth byte allows (the
  // Horspool search): with the case bit set, E, L and S of either case are
  // e, l and s, and no other byte is.
  constexpr auto fold = [](char c) { return static_cast<char>(c | 0x20); };
  std::uint8_t bits = ELSE_KNOWN;
  for (std::size_t i = 0; i + 4 <= length_;) {
    char last = fold(text_[i + 3]);
    if (last == 'e' && fold(text_[i]) == 'e' && fold(text_[i + 1]) == 'l' &&
        fold(text_[i + 2]) == 's') {
      bits |= ELSE_ANY_CASE;
      if (std::string_view(text_.data() + i, 4) == "ELSE") {
        bits |= ELSE_AS_STORED;
        break;
      }
    }
    i += last == 'e' ? 3 : last == 'l' ? 2 : last == 's' ? 1 : 4;
  }
  else_ = bits;
  return else_;
}

bool operator==(const ScriptLine& line, std::string_view text) { return line.text() == text; }

std::string room_file_name_for(std::int16_t room) { return std::to_string(room) + ".DAT"; }

void allocate_script_tables(Engine&) {}

void load_general_script(Engine& engine) {
  std::string_view name = catalogue_entry(DataFileKind::GeneralScript).name;
  DataFile file = open_required_data_file(engine, name);
  fill_script_table(engine, engine.general_script, name, file);
}

namespace {

// The room's file, opened; none when it is not there or cannot be opened
// (a damaged or locked disk), and the author is told which. Only an open
// that failed asks whether the file is there at all.
std::optional<DataFile> open_room_file(Engine& engine, std::string_view file_name) {
  auto source = engine.data.open(file_name);
  if (source) return DataFile(std::move(*source));
  if (!engine.data.exists(file_name)) {
    engine.warn("kadrune: " + std::string(file_name) + ": no such room file in " +
                engine.data.describe() + "\n");
  } else {
    engine.warn("kadrune: " + std::string(file_name) + ": the room file cannot be opened (" +
                source.reason() + ")\n");
  }
  return std::nullopt;
}

}  // namespace

void load_room_script(Engine& engine, std::string_view file_name) {
  // A room file that is missing or cannot be opened brings the request for
  // the alternate disk, until the file opens.
  std::optional<DataFile> file = open_room_file(engine, file_name);
  while (!file) {
    engine.print("Insert alternate disk into default drive and tap [Return].\n");
    engine.print(">");
    if (!engine.console.read_line(0)) engine.end_of_input();
    file = open_room_file(engine, file_name);
  }
  engine.print_control(engine.colors.highlight);
  engine.print("[Wait]");
  engine.print_control(engine.colors.normal);
  ScriptTable& table = engine.room_script;
  table.count = 0;
  std::optional<FileStamp> stamp = file->stamp();
  if (holds_unchanged(table, file_name, stamp)) {
    table.count = table.lines.source()->count;
  } else {
    read_room_file(engine, table, file_name, *file, stamp);
  }
  engine.print_control("\b \b\b \b\b \b\b \b\b \b\b \b");
}

void enter_current_room(Engine& engine) {
  engine.room_file_name = room_file_name_for(engine.state.room);
  load_room_script(engine, engine.room_file_name);
  evaluate_rules(engine, "", ROOM_SCRIPT);
}

void run_init_script(Engine& engine, std::string_view file_name) {
  DataFile file = open_required_data_file(engine, file_name);
  const DataFileEntry& file_info = catalogue_entry(DataFileKind::InitScript);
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
