/*
 * Packs a game in progress into one byte string and puts it back into an engine. The string is a
 * fixed header followed by the item, person and flag records and a list of the far rooms seen, at
 * places worked out by PlayImageLayout. Capturing takes the layout from the engine; restoring
 * takes it from the image, which must pass its checks before anything is changed. The part a save
 * set also covers is applied by one shared function, while the full restore goes on to the
 * remaining fields and last to the room's rules, which are stored only as a file name and stamp.
 */
#include "shell/play_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine.h"
#include "script/script_table.h"
#include "world/text_field.h"

namespace kadrune {

namespace {

using L = PlayImageLayout;

// Compared and copied by its explicit size, never as a C string.
constexpr char SIGNATURE[L::SIGNATURE_SIZE] = {'K', 'A', 'D', 'R', 'U', 'N', 'E', 1};

unsigned char* bytes_of(std::string& image) { return reinterpret_cast<unsigned char*>(image.data()); }
const unsigned char* bytes_of(std::string_view image) {
  return reinterpret_cast<const unsigned char*>(image.data());
}

// Keeps the low 16 bits only. An unsigned 40000 is stored as -25536, so readers of room numbers
// and of the far room count cast back to uint16_t.
void put16(std::string& image, std::size_t at, std::int64_t value) {
  put_int16(bytes_of(image) + at, static_cast<std::int16_t>(value));
}
std::int16_t get16(std::string_view image, std::size_t at) { return get_int16(bytes_of(image) + at); }

// Writes the low byte first whatever the host's byte order: 0x0102 becomes 02 01 and six zeros.
// get64 has to undo exactly this order.
void put64(std::string& image, std::size_t at, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
std::uint64_t get64(std::string_view image, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= std::uint64_t{bytes_of(image)[at + i]} << (8 * i);
  return value;
}

// The field is cleared first, so nothing of a longer earlier name stays behind, and the name is
// cut to leave at least one zero at its end. check_fields insists on that zero.
void put_name(std::string& image, std::size_t at, std::string_view name) {
  std::memset(image.data() + at, 0, L::NAME_SIZE);
  name = name.substr(0, L::NAME_SIZE - 1);
  std::memcpy(image.data() + at, name.data(), name.size());
}
// Returns a view into the image, which must outlive it. A field without a zero comes back at full
// NAME_SIZE length, and that is how check_fields recognizes it.
std::string_view get_name(std::string_view image, std::size_t at) {
  std::string_view field = image.substr(at, L::NAME_SIZE);
  return field.substr(0, field.find('\0'));
}

// The records a table's image holds: those in use and those a restore put
// past the count.
std::size_t kept(std::int16_t count, std::int16_t past, std::size_t capacity) {
  // The 0 among the candidates keeps a negative count from turning into a huge unsigned number. A
  // count of 12 with 15 records kept gives 15, and a count of -1 with none kept gives 0, both
  // within the capacity.
  return std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int16_t>({count, past, 0})),
                               capacity);
}

}  // namespace

PlayImageLayout PlayImageLayout::of(const Engine& engine) {
  PlayImageLayout layout;
  layout.items = kept(engine.items.item_count, engine.records_kept.items, MAX_ITEMS);
  layout.persons = kept(engine.persons.person_count, engine.records_kept.persons, MAX_PERSONS);
  layout.flags = kept(engine.puzzles.puzzle_flag_count, engine.records_kept.flags,
                      MAX_PUZZLE_FLAGS);
  // This number sizes the room list, so it has to equal the number of bits that capture_play_image
  // finds set in the words from NEAR_WORDS on.
  layout.far_rooms = engine.visited_rooms.far_rooms();
  return layout;
}

