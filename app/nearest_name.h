// The valid name a mistyped word most likely meant, for messages such as
// `unknown command "rendr"; did you mean "render"?`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace horizel::app {

// The number of single-character edits (insertion, deletion, substitution, or the swap of
// two neighbours) that turn `a` into `b`; letters compared without regard to case.
size_t editDistance(std::string_view a, std::string_view b);

// The name of `names` nearest to `word` when it is near enough to have been meant: at most
// one edit for every three characters of the word, leading dashes not counted (so that a
// one-letter option suggests nothing). The first of equally near names; empty when none is.
std::string nearestName(std::string_view word, const std::vector<std::string> &names);

}  // namespace horizel::app
