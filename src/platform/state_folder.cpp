/*
 * Chooses and creates the user's state folder, and turns a world's folder into a file name for use
 * there. The functions share no state: state_folder only computes a path, and make_state_folder
 * touches the disk. A world's folder goes through world_path before world_key, because the key
 * digests the path's text and two spellings would give two keys.
 */
#include "platform/state_folder.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kadrune {

Outcome<std::filesystem::path> state_folder(const char* xdg_state_home, const char* home) {
  // A relative or empty setting is no folder to keep anything in, and is
  // passed over.
  auto absolute = [](const char* value) { return value != nullptr && value[0] == '/'; };
  if (absolute(xdg_state_home)) return std::filesystem::path(xdg_state_home) / "kadrune";
  if (absolute(home)) return std::filesystem::path(home) / ".local" / "state" / "kadrune";
  return Failure{"neither XDG_STATE_HOME nor HOME is set to an absolute path"};
}

Status make_state_folder(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return Failure{"cannot make " + made.string() + " (" + std::strerror(errno) + ")"};
  }
  struct stat info;
  // EEXIST above also covers a plain file, so the type is checked here; stat follows links, so a
  // link to a folder passes.
  if (::stat(folder.c_str(), &info) != 0) {
    return Failure{"cannot reach " + folder.string() + " (" + std::strerror(errno) + ")"};
  }
  if (!S_ISDIR(info.st_mode)) return Failure{folder.string() + " is not a folder"};
  return Done{};
}

Outcome<std::string> world_path(const std::filesystem::path& folder) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(folder.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) {
    return Failure{"cannot resolve " + folder.string() + " (" + std::strerror(errno) + ")"};
  }
  return std::string(resolved.get());
}

std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t digest = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    // Without the cast, a signed char of 0x80 or more would sign-extend and change the digest's
    // upper bits.
    digest ^= static_cast<unsigned char>(c);
    digest *= 0x100000001b3ULL;
  }
  return digest;
}

std::string world_key(const std::string& path) {
  std::string last = std::filesystem::path(path).filename().string();
  std::string key;
  for (char c : last) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (plain && key.size() < 32) key += c;
  }
  // The path "/" has no last name, and a name may hold no plain character.
  if (key.empty()) key = "world";
  constexpr char DIGITS[] = "0123456789abcdef";
  const std::uint64_t digest = fnv1a_64(path);
  key += '-';
  // Shifts 60 down to 0 give sixteen digits, leading zeros kept, so a key has at most 32 + 1 + 16
  // = 49 characters.
  for (int shift = 60; shift >= 0; shift -= 4) key += DIGITS[(digest >> shift) & 0xF];
  return key;
}

}  // namespace kadrune
