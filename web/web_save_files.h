// Saved games in the browser. While the game runs they are files of the
// in-memory folder that is the engine's current folder, written by the same
// code that writes them to a disk; after every save the page's persistent
// storage is given the files of that save (see saved_games.js), so that they
// are there again when the page is loaded the next time.
#pragma once

#include "platform/save_files.h"

namespace kadrune::web {

class WebSaveFiles : public DiskSaveFiles {
 public:
  // A set the storage refuses is a failed save: the in-memory folder is put
  // back as the storage still holds it, so the earlier save of that name is
  // unchanged in both.
  Status write_all(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files) override;
};

}  // namespace kadrune::web
