#include "pack.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <system_error>
#include <utility>

#include "shell/settings.h"

namespace kadrune::pack {

namespace {

constexpr int STDIN_FD = 0;
constexpr int STDOUT_FD = 1;

bool has_high_bit(unsigned char b) { return (b & 0x80) != 0; }

std::string hex_byte(unsigned char b) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text = "0x";
  text += digits[b >> 4];
  text += digits[b & 0x0F];
  return text;
}

std::string reason(int error_number) { return std::generic_category().message(error_number); }

std::string warning(std::string_view file_label, std::size_t line, std::string_view message) {
  std::string text(file_label);
  text += ':';
  text += std::to_string(line);
  text += ": ";
  text += message;
  return text;
}

bool is_standard_stream(const std::filesystem::path& path) {
  return path.native() == STANDARD_STREAM;
}

// Reads everything from an open descriptor; false with errno kept on a read
// error.
bool read_all(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// Writes all of bytes; false with errno kept on a write error.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Writes all of bytes and closes fd; 0, or the errno of the first failure.
int write_and_close(int fd, std::string_view bytes) {
  int failure = write_all(fd, bytes) ? 0 : errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  return failure;
}

std::optional<std::string> read_input(const std::filesystem::path& in, std::string& error) {
  std::string bytes;
  if (is_standard_stream(in)) {
    if (!read_all(STDIN_FD, bytes)) {
      error = "cannot read standard input: " + reason(errno);
      return std::nullopt;
    }
    return bytes;
  }
  int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + in.string() + ": " + reason(errno);
    return std::nullopt;
  }
  bool read_ok = read_all(fd, bytes);
  int read_errno = errno;
  ::close(fd);
  if (!read_ok) {
    error = "cannot read " + in.string() + ": " + reason(read_errno);
    return std::nullopt;
  }
  return bytes;
}

// Creates a new hidden file beside out, open for writing; -1 (and the
// reason in error) when no such file can be made.
int create_temporary(const std::filesystem::path& out, std::filesystem::path& temporary,
                     std::string& error) {
  static unsigned counter = 0;
  const std::string stem = "." + out.filename().string() + ".kadrune-pack-" +
                           std::to_string(static_cast<long>(::getpid())) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = out.parent_path() / (stem + std::to_string(counter++));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = reason(errno);
  return -1;
}

std::optional<std::string> write_output(const std::filesystem::path& out, std::string_view bytes) {
  if (is_standard_stream(out)) {
    if (!write_all(STDOUT_FD, bytes)) {
      return "cannot write standard output: " + reason(errno);
    }
    return std::nullopt;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(out, ec);  // follows links
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
    // A device or a pipe: there is no file to replace, so write into it.
    int fd = ::open(out.c_str(), O_WRONLY | O_CLOEXEC);
    int failure = fd < 0 ? errno : write_and_close(fd, bytes);
    if (failure != 0) {
      return "cannot write " + out.string() + ": " + reason(failure);
    }
    return std::nullopt;
  }
  // Through a link to a file, the file is replaced and the link stays.
  fs::path target = out;
  if (fs::is_regular_file(status) && fs::is_symlink(fs::symlink_status(out, ec))) {
    fs::path resolved = fs::canonical(out, ec);
    if (!ec) target = std::move(resolved);
  }

  std::string error;
  fs::path temporary;
  int fd = create_temporary(target, temporary, error);
  if (fd < 0) return "cannot write " + out.string() + ": " + error;
  if (int failure = write_and_close(fd, bytes); failure != 0) {
    ::unlink(temporary.c_str());
    return "cannot write " + out.string() + ": " + reason(failure);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int rename_errno = errno;
    ::unlink(temporary.c_str());
    return "cannot replace " + out.string() + ": " + reason(rename_errno);
  }
  return std::nullopt;
}

void append(std::vector<std::string>& to, std::vector<std::string> from) {
  for (auto& item : from) to.push_back(std::move(item));
}

}  // namespace

bool input_is_data_file(std::string_view bytes) {
  std::size_t counted = 0;
  std::size_t high = 0;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (is_unscrambled_byte(b)) continue;
    ++counted;
    if (has_high_bit(b)) ++high;
  }
  return high * 2 > counted;
}

std::vector<std::string> check_plain_text(std::string_view plain, std::string_view file_label) {
  std::vector<std::string> warnings;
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
      warnings.push_back(warning(file_label, line,
                                 "byte " + hex_byte(b) +
                                     " (128-255) cannot be stored in a data file; keep to 7-bit "
                                     "characters"));
    } else if (b == 0 && !nul_seen) {
      nul_seen = true;
      warnings.push_back(warning(file_label, line,
                                 "byte 0x00 (NUL) ends the line for the engine; the rest of the "
                                 "line would be lost"));
    }
  }
  return warnings;
}

PackResult pack_bytes(std::string_view in, const ScrambleKey& key, std::string_view file_label) {
  PackResult result;
  result.input_was_data_file = input_is_data_file(in);
  result.bytes = scramble_text(in, key);
  result.warnings = check_plain_text(
      result.input_was_data_file ? std::string_view(result.bytes) : in, file_label);
  return result;
}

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

Report pack_folder(const std::filesystem::path& src, const std::filesystem::path& out,
                   const ScrambleKey& key) {
  namespace fs = std::filesystem;
  Report report;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code type_ec;
    if (it->is_regular_file(type_ec)) names.push_back(std::move(name));
  }
  if (ec) {
    report.errors.push_back("cannot read folder " + src.string() + ": " + ec.message());
    return report;
  }
  std::sort(names.begin(), names.end());

  fs::create_directories(out, ec);
  if (!ec && !fs::is_directory(out, ec) && !ec) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) {
    report.errors.push_back("cannot create folder " + out.string() + ": " + ec.message());
    return report;
  }

  for (const std::string& name : names) {
    Report one = pack_file(src / name, out / name, key);
    append(report.warnings, std::move(one.warnings));
    append(report.errors, std::move(one.errors));
  }
  return report;
}

Outcome<Arguments> parse_arguments(const std::vector<std::string>& args) {
  Arguments parsed;
  auto refuse = [](std::string error) { return Failure{std::move(error)}; };
  bool options_ended = false;
  bool folder = false;
  std::string alone;  // the first --help or --version, as typed
  std::vector<std::string> names;
  for (const std::string& word : args) {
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