namespace {

// The stamp of the file whose rules the room table holds, when the table
// was filled from it whole and the data folder told one.
const FileStamp* rules_stamp(const Engine& engine) {
  const std::optional<ScriptSource>& source = engine.room_script.lines.source();
  // A table filled from some other file must not lend its stamp to the current room file.
  if (!source || source->name != engine.room_file_name) return nullptr;
  return &source->stamp;
}

// The rules the engine holds for its room: the file they were read from,
// and its stamp.
void put_rules(std::string& image, const Engine& engine) {
  put_name(image, L::RULES_FILE_AT, engine.room_file_name);
  const FileStamp* known = rules_stamp(engine);
  // The switch tells a real stamp from the default one written in its place. With it at 0,
  // put_back_rules goes by the file name alone.
  image[L::RULES_STAMPED_AT] = known != nullptr ? 1 : 0;
  const FileStamp stamp = known != nullptr ? *known : FileStamp{};
  // stamp_in reads these fields back by position, so their order here and there must change
  // together.
  const std::uint64_t fields[] = {stamp.device, stamp.inode, static_cast<std::uint64_t>(stamp.size),
                                  static_cast<std::uint64_t>(stamp.modified_seconds),
                                  static_cast<std::uint64_t>(stamp.modified_nanoseconds)};
  for (std::size_t i = 0; i < std::size(fields); ++i) put64(image, L::RULES_STAMP_AT + 8 * i, fields[i]);
}

FileStamp stamp_in(std::string_view image) {
  auto field = [&](std::size_t i) { return get64(image, L::RULES_STAMP_AT + 8 * i); };
  return FileStamp{field(0), field(1), static_cast<std::int64_t>(field(2)),
                   static_cast<std::int64_t>(field(3)), static_cast<std::int64_t>(field(4))};
}

// Fills everything ahead of the records. The image must already have its size, since the writes go
// straight to fixed offsets and nothing here grows the string.
void put_header(std::string& image, const Engine& engine, const PlayImageLayout& layout) {
  std::memcpy(image.data() + L::SIGNATURE_AT, SIGNATURE, L::SIGNATURE_SIZE);
  const auto state = engine.state.encode();
  std::memcpy(image.data() + L::STATE_AT, state.data(), state.size());
  // The counts run flags, items, persons, rooms, whereas the kept numbers below run items,
  // persons, flags. PlayImageLayout::of depends on both orders when it pairs them.
  put16(image, L::COUNTS_AT, engine.puzzles.puzzle_flag_count);
  put16(image, L::COUNTS_AT + 2, engine.items.item_count);
  put16(image, L::COUNTS_AT + 4, engine.persons.person_count);
  put16(image, L::COUNTS_AT + 6, engine.room_total);
  put16(image, L::KEPT_AT, static_cast<std::int64_t>(layout.items));
  put16(image, L::KEPT_AT + 2, static_cast<std::int64_t>(layout.persons));
  put16(image, L::KEPT_AT + 4, static_cast<std::int64_t>(layout.flags));
  put16(image, L::FIRED_AT, engine.fired_rules);
  put16(image, L::RANDOM_AT, engine.rand_accumulator);
  image[L::JIVE_AT] = engine.jive_mode ? 1 : 0;
  put_name(image, L::SAVE_NAME_AT, engine.default_save_name);
  put_rules(image, engine);
  for (std::size_t w = 0; w < RoomsSeen::NEAR_WORDS; ++w) {
    put64(image, L::ROOMS_SEEN_AT + 8 * w, engine.visited_rooms.word(w));
  }
  put16(image, L::FAR_ROOMS_AT, static_cast<std::int64_t>(layout.far_rooms));
}

template <typename Record, std::size_t N>
void put_records(std::string& image, std::size_t at, const std::array<Record, N>& records,
                 std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto bytes = records[i].encode();
    std::memcpy(image.data() + at + i * bytes.size(), bytes.data(), bytes.size());
  }
}

// Puts back the records the image holds and blanks those the engine may
// hold past them; the table's mark of its fixed fields is renewed when any
// of those change (a snapshot of the same game, as undo and the solver
// restore, keeps it).
template <typename Table>
void take_records(Table& table, std::size_t engine_kept, std::string_view image, std::size_t at,
                  std::size_t count, std::size_t record_size) {
  using Record = typename decltype(table.records)::value_type;
  bool fixed_alike = true;
  auto put = [&](std::size_t i, const Record& record) {
    // The comparison needs the old record, so it comes before the assignment. Once one record
    // differs, the rest are no longer compared.
    fixed_alike = fixed_alike && table.records[i].same_fixed_fields(record);
    table.records[i] = record;
  };
  for (std::size_t i = 0; i < count; ++i) {
    put(i, Record::decode(bytes_of(image) + at + i * record_size));
  }
  // If the engine held 13 records and the image has 10, records 10 to 12 are blanked here, so none
  // of the replaced game's records remain.
  for (std::size_t i = count; i < engine_kept; ++i) put(i, Record{});
  if (!fixed_alike) table.fixed.renew();
}

