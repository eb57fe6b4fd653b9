#include "web_world.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "as_data_file.h"
#include "platform/install_paths.h"

namespace kadrune::web {

namespace {

// The module's files are read and written with the C library's streams: the
// C++ ones set up their locales on first use, a few milliseconds of the
// page's start-up.
using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

File open_file(const std::filesystem::path& file, const char* mode) {
  return File(std::fopen(file.c_str(), mode), &std::fclose);
}

// At most limit bytes, in reads of a block (a byte at a time, a world of a
// few megabytes took the module most of its start-up); none when the file
// cannot be opened.
std::optional<std::string> read_head(const std::filesystem::path& file, std::size_t limit) {
  File in = open_file(file, "rb");
  if (!in) return std::nullopt;
  std::string bytes;
  constexpr std::size_t BLOCK = 64 * 1024;
  while (bytes.size() < limit) {
    const std::size_t at = bytes.size();
    bytes.resize(at + std::min(BLOCK, limit - at));
    const std::size_t got = std::fread(bytes.data() + at, 1, bytes.size() - at, in.get());
    bytes.resize(at + got);
    if (got == 0) break;
  }
  return bytes;
}

}  // namespace

void prepare_world_folder(const std::string& folder, const ScrambleKey& key, Console& console) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    std::string name = it->path().filename().string();
    pack::DataFileImage image =
        pack::as_data_file(name, read_head(it->path(), std::string().max_size()).value_or(""), key);
    for (const std::string& warning : image.warnings) console.warn("kadrune: " + warning + "\n");
    if (!image.was_plain) continue;
    if (File out = open_file(it->path(), "wb")) {
      std::fwrite(image.bytes.data(), 1, image.bytes.size(), out.get());
    }
  }
}

std::string world_folder_title(const std::string& folder) {
  std::optional<std::string> head = read_head(std::filesystem::path(folder) / "world.txt", 200);
  return head ? world_title(*head) : "";
}

}  // namespace kadrune::web
