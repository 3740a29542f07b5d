#include "convert_mask.h"

#include "console.h"
#include "convert_tracks.h"
#include "xa_header.h"

namespace {

void CloseInput(TFile& file, const std::string& fullPath) {
  if (!CloseFile(file)) {
    StopRun("Cannot close \"" + fullPath + "\".");
  }
}

}  // namespace

bool OpenXaFile(TFile& file, const std::string& fullPath) {
  return fullPath.size() <= kMaxPathBytes && OpenFileForReading(file, fullPath);
}

void ConvertMask(const std::string& mask) {
  const std::string directoryPart = mask.substr(0, DirectoryPartLength(mask));
  std::string name;
  TEnumeration* enumeration = FindFirstMatch(mask, name);
  if (enumeration == nullptr) {
    PrintLine("No matches for \"" + mask + "\"");
    return;
  }
  do {
    const std::string fullPath = directoryPart + name;
    PrintLine(fullPath);
    TFile file;
    if (!OpenXaFile(file, fullPath)) {
      PrintLine("  not accessible");
      continue;
    }
    XaHeader header;
    if (ReadXaHeader(file, header)) {
      ConvertTracks(file, fullPath, header);
    } else {
      PrintLine("  not a valid XA file");
    }
    CloseInput(file, fullPath);
  } while (FindNextMatch(enumeration, name));
  EndEnumeration(enumeration);
}
