// "*" and "?" matching of one file name, for platforms whose directory listing
// does not match by itself.
#pragma once

#include <string_view>

namespace sondrel::platform {

// True when the name matches the pattern: "*" stands for any run of bytes,
// "?" for any one byte, every other byte for itself.
bool WildcardMatches(std::string_view pattern, std::string_view name);

}  // namespace sondrel::platform