void apply_save_set_part(Engine& engine, std::string_view image, const PlayImageLayout& layout) {
  // Must be taken before anything is overwritten: it is worked out from the counts and
  // records_kept, both of which are replaced below, and it tells take_records how far to blank.
  const PlayImageLayout old = PlayImageLayout::of(engine);
  std::array<unsigned char, GAME_STATE_SIZE> state{};
  std::memcpy(state.data(), image.data() + L::STATE_AT, state.size());
  engine.state = GameState::decode(state);
  engine.puzzles.puzzle_flag_count = get16(image, L::COUNTS_AT);
  engine.items.item_count = get16(image, L::COUNTS_AT + 2);
  engine.persons.person_count = get16(image, L::COUNTS_AT + 4);
  engine.room_total = get16(image, L::COUNTS_AT + 6);
  take_records(engine.items, old.items, image, layout.items_at(), layout.items,
               ITEM_RECORD_SIZE);
  take_records(engine.persons, old.persons, image, layout.persons_at(), layout.persons,
               PERSON_RECORD_SIZE);
  take_records(engine.puzzles, old.flags, image, layout.flags_at(), layout.flags,
               PUZZLE_FLAG_SIZE);
  // Remembers the records past the counts. With 12 items in use and 15 in the image, the next
  // capture writes all 15 again.
  engine.records_kept = RecordsKept{static_cast<std::int16_t>(layout.items),
                                    static_cast<std::int16_t>(layout.persons),
                                    static_cast<std::int16_t>(layout.flags)};
}

// What the layout cannot tell: the switches hold 0 or 1, the names end
// within their fields, the other rooms seen are other rooms, each once.
Status check_fields(std::string_view image, const PlayImageLayout& layout) {
  for (std::size_t at : {L::JIVE_AT, L::RULES_STAMPED_AT}) {
    if (image[at] != 0 && image[at] != 1) return Failure{"a switch of the image is neither 0 nor 1"};
  }
  for (std::size_t at : {L::SAVE_NAME_AT, L::RULES_FILE_AT}) {
    if (get_name(image, at).size() == L::NAME_SIZE) return Failure{"a name of the image has no end"};
  }
  // Starting at the last near room refuses any room that belongs in the near words, and demanding
  // a rise each time refuses repeats. The uint16_t cast makes room 40000 compare as 40000 and not
  // as a negative number.
  long last = static_cast<long>(RoomsSeen::NEAR_ROOMS) - 1;
  for (std::size_t i = 0; i < layout.far_rooms; ++i) {
    const long room = static_cast<std::uint16_t>(get16(image, layout.far_rooms_at() + 2 * i));
    if (room <= last) return Failure{"the image lists the rooms seen out of order"};
    last = room;
  }
  return Done{};
}

// The engine keeps the rules it holds when they are the image's file's,
// and, when the image knows the file's stamp, read from the file as it was
// then; else they are read again.
Status put_back_rules(Engine& engine, std::string_view image, RoomRulesSource* rules) {
  const std::string_view file = get_name(image, L::RULES_FILE_AT);
  // No file name means the game held no room rules, so the table is emptied and nothing is read.
  if (file.empty()) {
    engine.room_file_name.clear();
    engine.room_script.count = 0;
    return Done{};
  }
  if (engine.room_file_name == file) {
    // Without a stamp in the image there is nothing more to compare, and the matching name is
    // enough to keep the rules.
    if (image[L::RULES_STAMPED_AT] == 0) return Done{};
    const FileStamp* held = rules_stamp(engine);
    if (held != nullptr && *held == stamp_in(image)) return Done{};
  }
  if (rules == nullptr) {
    load_room_script(engine, file, WaitMarker::Hidden);
    return Done{};
  }
  // The name is cleared before the load and set again only after it succeeded, so that the name
  // test above does not match on rules that failed to load.
  engine.room_file_name.clear();
  if (Status loaded = rules->load(engine, file); !loaded) return loaded;
  engine.room_file_name = std::string(file);
  return Done{};
}

}  // namespace

