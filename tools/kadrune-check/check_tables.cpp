// The checks of the tables: items, persons, flags and the word lists.
#include <map>
#include <optional>

#include "checker.h"
#include "datafiles/data_catalogue.h"
#include "datafiles/line_fields.h"
#include "text/ascii.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune::check {

// Files whose loaders do not tell of long lines themselves.
void Checker::check_long_lines(std::string_view name, std::size_t read_size,
                               std::string_view rest) {
  // The read size sets where the lines are cut, so it must be the one the file's loader uses. A
  // read size of 82 gives the limit 80 in the message.
  for (const WorldLine& line : world_.lines(name, read_size)) {
    if (line.is_piece) {
      error(name, line.number,
            "line longer than " + std::to_string(read_size - 2) + " characters; " +
                std::string(rest));
    }
  }
}

namespace {

// The first number on a line that lies in its key or its quoted text.
std::optional<std::string> number_in_key_or_quotes(std::string_view line,
                                                   std::string_view quoted_what) {
  // Only the first digit matters, since the first number on the line is the one that is read. For
  // LAMP2 "A LAMP" 5 it lies in the key, for LAMP "3 CANDLES" 5 in the quoted text.
  std::size_t digit = line.find_first_of("0123456789");
  if (digit == std::string_view::npos) return std::nullopt;
  std::size_t space = line.find(' ');
  // Without a space the whole line is the key, so a digit anywhere belongs to it.
  if (space == std::string_view::npos || digit < space) return std::string("the key");
  std::size_t open = line.find('"');
  std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
  // An opening quote that is not closed counts as running to the end of the line. A digit between
  // the key and the quote, or after the closing quote, is in neither place and gives no result.
  if (open != std::string_view::npos && digit > open &&
      (close == std::string_view::npos || digit < close)) {
    return "the " + std::string(quoted_what);
  }
  return std::nullopt;
}

// The word that holds a capital keyword when no word is the keyword itself.
std::optional<std::string> keyword_inside_word(std::string_view line, std::string_view keyword) {
  // The search minds case. For the keyword OK a line with BOOK alone gives "BOOK", while a line
  // that also has OK as its own word gives nothing, because the keyword was then written on
  // purpose.
  std::size_t at = line.find(keyword);
  if (at == std::string_view::npos) return std::nullopt;
  std::string first;
  for (; at != std::string_view::npos; at = line.find(keyword, at + 1)) {
    std::string word = word_around(line, at, keyword.size());
    // The loop has to look at all the matches before it can answer: a match inside a word may come
    // first and the keyword itself later.
    if (word == keyword) return std::nullopt;
    if (first.empty()) first = word;
  }
  return first;
}

// A key holding a tab or another control byte: the name rules use is the
// part before it.
std::optional<std::string> name_before_control(std::string_view key) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    // The cast matters where char is signed: a byte of 0x80 or above would be negative, fall below
    // 0x20 and pass for a control byte.
    auto b = static_cast<unsigned char>(key[i]);
    // A control byte in first place gives an empty name, which is not the same as no result;
    // check_key tests for both.
    if (b < 0x20 || b == 0x7F) return std::string(key.substr(0, i));
  }
  return std::nullopt;
}

