#include "platform/wildcard.h"

#include <gtest/gtest.h>

using namespace sondrel::platform;

namespace {

struct TWildcardCase {
  const char* Pattern;
  const char* Name;
  bool Matches;
};

const TWildcardCase kCases[] = {
    {"*.XA", "Music.XA", true},
    {"*.XA", "Music.xa", false},  // letter case counts on this platform
    {"*.XA", ".XA", true},        // dot-files are ordinary names
    {"*.XA", "Music.XA#0.wav", false},
    {"*", "anything at all", true},
    {"*", "", true},
    {"M?sic.XA", "Music.XA", true},
    {"M?sic.XA", "Msic.XA", false},
    {"a*b*c", "aXXbYYbZc", true},
    {"a*b*c", "aXXbYYbZ", false},
    {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // no blow-up
    {"[ab].XA", "a.XA", false},                                           // no bracket classes
    {"[ab].XA", "[ab].XA", true},
    {"\\*.XA", "\\x.XA", true},  // and no escapes
    {"exact.XA", "exact.XA", true},
    {"exact.XA", "exact.XAX", false},
};

TEST(WildcardMatches, Table) {
  for (const TWildcardCase& c : kCases) {
    EXPECT_EQ(WildcardMatches(c.Pattern, c.Name), c.Matches) << c.Pattern << " vs " << c.Name;
  }
}

}  // namespace
