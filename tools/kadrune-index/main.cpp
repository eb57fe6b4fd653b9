// kadrune-index: writes an index page of a world, with a map of its rooms.
// Parses the arguments, runs the steps and tells what failed; the index is
// gathered in world_index.cpp, drawn in map_graph.cpp and written in
// index_page.cpp.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "index_page.h"
#include "map_graph.h"
#include "tool_command_line.h"
#include "tool_files.h"
#include "walkthrough.h"
#include "world_facts.h"
#include "world_index.h"

#ifndef KADRUNE_VERSION
#error "KADRUNE_VERSION is defined by the build"
#endif

namespace {

constexpr std::string_view USAGE =
    "usage: kadrune-index [--coverage WALK] [--] WORLD OUTDIR\n"
    "       kadrune-index -h | --help | -V | --version\n"
    "\n"
    "Writes OUTDIR/index.html, one page about the world in folder WORLD (plain\n"
    "sources or scrambled data files): a map of its rooms and the exits its\n"
    "rules make, each room's rules with FILE:LINE, the items, persons, flags,\n"
    "words and text pages, and where each is set, tested and moved. Beside it\n"
    "go map.dot and map.svg, the map drawn by Graphviz's dot (Debian: the\n"
    "package graphviz; KADRUNE_DOT names another program). With --coverage,\n"
    "the kadrune-test script WALK is played and each rule line is marked as\n"
    "fired or not. Exit code 1 when WALK fails or a file cannot be written.\n"
    "\n"
    "The key is KADRUNE_SCRAMBLE_KEY (exactly 24 ASCII letters) when that is\n"
    "set, else the engine's default key.\n";

constexpr std::string_view SYNOPSIS = "kadrune-index [--coverage WALK] [--] WORLD OUTDIR";
constexpr int EXIT_FAILED = 1;
// Also returned when the world or the walkthrough script cannot be read or parsed, that is, before
// anything is written to OUTDIR.
constexpr int EXIT_USAGE = 2;
// A map dot draws for the largest world stays far below this.
constexpr std::uintmax_t MAX_SVG_BYTES = 32u << 20;

// Returns the exit code so that main can report and leave in one statement.
int usage_error(const std::string& what) {
  std::cerr << "kadrune-index: " << what << "; usage: " << SYNOPSIS << '\n';
  return EXIT_USAGE;
}

// Prints the error itself; callers only have to choose the exit code.
bool write(const std::filesystem::path& path, const std::string& bytes) {
  if (auto error = kadrune::tools::write_output(path, bytes)) {
    std::cerr << "kadrune-index: " << *error << '\n';
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  namespace walk = kadrune::walkthrough;
  namespace index = kadrune::index;
  constexpr kadrune::tools::ToolOption OPTIONS[] = {{"--coverage", true}};
  auto command_line = kadrune::tools::read_tool_command_line(argc, argv, OPTIONS);
  if (!command_line) return usage_error(command_line.reason());
  // Answered before the operands are counted, so that help and version work without a WORLD or
  // OUTDIR.
  if (kadrune::tools::answered_help_or_version(*command_line, "kadrune-index", USAGE,
                                               KADRUNE_VERSION)) {
    return EXIT_SUCCESS;
  }
  std::optional<std::string> walkthrough;
  for (const auto& [option, value] : command_line->options) {
    // Each match overwrites the one before, so the last in the list counts.
    if (option == "--coverage") walkthrough = value;
  }
  const std::vector<std::string>& names = command_line->operands;
  if (names.size() != 2) return usage_error("a world folder and an output folder are needed");
  const std::filesystem::path folder(names[0]);
  const std::filesystem::path out(names[1]);

  auto world = kadrune::tools::read_world_with_key_setting(folder);
  if (!world) {
    std::cerr << "kadrune-index: " << world.reason() << '\n';
    return EXIT_USAGE;
  }
  // Only a failed walkthrough changes this. The page is still written then, and the code is
  // returned at the very end; a map that could not be drawn leaves it at success.
  int code = EXIT_SUCCESS;
  kadrune::check::WorldFacts facts;
  // This call cannot be dropped as a mere check: index_world takes the facts gathered here. Errors
  // in the report lead to a message, not to an exit.
  kadrune::check::Report report = kadrune::check::check_world(**world, facts);
  if (report.errors() > 0) {
    std::cerr << "kadrune-index: " << folder.string() << " has " << report.errors()
              << (report.errors() == 1 ? " fault" : " faults")
              << " that kadrune-check tells; the index shows the world as the engine reads it\n";
  }

  // Unset means that no walkthrough was played; an empty set means that one was and no rule line
  // was left unfired. The index needs the two kept apart.
  std::optional<std::set<std::string>> never_fired;
  if (walkthrough) {
    auto text = kadrune::tools::read_whole_file(*walkthrough);
    if (!text) {
      std::cerr << "kadrune-index: the script: " << text.reason() << '\n';
      return EXIT_USAGE;
    }
    auto script = walk::parse_script(*text, *walkthrough);
    if (!script) {
      std::cerr << script.reason() << '\n';
      return EXIT_USAGE;
    }
    walk::Result result = walk::run_script(**world, *script, *walkthrough, {.coverage = true});
    if (!result.passed) {
      std::cerr << result.failure
                << "kadrune-index: the walkthrough failed; rules are marked as far as it went\n";
      code = EXIT_FAILED;
    }
    never_fired.emplace(result.never_fired.begin(), result.never_fired.end());
  }

  index::WorldIndex world_index = index::index_world(**world, facts, never_fired);
  // Without this name the page shows neither the count of fired lines nor the Fired column.
  if (walkthrough) world_index.walkthrough = *walkthrough;

  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  // The error code is tested and not the return value, which is false as well when the folder is
  // already there.
  if (ec) {
    std::cerr << "kadrune-index: cannot make the folder " << out.string() << ": " << ec.message()
              << '\n';
    return EXIT_FAILED;
  }
  const std::filesystem::path dot_file = out / "map.dot", svg_file = out / "map.svg";
  // Must be on disk before render_svg, which is given the path and not the text.
  if (!write(dot_file, index::map_dot(world_index))) return EXIT_FAILED;
  std::string svg, no_map;
  kadrune::Status drawn = index::render_svg(dot_file, svg_file);
  if (!drawn) {
    no_map = drawn.reason();
    // Clears away a partly written picture or one left by an earlier run, which would not fit the
    // new map.dot. ec is not read, as there may be nothing to remove.
    std::filesystem::remove(svg_file, ec);
    std::cerr << "kadrune-index: " << no_map
              << " (Debian: apt-get install graphviz); the page is written without the map's "
                 "picture, and map.dot holds the graph\n";
  } else if (std::filesystem::file_size(svg_file, ec) > MAX_SVG_BYTES || ec) {
    // The limit is 33,554,432 bytes: a drawing of just that size still goes in, one byte more does
    // not. map.svg itself stays beside the page.
    no_map = "dot's drawing is too large to put in the page";
  } else if (auto bytes = kadrune::tools::read_whole_file(svg_file)) {
    svg = std::move(*bytes);
  } else {
    no_map = "cannot read " + svg_file.string();
  }
  // Written last, once it is settled whether the page gets the drawing or the reason for its
  // absence.
  if (!write(out / index::PAGE_NAME, index::index_page(world_index, svg, no_map))) {
    return EXIT_FAILED;
  }
  return code;
}
