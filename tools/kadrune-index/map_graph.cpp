/*
 * Turns a WorldIndex into a directed graph in dot's language, and runs dot as a child process to
 * lay such a graph out. map_dot writes the rooms as nodes first and then the exits as edges, which
 * refer to the nodes by names made of r and the room number. It returns text, so a caller has to
 * store that in a file before render_svg can hand it to dot. The links find their places only if
 * the page builds its ids with the same anchor functions.
 */
#include "map_graph.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace kadrune::index {

namespace {

// A string of the dot language: quoted, with '"' and '\' escaped, a line
// feed as dot's line break \n and other control bytes as blanks.
std::string dot_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    // Without the cast, a signed char would make the bytes above 0x7F negative, and UTF-8 letters
    // would turn into blanks.
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    out += c;
  }
  return out + "\"";
}

std::string lines_label(const std::vector<std::string>& lines) {
  std::string label;
  for (const std::string& line : lines) {
    if (!label.empty()) label += '\n';
    label += line;
  }
  return label;
}

std::string dot_label(const std::vector<std::string>& lines) {
  return dot_string(lines_label(lines));
}

constexpr std::size_t MAX_GUARDS = 3;

// Joins the phrases on one line and gives each guard its own, up to MAX_GUARDS: five guards show
// as three and then "and 2 more". An exit after ELSE without phrases reads "else of the rule".
std::vector<std::string> exit_label(const Exit& exit) {
  std::vector<std::string> lines;
  std::string phrases;
  for (const std::string& phrase : exit.phrases) phrases += (phrases.empty() ? "" : " + ") + phrase;
  if (exit.when_failed) phrases = "else of " + (phrases.empty() ? std::string("the rule") : phrases);
  if (!phrases.empty()) lines.push_back(phrases);
  for (std::size_t i = 0; i < exit.guards.size() && i < MAX_GUARDS; ++i) {
    lines.push_back(exit.guards[i]);
  }
  if (exit.guards.size() > MAX_GUARDS) {
    lines.push_back("and " + std::to_string(exit.guards.size() - MAX_GUARDS) + " more");
  }
  return lines;
}

}  // namespace

// The underscore is escaped too, so within one kind two names never share an id: "A B_" of kind
// "line" becomes line-A_20B_5F.
std::string anchor(std::string_view kind, std::string_view name) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string id(kind);
  id += '-';
  for (char c : name) {
    auto b = static_cast<unsigned char>(c);
    bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '.' || c == '-';
    if (kept) {
      id += c;
    } else {
      id += '_';
      id += digits[b >> 4];
      id += digits[b & 0x0F];
    }
  }
  return id;
}

std::string line_anchor(std::string_view file, int line) {
  return anchor("line", file) + "-" + std::to_string(line);
}

std::string map_dot(const WorldIndex& index) {
  std::string dot =
      "digraph map {\n"
      "  graph [fontname=\"Helvetica\", fontsize=10, rankdir=LR, nodesep=0.3, ranksep=0.6];\n"
      "  node [fontname=\"Helvetica\", fontsize=10, shape=box, style=\"rounded,filled\", "
      "fillcolor=\"#ffffff\"];\n"
      "  edge [fontname=\"Helvetica\", fontsize=8, color=\"#555555\"];\n";
  for (const auto& [number, room] : index.rooms) {
    std::vector<std::string> label{std::to_string(number) + (room.name.empty() ? "" : " " + room.name)};
    std::vector<std::string> marks;
    if (room.start) marks.push_back("start");
    if (!room.led_to && !room.start) marks.push_back("no rule leads here");
    if (room.ends_game) marks.push_back("DIE or STOP");
    if (room.file.empty()) marks.push_back("no room file");
    std::string marked;
    for (const std::string& mark : marks) marked += (marked.empty() ? "(" : ", ") + mark;
    if (!marked.empty()) label.push_back(marked + ")");
    std::string style = "rounded,filled";
    std::string fill = "#ffffff";
    std::string extra;
    if (room.start) {
      style += ",bold";
      fill = "#d6e9ff";
      extra += ", peripheries=2";
    }
    // Set after the start colour, so a start room whose rules end the game gets this fill and
    // still keeps its bold double border.
    if (room.ends_game) fill = "#f8d0c8";
    if (!room.led_to && !room.start) style += ",dashed";
    if (room.file.empty()) style += ",dotted";
    dot += "  r" + std::to_string(number) + " [id=" + dot_string("map-room-" + std::to_string(number)) +
           ", label=" + dot_label(label) + ", style=" + dot_string(style) +
           ", fillcolor=" + dot_string(fill) + extra +
           ", URL=" + dot_string(std::string(PAGE_NAME) + "#" + anchor("room", std::to_string(number))) +
           ", target=\"_top\", tooltip=" + dot_string("room " + std::to_string(number)) + "];\n";
  }
  // The shared node is written only when some exit starts from every room; otherwise it would
  // stand in the map unconnected.
  bool general = false;
  for (const Exit& exit : index.exits) general = general || exit.from < 0;
  if (general) {
    dot += "  every [id=\"map-every-room\", label=\"every room\\n(" + index.general_file + ")\", shape=ellipse, style=\"dashed\", URL=" +
           dot_string(std::string(PAGE_NAME) + "#general") + ", target=\"_top\"];\n";
  }
  for (std::size_t i = 0; i < index.exits.size(); ++i) {
    const Exit& exit = index.exits[i];
    std::string from = exit.from < 0 ? "every" : "r" + std::to_string(exit.from);
    std::string place = exit.at.file + ":" + std::to_string(exit.at.line);
    // Ids count from 1, so exits[0] is map-exit-1. index_world enters each exit's target among the
    // rooms; dot would otherwise make up a bare node for it.
    dot += "  " + from + " -> r" + std::to_string(exit.to) + " [id=" +
           dot_string("map-exit-" + std::to_string(i + 1)) + ", label=" + dot_label(exit_label(exit)) +
           ", URL=" +
           dot_string(std::string(PAGE_NAME) + "#" + line_anchor(exit.at.file, exit.at.line)) +
           ", target=\"_top\", tooltip=" + dot_string(place) +
           (exit.when_failed ? ", style=dashed" : "") + "];\n";
  }
  dot += "}\n";
  return dot;
}

std::string dot_program() {
  const char* named = std::getenv("KADRUNE_DOT");
  // A variable set to nothing counts as unset.
  return named != nullptr && *named != '\0' ? named : "dot";
}

Status render_svg(const std::filesystem::path& dot_file, const std::filesystem::path& svg_file) {
  const std::string program = dot_program();
  std::vector<std::string> words = {program, "-Tsvg", "-o", svg_file.string(), dot_file.string()};
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // argv points into the strings of words, so words must not change or go away before the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // No shell is involved, so blanks in a path need no quoting. The error comes back as the return
  // value, not in errno.
  int started = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (started != 0) {
    return Failure{started == ENOENT ? "Graphviz's " + program + " is not installed"
                                     : "cannot run " + program + ": " + std::strerror(started)};
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while the child still runs, so EINTR means wait again.
    if (errno != EINTR) return Failure{"cannot wait for " + program};
  }
  // A dot ended by a signal has no exit status and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Failure{program + " failed on " + dot_file.string()};
  }
  return Done{};
}

}  // namespace kadrune::index
