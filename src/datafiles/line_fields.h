// The fields of data file lines: the decimal numbers of every format, and
// what the record lines of Item.DAT and Person.DAT share: a key before the
// first space, a text between the first two double quotes, and the first
// number on the line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kadrune {

// Reads a decimal integer the way the data formats do: leading white space
// skipped, an optional sign, digits up to the first other character; 0 when
// there are no digits. Values beyond 16 bits keep their low 16 bits.
std::int16_t parse_leading_int(std::string_view text);

using FaultReport = std::function<void(std::string_view message)>;

// The line without its line end.
std::string_view bare_line(std::string_view line);
// The text before the first space; the whole bare line when there is none
// (reported).
std::string_view key_field(std::string_view line, const FaultReport& fault);
// The text between the first double quote and the next; empty when there is
// no quote, to the line end when there is no second one (both reported).
std::string_view quoted_field(std::string_view line, std::string_view what,
                              const FaultReport& fault);
// The number that begins at the line's first decimal digit; none when the
// line holds no digit.
std::optional<std::int16_t> first_number(std::string_view line);

}  // namespace kadrune
