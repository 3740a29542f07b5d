// How Windows reads the bytes a user typed: the command line split into
// arguments, and where a mask's directory part ends. Pure code over bytes of
// an ANSI code page, so that it can be tested on any machine; the Win32 layer
// passes in the lead bytes of the system's code page.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// For each byte value, whether it begins a double-byte character. All false
// for single-byte code pages such as 1252.
using TLeadBytes = std::array<bool, 256>;

// The arguments after the program's own name. Blanks and control bytes end an
// argument outside double quotes; quoted and unquoted stretches join; a pair
// of double quotes standing alone is no argument; there is no escape byte.
// The list ends before the first argument that comes out empty.
std::vector<std::string> SplitCommandLine(std::string_view line, const TLeadBytes& leadBytes);

// Bytes of the mask up to and including its last "\", ":" or "/" that is not
// the second byte of a double-byte character; 0 when there is none.
size_t WindowsDirectoryPartLength(std::string_view mask, const TLeadBytes& leadBytes);
