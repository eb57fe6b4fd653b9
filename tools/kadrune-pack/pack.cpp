/*
 * Scrambles or unscrambles bytes, files and folders, and parses the command line for it. At the
 * centre is pack_bytes, which runs the same transform in both directions and then checks whichever
 * side is plain. The file form puts reading and writing around it; the folder form runs that for
 * each name but world.txt and joins the reports, so one failing file does not stop the next.
 */
#include "pack.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/data_directory.h"
#include "shell/settings.h"
#include "tool_files.h"

namespace kadrune::pack {

using tools::is_standard_stream;
using tools::read_input;
using tools::write_output;

namespace {

bool has_high_bit(unsigned char b) { return (b & 0x80) != 0; }

// The byte is split into two 4-bit halves that index digits: 233 gives 14 and 9, so the text is
// 0xE9. Taking an unsigned char keeps the shifted half within 0 to 15.
std::string hex_byte(unsigned char b) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text = "0x";
  text += digits[b >> 4];
  text += digits[b & 0x0F];
  return text;
}

std::string warning(std::string_view file_label, std::size_t line, std::string_view message) {
  std::string text(file_label);
  text += ':';
  text += std::to_string(line);
  text += ": ";
  text += message;
  return text;
}

void append(std::vector<std::string>& to, std::vector<std::string> from) {
  for (auto& item : from) to.push_back(std::move(item));
}

}  // namespace

bool input_is_data_file(std::string_view bytes) {
  return stored_look(bytes) == StoredLook::Scrambled;
}

// One pass, with two flags that each line feed clears, so a line gives at most two faults however
// many bad bytes it holds. A line with 0xE9 and then 0xFC names 0xE9 alone.
std::vector<PlainTextFault> plain_text_faults(std::string_view plain) {
  std::vector<PlainTextFault> faults;
  std::size_t line = 1;
  bool high_seen = false;
  bool nul_seen = false;
  for (char c : plain) {
    auto b = static_cast<unsigned char>(c);
    if (b == 10) {
      ++line;
      high_seen = false;
      nul_seen = false;
    } else if (has_high_bit(b) && !high_seen) {
      high_seen = true;
      faults.push_back({line, "byte " + hex_byte(b) +
                                  " (128-255) cannot be stored in a data file; keep to 7-bit "
                                  "characters"});
    } else if (b == 0 && !nul_seen) {
      nul_seen = true;
      faults.push_back(
          {line,
           "byte 0x00 (NUL) ends the line for the engine; the rest of the line would be lost"});
    }
  }
  return faults;
}

std::vector<std::string> check_plain_text(std::string_view plain, std::string_view file_label) {
  std::vector<std::string> warnings;
  for (const PlainTextFault& fault : plain_text_faults(plain)) {
    warnings.push_back(warning(file_label, fault.line, fault.message));
  }
  return warnings;
}

PackResult pack_bytes(std::string_view in, const ScrambleKey& key, std::string_view file_label) {
  PackResult result;
  result.input_was_data_file = input_is_data_file(in);
  result.bytes = scramble_text(in, key);
  // When the input was scrambled its plain side is the output, so the check reads result.bytes;
  // otherwise it reads the input itself. Warnings never hold back the bytes.
  result.warnings = check_plain_text(
      result.input_was_data_file ? std::string_view(result.bytes) : in, file_label);
  return result;
}

// The input is held whole in memory before the output is touched, so both paths may name the same
// file.
Report pack_file(const std::filesystem::path& in, const std::filesystem::path& out,
                 const ScrambleKey& key) {
  Report report;
  std::string error;
  std::optional<std::string> bytes = read_input(in, error);
  if (!bytes) {
    report.errors.push_back(std::move(error));
    return report;
  }
  PackResult packed =
      pack_bytes(*bytes, key, is_standard_stream(in) ? STANDARD_STREAM : in.native());
  report.warnings = std::move(packed.warnings);
  if (auto write_error = write_output(out, packed.bytes)) {
    report.errors.push_back(std::move(*write_error));
  }
  return report;
}

