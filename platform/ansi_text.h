// Bytes of an ANSI code page, where a character may take two bytes: the
// system's lead bytes, and where a mask's directory part ends by Windows'
// rules. Pure code over bytes apart from AnsiLeadBytes, so that it can be
// tested on any machine.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace sondrel::platform {

// For each byte value, whether it begins a double-byte character. All false
// for single-byte code pages such as 1252.
using TLeadBytes = std::array<bool, 256>;

// The lead bytes of the system's ANSI code page; none where names are bytes
// of no such code page (ansi_text_posix.cpp, ansi_text_win32.cpp).
TLeadBytes AnsiLeadBytes();

// Bytes taken by the character at `at`: two for a lead byte with a byte after
// it, so that its second byte is never read as a quote, blank or separator.
size_t CharacterLength(std::string_view text, size_t at, const TLeadBytes& leadBytes);

// Bytes of the mask up to and including its last "\", ":" or "/" that is not
// the second byte of a double-byte character; 0 when there is none.
size_t WindowsDirectoryPartLength(std::string_view mask, const TLeadBytes& leadBytes);

}  // namespace sondrel::platform
