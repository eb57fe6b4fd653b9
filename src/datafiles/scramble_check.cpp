#include "datafiles/scramble_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "datafiles/data_catalogue.h"

namespace kadrune {

namespace {

constexpr std::size_t SAMPLE_SIZE = 4096;

// The first bytes of a data file as stored, no more than its loader can use;
// empty when it cannot be read.
std::string stored_start(const LoadContext& context, const DataFileEntry& file_info) {
  std::string raw;
  auto opened = context.data.open(file_info.name);
  if (!opened) return raw;
  std::unique_ptr<ByteSource>& source = *opened;
  // In one read, not byte by byte: in the browser every call here that may
  // throw passes through JavaScript, and the page's start-up made thousands.
  raw.resize(std::min(SAMPLE_SIZE, file_info.most_bytes_used()));
  std::size_t got = 0;
  while (got < raw.size()) {
    const std::size_t n = source->read(raw.data() + got, raw.size() - got);
    if (n == 0) break;
    got += n;
  }
  raw.resize(got);
  return raw;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A key that is not the data's still gives 7-bit text, but not the text a
// world is made of: Total.DAT starts with a number, and the rules of GP.DAT
// are lines that start with '?', '*' or '.'.
bool looks_descrambled_wrongly(const std::string& total, const std::string& rules) {
  std::vector<std::string> total_lines = lines_of(total);
  if (!total_lines.empty()) {
    std::string first = total_lines[0];
    std::size_t at = first.find_first_not_of(" \t\r");
    if (at != std::string::npos) {
      char c = first[at];
      if (!(c >= '0' && c <= '9') && c != '-' && c != '+') return true;
    }
  }
  std::size_t lines = 0, rule_lines = 0;
  for (const std::string& line : lines_of(rules)) {
    if (line.empty() || line == "\r") continue;
    ++lines;
    if (line[0] == '?' || line[0] == '*' || line[0] == '.') ++rule_lines;
  }
  return lines >= 2 && rule_lines == 0;
}

}  // namespace

void check_scrambling(const LoadContext& context) {
  const std::string total = stored_start(context, catalogue_entry(DataFileKind::RoomTotal));
  const std::string rules = stored_start(context, catalogue_entry(DataFileKind::GeneralScript));
  const std::string folder = context.data.describe();
  const bool plain = stored_look(total + rules) == StoredLook::Plain;
  // Read as plain sources, a packed world comes in as plain text.
  if (plain && context.plain_sources) {
    context.warn("kadrune: the data files in " + folder +
                 " are scrambled already, not plain sources; play them without --plain\n");
  } else if (plain) {
    context.warn("kadrune: the data files in " + folder +
                 " are plain text, not scrambled; play them as they stand with: kadrune --plain "
                 "--data " + folder + ", or prepare them with: kadrune-pack --dir " + folder +
                 " OUTPUT-FOLDER\n");
  } else if (looks_descrambled_wrongly(scramble_text(total, context.key),
                                       scramble_text(rules, context.key))) {
    context.warn("kadrune: the data files in " + folder +
                 " do not descramble to a world with this key; were they scrambled with "
                 "another key (KADRUNE_SCRAMBLE_KEY)?\n");
  }
}

}  // namespace kadrune
