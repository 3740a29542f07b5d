#include "platform/ansi_text.h"

namespace sondrel::platform {

size_t CharacterLength(std::string_view text, size_t at, const TLeadBytes& leadBytes) {
  const bool lead = leadBytes[static_cast<unsigned char>(text[at])];
  return lead && at + 1 < text.size() ? 2 : 1;
}

size_t WindowsDirectoryPartLength(std::string_view mask, const TLeadBytes& leadBytes) {
  // Forwards, because only from the start can a second byte be told from a first.
  size_t length = 0;
  size_t at = 0;
  while (at < mask.size()) {
    const size_t step = CharacterLength(mask, at, leadBytes);
    if (step == 1 && (mask[at] == '\\' || mask[at] == ':' || mask[at] == '/')) {
      length = at + 1;
    }
    at += step;
  }
  return length;
}

}  // namespace sondrel::platform
