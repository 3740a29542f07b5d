// Directory enumeration on Windows, whose listing matches the mask itself.
#include <windows.h>

#include "platform/ansi_text.h"
#include "platform/directory.h"
#include "platform/files_win32.h"

namespace sondrel::platform {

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
  HANDLE find = FindFirstAt(mask, entry);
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

char PathSeparator() {
  return '\\';
}

bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries, int& systemError) {
  entries.clear();
  systemError = 0;
  const bool endsInSeparator = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
  const std::string pattern = folder + (endsInSeparator ? "*" : "\\*");
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstAt(pattern, entry);
  if (find == INVALID_HANDLE_VALUE) {
    systemError = static_cast<int>(GetLastError());
    // An empty folder lists "." and "..", so no entry at all is a failure,
    // except on a drive's root, whose folder may hold nothing.
    return systemError == ERROR_FILE_NOT_FOUND;
  }
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") {
      continue;
    }
    TFolderEntry listed{name, TEntryKind::File};
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A junction or a link to a folder is a reparse point: never followed.
      listed.Kind = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                        ? TEntryKind::LinkToFolder
                        : TEntryKind::Folder;
    }
    entries.push_back(listed);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return true;
}

bool IsFolder(const std::string& path, int& systemError) {
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    systemError = static_cast<int>(GetLastError());
    return false;
  }
  systemError = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_DIRECTORY;
  return systemError == 0;
}

bool MakeFolder(const std::string& path, int& systemError) {
  systemError = 0;
  if (CreateFolderAt(path)) {
    return true;
  }
  const int made = static_cast<int>(GetLastError());
  if (made == ERROR_ALREADY_EXISTS && IsFolder(path, systemError)) {
    return true;
  }
  systemError = made;
  return false;
}

TFoldersMade MakeFoldersBelow(const std::string& root, const std::string& below, int& systemError) {
  systemError = 0;
  std::string path = root;
  size_t start = 0;
  while (start < below.size()) {
    size_t end = below.find_first_of("\\/", start);
    if (end == std::string::npos) {
      end = below.size();
    }
    const std::string name = below.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") {
      continue;
    }
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
      path += '\\';
    }
    path += name;
    if (!CreateFolderAt(path) && GetLastError() != ERROR_ALREADY_EXISTS) {
      systemError = static_cast<int>(GetLastError());
      return TFoldersMade::Failed;
    }
    // A symbolic link, a junction or a mount point is a reparse point: what
    // is written through it could land anywhere. (Wine shows a Unix link as
    // one, but for one that leads nowhere or in a loop, whose attributes are
    // an error.)
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      systemError = static_cast<int>(GetLastError());
      return TFoldersMade::Failed;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      systemError = ERROR_CANT_ACCESS_FILE;
      return TFoldersMade::LinkOnTheWay;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      systemError = ERROR_DIRECTORY;
      return TFoldersMade::Failed;
    }
  }
  return TFoldersMade::Made;
}

}  // namespace sondrel::platform
