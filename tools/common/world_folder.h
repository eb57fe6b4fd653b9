// A world folder as the tools read it: every file of the folder held in
// memory in its stored, scrambled form, whether the folder gave it as a
// plain source or as a data file (told apart by the bytes, as kadrune-pack
// tells them). The engine reads it through the same DataDirectory seam as a
// folder on disk, names matched without regard to case.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/scramble.h"
#include "platform/data_directory.h"
#include "platform/outcome.h"

namespace kadrune::tools {

struct WorldFile {
  std::string name;    // as in the folder
  std::string stored;  // scrambled, as the engine reads it
  bool was_plain = false;
};

// One line as the engine's data-line loop hands it over, with the line of
// the file it starts on.
struct WorldLine {
  std::string text;  // descrambled, line feed kept
  int number = 0;
  bool is_piece = false;  // a line longer than the read size: one of its pieces
};

class WorldFolder : public DataDirectory {
 public:
  // Reads every regular file of the folder whose name does not start with
  // '.'; subfolders are left alone.
  static Outcome<std::unique_ptr<WorldFolder>> read(const std::filesystem::path& folder,
                                                    const ScrambleKey& key);

  bool exists(std::string_view name) override { return find(name) != nullptr; }
  Outcome<std::unique_ptr<ByteSource>> open(std::string_view name) override;
  std::string describe() const override { return folder_.string(); }

  const std::filesystem::path& folder() const { return folder_; }
  const ScrambleKey& key() const { return key_; }
  // The file of that name without regard to case; none when it is not there.
  const WorldFile* find(std::string_view name) const;
  // The name the folder gives the file, or the name itself when it is not
  // there.
  std::string name_in_folder(std::string_view name) const;
  const std::vector<WorldFile>& files() const { return files_; }

  // The lines the data-line loop delivers with the given read size; the
  // last line without a line end is not among them, as it is not for the
  // engine.
  std::vector<WorldLine> lines(std::string_view name, std::size_t read_size) const;
  // The bytes of the file in plain text, up to the byte 26 that ends the
  // data: what an author wrote.
  std::string plain_text(std::string_view name) const;

 private:
  WorldFolder(std::filesystem::path folder, const ScrambleKey& key)
      : folder_(std::move(folder)), key_(key) {}
  std::filesystem::path folder_;
  ScrambleKey key_;
  std::vector<WorldFile> files_;
};

// The room number a room file's name gives ("28.DAT", any case, no leading
// zeros, as the engine names them); -1 for any other file.
int room_of_file_name(std::string_view name);

}  // namespace kadrune::tools
