/*
 * Finds the game folders a player could start and words the message that lists them.
 * offered_worlds locates the running program through /proc/self/exe and scans folders placed
 * relative to it, taking each title from the start of a world.txt. no_game_text turns that result
 * into one ready-to-type command per world, with paths shortened and quoted for a shell. Disk
 * errors are not reported: they only leave worlds or titles out.
 */
#include "platform/install_paths.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

namespace kadrune {

namespace {

constexpr std::size_t TITLE_BYTES = 100;

std::vector<OfferedWorld> worlds_in(const std::filesystem::path& folder) {
  std::vector<OfferedWorld> worlds;
  std::error_code ec;
  // A folder that is missing or cannot be opened sets ec, so the loop never runs and the list
  // stays empty.
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, so that an entry whose type cannot be told is skipped without ending the
    // scan.
    std::error_code type_ec;
    if (!it->is_directory(type_ec)) continue;
    OfferedWorld world{it->path(), ""};
    // Read with stdio, as the program's other files are: the stream library
    // would bring its locales into the static program.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen((it->path() / "world.txt").c_str(), "rb"), &std::fclose);
    if (file) {
      std::string head(TITLE_BYTES + 1, '\0');
      // Shrunk to the bytes really read: leftover zero bytes of a short file would otherwise show
      // as '?' in the title.
      head.resize(std::fread(head.data(), 1, head.size(), file.get()));
      world.title = world_title(head);
    }
    worlds.push_back(std::move(world));
  }
  // A directory is read in no promised order; sorting keeps the message the same from run to run.
  std::sort(worlds.begin(), worlds.end(),
            [](const OfferedWorld& a, const OfferedWorld& b) { return a.folder < b.folder; });
  return worlds;
}

// The path as typed at a shell: relative to the current folder when it lies
// beneath it (a program gets a leading ./ so that the shell does not look for
// it on the PATH), in single quotes when it holds anything but the usual
// characters of a file name, control bytes shown as '?'.
std::string shell_path(const std::filesystem::path& path, const std::filesystem::path& current,
                       bool program) {
  std::filesystem::path shown = path;
  std::filesystem::path relative = path.lexically_relative(current);
  // From /a/b, the path /a/b/worlds/x gives worlds/x and is shortened, while /a/c gives ../c and
  // stays as it was.
  if (!current.empty() && !relative.empty() && *relative.begin() != "..") {
    shown = relative;
    if (program) shown = std::filesystem::path(".") / shown;
  }
  std::string text = shown.string();
  bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+:@%,=").find(c) != std::string_view::npos;
  });
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
      // and opens them again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += (byte < 32 || byte == 127) ? '?' : c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string no_game_text(const OfferedWorlds& offered, const std::filesystem::path& current) {
  std::string text = "kadrune: there is no game in the current folder.";
  if (!offered.worlds.empty()) {
    text += offered.from_build ? " The games of this build:\n" : " Installed games:\n";
    std::string command =
        offered.from_build ? shell_path(offered.program, current, true) : "kadrune";
    for (const OfferedWorld& world : offered.worlds) {
      std::string name = world.folder.filename().string();
      text += "  " + (world.title.empty() ? name : world.title + " (" + name + ")") + ": " +
              command + " --data " + shell_path(world.folder, current, false) + "\n";
    }
  } else {
    text += "\n";
  }
  return text + "kadrune --help tells of the options, --data among them.\n";
}

std::string world_title(std::string_view world_txt) {
  std::string_view line = world_txt.substr(0, world_txt.find('\n'));
  if (line.size() > TITLE_BYTES) line = line.substr(0, TITLE_BYTES);
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::string title;
  for (char c : line) {
    auto byte = static_cast<unsigned char>(c);
    title += (byte < 32 || byte == 127) ? '?' : c;
  }
  return title;
}

std::filesystem::path installed_web_player() {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // Folds the ".." by text alone, without asking the disk: /opt/bin/../share becomes /opt/share.
  return (program.parent_path() / KADRUNE_WEB_FROM_BINARY).lexically_normal();
}

OfferedWorlds offered_worlds() {
  OfferedWorlds offered;
  std::error_code ec;
  offered.program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return offered;
  std::filesystem::path here = offered.program.parent_path();
  offered.worlds = worlds_in(here / "worlds");
  // A worlds folder without any subfolder counts as none, and the installed worlds are tried
  // instead.
  if (!offered.worlds.empty()) {
    offered.from_build = true;
    return offered;
  }
  offered.worlds = worlds_in((here / KADRUNE_WORLDS_FROM_BINARY).lexically_normal());
  return offered;
}

}  // namespace kadrune
