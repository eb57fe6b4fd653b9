#include "shell/save_game.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "datafiles/save_set.h"
#include "engine.h"
#include "shell/play_image.h"
#include "text/ascii.h"

namespace kadrune {

namespace {

static_assert(SAVE_SET[ITEMS_FILE].image_size == 8540 &&
              SAVE_SET[PERSONS_FILE].image_size == 6600 && SAVE_SET[FLAGS_FILE].image_size == 1600);

std::string member_name(const std::string& name, SaveSetFile file) {
  return name + std::string(SAVE_SET[file].extension);
}

constexpr const char* CONTROL_CHARACTERS = "a save name cannot hold control characters";

bool holds_control_characters(const std::string& text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// The dialogue shared by SAVE and RESTORE; returns the settled name, or
// none for an answer that holds a control character (an escape sequence
// would drive the terminal wherever the name is shown): such an answer
// names no file and does not become the default, so the default shown is
// always printable.
std::optional<std::string> ask_save_name(Engine& engine, const char* verb) {
  engine.print_control(engine.colors.highlight);
  engine.print(std::string("\nInsert save diskette and enter ") + verb + " FileName\n");
  engine.print("(Default is " + engine.default_save_name + ")>");
  engine.print_control(engine.colors.input);
  std::string name = engine.read_answer();
  engine.print_control(engine.colors.normal);
  if (holds_control_characters(name)) return std::nullopt;
  if (name.empty()) name = engine.default_save_name;
  upper_case_ascii(name);
  name = name.substr(0, name.find('.'));
  name = name.substr(0, MAX_SAVE_NAME_LENGTH);
  engine.default_save_name = name;
  return name;
}

// Whether the file that stands under a member's name has that member's
// form: an image of its exact size, or counts exactly as a save writes them.
bool has_member_form(Engine& engine, const std::string& path, SaveSetFile file) {
  Outcome<std::string> old = engine.saves.read(path);
  if (!old) return false;
  return file == COUNTS_FILE ? is_save_counts_file(*old) : old->size() == SAVE_SET[file].image_size;
}

// Why a save under these names would destroy or hide a file that is not
// part of an earlier saved game. Files that stand under the names are an
// earlier saved game only all together: all five there, each of its
// member's form; a lone file of the right size (a note of 48 bytes named
// like the state file) is no saved game. A room file stands in the way
// when the save is named like a room, for instance, and so does 27.dat for
// a file 27.DAT: the data folder matches names without regard to case, and
// the new file would be read in place of the room.
Status way_is_clear(Engine& engine, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<std::size_t> there;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].first;
    if (std::optional<std::string> twin = engine.saves.case_twin(path)) {
      return Failure{path + " would hide " + *twin +
                     ", which is not part of this saved game. Choose another name, or remove " +
                     *twin};
    }
    if (engine.saves.exists(path)) there.push_back(i);
  }
  for (std::size_t i : there) {
    const std::string& path = files[i].first;
    if (there.size() != files.size() || !has_member_form(engine, path, SaveSetFile(i))) {
      return Failure{path +
                     " is not part of a saved game and would be lost. Choose another name, or "
                     "remove " +
                     path};
    }
  }
  return Done{};
}

// What a save set holds, read and checked, not yet in the game.
struct SavedGame {
  std::array<std::string, SAVE_SET_IMAGES> images;
  SaveCounts counts;
};

// One member's bytes, as a save wrote them, taken into the saved game.
Status take_member(SavedGame& saved, SaveSetFile file, const std::string& path,
                   const std::string& bytes) {
  if (file == COUNTS_FILE) {
    std::optional<SaveCounts> counts = parse_save_counts(bytes);
    if (!counts) return Failure{path + " does not hold the four counts of a saved game"};
    saved.counts = *counts;
    return Done{};
  }
  if (bytes.size() != SAVE_SET[file].image_size) {
    return Failure{path + " holds " + std::to_string(bytes.size()) + " bytes, not " +
                   std::to_string(SAVE_SET[file].image_size)};
  }
  saved.images[file] = complemented(bytes);
  return Done{};
}

Outcome<SavedGame> read_saved_game(Engine& engine, const std::string& name) {
  SavedGame saved;
  for (std::size_t i = 0; i < std::size(SAVE_SET); ++i) {
    std::string path = member_name(name, SaveSetFile(i));
    Outcome<std::string> bytes = engine.saves.read(path);
    if (!bytes) return Failure{"cannot read " + path + " (" + bytes.reason() + ")"};
    if (Status taken = take_member(saved, SaveSetFile(i), path, *bytes); !taken) {
      return Failure{taken.reason()};
    }
  }
  return saved;
}

// The counts must fit the tables; the room total may be any 16-bit value,
// as start-up takes any.
Status check_counts(const SaveCounts& counts, const std::string& path) {
  const std::pair<const char*, std::pair<long, long>> limits[] = {
      {"flags", {counts.puzzle_flags, static_cast<long>(MAX_PUZZLE_FLAGS)}},
      {"items", {counts.items, static_cast<long>(MAX_ITEMS)}},
      {"persons", {counts.persons, static_cast<long>(MAX_PERSONS)}}};
  for (const auto& [what, count_and_limit] : limits) {
    auto [count, limit] = count_and_limit;
    if (count < 0 || count > limit) {
      return Failure{path + " gives " + std::to_string(count) + " " + what + ", not 0 to " +
                     std::to_string(limit)};
    }
  }
  if (counts.rooms < -32768 || counts.rooms > 32767) {
    return Failure{path + " gives " + std::to_string(counts.rooms) + " rooms"};
  }
  return Done{};
}

// Only what a save set holds changes: the image's save set part.
void apply_saved_game(Engine& engine, const SavedGame& saved) {
  const SaveCounts& counts = saved.counts;
  Status applied = restore_save_set_part(
      engine, play_image_of_save_set(saved.images[STATE_FILE], saved.images[ITEMS_FILE],
                                     saved.images[PERSONS_FILE], saved.images[FLAGS_FILE],
                                     static_cast<std::int16_t>(counts.puzzle_flags),
                                     static_cast<std::int16_t>(counts.items),
                                     static_cast<std::int16_t>(counts.persons),
                                     static_cast<std::int16_t>(counts.rooms)));
  // The set was checked whole before: its image is one.
  if (!applied) throw std::logic_error("a checked save set gives no image: " + applied.reason());
}

// A table of the save set: every slot, the records the image holds and
// blank records after them.
std::string whole_table(std::string_view image, std::size_t at, std::size_t held,
                        std::size_t record_size, std::size_t capacity) {
  std::string table(image.substr(at, held * record_size));
  table.resize(capacity * record_size, '\0');
  return table;
}

}  // namespace

