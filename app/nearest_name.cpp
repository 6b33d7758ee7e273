/*
 * Picks a suggestion by measuring the case-blind edit distance from the word to each candidate and
 * keeping the smallest within a limit set by the word's length.
 */
#include "nearest_name.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace horizel::app {

namespace {

char folded(char c) {
  return char(std::tolower(static_cast<unsigned char>(c)));
}

std::string_view withoutDashes(std::string_view word) {
  const size_t start = word.find_first_not_of('-');
  return start == std::string_view::npos ? std::string_view() : word.substr(start);
}

}  // namespace

size_t editDistance(std::string_view a, std::string_view b) {
  // Three rows of the table of distances between prefixes: two rows back for a swap.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
      // A swap of neighbours costs one edit from two rows back: "ab" to "ba" is 1, not two
      // substitutions.
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
          folded(a[i - 2]) == folded(b[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    // The finished row moves to previous, which is therefore the row returned, even when `a` is
    // empty.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::string nearestName(std::string_view word, const std::vector<std::string> &names) {
  // Integer division: "--rendr" has 5 letters and allows 1 edit, "-o" allows 0. The distance
  // itself still counts dashes.
  const size_t allowed = withoutDashes(word).size() / 3;
  size_t best = std::numeric_limits<size_t>::max();
  std::string nearest;
  for (const std::string &name : names) {
    const size_t distance = editDistance(word, name);
    if (distance <= allowed && distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

}  // namespace horizel::app
