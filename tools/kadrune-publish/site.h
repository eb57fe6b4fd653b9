// kadrune-publish's work: a world folder read, its plain files packed, and a
// site written that plays it in a browser: the installed browser player's
// files, the world archive and an index.html that opens it, titled from the
// world's world.txt; or one HTML file that holds all of them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/scramble.h"
#include "platform/outcome.h"

namespace kadrune::publish {

// A world folder as a site carries it: its files, each as the page reads it
// (plain files packed with the built-in key, the key the page reads with;
// data files scrambled with read_key, KADRUNE_SCRAMBLE_KEY's, scrambled
// again with the built-in one), and what packing warned of.
struct PublishedWorld {
  std::string folder_name;
  std::string title;  // world.txt's first line; empty when it has none
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> warnings;
};

// The files of folder (regular files not starting with '.', no subfolders),
// at most 256 of at most 16 MB each and 64 MB together, as a page can open
// them. A folder that lacks a file the game needs is refused, with the
// engine's list of them.
Outcome<PublishedWorld> read_world(const std::filesystem::path& folder,
                                   const ScrambleKey& read_key);

// The page's files in the installed player's folder: its template,
// page.html, and the style sheets, the game's WebAssembly and the scripts
// that it names.
struct Player {
  std::filesystem::path folder;
  std::string page;
  std::vector<std::string> styles, modules, scripts;
};
Outcome<Player> read_player(const std::filesystem::path& folder);

// Writes the site into out_folder, created when missing; files of the same
// names there are replaced, others left alone. Returns the files written.
Outcome<std::vector<std::string>> write_site(const Player& player, const PublishedWorld& world,
                                             const std::filesystem::path& out_folder,
                                             bool single_file);

}  // namespace kadrune::publish
