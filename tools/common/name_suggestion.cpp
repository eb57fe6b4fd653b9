#include "name_suggestion.h"

#include <algorithm>
#include <vector>

#include "text/ascii.h"

namespace kadrune::tools {

std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string did_you_mean(std::string_view name, std::span<const std::string> names) {
  for (const std::string& candidate : names) {
    if (candidate != name && upper_cased(candidate) == upper_cased(name)) {
      return " (did you mean " + candidate + "?)";
    }
  }
  std::string best;
  std::size_t best_distance = 3;
  for (const std::string& candidate : names) {
    std::size_t d = edit_distance(name, candidate);
    if (d < best_distance && d < std::max<std::size_t>(name.size(), 2) - 1) {
      best = candidate;
      best_distance = d;
    }
  }
  return best.empty() ? std::string() : " (did you mean " + best + "?)";
}

}  // namespace kadrune::tools
