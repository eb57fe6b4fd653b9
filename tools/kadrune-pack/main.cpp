// kadrune-pack: the data preparation tool. Parses the arguments and prints;
// the work is done in pack.cpp.
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "pack.h"

#ifndef KADRUNE_VERSION
#error "KADRUNE_VERSION is defined by the build"
#endif

namespace {

constexpr std::string_view USAGE =
    "usage: kadrune-pack IN OUT\n"
    "       kadrune-pack --dir SRC OUT\n"
    "       kadrune-pack --help | --version\n"
    "\n"
    "Turns a plain text file into a data file, or a data file back into\n"
    "plain text: the transformation is its own inverse. '-' as IN reads\n"
    "standard input, '-' as OUT writes standard output.\n"
    "\n"
    "With --dir, every regular file of folder SRC whose name does not start\n"
    "with '.' is written under the same name into folder OUT, which is\n"
    "created when missing. Subfolders are left alone.\n"
    "\n"
    "The key is KADRUNE_SCRAMBLE_KEY (exactly 24 ASCII letters) when that is\n"
    "set, else the engine's default key.\n";

constexpr int EXIT_FAILED = 1;  // bad key, or a file could not be done
constexpr int EXIT_USAGE = 2;

// Anything that starts with '-' but is not "-" alone.
bool is_option(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

int usage_error() {
  std::cerr << USAGE;
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  namespace pack = kadrune::pack;
  std::vector<std::string_view> args(argv + 1, argv + argc);

  if (args.size() == 1 && args[0] == "--help") {
    std::cout << USAGE;
    return EXIT_SUCCESS;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "kadrune-pack " << KADRUNE_VERSION << '\n';
    return EXIT_SUCCESS;
  }

  bool folder = !args.empty() && args[0] == "--dir";
  if (folder) args.erase(args.begin());
  if (args.size() != 2 || is_option(args[0]) || is_option(args[1])) {
    return usage_error();
  }
  if (folder && (args[0] == pack::STANDARD_STREAM || args[1] == pack::STANDARD_STREAM)) {
    return usage_error();
  }

  auto key = pack::key_from_environment(std::getenv("KADRUNE_SCRAMBLE_KEY"));
  if (!key) {
    std::cerr << "kadrune-pack: " << pack::BAD_KEY_MESSAGE << '\n';
    return EXIT_FAILED;
  }

  const std::filesystem::path in(args[0]);
  const std::filesystem::path out(args[1]);
  pack::Report report = folder ? pack::pack_folder(in, out, *key) : pack::pack_file(in, out, *key);
  for (const auto& line : report.warnings) std::cerr << line << '\n';
  for (const auto& line : report.errors) {
    std::cerr << "kadrune-pack: " << line << '\n';
  }
  return report.ok() ? EXIT_SUCCESS : EXIT_FAILED;
}
