#include "web_world.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "as_data_file.h"
#include "platform/install_paths.h"

namespace kadrune::web {

namespace {

// In one read of its size: a byte at a time, a world of a few megabytes
// took the module most of its start-up.
std::string read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::string bytes;
  if (!in) return bytes;
  std::streamoff size = in.tellg();
  if (size <= 0 || !in.seekg(0)) return bytes;
  bytes.resize(static_cast<std::size_t>(size));
  in.read(bytes.data(), size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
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
    pack::DataFileImage image = pack::as_data_file(name, read_whole(it->path()), key);
    for (const std::string& warning : image.warnings) console.warn("kadrune: " + warning + "\n");
    if (!image.was_plain) continue;
    std::ofstream out(it->path(), std::ios::binary | std::ios::trunc);
    out.write(image.bytes.data(), static_cast<std::streamsize>(image.bytes.size()));
  }
}

std::string world_folder_title(const std::string& folder) {
  std::ifstream file(std::filesystem::path(folder) / "world.txt", std::ios::binary);
  if (!file) return "";
  std::string head(200, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return world_title(head);
}

}  // namespace kadrune::web