// The key as an author would write it in a string: a tab as \t, other
// control bytes as \xNN.
std::string shown(std::string_view key) {
  std::string text;
  for (char c : key) {
    auto b = static_cast<unsigned char>(c);
    if (b == '\t') {
      text += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      constexpr std::string_view digits = "0123456789ABCDEF";
      text += "\\x";
      // The high four bits give the first digit and the low four the second, so the byte 0x1F is
      // written as \x1F.
      text += digits[b >> 4];
      text += digits[b & 0x0F];
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

// Returns true when the key is cut by a control byte, also if root_error gave back no root, so
// callers can skip checks that would tell of the same key again. The error recorded here becomes
// the root that later uses of the short name follow from.
bool Checker::check_key(const Where& at, std::string_view key,
                        std::map<std::string, std::size_t>& broken) {
  auto name = name_before_control(key);
  // With nothing before the control byte there is no name a rule could have meant, so the key is
  // not treated as broken.
  if (!name || name->empty()) return false;
  auto root =
      root_error(at.file, at.line,
                 "the key " + in_quotes(shown(key)) + " holds " +
                     (key[name->size()] == '\t' ? "a tab" : "a control byte") + " after " + *name +
                     ": a key runs up to the first space, so no rule can name it as " + *name);
  if (root) {
    // An emplace keeps the first entry, so when two keys share the part before the control byte,
    // later uses follow from the first one's error.
    broken.emplace(*name, *root);
    follower_kind_.emplace(*root, *name);
  }
  return true;
}

// Compares what the loader stored in each record with the text of its line, to show values that
// came from a place the writer did not intend. It also fills broken_items_, which name_item reads.
void Checker::check_items() {
  if (!loaded_items_) return;
  const std::string file(catalogue_entry(DataFileKind::Items).name);
  const ItemTable& items = engine_->items;
  std::map<std::string, int> first_line;
  // Records and lines are paired by index, so item_lines_ must be in the order of the records. The
  // second bound keeps the index valid when there are fewer lines than records.
  for (std::int16_t i = 0; i < items.item_count && static_cast<std::size_t>(i) < item_lines_.size();
       ++i) {
    const WorldLine& line = item_lines_[static_cast<std::size_t>(i)];
    const ItemRecord& record = items.records[i];
    std::string text = bare(line.text);
    std::string key(field_text(record.name));
    check_key(Where{file, line.number}, key, broken_items_);
    // A description cut at its field is told of by the loader already.
    std::string_view description = between_quotes(text);
    if (description.size() < record.description.size()) {
      check_width(Where{file, line.number}, description, "the description");
    }
    // The message gives the weight as loaded, not as read again from the text, so it shows what
    // the game works with.
    if (auto where = number_in_key_or_quotes(text, "description")) {
      error(file, line.number,
            "the weight is the first number on the line, which is in " + *where +
                ": the item weighs " + std::to_string(record.weight));
    }
    if (record.status == 1) {
      if (auto word = keyword_inside_word(text, "OK")) {
        warning(file, line.number,
                "the item is OK (it can be taken) because OK is in " + *word +
                    "; OK anywhere on the line counts");
      }
    }
    // For a carried item the text after the last space is no room number, so the check of the
    // location is made only in the other branch.
    if (record.location == USER_LOCATION) {
      if (auto word = keyword_inside_word(text, "USER")) {
        warning(file, line.number,
                "the item starts carried because USER is in " + *word +
                    "; USER anywhere on the line counts");
      }
    } else {
      // The location is what follows the last space. Without a space the whole line is taken, and
      // it passes only if it starts with a number.
      std::size_t last_space = text.rfind(' ');
      std::string last = last_space == std::string::npos ? text : text.substr(last_space + 1);
      if (!starts_with_number(last)) {
        error(file, line.number,
              "no location after the last space; the item lies in room " +
                  std::to_string(record.location));
      }
    }
    // The map keeps the line of the first definition, so a third one is also reported against the
    // first and not against the second.
    auto [it, fresh] = first_line.emplace(key, line.number);
    if (!fresh) {
      warning(file, line.number,
              "the item " + key + " is defined again (first on line " + std::to_string(it->second) +
                  "); conditions see only the first, actions change both");
    }
  }
}

void Checker::check_persons() {
  if (!loaded_persons_) return;
  const std::string file(catalogue_entry(DataFileKind::Persons).name);
  const PersonTable& persons = engine_->persons;
  std::map<std::string, int> first_line;
  for (std::int16_t i = 0;
       i < persons.person_count && static_cast<std::size_t>(i) < person_lines_.size(); ++i) {
    const WorldLine& line = person_lines_[static_cast<std::size_t>(i)];
    const PersonRecord& record = persons.records[i];
    std::string text = bare(line.text);
    std::string key(field_text(record.name));
    bool broken = check_key(Where{file, line.number}, key, broken_persons_);
    // The count in the message is read again from the text; 0 stands in when first_number finds
    // none.
    if (auto where = number_in_key_or_quotes(text, "display name")) {
      error(file, line.number,
            "the number of stops is the first number on the line, which is in " + *where +
                ": the person has " + std::to_string(first_number(text).value_or(0)) + " stops");
    }
    // Rule lines are upper-cased before their names are compared, so such a key cannot match. A
    // key already reported as broken is left out to avoid a second error for it.
    if (!broken && has_lower_case(key)) {
      error(file, line.number,
            "the key " + key +
                " has lower-case letters; rules name persons in upper case, so none finds it");
    }
    if (record.alive == 1) {
      if (auto word = keyword_inside_word(text, "ALIVE")) {
        warning(file, line.number,
                "the person is alive because ALIVE is in " + *word +
                    "; ALIVE anywhere on the line counts");
      }
    }
    // Bounded by MAX_STOPS as well as by the count in the record, so that a larger count cannot
    // lead past the end of the stops array.
    for (std::int16_t s = 0; s < record.stop_count && s < static_cast<std::int16_t>(MAX_STOPS);
         ++s) {
      const ScheduleEntry stop = record.stops[static_cast<std::size_t>(s)];
      std::string time = std::to_string(stop.hour) + ":" + std::to_string(stop.minute);
      // The hour is judged first and only one warning is given per stop, even if the minute is out
      // of range too.
      if (stop.hour < 0 || stop.hour > 23) {
        warning(file, line.number,
                "the stop at " + time + " never fires: the clock's hours run from 0 to 23");
      } else if (stop.minute < 0 || stop.minute > 58) {
        warning(file, line.number,
                "the stop at " + time +
                    " never fires: the clock shows the even minutes 0 to 58, and an odd minute "
                    "fires one minute later");
      }
    }
    auto [it, fresh] = first_line.emplace(key, line.number);
    if (!fresh) {
      warning(file, line.number,
              "the person " + key + " is defined again (first on line " +
                  std::to_string(it->second) +
                  "); conditions see only the first, actions change both");
    }
  }
}

// Fills broken_flags_ for name_flag, besides reporting names that rules cannot reach. Only the
// line number is taken from flag_lines_; the name comes from the loaded record.
void Checker::check_flags() {
  if (!loaded_flags_) return;
  const std::string file(catalogue_entry(DataFileKind::PuzzleFlags).name);
  const PuzzleTable& flags = engine_->puzzles;
  std::map<std::string, int> first_line;
  for (std::int16_t i = 0;
       i < flags.puzzle_flag_count && static_cast<std::size_t>(i) < flag_lines_.size(); ++i) {
    int number = flag_lines_[static_cast<std::size_t>(i)].number;
    std::string name(field_text(flags.records[i].name));
    if (name.empty()) {
      warning(file, number, "an empty line defines a flag without a name");
      // An empty name is not entered in first_line, so several empty lines are not also reported
      // as repeated definitions.
      continue;
    }
    if (name.find(' ') != std::string::npos) {
      auto root = root_error(file, number,
                             "the flag name " + in_quotes(name) +
                                 " holds a space; SET, TPS and NPS read a flag name up to the "
                                 "first space, so they cannot name it");
      // For the name "DOOR OPEN" a rule reads only DOOR, so DOOR is what gets tied to this error.
      // A name that starts with a space leaves nothing to tie and is only reported.
      std::string named = name.substr(0, name.find(' '));
      if (root && !named.empty()) {
        broken_flags_.emplace(named, *root);
        follower_kind_.emplace(*root, named);
      }
    }
    // The full name is compared, spaces included, so "DOOR OPEN" and "DOOR SHUT" are two different
    // flags here though both are cut to DOOR.
    auto [it, fresh] = first_line.emplace(name, number);
    if (!fresh) {
      warning(file, number,
              "the flag " + name + " is defined again (first on line " +
                  std::to_string(it->second) + ")");
    }
  }
}

// Reads both lists again from the world files instead of from loaded tables, so it needs no test
// that they were loaded.
void Checker::check_word_lists() {
  const DataFileEntry& synonyms = catalogue_entry(DataFileKind::Synonyms);
  for (const WorldLine& line : world_.lines(synonyms.name, synonyms.read_size)) {
    // Pieces of a line that was too long are left out, so that cut text is not judged as an entry
    // of its own.
    if (line.is_piece) continue;
    std::string text = bare(line.text);
    std::size_t space = text.find(' ');
    if (space == std::string::npos) {
      warning(synonyms.name, line.number,
              "no space after the word; the entry has no replacement and never matches");
      continue;
    }
    std::string key = text.substr(0, space);
    // The key is compared with typed words after these were upper-cased and stripped to letters
    // and digits, so one other character, such as the hyphen in "X-RAY", is enough to keep it from
    // matching.
    bool canonical = std::all_of(key.begin(), key.end(), [](char c) {
      return is_upper_letter(c) || (c >= '0' && c <= '9');
    });
    if (!canonical) {
      warning(synonyms.name, line.number,
              "the word " + key +
                  " never matches: typed words are upper-cased and keep only letters and digits");
    }
  }
  const DataFileEntry& noise = catalogue_entry(DataFileKind::NoiseWords);
  for (const WorldLine& line : world_.lines(noise.name, noise.read_size)) {
    if (line.is_piece) continue;
    std::string text = bare(line.text);
    // Unlike a synonym, a noise entry is taken as the whole line, and only lower-case letters are
    // looked for.
    if (has_lower_case(text)) {
      warning(noise.name, line.number,
              "the noise word " + text +
                  " has lower-case letters; typed words are upper-cased, so it never matches");
    }
  }
}

}  // namespace kadrune::check
