/*
 * Backs the fuzz targets with a game held in memory, so that a run writes nothing to disk. The
 * sample world is read from the source tree once per process and kept as plain text; each FuzzGame
 * scrambles its own copy into its data folder. A target may then replace files, and only after
 * that start the engine, which finds them by name through the folder.
 */
#include "fuzz_world.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "datafiles/scramble.h"
#include "shell/debug_commands.h"

namespace kadrune::fuzzing {

namespace {

bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

// The pointer leads into files_ and holds until that entry is removed. With "Page" and "page"
// stored, "PAGE" finds "Page", since capitals sort first.
const std::string* MemoryDataDirectory::find(std::string_view name) const {
  if (!is_single_name(name)) return nullptr;
  if (auto exact = files_.find(std::string(name)); exact != files_.end()) return &exact->second;
  for (const auto& [entry, bytes] : files_) {  // in name order
    if (same_name_ignoring_case(entry, name)) return &bytes;
  }
  return nullptr;
}

Outcome<std::unique_ptr<ByteSource>> MemoryDataDirectory::open(std::string_view name) {
  const std::string* bytes = find(name);
  if (bytes == nullptr) return Failure{"no such file"};
  return std::unique_ptr<ByteSource>(std::make_unique<MemoryByteSource>(*bytes));
}

Outcome<std::string> MemorySaveFiles::read(const std::string& name) {
  auto file = files_.find(name);
  if (file == files_.end()) return Failure{"No such file or directory"};
  return file->second;
}

std::optional<std::string> MemorySaveFiles::case_twin(const std::string& name) {
  for (const auto& [entry, bytes] : files_) {
    if (entry != name && same_name_ignoring_case(entry, name)) return entry;
  }
  return std::nullopt;
}

// Files stored earlier under names outside this set stay as they were.
Status MemorySaveFiles::write_all(const std::string&,
                                  const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, bytes] : files) files_[name] = bytes;
  return Done{};
}

const std::map<std::string, std::string>& sample_world() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> plain;
    for (const auto& entry : std::filesystem::directory_iterator(KADRUNE_SAMPLE_WORLD_DIR)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      plain[entry.path().filename().string()] = bytes.str();
    }
    return plain;
  }();
  return files;
}

// There is at least one section, empty for empty input: "a\n%%\nb\n%%\n" gives "a", "b" and "".
std::vector<std::string> sections(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view SEPARATOR = "\n%%\n";
  std::vector<std::string> parts;
  for (;;) {
    std::size_t at = input.find(SEPARATOR);
    parts.emplace_back(input.substr(0, at));
    if (at == std::string_view::npos) return parts;
    input.remove_prefix(at + SEPARATOR.size());
  }
}

namespace {

EngineOptions fuzz_options() {
  EngineOptions options;
  options.pass_phrase = std::string(PASS_PHRASE);
  // The digest comes from the same phrase, so the two settings agree.
  options.debug_digest = pass_digest(PASS_PHRASE);
  options.turn_steps = FUZZ_TURN_STEPS;
  return options;
}

}  // namespace

FuzzGame::FuzzGame(std::string input)
    : console(std::move(input)), engine(console, data, saves, fuzz_options()) {
  // This waits for the constructor's body because put_plain takes the scramble key from the
  // finished engine's options.
  for (const auto& [name, plain] : sample_world()) put_plain(name, plain);
}

void FuzzGame::put_plain(const std::string& name, std::string_view plain) {
  data.put(name, scramble_text(plain, engine.options.key));
}

}  // namespace kadrune::fuzzing
