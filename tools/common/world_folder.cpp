#include "world_folder.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "datafiles/data_file.h"
#include "pack.h"

namespace kadrune::tools {

Outcome<std::unique_ptr<WorldFolder>> WorldFolder::read(const std::filesystem::path& folder,
                                                        const ScrambleKey& key) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return Failure{"the world folder " + folder.string() + " cannot be found"};
  }
  std::unique_ptr<WorldFolder> world(new WorldFolder(folder, key));
  fs::directory_iterator entries(folder, ec);
  if (ec) return Failure{"cannot read the folder " + folder.string() + ": " + ec.message()};
  for (const fs::directory_entry& entry : entries) {
    std::string name = entry.path().filename().string();
    if (name.starts_with('.') || !entry.is_regular_file(ec)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) return Failure{"cannot read " + entry.path().string()};
    WorldFile file{name, bytes.str(), false};
    if (!pack::input_is_data_file(file.stored)) {
      file.was_plain = true;
      file.stored = scramble_text(file.stored, key);
    }
    world->files_.push_back(std::move(file));
  }
  std::sort(world->files_.begin(), world->files_.end(),
            [](const WorldFile& a, const WorldFile& b) { return a.name < b.name; });
  return world;
}

const WorldFile* WorldFolder::find(std::string_view name) const {
  // An exact match first, as the disk folder does.
  for (const WorldFile& file : files_) {
    if (file.name == name) return &file;
  }
  for (const WorldFile& file : files_) {
    if (same_name_ignoring_case(file.name, name)) return &file;
  }
  return nullptr;
}

std::string WorldFolder::name_in_folder(std::string_view name) const {
  const WorldFile* file = find(name);
  return file ? file->name : std::string(name);
}

Outcome<std::unique_ptr<ByteSource>> WorldFolder::open(std::string_view name) {
  const WorldFile* file = find(name);
  if (!file) return Failure{"No such file or directory"};
  return std::unique_ptr<ByteSource>(new MemoryByteSource(file->stored));
}

std::vector<WorldLine> WorldFolder::lines(std::string_view name, std::size_t read_size) const {
  std::vector<WorldLine> lines;
  const WorldFile* file = find(name);
  if (!file) return lines;
  DataFile data(std::make_unique<MemoryByteSource>(file->stored));
  for_each_data_line(data, read_size, key_, [&](const DataLine& line) {
    lines.push_back(WorldLine{line.text, line.number, line.is_piece});
  });
  return lines;
}

std::string WorldFolder::plain_text(std::string_view name) const {
  const WorldFile* file = find(name);
  if (!file) return {};
  std::string stored = file->stored.substr(0, file->stored.find('\x1a'));
  return scramble_text(stored, key_);
}

int room_of_file_name(std::string_view name) {
  std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 5) return -1;
  std::string_view digits = name.substr(0, dot);
  std::string_view extension = name.substr(dot);
  if (!same_name_ignoring_case(extension, ".DAT")) return -1;
  if (digits.size() > 1 && digits[0] == '0') return -1;
  int room = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    room = room * 10 + (c - '0');
  }
  return room <= 32767 ? room : -1;
}

}  // namespace kadrune::tools
