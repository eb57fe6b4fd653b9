/*
 * Saves the running game as a set of five files and puts such a set back. Both commands settle the
 * file name through one dialogue, which also keeps it as the next default. Saving builds all
 * contents in memory, checks that no foreign file would be replaced or hidden, and then hands the
 * set over in one write. Restoring reads and checks everything into local variables, and assigns
 * to the engine only when no check is left.
 */
#include "datafiles/save_game.h"

#include <cctype>
#include <optional>

#include "engine.h"
#include "text/ascii.h"
#include "world/game_state.h"

namespace kadrune {

namespace {

// Every record goes in, in use or not, so the counts have no say in the image's length;
// restore_game compares that length with a fixed size.
template <typename Record, std::size_t N>
std::string table_image(const std::array<Record, N>& records) {
  std::string image;
  for (const Record& record : records) {
    auto bytes = record.encode();
    image.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return image;
}

// Nothing here checks the length: the image must hold at least N * record_size bytes, which the
// caller has to make sure of first. Record 2, for instance, is decoded from byte 2 * record_size
// on.
template <typename Record, std::size_t N>
void read_table_image(std::array<Record, N>& records, const std::string& image,
                      std::size_t record_size) {
  for (std::size_t i = 0; i < N; ++i) {
    records[i] =
        Record::decode(reinterpret_cast<const unsigned char*>(image.data()) + i * record_size);
  }
}

std::string complemented(std::string block) {
  complement_bytes(block);
  return block;
}

// The dialogue shared by SAVE and RESTORE; returns the settled name.
std::string ask_save_name(Engine& engine, const char* verb) {
  engine.print(engine.colors.highlight);
  engine.print(std::string("\nInsert save diskette and enter ") + verb + " FileName\n");
  engine.print("(Default is " + engine.default_save_name + ")>");
  engine.print(engine.colors.input);
  std::string name = engine.read_answer();
  engine.print(engine.colors.normal);
  if (name.empty()) name = engine.default_save_name;
  upper_case_ascii(name);
  // Whatever follows the first dot is dropped, since the set adds its own extensions: castle.old
  // ends up as CASTLE and gives CASTLE.USR. Without a dot, find gives npos and the whole name
  // stays.
  name = name.substr(0, name.find('.'));
  name = name.substr(0, MAX_SAVE_NAME_LENGTH);
  // Kept before any file is touched, so the name is offered again even when the save or restore is
  // then refused.
  engine.default_save_name = name;
  return name;
}

// Reads the counts file: four decimal numbers, white space around them.
std::optional<std::array<long, 4>> parse_counts(const std::string& text) {
  std::array<long, 4> counts{};
  std::size_t at = 0;
  for (long& count : counts) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    std::size_t digits = at;
    long value = 0;
    // Every digit is read; a value past a million is far beyond any table.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // The value stops growing at seven digits, so a long run of them cannot overflow: 12345678
      // gives 1234567.
      if (value < 1000000) value = value * 10 + (text[at] - '0');
      ++at;
    }
    // A sign without digits, or text that ends too early, gives no counts at all. Text after the
    // fourth number is not looked at.
    if (at == digits) return std::nullopt;
    count = negative ? -value : value;
  }
  return counts;
}

// Why a save under these names would destroy or hide a file that is not
// part of an earlier saved game; none when the way is clear. A room file
// stands in the way when the save is named like a room, for instance, and
// so does 27.dat for a file 27.DAT: the data folder matches names without
// regard to case, and the new file would be read in place of the room.
std::optional<std::string> file_in_the_way(
    Engine& engine, const std::vector<std::pair<std::string, std::string>>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [path, bytes] = files[i];
    if (std::optional<std::string> twin = engine.saves.case_twin(path)) {
      return path + " would hide " + *twin + ", which is not part of this saved game. Choose " +
             "another name, or remove " + *twin;
    }
    if (!engine.saves.exists(path)) continue;
    std::string error;
    std::optional<std::string> old = engine.saves.read(path, &error);
    bool is_counts = i == SAVE_COUNTS_FILE;
    // The counts file is known by its form, since its length varies with the numbers; a raw image
    // is known by having the same length as the new one. A file that exists but cannot be read
    // counts as foreign, so the save is refused.
    bool ours = old && (is_counts ? parse_counts(*old).has_value() : old->size() == bytes.size());
    if (!ours) {
      return path + " is not part of a saved game and would be lost. Choose another name, or " +
             "remove " + path;
    }
  }
  return std::nullopt;
}

}  // namespace

// Complementing is its own inverse, so the same call serves saving and restoring: 0x41 becomes
// 0xBE, and 0xBE becomes 0x41 again.
void complement_bytes(std::string& block) {
  for (char& c : block) c = static_cast<char>(~static_cast<unsigned char>(c));
}