std::optional<PlayImageLayout> PlayImageLayout::of(std::string_view image) {
  // The size is tested first, because the signature and all the header fields read below lie
  // before RECORDS_AT.
  if (image.size() < RECORDS_AT || image.substr(SIGNATURE_AT, SIGNATURE_SIZE) !=
                                       std::string_view(SIGNATURE, SIGNATURE_SIZE)) {
    return std::nullopt;
  }
  // Picked out in the order items, persons, flags, so that each index matches the one in held and
  // capacities.
  const std::int16_t counts[] = {get16(image, COUNTS_AT + 2), get16(image, COUNTS_AT + 4),
                                 get16(image, COUNTS_AT)};
  const std::int16_t held[] = {get16(image, KEPT_AT), get16(image, KEPT_AT + 2),
                               get16(image, KEPT_AT + 4)};
  const std::size_t capacities[] = {MAX_ITEMS, MAX_PERSONS, MAX_PUZZLE_FLAGS};
  for (std::size_t i = 0; i < 3; ++i) {
    // A count of 12 with 10 records held is refused, as the table would claim records the image
    // lacks. The first two tests also ensure that held is not negative before it is cast.
    if (counts[i] < 0 || held[i] < counts[i] || static_cast<std::size_t>(held[i]) > capacities[i]) {
      return std::nullopt;
    }
  }
  PlayImageLayout layout;
  layout.items = static_cast<std::size_t>(held[0]);
  layout.persons = static_cast<std::size_t>(held[1]);
  layout.flags = static_cast<std::size_t>(held[2]);
  layout.far_rooms = static_cast<std::uint16_t>(get16(image, FAR_ROOMS_AT));
  // There are 65536 room numbers in 16 bits, less those the near words cover. The size must match
  // exactly, so an image cut short or with bytes added is refused.
  if (layout.far_rooms > 65536 - RoomsSeen::NEAR_ROOMS || image.size() != layout.size()) {
    return std::nullopt;
  }
  return layout;
}

// Rewrites the header in place without resizing. The image must already be as long as the engine's
// present layout, and its records and room list are left as they are.
void put_play_image_header(const Engine& engine, std::string& image) {
  put_header(image, engine, PlayImageLayout::of(engine));
}

std::string capture_play_image(const Engine& engine) {
  std::string image;
  capture_play_image(engine, image);
  return image;
}

void capture_play_image(const Engine& engine, std::string& image) {
  const PlayImageLayout layout = PlayImageLayout::of(engine);
  // Starts from zeros, so bytes that nothing writes do not keep old contents when a caller hands
  // in the same string again.
  image.assign(layout.size(), '\0');
  put_header(image, engine, layout);
  put_records(image, layout.items_at(), engine.items.records, layout.items);
  put_records(image, layout.persons_at(), engine.persons.records, layout.persons);
  put_records(image, layout.flags_at(), engine.puzzles.records, layout.flags);
  if (layout.far_rooms > 0) {
    std::size_t at = layout.far_rooms_at();
    for (std::size_t w = RoomsSeen::NEAR_WORDS; w < RoomsSeen::WORDS; ++w) {
      // Each round takes the lowest set bit and then clears it. Word 1000 with bits 0x28 lists
      // rooms 64003 and 64005; the rising order is what check_fields demands.
      for (std::uint64_t bits = engine.visited_rooms.word(w); bits != 0; bits &= bits - 1) {
        put16(image, at, static_cast<std::int64_t>(64 * w) + __builtin_ctzll(bits));
        at += 2;
      }
    }
  }
}

Status check_play_image(std::string_view image) {
  std::optional<PlayImageLayout> layout = PlayImageLayout::of(image);
  if (!layout) return Failure{"this is no image of a game in progress, or it is cut short"};
  // Comes after the layout check, which guarantees that the room list it walks lies within the
  // image.
  return check_fields(image, *layout);
}

