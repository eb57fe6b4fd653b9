#include "web_save_files.h"

#include <emscripten.h>

namespace {

// clang-format off
// Whether the page's storage can keep files of these names (one a line).
EM_JS(int, page_keeps_all, (const char* names), {
  return Module.kadruneSavedGames.keepsAll(UTF8ToString(names).split('\n')) ? 1 : 0;
});

// Hands the named files to the page's storage. 0 when they are kept; else
// the length of the reason written into reason.
EM_JS(int, page_keep_saved_files, (const char* names, char* reason, int capacity), {
  const failure = Module.kadruneSavedGames.keep(UTF8ToString(names).split('\n'));
  return failure ? stringToUTF8(failure, reason, capacity) : 0;
});
// clang-format on

}  // namespace

namespace kadrune::web {

Status WebSaveFiles::write_all(const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& files) {
  std::string names;
  for (const auto& file : files) {
    if (!names.empty()) names += '\n';
    names += file.first;
  }
  if (!page_keeps_all(names.c_str())) {
    return Failure{"the browser keeps saved games only in the game's own folder"};
  }
  if (Status written = DiskSaveFiles::write_all(name, files); !written) return written;
  char reason[200] = {};
  int length = page_keep_saved_files(names.c_str(), reason, sizeof reason);
  if (length == 0) return Done{};
  return Failure{"the browser's storage would not keep it (" +
                 std::string(reason, static_cast<std::size_t>(length)) + ")"};
}

}  // namespace kadrune::web
