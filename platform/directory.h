// The entries of one directory that match a wildcard mask ("*" and "?"), by
// the platform's rules (directory_posix.cpp, directory_win32.cpp).
#pragma once

#include <cstddef>
#include <string>

// Bytes of the mask up to and including the end of its directory part.
size_t DirectoryPartLength(const std::string& mask);

// Enumerates the entries of one directory that match a mask, taking every
// entry that is not a directory, in the platform's order.
struct TEnumeration;

// Starts the enumeration and gives the first match's name; null when there is none.
TEnumeration* FindFirstMatch(const std::string& mask, std::string& name);
// False at the end of the list or on any error.
bool FindNextMatch(TEnumeration* enumeration, std::string& name);
void EndEnumeration(TEnumeration* enumeration);
