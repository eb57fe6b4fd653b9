/*
 * Picks the name closest to a misspelt one. did_you_mean first looks for a name differing only in
 * case, and only then measures each candidate with edit_distance.
 */
#include "name_suggestion.h"

#include <algorithm>
#include <vector>

#include "text/ascii.h"

namespace kadrune::tools {

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // d[i][j]: the edits that turn the first i letters of a into the first j of b.
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
      // The last two letters are swapped, so both are settled for one edit: "GATEOPNE" is 1 away
      // from "GATEOPEN", not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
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
    // Short names allow fewer edits: three letters allow one, four or more allow two. The strict
    // comparison keeps the earlier of two equally near names.
    if (d < best_distance && d < std::max<std::size_t>(name.size(), 2) - 1) {
      best = candidate;
      best_distance = d;
    }
  }
  return best.empty() ? std::string() : " (did you mean " + best + "?)";
}

}  // namespace kadrune::tools
