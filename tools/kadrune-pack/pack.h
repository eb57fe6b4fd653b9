// kadrune-pack: turns plain text into data files and data files back into
// plain text.
//
// The line format is its own inverse, so one operation does both jobs; which
// side of a file is the plain one is only needed for the warnings, and is
// told from the bytes (see input_is_data_file). Everything here works on
// bytes or paths and reports through return values, so the tool's main only
// parses arguments and prints.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/scramble.h"
#include "platform/outcome.h"
#include "tool_files.h"

namespace kadrune::pack {

// The name that stands for standard input (as IN) or standard output (as
// OUT), and the label warnings use for standard input.
inline constexpr std::string_view STANDARD_STREAM = tools::STANDARD_STREAM;

// The command line:
//   kadrune-pack [--dir] [--] IN OUT
//   kadrune-pack -h | --help | -V | --version
// Any word that begins with '-', except "-" alone, is an option until "--";
// after "--" every word is a name. --dir may come before or after the
// names. --help and --version are used alone.
struct Arguments {
  enum class Form { pack_file, pack_folder, help, version };
  Form form = Form::pack_file;
  std::string in, out;  // IN and OUT, or SRC and OUT with --dir
};
// Arguments that cannot be used are a failure whose reason is one line, no
// line end.
Outcome<Arguments> parse_arguments(const std::vector<std::string>& args);

// Follows the error on its line.
inline constexpr std::string_view USAGE_SYNOPSIS =
    "kadrune-pack [--dir] [--] IN OUT | --help | --version";

struct PackResult {
  std::string bytes;                  // same size as the input
  std::vector<std::string> warnings;  // "FILE:LINE: message", no line end
  bool input_was_data_file = false;   // true: this run unpacked
};

// Transforms one file image and checks its plain side. file_label is the
// FILE part of the warnings.
PackResult pack_bytes(std::string_view in, const ScrambleKey& key, std::string_view file_label);

// True when the bytes look scrambled (see stored_look): most bytes other
// than 10, 13 and 26 have the high bit set. Empty input and ties count as
// plain.
bool input_is_data_file(std::string_view bytes);

// Warnings for the plain side of a file: one for each line that holds a byte
// in 128..255, and one for each line that holds a NUL. Lines are numbered
// from 1 and counted by line feeds.
std::vector<std::string> check_plain_text(std::string_view plain, std::string_view file_label);
// The same faults as line and message, for the checker's report.
struct PlainTextFault {
  std::size_t line;
  std::string message;
};
std::vector<PlainTextFault> plain_text_faults(std::string_view plain);

// What became of a file or of every file of a folder: a folder's files are
// done one by one, and each may fail on its own.
struct Report {
  std::vector<std::string> warnings;  // as in PackResult
  std::vector<std::string> errors;    // "cannot read x: reason", no prefix
  bool ok() const { return errors.empty(); }
};

// Packs the file in into the file out; either may be STANDARD_STREAM. A file
// out is written to a temporary file in its folder and renamed over out only
// once complete, so a failure leaves out as it was; when out is a link to a
// file, that file is replaced and the link kept. A device or a pipe as out
// is written into directly.
Report pack_file(const std::filesystem::path& in, const std::filesystem::path& out,
                 const ScrambleKey& key);

// Packs every regular file of folder src whose name does not start with '.'
// (no subfolders) into folder out under the same name, creating out when it
// is missing; the world's description, world.txt, is copied unchanged, for
// the engine never reads it. Files are done in name order; a failing file is
// reported and the others are still done.
// world.txt in any case: the title, author and blurb of a world, plain
// UTF-8 text that programs show about it.
bool is_world_description(std::string_view name);

Report pack_folder(const std::filesystem::path& src, const std::filesystem::path& out,
                   const ScrambleKey& key);

}  // namespace kadrune::pack
