// The entries of one directory that match a wildcard mask ("*" and "?"), by
// the platform's rules (directory_posix.cpp, directory_win32.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sondrel::platform {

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

// ---- Folder trees.

// What an entry of a folder is. A link counts as what it leads to, except
// that a link to a folder is never taken for one, so that a walk of a tree
// cannot loop.
enum class TEntryKind { File, Folder, LinkToFolder };

struct TFolderEntry {
  std::string Name;
  TEntryKind Kind = TEntryKind::File;
};

// The separator that joins a folder and a name.
char PathSeparator();

// Every entry of the folder but "." and "..", in the platform's order. False,
// with the system's reason, when the folder cannot be read.
bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries, int& systemError);

// True when the path names a folder, through links; otherwise false with the
// system's reason (0 when it names something else).
bool IsFolder(const std::string& path, int& systemError);

// Makes the folder unless it is one already; false with the system's reason.
bool MakeFolder(const std::string& path, int& systemError);

enum class TFoldersMade { Made, LinkOnTheWay, Failed };
// Makes each folder of `below` (folders joined by the separator) inside root,
// one inside the other, unless it is one already. None of them is reached
// through a link: a link, or on Windows any reparse point, among them is
// LinkOnTheWay, so that what is written there stays inside root. Failed comes
// with the system's reason.
TFoldersMade MakeFoldersBelow(const std::string& root, const std::string& below, int& systemError);

}  // namespace sondrel::platform
