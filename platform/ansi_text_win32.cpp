// The system's ANSI code page on Windows.
#include <windows.h>

#include "platform/ansi_text.h"

namespace sondrel::platform {

TLeadBytes AnsiLeadBytes() {
  TLeadBytes lead{};
  const UINT codePage = GetACP();
  for (int byte = 0; byte < 256; ++byte) {
    lead[byte] = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(byte)) != FALSE;
  }
  return lead;
}

}  // namespace sondrel::platform
