// kadrune-publish: writes a site that plays a world in a web browser. Reads
// the command line and prints; the work is done in site.cpp.
#include <array>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/install_paths.h"
#include "shell/settings.h"
#include "site.h"
#include "tool_command_line.h"

#ifndef KADRUNE_VERSION
#error "KADRUNE_VERSION is defined by the build"
#endif

namespace {

// USAGE opens with the same words and OPTIONS in main names the options again, so a new option
// goes into all three.
constexpr std::string_view SYNOPSIS =
    "kadrune-publish [--single-file] [--player DIR] [--] WORLD OUTDIR";

constexpr std::string_view USAGE =
    "usage: kadrune-publish [--single-file] [--player DIR] [--] WORLD OUTDIR\n"
    "       kadrune-publish -h | --help | -V | --version\n"
    "\n"
    "Writes into folder OUTDIR (created when missing) a site that plays the\n"
    "world in folder WORLD in a web browser: the browser player's files, the\n"
    "world archive (a .zip of the world's data files, plain ones packed) and\n"
    "an index.html that opens it, titled from the world's world.txt. Any\n"
    "static web host serves it as it is. Files of the same names in OUTDIR\n"
    "are replaced; others are left alone.\n"
    "\n"
    "With --single-file, OUTDIR/index.html alone holds everything, for a host\n"
    "that takes one file, or to be opened from a disk.\n"
    "\n"
    "The player is the one installed with kadrune (share/kadrune/web beside\n"
    "its bin folder), or the folder --player names (build-web/player of a\n"
    "web build).\n"
    "\n"
    "Data files scrambled with KADRUNE_SCRAMBLE_KEY (exactly 24 ASCII letters)\n"
    "are read with it when it is set; the page reads them with the engine's\n"
    "default key, and they are written with that one.\n";

// The exit codes tell a job that failed from a command line that could not be used; a bad
// KADRUNE_SCRAMBLE_KEY counts as the first.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int refuse_usage(std::string_view reason) {
  std::cerr << "kadrune-publish: " << reason << "; usage: " << SYNOPSIS << '\n';
  return EXIT_USAGE;
}

}  // namespace

// Key, player and world are all read before write_site is called, so a failure in any of them
// leaves OUTDIR as it was.
int main(int argc, char** argv) {
  namespace publish = kadrune::publish;
  constexpr std::array OPTIONS = {kadrune::tools::ToolOption{"--single-file", false},
                                  kadrune::tools::ToolOption{"--player", true}};
  auto command_line = kadrune::tools::read_tool_command_line(argc, argv, OPTIONS);
  if (!command_line) return refuse_usage(command_line.reason());
  // Asked before the operands are counted, since a lone --help has none and would be refused.
  if (kadrune::tools::answered_help_or_version(*command_line, "kadrune-publish", USAGE,
                                               KADRUNE_VERSION)) {
    return EXIT_SUCCESS;
  }
  if (command_line->operands.size() != 2)
    return refuse_usage("give the world's folder and the site's folder");
  // The installed player is the default, and --player replaces it; were the list to hold several,
  // the last would win.
  std::filesystem::path player_folder = kadrune::installed_web_player();
  for (const auto& [option, value] : command_line->options) {
    if (option == "--player") player_folder = value;
  }

  // std::getenv gives null when the variable is unset, and that is passed on as it is. The key
  // serves only to read the world; the site's copy is packed with the built-in one.
  kadrune::Outcome<kadrune::ScrambleKey> key =
      kadrune::scramble_key_setting(std::getenv("KADRUNE_SCRAMBLE_KEY"));
  if (!key) {
    std::cerr << "kadrune-publish: " << key.reason() << '\n';
    return EXIT_FAILED;
  }
  kadrune::Outcome<publish::Player> player = publish::read_player(player_folder);
  if (!player) {
    std::cerr << "kadrune-publish: no browser player in " << player_folder.string() << " ("
              << player.reason() << "); cmake --install of the web build puts it there, or "
              << "--player names one\n";
    return EXIT_FAILED;
  }
  kadrune::Outcome<publish::PublishedWorld> world =
      publish::read_world(command_line->operands[0], *key);
  if (!world) {
    std::cerr << "kadrune-publish: " << world.reason() << '\n';
    return EXIT_FAILED;
  }
  // Warnings do not stop the site from being written. They go to the error stream, which leaves
  // standard output to the closing line.
  for (const std::string& warning : world->warnings)
    std::cerr << "kadrune-publish: " << warning << '\n';
  const std::filesystem::path out = command_line->operands[1];
  auto written = publish::write_site(*player, *world, out, command_line->has("--single-file"));
  if (!written) {
    std::cerr << "kadrune-publish: " << written.reason() << '\n';
    return EXIT_FAILED;
  }
  // An untitled world goes by its folder's name, as in the page's title. With --single-file the
  // list is index.html alone; otherwise the player's files and the archive come before it.
  std::cout << "kadrune-publish: " << (world->title.empty() ? world->folder_name : world->title)
            << " written to " << out.string() << ':';
  for (const std::string& name : *written) std::cout << ' ' << name;
  std::cout << '\n';
  return EXIT_SUCCESS;
}