std::vector<std::string> save_set_extensions() {
  std::vector<std::string> extensions;
  for (const SaveSetMember& member : SAVE_SET) extensions.emplace_back(member.extension);
  return extensions;
}

std::vector<std::pair<std::string, std::string>> save_set_files(const Engine& engine,
                                                                const std::string& name) {
  using L = PlayImageLayout;
  const std::string image = capture_play_image(engine);
  const L layout = *L::of(image);
  SaveCounts counts{engine.puzzles.puzzle_flag_count, engine.items.item_count,
                    engine.persons.person_count, engine.room_total};
  std::array<std::string, std::size(SAVE_SET)> contents = {
      complemented(image.substr(L::STATE_AT, GAME_STATE_SIZE)),
      complemented(whole_table(image, layout.items_at(), layout.items, ITEM_RECORD_SIZE, MAX_ITEMS)),
      complemented(whole_table(image, layout.persons_at(), layout.persons, PERSON_RECORD_SIZE,
                               MAX_PERSONS)),
      complemented(
          whole_table(image, layout.flags_at(), layout.flags, PUZZLE_FLAG_SIZE, MAX_PUZZLE_FLAGS)),
      format_save_counts(counts),
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    files.emplace_back(member_name(name, SaveSetFile(i)), std::move(contents[i]));
  }
  return files;
}

Status restore_save_set_files(Engine& engine,
                              const std::vector<std::pair<std::string, std::string>>& files) {
  if (files.size() != std::size(SAVE_SET)) {
    return Failure{"a saved game has " + std::to_string(std::size(SAVE_SET)) + " files, not " +
                   std::to_string(files.size())};
  }
  SavedGame saved;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (Status taken = take_member(saved, SaveSetFile(i), files[i].first, files[i].second);
        !taken) {
      return taken;
    }
  }
  if (Status fits = check_counts(saved.counts, files[COUNTS_FILE].first); !fits) return fits;
  apply_saved_game(engine, saved);
  return Done{};
}

void save_game(Engine& engine) {
  std::optional<std::string> answer = ask_save_name(engine, "SAVE");
  engine.print("\nSaving...\n");
  if (!answer) {
    engine.print(std::string("Not saved: ") + CONTROL_CHARACTERS + ".\n");
    return;
  }
  const std::string& name = *answer;
  if (Status named = engine.saves.check_name(name); !named) {
    engine.print("Not saved: " + named.reason() + ".\n");
    return;
  }
  // Held from the look at what stands under the names to the last file
  // written: another game saving the same name waits or is refused.
  Outcome<SetHold> held = engine.saves.hold(name, save_set_extensions());
  if (!held) {
    engine.print("Not saved: " + held.reason() + ".\n");
    return;
  }
  auto files = save_set_files(engine, name);
  if (Status clear = way_is_clear(engine, files); !clear) {
    engine.print("Not saved: " + clear.reason() + ".\n");
    return;
  }
  Status written = engine.saves.write_all(name, files);
  if (written) return;
  engine.print("Not saved: " + written.reason() +
               (written.failure().changed_nothing
                    ? ". Any earlier saved game of that name is unchanged.\n"
                    : ". The earlier saved game of that name could not be put back whole.\n"));
}

void restore_game(Engine& engine) {
  std::optional<std::string> answer = ask_save_name(engine, "RESTORE");
  engine.print("\nRestoring...\n");
  Status named = answer ? engine.saves.check_name(*answer) : Failure{CONTROL_CHARACTERS};
  if (!named) {
    engine.print("Not restored: " + named.reason() + ". The game goes on as it was.\n");
    return;
  }
  const std::string& name = *answer;
  // Held while the set is read, so that no save of it is half done.
  Outcome<SetHold> held = engine.saves.hold(name, save_set_extensions());
  if (!held) {
    engine.print("Not restored: " + held.reason() + ". The game goes on as it was.\n");
    return;
  }
  Outcome<SavedGame> saved = read_saved_game(engine, name);
  Status fits = saved ? check_counts(saved->counts, member_name(name, COUNTS_FILE)) : Done{};
  if (!saved || !fits) {
    engine.print("Not restored: " + (saved ? fits.reason() : saved.reason()) +
                 ". The game goes on as it was.\n");
    return;
  }
  // Everything is good: only now does the running game change.
  apply_saved_game(engine, *saved);
}

}  // namespace kadrune
