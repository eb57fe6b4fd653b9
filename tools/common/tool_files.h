// Whole files in and out, for the tools: a file or standard input read at
// once, and bytes written so that a failure leaves the file as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kadrune::tools {

// The name that stands for standard input or output.
inline constexpr std::string_view STANDARD_STREAM = "-";

bool is_standard_stream(const std::filesystem::path& path);

// All the bytes of in (a file or STANDARD_STREAM); none, with the reason in
// error ("cannot open NAME: reason"), when they cannot be read.
std::optional<std::string> read_input(const std::filesystem::path& in, std::string& error);

// Writes bytes to out (a file or STANDARD_STREAM); the reason when it
// cannot. A file is written to a temporary file in its folder and renamed
// over out only once complete, so a failure leaves out as it was; when out
// is a link to a file, that file is replaced and the link kept. A device or
// a pipe is written into directly.
std::optional<std::string> write_output(const std::filesystem::path& out, std::string_view bytes);

}  // namespace kadrune::tools
