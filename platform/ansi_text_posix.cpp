// Names on POSIX systems are bytes with no lead bytes of their own: UTF-8 has
// no byte that could be mistaken for a separator.
#include "platform/ansi_text.h"

namespace sondrel::platform {

TLeadBytes AnsiLeadBytes() {
  return TLeadBytes{};
}

}  // namespace sondrel::platform
