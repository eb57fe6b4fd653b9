// kadrune-pack: the data preparation tool. Parses the arguments and prints;
// the work is done in pack.cpp.
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "pack.h"
#include "shell/settings.h"

#ifndef KADRUNE_VERSION
#error "KADRUNE_VERSION is defined by the build"
#endif

namespace {

constexpr std::string_view USAGE =
    "usage: kadrune-pack IN OUT\n"
    "       kadrune-pack --dir SRC OUT\n"
    "       kadrune-pack -h | --help | -V | --version\n"
    "\n"
    "Turns a plain text file into a data file, or a data file back into\n"
    "plain text: the transformation is its own inverse. '-' as IN reads\n"
    "standard input, '-' as OUT writes standard output.\n"
    "\n"
    "With --dir, every regular file of folder SRC whose name does not start\n"
    "with '.' is written under the same name into folder OUT, which is\n"
    "created when missing; world.txt, the world's description, is copied\n"
    "unchanged. Subfolders are left alone.\n"
    "\n"
    "A name that begins with '-' is given after '--', which ends the options.\n"
    "\n"
    "The key is KADRUNE_SCRAMBLE_KEY (exactly 24 ASCII letters) when that is\n"
    "set, else the engine's default key.\n";

// Wrong arguments have a code of their own, so a script can tell a mistyped call from a file that
// could not be done.
constexpr int EXIT_FAILED = 1;  // bad key, or a file could not be done
constexpr int EXIT_USAGE = 2;

}  // namespace

int main(int argc, char** argv) {
  namespace pack = kadrune::pack;
  // Skips the program's name. With argc 0 there is none, and the range must start at argv itself
  // to be empty instead of running backwards.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const kadrune::Outcome<pack::Arguments> arguments = pack::parse_arguments(args);
  if (!arguments) {
    std::cerr << "kadrune-pack: " << arguments.reason() << "; usage: " << pack::USAGE_SYNOPSIS
              << '\n';
    return EXIT_USAGE;
  }
  const pack::Arguments& parsed = *arguments;
  // Help and version are answered before the key is read, so a bad KADRUNE_SCRAMBLE_KEY cannot
  // keep them from printing.
  if (parsed.form == pack::Arguments::Form::help) {
    std::cout << USAGE;
    return EXIT_SUCCESS;
  }
  if (parsed.form == pack::Arguments::Form::version) {
    std::cout << "kadrune-pack " << KADRUNE_VERSION << '\n';
    return EXIT_SUCCESS;
  }

  // getenv gives null when the variable is unset. A key that is refused ends the program here,
  // before any file is touched.
  auto key = kadrune::scramble_key_setting(std::getenv("KADRUNE_SCRAMBLE_KEY"));
  if (!key) {
    std::cerr << "kadrune-pack: " << key.reason() << '\n';
    return EXIT_FAILED;
  }

  const std::filesystem::path in(parsed.in);
  const std::filesystem::path out(parsed.out);
  // No direction is passed on, because the same transformation packs and unpacks; the form only
  // decides between a folder and a single file.
  pack::Report report = parsed.form == pack::Arguments::Form::pack_folder
                            ? pack::pack_folder(in, out, *key)
                            : pack::pack_file(in, out, *key);
  // Messages go to standard error because standard output may be carrying the file itself, when
  // OUT is '-'. Warnings are printed as they come, errors with the program's name in front.
  for (const auto& line : report.warnings) std::cerr << line << '\n';
  for (const auto& line : report.errors) {
    std::cerr << "kadrune-pack: " << line << '\n';
  }
  return report.ok() ? EXIT_SUCCESS : EXIT_FAILED;
}
