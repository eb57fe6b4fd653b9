// The engine's folders are layers, each built only on those below it:
//   platform < text < datafiles < world < script < shell
// engine.h holds the whole state, which the script and the shell are
// handed; it builds on every layer but the shell, and only those two layers
// include it: the layers below are handed the parts they work with (a
// loading context, a view of the world's tables). This test reads the
// sources and fails on an include that runs up the layers, and on files
// that include each other round in a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> LAYERS = {"platform", "text",   "datafiles",
                                         "world",    "script", "shell"};

const std::string STATE = "engine.h";

int layer_of(const std::string& path) {
  std::string folder = path.substr(0, path.find('/'));
  for (std::size_t i = 0; i < LAYERS.size(); ++i) {
    if (LAYERS[i] == folder) return static_cast<int>(i);
  }
  return -1;  // engine.h
}

// Every source file (relative to src/) and the project headers it includes.
std::map<std::string, std::vector<std::string>> includes_of_tree() {
  std::map<std::string, std::vector<std::string>> tree;
  const fs::path root = KADRUNE_SOURCE_DIR "/src";
  const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string name = fs::relative(entry.path(), root).generic_string();
    std::vector<std::string>& includes = tree[name];
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (std::regex_search(line, match, include_line)) includes.push_back(match[1]);
    }
  }
  return tree;
}

std::string module_of(const std::string& path) { return path.substr(0, path.rfind('.')); }

TEST(Layering, NoIncludeRunsUpTheLayers) {
  auto tree = includes_of_tree();
  ASSERT_GT(tree.size(), 40u);
  for (const auto& [file, includes] : tree) {
    int own = layer_of(file);
    for (const std::string& header : includes) {
      int other = layer_of(header);
      if (other < 0) continue;  // engine.h, which the next test looks at
      int ceiling = own < 0 ? layer_of("script/") : own;
      EXPECT_LE(other, ceiling) << file << " includes " << header;
    }
  }
}

TEST(Layering, OnlyTheScriptAndTheShellIncludeTheWholeState) {
  for (const auto& [file, includes] : includes_of_tree()) {
    if (std::find(includes.begin(), includes.end(), STATE) == includes.end()) continue;
    EXPECT_GE(layer_of(file), layer_of("script/")) << file << " includes " << STATE;
  }
}

TEST(Layering, NoFilesIncludeEachOtherInACircle) {
  // A file and its header are one module; a module may not reach itself.
  // The state object is left out: the script and the shell are handed it,
  // and it names the tables of every layer.
  std::map<std::string, std::set<std::string>> uses;
  for (const auto& [file, includes] : includes_of_tree()) {
    for (const std::string& header : includes) {
      std::string from = module_of(file), to = module_of(header);
      if (from != to && from != "engine" && to != "engine") uses[from].insert(to);
    }
  }
  std::map<std::string, int> state;  // 1: on the current path, 2: done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& module) {
    state[module] = 1;
    path.push_back(module);
    for (const std::string& next : uses[module]) {
      if (state[next] == 1) {
        std::string circle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) {
          circle += *it + " -> ";
        }
        ADD_FAILURE() << "include circle: " << circle << next;
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[module] = 2;
  };
  for (const auto& [module, next] : uses) {
    if (state[module] == 0) visit(module);
  }
}

}  // namespace
