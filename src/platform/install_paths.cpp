#include "platform/install_paths.h"

#include <algorithm>
#include <system_error>

namespace kadrune {

std::vector<std::filesystem::path> installed_worlds() {
  std::vector<std::filesystem::path> worlds;
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return worlds;
  std::filesystem::path folder =
      (program.parent_path() / KADRUNE_WORLDS_FROM_BINARY).lexically_normal();
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) worlds.push_back(it->path());
  }
  std::sort(worlds.begin(), worlds.end());
  return worlds;
}

}  // namespace kadrune
