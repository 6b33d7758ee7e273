// The name under which the module registers its two servers, and the description every
// plane gives of itself.
#pragma once

namespace horizel {

inline constexpr const char *kServerName = "Vethra_Horizel";
inline constexpr const char *kDescription = "Vethra's Horizel version 0.35";

}  // namespace horizel
