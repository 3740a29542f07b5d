// Directory enumeration on Windows, whose listing matches the mask itself.
#include <windows.h>

#include "ansi_text.h"
#include "directory.h"

size_t DirectoryPartLength(const std::string& mask) {
  return WindowsDirectoryPartLength(mask, AnsiLeadBytes());
}

struct TEnumeration {
  HANDLE Find = INVALID_HANDLE_VALUE;
};

namespace {

// Skips directories ("." and ".." among them) from the entry at hand on.
bool SkipToFile(TEnumeration& enumeration, WIN32_FIND_DATAA& entry, std::string& name) {
  while ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if (!FindNextFileA(enumeration.Find, &entry)) {
      return false;
    }
  }
  name = entry.cFileName;
  return true;
}

}  // namespace

TEnumeration* FindFirstMatch(const std::string& mask, std::string& name) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(mask.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  auto* enumeration = new TEnumeration;
  enumeration->Find = find;
  if (!SkipToFile(*enumeration, entry, name)) {
    EndEnumeration(enumeration);
    return nullptr;
  }
  return enumeration;
}

bool FindNextMatch(TEnumeration* enumeration, std::string& name) {
  WIN32_FIND_DATAA entry;
  return FindNextFileA(enumeration->Find, &entry) && SkipToFile(*enumeration, entry, name);
}

void EndEnumeration(TEnumeration* enumeration) {
  FindClose(enumeration->Find);
  delete enumeration;
}
