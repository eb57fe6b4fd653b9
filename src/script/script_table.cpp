#include "script/script_table.h"

#include <new>

#include "datafiles/data_loading.h"
#include "engine.h"
#include "script/actions.h"
#include "script/rule_evaluator.h"

namespace kadrune {

namespace {

// Fills a table from a script file. Reading stops at the first line beyond
// the table's 400, and the author is told.
void fill_script_table(Engine& engine, ScriptTable& table, std::string_view name, DataFile& file) {
  const DataFileSpec& spec = data_file_spec(DataFileKind::RoomScript);
  table.count = 0;
  TableLimit limit(name, spec);
  bool told_long = false;
  for_each_data_line(file, spec.read_size, engine.options.key, [&](const DataLine& line) {
    if (line.is_piece && !told_long) {
      report_data_fault(engine, name, line.number, long_line_message(spec));
      told_long = true;
    }
    if (!limit.admits(engine, line, static_cast<std::size_t>(table.count))) {
      file.set_eof();  // nothing after the table's last line is read
      return;
    }
    table.lines[table.count].assign(line.text);
    ++table.count;
  });
  report_read_failure(engine, name, file);
}

}  // namespace

std::string room_file_name_for(std::int16_t room) { return std::to_string(room) + ".DAT"; }

void allocate_script_tables(Engine&) {}

void load_general_script(Engine& engine) {
  std::string_view name = data_file_spec(DataFileKind::GeneralScript).name;
  DataFile file = open_required_data_file(engine, name);
  fill_script_table(engine, engine.general_script, name, file);
}

namespace {

// The room's file, opened; none when it is not there or cannot be opened
// (a damaged or locked disk), and the author is told which.
std::optional<DataFile> open_room_file(Engine& engine, std::string_view file_name) {
  if (!engine.data.exists(file_name)) {
    engine.warn("kadrune: " + std::string(file_name) + ": no such room file in " +
                engine.data.describe() + "\n");
    return std::nullopt;
  }
  auto source = engine.data.open(file_name);
  if (!source) {
    engine.warn("kadrune: " + std::string(file_name) + ": the room file cannot be opened (" +
                source.reason() + ")\n");
    return std::nullopt;
  }
  return DataFile(std::move(*source));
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
  engine.room_script.count = 0;
  try {
    fill_script_table(engine, engine.room_script, file_name, *file);
  } catch (const std::bad_alloc&) {
    engine.print("FATAL ERROR\n");
    throw GameOver{1};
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
  const DataFileSpec& spec = data_file_spec(DataFileKind::InitScript);
  for_each_data_line(file, spec.read_size, engine.options.key, [&](const DataLine& line) {
    if (line.is_piece) report_data_fault(engine, file_name, line.number, long_line_message(spec));
    // The whole line, leading '*' and line feed included; DEL's result is
    // of no meaning here.
    std::string text(line.text);
    run_action(engine, text);
  });
  report_read_failure(engine, file_name, file);
}

}  // namespace kadrune