std::vector<std::pair<std::string, std::string>> save_set_files(const Engine& engine,
                                                                const std::string& name) {
  auto state = engine.state.encode();
  // The numbers carry no labels: parse_counts tells them apart by position, so this order must
  // match the indexes restore_game uses.
  std::string counts = std::to_string(engine.puzzles.puzzle_flag_count) + "\n" +
                       std::to_string(engine.items.item_count) + "\n" +
                       std::to_string(engine.persons.person_count) + "\n" +
                       std::to_string(engine.room_total) + "\n";
  // The counts stay readable text and must stay last: file_in_the_way picks its test by the index
  // SAVE_COUNTS_FILE.
  return {
      {name + ".USR",
       complemented(std::string(reinterpret_cast<const char*>(state.data()), state.size()))},
      {name + ".ITM", complemented(table_image(engine.items.records))},
      {name + ".TCH", complemented(table_image(engine.persons.records))},
      {name + ".PZL", complemented(table_image(engine.puzzles.records))},
      {name + ".DAT", counts},
  };
}

void save_game(Engine& engine) {
  std::string name = ask_save_name(engine, "SAVE");
  engine.print("\nSaving...\n");
  auto files = save_set_files(engine, name);
  if (std::optional<std::string> in_the_way = file_in_the_way(engine, files)) {
    engine.print("Not saved: " + *in_the_way + ".\n");
    return;
  }
  WriteOutcome outcome = engine.saves.write_all(files);
  if (outcome.written) return;
  // The player hears about a failure in two forms, since a failed write may or may not have left
  // the earlier set whole.
  engine.print("Not saved: " + outcome.error +
               (outcome.earlier_files_intact
                    ? ". Any earlier saved game of that name is unchanged.\n"
                    : ". The earlier saved game of that name could not be put back whole.\n"));
}

void restore_game(Engine& engine) {
  std::string name = ask_save_name(engine, "RESTORE");
  engine.print("\nRestoring...\n");

  // Returns void, so that "return refuse(...)" prints the reason and leaves restore_game in one
  // step.
  auto refuse = [&](const std::string& why) {
    engine.print("Not restored: " + why + ". The game goes on as it was.\n");
  };
  // The order gives images its meaning further down: 0 is the state, 1 the items, 2 the persons, 3
  // the puzzle flags.
  const std::pair<const char*, std::size_t> raw[] = {{".USR", GAME_STATE_SIZE},
                                                     {".ITM", ITEM_TABLE_IMAGE_SIZE},
                                                     {".TCH", PERSON_TABLE_IMAGE_SIZE},
                                                     {".PZL", PUZZLE_TABLE_IMAGE_SIZE}};
  std::array<std::string, 4> images;
  for (std::size_t i = 0; i < 4; ++i) {
    std::string path = name + raw[i].first;
    std::string error;
    std::optional<std::string> bytes = engine.saves.read(path, &error);
    if (!bytes) return refuse("cannot read " + path + " (" + error + ")");
    // The length must match exactly, because the decoding below takes bytes at fixed offsets
    // without looking at it again.
    if (bytes->size() != raw[i].second) {
      return refuse(path + " holds " + std::to_string(bytes->size()) + " bytes, not " +
                    std::to_string(raw[i].second));
    }
    images[i] = complemented(*bytes);
  }
  std::string error;
  std::optional<std::string> counts_text = engine.saves.read(name + ".DAT", &error);
  if (!counts_text) return refuse("cannot read " + name + ".DAT (" + error + ")");
  std::optional<std::array<long, 4>> counts = parse_counts(*counts_text);
  if (!counts) return refuse(name + ".DAT does not hold the four counts of a saved game");
  const std::pair<const char*, long> limits[] = {{"flags", static_cast<long>(MAX_PUZZLE_FLAGS)},
                                                 {"items", static_cast<long>(MAX_ITEMS)},
                                                 {"persons", static_cast<long>(MAX_PERSONS)}};
  for (std::size_t i = 0; i < 3; ++i) {
    // The limit itself is allowed: a full table is a valid count.
    if ((*counts)[i] < 0 || (*counts)[i] > limits[i].second) {
      return refuse(name + ".DAT gives " + std::to_string((*counts)[i]) + " " + limits[i].first +
                    ", not 0 to " + std::to_string(limits[i].second));
    }
  }
  // Start-up takes any 16-bit room total, so a restore does too.
  if ((*counts)[3] < -32768 || (*counts)[3] > 32767) {
    return refuse(name + ".DAT gives " + std::to_string((*counts)[3]) + " rooms");
  }

  // Everything is good: only now does the running game change.
  std::array<unsigned char, GAME_STATE_SIZE> state{};
  // The length check above makes images[0] exactly as long as state, so the copy fills it and
  // stops at its end.
  std::copy(images[0].begin(), images[0].end(), state.begin());
  engine.state = GameState::decode(state);
  read_table_image(engine.items.records, images[1], ITEM_RECORD_SIZE);
  read_table_image(engine.persons.records, images[2], PERSON_RECORD_SIZE);
  read_table_image(engine.puzzles.records, images[3], PUZZLE_FLAG_SIZE);
  engine.puzzles.puzzle_flag_count = static_cast<std::int16_t>((*counts)[0]);
  engine.items.item_count = static_cast<std::int16_t>((*counts)[1]);
  engine.persons.person_count = static_cast<std::int16_t>((*counts)[2]);
  // The range check above lets the room total through this cast unchanged, negative values
  // included.
  engine.room_total = static_cast<std::int16_t>((*counts)[3]);
}

}  // namespace kadrune
