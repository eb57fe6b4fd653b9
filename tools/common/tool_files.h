// Whole files in and out, for the tools: a file or standard input read at
// once, and bytes written so that a failure leaves the file as it was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kadrune::tools {

// The name that stands for standard input or output.
inline constexpr std::string_view STANDARD_STREAM = "-";

bool is_standard_stream(const std::filesystem::path& path);

// The most a tool reads of one input that has no bound of its own: a
// script, a file of moves or commands, a file kadrune-pack is given, a
// world's start-up script or text page.
inline constexpr std::size_t MAX_INPUT_BYTES = std::size_t{16} << 20;

// All the bytes of in (a file or STANDARD_STREAM); none, with the reason in
// error, when they cannot be read: "cannot open NAME: reason", "cannot read
// NAME: Is a directory", "NAME is larger than 16 MiB, ...". Never more than
// limit bytes are read: a larger file is refused without a read, and an
// endless source (a pipe, a device) once it has given more.
std::optional<std::string> read_input(const std::filesystem::path& in, std::string& error,
                                      std::size_t limit = MAX_INPUT_BYTES);

// The first bytes of a regular file, at most limit, and whether it holds
// more; none, with the reason in error ("NAME is a folder, not a file",
// "cannot open NAME: reason"), when it is no regular file or cannot be
// read. A named pipe is not waited on, and a device is never read.
struct FileStart {
  std::string bytes;
  bool cut = false;  // the file holds more than these
};
std::optional<FileStart> read_file_start(const std::filesystem::path& path, std::size_t limit,
                                         std::string& error);

// "16 MiB", "35690 bytes": a bound in words.
std::string size_in_words(std::size_t bytes);

// Writes bytes to out (a file or STANDARD_STREAM); the reason when it
// cannot. A file is written to a temporary file in its folder and renamed
// over out only once complete, so a failure leaves out as it was; when out
// is a link to a file, that file is replaced and the link kept. A device or
// a pipe is written into directly.
std::optional<std::string> write_output(const std::filesystem::path& out, std::string_view bytes);

}  // namespace kadrune::tools
