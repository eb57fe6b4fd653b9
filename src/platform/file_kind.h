// What a name in a folder is, told in words for a message, when it is not
// the plain file a reader wants: a folder, a named pipe, a device, a link
// that leads nowhere. A reader that opens only regular files says this
// instead of "missing" about an entry that is there but holds no file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kadrune {

// None when path is a regular file (through any links) or when nothing of
// that name is there; else what it is, as "a folder", "a named pipe (FIFO)",
// "a device", "a socket", or "a link to TARGET, a device" (the link's own
// target, as it is written), "a link to TARGET that leads nowhere".
std::optional<std::string> not_a_file(const std::filesystem::path& path);

// The same for an open descriptor, which no link can stand for: none for a
// regular file.
std::optional<std::string> not_a_file(int fd);

}  // namespace kadrune
