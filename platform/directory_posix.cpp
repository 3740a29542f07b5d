// Directory enumeration on POSIX systems, whose listing does not match by itself.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory.h"
#include "platform/wildcard.h"

namespace sondrel::platform {

size_t DirectoryPartLength(const std::string& mask) {
  const size_t slash = mask.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

struct TEnumeration {
  DIR* Directory = nullptr;   // null for a name without wildcards
  std::string DirectoryPath;  // with its trailing "/", or empty for the current folder
  std::string Pattern;
};

namespace {

bool IsMatch(TEnumeration& enumeration, const dirent& entry) {
  if (!WildcardMatches(enumeration.Pattern, entry.d_name)) {
    return false;
  }
#ifdef DT_DIR
  if (entry.d_type == DT_DIR) {
    return false;
  }
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
    return true;
  }
#endif
  // A symbolic link counts as what it points to; a dangling one is a match
  // that will not open.
  struct stat status;
  const std::string path = enumeration.DirectoryPath + entry.d_name;
  return stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode);
}

bool NextEntry(TEnumeration& enumeration, std::string& name) {
  while (dirent* entry = readdir(enumeration.Directory)) {
    if (IsMatch(enumeration, *entry)) {
      name = entry->d_name;
      return true;
    }
  }
  return false;
}

}  // namespace

// A name without wildcards matches only itself: it is looked up directly, so
// that the shell's expansion of a mask costs no scan of its folder per name.
bool NamedEntryMatches(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    return !S_ISDIR(status.st_mode);
  }
  // A dangling link is a match that will not open, as in a scan; so is a name
  // too long for the system, whose open tells why.
  return lstat(path.c_str(), &status) == 0 || errno == ENAMETOOLONG;
}

TEnumeration* FindFirstMatch(const std::string& mask, std::string& name) {
  const size_t directoryLength = DirectoryPartLength(mask);
  const std::string pattern = mask.substr(directoryLength);
  if (!pattern.empty() && pattern.find_first_of("*?") == std::string::npos) {
    if (pattern == "." || pattern == ".." || !NamedEntryMatches(mask)) {
      return nullptr;
    }
    name = pattern;
    return new TEnumeration;
  }
  auto* enumeration = new TEnumeration;
  enumeration->DirectoryPath = mask.substr(0, directoryLength);
  enumeration->Pattern = pattern;
  const char* open = directoryLength == 0 ? "." : enumeration->DirectoryPath.c_str();
  if (!enumeration->Pattern.empty()) {
    enumeration->Directory = opendir(open);
  }
  if (enumeration->Directory == nullptr || !NextEntry(*enumeration, name)) {
    EndEnumeration(enumeration);
    return nullptr;
  }
  return enumeration;
}

bool FindNextMatch(TEnumeration* enumeration, std::string& name) {
  return enumeration->Directory != nullptr && NextEntry(*enumeration, name);
}

void EndEnumeration(TEnumeration* enumeration) {
  if (enumeration->Directory != nullptr) {
    closedir(enumeration->Directory);
  }
  delete enumeration;
}

char PathSeparator() {
  return '/';
}

bool ListFolder(const std::string& folder, std::vector<TFolderEntry>& entries, int& systemError) {
  entries.clear();
  systemError = 0;
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) {
    systemError = errno;
    return false;
  }
  // Each entry is looked at from the open folder, so that a folder whose
  // entries' full paths are too long for the system is listed all the same.
  const int folderHandle = dirfd(directory);
  errno = 0;
  while (dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    TFolderEntry listed{name, TEntryKind::File};
    struct stat status;
    if (fstatat(folderHandle, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(status.st_mode)) {
        listed.Kind = TEntryKind::Folder;
      } else if (S_ISLNK(status.st_mode) && fstatat(folderHandle, name.c_str(), &status, 0) == 0 &&
                 S_ISDIR(status.st_mode)) {
        listed.Kind = TEntryKind::LinkToFolder;
      }
    }
    entries.push_back(listed);
  }
  closedir(directory);
  return true;
}

bool IsFolder(const std::string& path, int& systemError) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    systemError = errno;
    return false;
  }
  systemError = S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
  return systemError == 0;
}

bool MakeFolder(const std::string& path, int& systemError) {
  systemError = 0;
  if (mkdir(path.c_str(), 0777) == 0) {
    return true;
  }
  const int made = errno;
  if (made == EEXIST && IsFolder(path, systemError)) {
    return true;
  }
  systemError = made;
  return false;
}

namespace {

// The folder `name` inside the open folder `parent`, made unless it exists,
// then opened without following a link; -1 with errno, or ELOOP for a link.
int MakeAndOpenFolderAt(int parent, const std::string& name) {
  if (mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
    return -1;
  }
  const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder == -1) {
    const int refused = errno;
    struct stat status;
    const bool link =
        fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
    errno = link ? ELOOP : refused;
  }
  return folder;
}

}  // namespace

TFoldersMade MakeFoldersBelow(const std::string& root, const std::string& below, int& systemError) {
  systemError = 0;
  // Each folder is made and opened inside the one before, by its handle: a
  // link among them is met as itself, not as the folder it leads to.
  int folder = open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder == -1) {
    systemError = errno;
    return TFoldersMade::Failed;
  }
  size_t start = 0;
  while (start < below.size()) {
    size_t end = below.find('/', start);
    if (end == std::string::npos) {
      end = below.size();
    }
    const std::string name = below.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") {
      continue;
    }
    const int inner = MakeAndOpenFolderAt(folder, name);
    const int reason = errno;
    close(folder);
    if (inner == -1) {
      systemError = reason;
      return reason == ELOOP ? TFoldersMade::LinkOnTheWay : TFoldersMade::Failed;
    }
    folder = inner;
  }
  close(folder);
  return TFoldersMade::Made;
}

}  // namespace sondrel::platform
