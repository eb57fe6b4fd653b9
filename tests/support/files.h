// Scratch folders and whole files for tests.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace kadrune::testing {

// A fresh folder under the temporary folder, removed with everything in it
// when it goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whole files, byte for byte; a file that cannot be read or written fails
// the test that asked for it.
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The names in a folder, hidden ones included.
std::set<std::string> names_in(const std::filesystem::path& folder);

}  // namespace kadrune::testing
