// A fresh temporary folder per test, filled with fixtures, and a check that a
// run left it as expected: inputs unchanged, no file but the expected ones.
#pragma once

#include <time.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/xa_builder.h"

// A file of the folder, by relative name; a name ending in "/" is a folder.
struct TFixtureFile {
  std::string Name;
  TBytes Bytes;
};

struct TFolderEntry {
  TBytes Bytes;  // empty for folders and special files
  timespec Modified;
};

// Every entry under the folder by relative name; folders end in "/".
using TFolderSnapshot = std::map<std::string, TFolderEntry>;

class TTestFolder {
 public:
  // A new folder inside `parent` (a folder without its trailing "/").
  explicit TTestFolder(const std::string& parent = "/tmp");
  ~TTestFolder();
  TTestFolder(const TTestFolder&) = delete;
  TTestFolder& operator=(const TTestFolder&) = delete;

  void Add(const std::vector<TFixtureFile>& files) const;
  TFolderSnapshot Snapshot() const;

  std::string Path;  // with its trailing "/"
};

TBytes ReadWhole(const std::string& path);
void WriteWhole(const std::string& path, const TBytes& bytes);

// Adds a gtest failure for every difference: the folder must hold what it held
// before, untouched (contents and modification time), except for `written`,
// which must exist with exactly these bytes.
void ExpectOnlyWritten(const TFolderSnapshot& before, const TFolderSnapshot& after,
                       const std::vector<TFixtureFile>& written);

// The converter's output cut into per-file groups of lines (each starts at a
// line that is not indented), sorted: for comparing runs whose order of
// matches is the file system's.
std::vector<std::string> FileGroups(const std::string& output);
