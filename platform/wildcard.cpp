#include "platform/wildcard.h"

namespace sondrel::platform {

bool WildcardMatches(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  // Where the latest "*" stood, and the name position it has swallowed up to:
  // on a mismatch it swallows one byte more. Linear in practice, never recursive.
  size_t starPattern = std::string_view::npos;
  size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace sondrel::platform
