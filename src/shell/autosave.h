// The autosave: the game in progress, kept after every move in one file of
// the user's state folder for each world, so that a game killed or left
// at the end of its input goes on where it stood (kadrune --resume).
//
// The file holds the image of the game at the prompt (shell/play_image.h)
// whole, so that a resumed game goes on exactly as the game would have: the
// rooms seen, the jive switch, the random state and the rules fired with
// the rest. It is written as a save set of one member, with the same lock
// and the same all-or-nothing commit as SAVE: whatever kills the program,
// the file is the earlier autosave or the new one. Its bytes:
//
//   kadrune autosave 1\n
//   WORLD-LENGTH WORLD\n     the world folder's absolute path, its length
//                            in bytes before it
//   IMAGE-LENGTH CHECK\n     the image's length, and sixteen hexadecimal
//                            digits of the FNV-1a digest of the path and
//                            the image
//   IMAGE
//
// Nothing here touches the disk itself: the autosave goes through the
// SaveFiles of the state folder.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/outcome.h"
#include "platform/save_files.h"
#include "shell/game_keeper.h"

namespace kadrune {

// The bytes of an autosave of the world at the absolute path world.
std::string autosave_bytes(std::string_view world, std::string_view image);
// The image an autosave's bytes hold for the world at that path; a failure
// names what is wrong in a few words: "is damaged (...)", "was written by
// another version of kadrune", "is the autosave of the world in ...".
Outcome<std::string> image_in_autosave(std::string_view bytes, std::string_view world);

class Autosave : public GameKeeper {
 public:
  static constexpr std::string_view EXTENSION = ".autosave";

  // The autosave of the world at the absolute path world, kept in the
  // folder that files reaches as key followed by EXTENSION; shown is that
  // file's path as messages name it. Messages for the player go to tell,
  // a line each.
  Autosave(SaveFiles& files, std::string key, std::string world, const std::string& shown,
           std::function<void(const std::string&)> tell);

  const std::string& shown() const { return shown_; }
  // Whether anything stands under the autosave's name.
  bool exists();
  // The image the autosave holds, read whole under the lock; a failure is
  // one line that says why there is none to resume.
  Outcome<std::string> read();
  // Writes the image as the autosave, under the lock, all or nothing.
  Status keep(std::string_view image);
  // Removes the autosave, under the lock.
  Status remove();

  // In play. At each prompt, the game as it stands: the first prompt of a
  // game is where it starts, and is not written (the autosave from before
  // stays until the first move); after that, the image is written whenever
  // it differs from the one last written. A write that fails is told once
  // and tried again at the next prompt.
  void at_prompt(std::string_view image) override;
  // The game starts anew: its first prompt is not written either.
  void start_anew() override { started_ = false; }
  // The game came to its end: the autosave goes.
  void game_finished() override;

 private:
  SaveFiles& files_;
  std::string key_;
  std::string world_;
  std::string shown_;
  std::function<void(const std::string&)> tell_;
  std::string last_;
  bool started_ = false;
  bool failing_ = false;
};

}  // namespace kadrune
