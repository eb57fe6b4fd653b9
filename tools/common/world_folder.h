// A world folder as the tools read it: the files of the world held in
// memory in their stored, scrambled form, whether the folder gave them as
// plain sources or as data files (told apart by the bytes, as kadrune-pack
// tells them). The engine reads it through the same DataDirectory seam as a
// folder on disk, names matched without regard to case.
//
// Only the files a world has are read: those the catalogue of data files
// names, the room files, and the text pages that DIS actions of its scripts
// name; any other file of the folder is left alone. Each is read as far as
// the engine can use it (DataFileEntry::most_bytes_used): a table's file up
// to the line after its table's last, Init.DAT and a text page whole, and
// these may hold at most MAX_DATA_FILE_BYTES.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafiles/scramble.h"
#include "platform/data_directory.h"
#include "platform/outcome.h"

namespace kadrune::tools {

struct WorldFile {
  std::string name;    // as in the folder
  std::string stored;  // scrambled, as the engine reads it
  bool was_plain = false;
  // The file holds more than the engine reads of it: stored is its start.
  bool cut = false;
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
  // Reads the world's files of the folder, names that start with '.' left
  // out. A failure says in one line why the world cannot be read: the folder
  // is not there, a file cannot be read, Init.DAT or a text page is larger
  // than the engine reads.
  static Outcome<std::unique_ptr<WorldFolder>> read(const std::filesystem::path& folder,
                                                    const ScrambleKey& key);

  bool exists(std::string_view name) override { return find(name) != nullptr; }
  Outcome<std::unique_ptr<ByteSource>> open(std::string_view name) override;
  std::string describe() const override { return folder_.string(); }
  // A world's name that stands for no regular file (a folder, a pipe, a
  // link to a device) is not read, and told here as what it is.
  std::optional<std::string> kind_of_entry(std::string_view name) override;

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
  // data: what an author wrote. Of a file the engine reads only the start
  // of, its whole lines in that start.
  std::string plain_text(std::string_view name) const;

 private:
  WorldFolder(std::filesystem::path folder, const ScrambleKey& key)
      : folder_(std::move(folder)), key_(key) {}
  // Reads the folder's entry name, up to limit bytes, in place of any
  // reading of it before.
  Status take(const std::string& name, std::size_t limit);
  // The names, in capitals, that the DIS actions of the scripts read give.
  std::vector<std::string> text_page_names() const;

  std::filesystem::path folder_;
  ScrambleKey key_;
  std::vector<WorldFile> files_;
  // The world's names that are no regular file, with what each is.
  std::vector<std::pair<std::string, std::string>> not_files_;
};

// The room number a room file's name gives ("28.DAT", any case, no leading
// zeros, as the engine names them); -1 for any other file.
int room_of_file_name(std::string_view name);

}  // namespace kadrune::tools
