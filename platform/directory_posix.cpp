// Directory enumeration on POSIX systems, whose listing does not match by itself.
#include <dirent.h>
#include <sys/stat.h>

#include "directory.h"
#include "wildcard.h"

size_t DirectoryPartLength(const std::string& mask) {
  const size_t slash = mask.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

struct TEnumeration {
  DIR* Directory = nullptr;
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

TEnumeration* FindFirstMatch(const std::string& mask, std::string& name) {
  const size_t directoryLength = DirectoryPartLength(mask);
  auto* enumeration = new TEnumeration;
  enumeration->DirectoryPath = mask.substr(0, directoryLength);
  enumeration->Pattern = mask.substr(directoryLength);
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
  return NextEntry(*enumeration, name);
}

void EndEnumeration(TEnumeration* enumeration) {
  if (enumeration->Directory != nullptr) {
    closedir(enumeration->Directory);
  }
  delete enumeration;
}