Status restore_play_image(Engine& engine, std::string_view image, RoomRulesSource* rules) {
  // Checked before the first change, so a refused image leaves the engine untouched. A failure to
  // load the rules, by contrast, comes at the very end, when the rest of the game has already been
  // replaced.
  if (Status checked = check_play_image(image); !checked) return checked;
  std::optional<PlayImageLayout> layout = PlayImageLayout::of(image);
  apply_save_set_part(engine, image, *layout);
  engine.fired_rules = get16(image, L::FIRED_AT);
  engine.rand_accumulator = get16(image, L::RANDOM_AT);
  engine.jive_mode = image[L::JIVE_AT] == 1;
  engine.default_save_name = std::string(get_name(image, L::SAVE_NAME_AT));
  // Far rooms are only ever added below, so those of the replaced game have to go first.
  engine.visited_rooms.clear();
  for (std::size_t w = 0; w < RoomsSeen::NEAR_WORDS; ++w) {
    engine.visited_rooms.set_word(w, get64(image, L::ROOMS_SEEN_AT + 8 * w));
  }
  for (std::size_t i = 0; i < layout->far_rooms; ++i) {
    engine.visited_rooms.mark(get16(image, layout->far_rooms_at() + 2 * i));
  }
  // Typed text is not part of the image. What is left of it belongs to the game being replaced.
  engine.input_line.clear();
  engine.pending_input.clear();
  engine.quoted_text.clear();
  return put_back_rules(engine, image, rules);
}

Status restore_save_set_part(Engine& engine, std::string_view image) {
  // The layout check is enough here, since the switches, names and rooms seen are not read. Those
  // fields of the engine, its random state and its room rules stay as they are.
  std::optional<PlayImageLayout> layout = PlayImageLayout::of(image);
  if (!layout) return Failure{"this is no image of a game in progress, or it is cut short"};
  apply_save_set_part(engine, image, *layout);
  return Done{};
}

// Apart from the signature all is zero: no counts, empty names and no stamp.
std::string blank_play_image() {
  std::string image(PlayImageLayout{}.size(), '\0');
  std::memcpy(image.data() + L::SIGNATURE_AT, SIGNATURE, L::SIGNATURE_SIZE);
  return image;
}

std::string play_image_of_save_set(std::string_view state, std::string_view items,
                                   std::string_view persons, std::string_view flags,
                                   std::int16_t flag_count, std::int16_t item_count,
                                   std::int16_t person_count, std::int16_t room_total) {
  // A table's image holds its records up to the last one that is not all
  // zero bytes, and at least those in use.
  auto held = [](std::string_view table, std::size_t record_size, std::int16_t count) {
    std::size_t end = table.find_last_not_of('\0');
    // With records of 20 bytes and the last non-zero byte at offset 45, 45 / 20 + 1 gives 3
    // records. A count of 2 still yields 3, and a count of 5 yields 5.
    std::size_t records = end == std::string_view::npos ? 0 : end / record_size + 1;
    return std::max(records, static_cast<std::size_t>(std::max<std::int16_t>(count, 0)));
  };
  PlayImageLayout layout;
  layout.items = held(items, ITEM_RECORD_SIZE, item_count);
  layout.persons = held(persons, PERSON_RECORD_SIZE, person_count);
  layout.flags = held(flags, PUZZLE_FLAG_SIZE, flag_count);
  std::string image = blank_play_image();
  // Growing keeps the signature at the front and adds zeros for the records.
  image.resize(layout.size(), '\0');
  std::memcpy(image.data() + L::STATE_AT, state.data(), std::min(state.size(), GAME_STATE_SIZE));
  // The counts are stored as given, even a negative one that held took as 0. Neither that nor a
  // table beyond its capacity is refused here, but PlayImageLayout::of turns such an image down.
  put16(image, L::COUNTS_AT, flag_count);
  put16(image, L::COUNTS_AT + 2, item_count);
  put16(image, L::COUNTS_AT + 4, person_count);
  put16(image, L::COUNTS_AT + 6, room_total);
  put16(image, L::KEPT_AT, static_cast<std::int64_t>(layout.items));
  put16(image, L::KEPT_AT + 2, static_cast<std::int64_t>(layout.persons));
  put16(image, L::KEPT_AT + 4, static_cast<std::int64_t>(layout.flags));
  auto put_table = [&](std::size_t at, std::string_view table, std::size_t size) {
    // A table shorter than its part leaves the rest zero, and one that is longer is cut to it, so
    // the copy stays within its own part.
    std::memcpy(image.data() + at, table.data(), std::min(table.size(), size));
  };
  put_table(layout.items_at(), items, layout.items * ITEM_RECORD_SIZE);
  put_table(layout.persons_at(), persons, layout.persons * PERSON_RECORD_SIZE);
  put_table(layout.flags_at(), flags, layout.flags * PUZZLE_FLAG_SIZE);
  return image;
}

}  // namespace kadrune
