#include "tool/src/folder_tree.h"

#include <algorithm>
#include <vector>

#include "platform/directory.h"
#include "tool/src/outcomes.h"

namespace sondrel::tool {

namespace {

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == platform::PathSeparator() || path.back() == '/');
}

bool WalkFolder(const std::string& path, const std::string& relative, const TTreeVisits& visits) {
  std::vector<platform::TFolderEntry> entries;
  int systemError = 0;
  if (!platform::ListFolder(path, entries, systemError)) {
    return visits.Unreadable(path, systemError);
  }
  std::sort(entries.begin(), entries.end(),
            [](const platform::TFolderEntry& a, const platform::TFolderEntry& b) {
              return a.Name < b.Name;
            });
  for (const platform::TFolderEntry& entry : entries) {
    const std::string entryPath = JoinPath(path, entry.Name);
    const std::string entryRelative =
        relative.empty() ? entry.Name : JoinPath(relative, entry.Name);
    bool goesOn = true;
    if (entry.Kind == platform::TEntryKind::Folder) {
      goesOn = WalkFolder(entryPath, entryRelative, visits);
    } else if (entry.Kind == platform::TEntryKind::File && HasXaExtension(entry.Name)) {
      goesOn = visits.File(entryPath, entryRelative);
    }
    if (!goesOn) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool HasXaExtension(const std::string& name) {
  if (name.size() < 3) {
    return false;
  }
  const std::string end = name.substr(name.size() - 3);
  return end[0] == '.' && (end[1] == 'X' || end[1] == 'x') && (end[2] == 'A' || end[2] == 'a');
}

std::string JoinPath(const std::string& path, const std::string& name) {
  return EndsInSeparator(path) ? path + name : path + platform::PathSeparator() + name;
}

bool WalkXaTree(const std::string& root, const TTreeVisits& visits) {
  return WalkFolder(root, "", visits);
}

TByteSink* TOutputsInTree::Create(const std::string& name, int& systemError) {
  const size_t folderEnd = name.find_last_of(std::string("/") + platform::PathSeparator());
  if (name.starts_with(Root) && folderEnd != std::string::npos && folderEnd >= Root.size()) {
    const std::string below = name.substr(Root.size(), folderEnd - Root.size());
    switch (platform::MakeFoldersBelow(Root, below, systemError)) {
      case platform::TFoldersMade::Made:
        break;
      case platform::TFoldersMade::LinkOnTheWay:
        systemError = kLinkAmongOutputFolders;
        return nullptr;
      case platform::TFoldersMade::Failed:
        return nullptr;
    }
  }
  return Inner.Create(name, systemError);
}

TIoStatus TOutputsInTree::Commit(TByteSink* sink) {
  return Inner.Commit(sink);
}

TIoStatus TOutputsInTree::Close(TByteSink* sink) {
  return Inner.Close(sink);
}

}  // namespace sondrel::tool
