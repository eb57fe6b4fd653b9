/*
 * Packs a play image and the path of its world into one checked block of bytes, unpacks it again,
 * and decides when the block is written. Writing goes from at_prompt through keep and
 * autosave_bytes to the SaveFiles; reading goes from read through image_in_autosave, which peels
 * the header off the front field by field and names the first thing that does not fit. Reads,
 * writes and removals each take the hold on the key first and give up when it is refused.
 * at_prompt relies on the last image kept and two flags to skip needless writes and repeated
 * messages.
 */
#include "shell/autosave.h"

#include <charconv>
#include <optional>
#include <utility>

#include "platform/state_folder.h"
#include "shell/play_image.h"

namespace kadrune {

namespace {

constexpr std::string_view SIGNATURE = "kadrune autosave ";
constexpr std::string_view VERSION = "1";
constexpr char HEX[] = "0123456789abcdef";

std::string check_of(std::string_view world, std::string_view image) {
  std::string both(world);
  both += '\n';
  both += image;
  // The digest covers the path as well as the image, so a change to either one shows.
  const std::uint64_t digest = fnv1a_64(both);
  std::string text;
  // Sixteen digits, highest four bits first and leading zeros kept: the reader counts on that
  // fixed width.
  for (int shift = 60; shift >= 0; shift -= 4) text += HEX[(digest >> shift) & 0xF];
  return text;
}

// A decimal number of at most nine digits followed by a blank, taken from
// the front of text; none when there is none.
std::optional<std::size_t> take_length(std::string_view& text) {
  std::size_t length = 0;
  // Ten bytes are nine digits and their blank. A number that runs to the end of this window has no
  // blank after it and is refused, so "123456789 " passes and "1234567890 " does not.
  const char* end = text.data() + std::min<std::size_t>(text.size(), 10);
  auto [stop, error] = std::from_chars(text.data(), end, length);
  if (error != std::errc() || stop == text.data() || stop == end || *stop != ' ' ||
      stop - text.data() > 9) {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(stop - text.data()) + 1);
  return length;
}

// A path as a message shows it: on one line, control bytes as '?'.
std::string printable(std::string_view path) {
  std::string shown;
  for (char c : path) {
    // Unsigned, since where char is signed the bytes of a UTF-8 path would compare below 0x20 and
    // turn into '?'.
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  return shown;
}

}  // namespace

std::string autosave_bytes(std::string_view world, std::string_view image) {
  std::string bytes(SIGNATURE);
  bytes += VERSION;
  bytes += '\n';
  // The length stands before the path, so a path may itself hold blanks or line feeds: "/w" gives
  // "2 /w".
  bytes += std::to_string(world.size()) + " ";
  bytes += world;
  bytes += '\n';
  bytes += std::to_string(image.size()) + " " + check_of(world, image) + "\n";
  bytes += image;
  return bytes;
}

Outcome<std::string> image_in_autosave(std::string_view bytes, std::string_view world) {
  auto damaged = [](const char* why) { return Failure{std::string("is damaged (") + why + ")"}; };
  if (!bytes.starts_with(SIGNATURE)) return damaged("it does not begin as an autosave does");
  bytes.remove_prefix(SIGNATURE.size());
  const std::size_t version_end = bytes.find('\n');
  if (version_end == std::string_view::npos) return damaged("it is cut short");
  // Tested before the fields behind it, so that another layout is not reported as damage.
  if (bytes.substr(0, version_end) != VERSION) {
    return Failure{"was written by another version of kadrune"};
  }
  bytes.remove_prefix(version_end + 1);
  std::optional<std::size_t> world_length = take_length(bytes);
  if (!world_length || bytes.size() < *world_length + 1 || bytes[*world_length] != '\n') {
    return damaged("its world's path is cut short");
  }
  const std::string_view its_world = bytes.substr(0, *world_length);
  bytes.remove_prefix(*world_length + 1);
  std::optional<std::size_t> image_length = take_length(bytes);
  if (!image_length || bytes.size() < 17 || bytes[16] != '\n') {
    return damaged("its check is cut short");
  }
  const std::string_view check = bytes.substr(0, 16);
  bytes.remove_prefix(17);
  // Bytes left over are refused just as missing ones are.
  if (bytes.size() != *image_length) return damaged("it is not as long as it says");
  if (check != check_of(its_world, bytes)) return damaged("its check does not match");
  // The file is whole: one of another world is left to that world.
  if (its_world != world) return Failure{"is the autosave of the world in " + printable(its_world)};
  // A matching digest shows only that the bytes are those written; whether they form a usable
  // image is asked separately.
  if (Status whole = check_play_image(bytes); !whole) {
    return Failure{"is damaged (" + whole.reason() + ")"};
  }
  return std::string(bytes);
}

Autosave::Autosave(SaveFiles& files, std::string key, std::string world, const std::string& shown,
                   std::function<void(const std::string&)> tell)
    : files_(files),
      key_(std::move(key)),
      world_(std::move(world)),
      shown_(printable(shown)),
      tell_(std::move(tell)) {}

bool Autosave::exists() { return files_.exists(key_ + std::string(EXTENSION)); }

Outcome<std::string> Autosave::read() {
  const std::vector<std::string> extensions = {std::string(EXTENSION)};
  // Held until the return, so the test for the file and the read happen under one hold.
  Outcome<SetHold> held = files_.hold(key_, extensions);
  if (!held) return Failure{"the autosave " + shown_ + " cannot be read: " + held.reason()};
  const std::string file = key_ + std::string(EXTENSION);
  if (!files_.exists(file))
    return Failure{"no game of the world in " + printable(world_) + " is autosaved"};
  Outcome<std::string> bytes = files_.read(file);
  if (!bytes) return Failure{"the autosave " + shown_ + " cannot be read (" + bytes.reason() + ")"};
  Outcome<std::string> image = image_in_autosave(*bytes, world_);
  if (!image) return Failure{"the autosave " + shown_ + " " + image.reason()};
  return image;
}

Status Autosave::keep(std::string_view image) {
  Outcome<SetHold> held = files_.hold(key_, {std::string(EXTENSION)});
  if (!held) return held.failure();
  return files_.write_all(key_, {{key_ + std::string(EXTENSION), autosave_bytes(world_, image)}});
}

Status Autosave::remove() {
  Outcome<SetHold> held = files_.hold(key_, {std::string(EXTENSION)});
  if (!held) return held.failure();
  return files_.remove(key_ + std::string(EXTENSION));
}

void Autosave::at_prompt(std::string_view image) {
  if (!started_) {
    started_ = true;
    last_ = image;
    return;
  }
  if (image == last_) return;
  // On failure last_ keeps its old value, so the next prompt tries again even if the game has not
  // changed since.
  if (Status kept = keep(image); !kept) {
    if (!failing_) tell_("kadrune: the game cannot be autosaved: " + kept.reason() + "\n");
    failing_ = true;
    return;
  }
  if (failing_) tell_("kadrune: the game is autosaved again\n");
  failing_ = false;
  last_ = image;
}

void Autosave::game_finished() {
  if (Status removed = remove(); !removed) {
    tell_("kadrune: the autosave " + shown_ + " of the finished game stays: " + removed.reason() +
          "\n");
  }
}

}  // namespace kadrune
