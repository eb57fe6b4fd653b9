// What the saved-game files and the commit of a save both need of a folder
// reached by its descriptor.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace kadrune {

inline std::string error_text(int error_number) { return std::strerror(error_number); }

// The names in the folder, "." and ".." left out; none when it cannot be
// listed.
inline std::vector<std::string> names_in_folder(int folder) {
  std::vector<std::string> names;
  int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(listing);
  return names;
}

}  // namespace kadrune
