// kadrune-editor-files OUTDIR: writes the editor files into OUTDIR, for the
// build; see editor_files.h.
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor_files.h"
#include "tool_files.h"

// Exit code 2 means wrong usage, 1 a file that could not be written. The first failed write ends
// the run and leaves the files written before it in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kadrune-editor-files OUTDIR\n", stderr);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  for (const kadrune::editors::EditorFile& file : kadrune::editors::editor_files()) {
    const std::filesystem::path path = out / file.path;
    std::error_code ec;
    // Passing ec keeps this from throwing; its value is not read, so only write_output's error
    // stops the run.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (auto error = kadrune::tools::write_output(path, file.text)) {
      std::fprintf(stderr, "kadrune-editor-files: %s\n", error->c_str());
      return 1;
    }
  }
  return 0;
}
