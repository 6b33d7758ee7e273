// Text from a scene file quoted in messages, cut so that one long key or value cannot
// swamp the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace horizel::host {

// The most bytes of one key or value that a message shows.
inline constexpr size_t kMessageTextLimit = 80;

// `text` with each NUL character written out as \u0000, as a scene file writes it: printed
// as it is, a message would end there.
std::string withVisibleNul(std::string text);
// `text`, cut to kMessageTextLimit bytes (at a character boundary) with an ellipsis.
std::string shortened(std::string_view text);
// `text` shortened, in double quotes: "radius".
std::string quotedText(std::string_view text);
// A key path with each of its keys shortened ("objects[0].<long key>…"), and a deep path
// cut in the middle, keeping its start and the keys nearest the fault.
std::string shortenedKeyPath(std::string_view path);

}  // namespace horizel::host