bool is_world_description(std::string_view name) {
  return same_name_ignoring_case(name, "world.txt");
}

namespace {

// A file that is not a data file goes over as it is.
Report copy_unchanged(const std::filesystem::path& in, const std::filesystem::path& out) {
  Report report;
  std::string error;
  std::optional<std::string> bytes = read_input(in, error);
  if (!bytes) {
    report.errors.push_back(std::move(error));
  } else if (auto write_error = write_output(out, *bytes)) {
    report.errors.push_back(std::move(*write_error));
  }
  return report;
}

}  // namespace

// Names are gathered in full before anything is written, so files made during the run cannot join
// the walk when out is the same folder as src.
Report pack_folder(const std::filesystem::path& src, const std::filesystem::path& out,
                   const ScrambleKey& key) {
  namespace fs = std::filesystem;
  Report report;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    // A separate error code, so that an entry whose type cannot be read is skipped and does not
    // end the walk.
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) names.push_back(std::move(name));
  }
  if (ec) {
    report.errors.push_back("cannot read folder " + src.string() + ": " + ec.message());
    return report;
  }
  // Folder iteration has no fixed order. The sort goes by byte value, so B.txt comes before a.txt.
  std::sort(names.begin(), names.end());

  fs::create_directories(out, ec);
  // Covers an out that exists but is no folder. If is_directory itself fails, the last test keeps
  // its reason in ec from being overwritten.
  if (!ec && !fs::is_directory(out, ec) && !ec) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) {
    report.errors.push_back("cannot create folder " + out.string() + ": " + ec.message());
    return report;
  }

  for (const std::string& name : names) {
    Report one = is_world_description(name) ? copy_unchanged(src / name, out / name)
                                            : pack_file(src / name, out / name, key);
    append(report.warnings, std::move(one.warnings));
    append(report.errors, std::move(one.errors));
  }
  return report;
}

// One pass sorts the words into names and flags, and a bad option is refused at once, even after
// --help. For --dir -- -a b the names are -a and b, and the form is pack_folder.
Outcome<Arguments> parse_arguments(const std::vector<std::string>& args) {
  Arguments parsed;
  auto refuse = [](std::string error) { return Failure{std::move(error)}; };
  bool options_ended = false;
  bool folder = false;
  std::string alone;  // the first --help or --version, as typed
  std::vector<std::string> names;
  for (const std::string& word : args) {
    // The length test makes '-' and an empty word names, and it has to come before word[0] is
    // read.
    if (options_ended || word.size() < 2 || word[0] != '-') {
      names.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "--dir") {
      folder = true;
    } else if (word == "--help" || word == "-h" || word == "--version" || word == "-V") {
      if (alone.empty()) {
        alone = word;
        parsed.form =
            word == "--help" || word == "-h" ? Arguments::Form::help : Arguments::Form::version;
      }
    } else if (word.starts_with("--dir=") || word.starts_with("--help=") ||
               word.starts_with("--version=")) {
      return refuse(word.substr(0, word.find('=')) + " takes no value");
    } else {
      return refuse("unknown option " + quoted_argument(word));
    }
  }
  if (!alone.empty()) {
    // Each word counts here, so --help -- is refused too. The test comes before the count of
    // names, which would refuse a lone --help.
    if (args.size() != 1) return refuse(alone + " is used alone");
    return parsed;
  }
  if (names.size() < 2) {
    return refuse(folder ? "--dir needs SRC and OUT" : "IN and OUT are needed");
  }
  if (names.size() > 2) return refuse("extra argument " + quoted_argument(names[2]));
  if (folder && (names[0] == STANDARD_STREAM || names[1] == STANDARD_STREAM)) {
    return refuse("--dir cannot use '-' (standard input or output)");
  }
  parsed.form = folder ? Arguments::Form::pack_folder : Arguments::Form::pack_file;
  parsed.in = names[0];
  parsed.out = names[1];
  return parsed;
}

}  // namespace kadrune::pack
