#include "tests/support/test_folder.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

void SnapshotInto(const std::string& root, const std::string& relative, TFolderSnapshot& entries) {
  DIR* dir = opendir((root + relative).c_str());
  if (dir == nullptr) {
    // Two snapshots that both missed a folder would compare equal.
    ADD_FAILURE() << "cannot list " << root + relative;
    return;
  }
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    std::string path = root + relative + name;
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      entries[relative + name + "/"] = {{}, status.st_mtim};
      SnapshotInto(root, relative + name + "/", entries);
    } else if (S_ISREG(status.st_mode)) {
      entries[relative + name] = {ReadWhole(path), status.st_mtim};
    } else {
      entries[relative + name] = {{}, status.st_mtim};  // never opened: it could block
    }
  }
  closedir(dir);
}

}  // namespace

TTestFolder::TTestFolder(const std::string& parent) {
  std::string pattern = parent + "/xa-test-XXXXXX";
  // Without a folder of its own a test must not go on: its clean-up would
  // remove whatever it wrote into instead.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a test folder in " + parent);
  }
  Path = pattern + "/";
}

TTestFolder::~TTestFolder() {
  std::string command = "chmod -R u+rwx '" + Path + "' 2>/dev/null; rm -rf '" + Path + "'";
  (void)!std::system(command.c_str());
}

void TTestFolder::Add(const std::vector<TFixtureFile>& files) const {
  for (const TFixtureFile& file : files) {
    if (file.Name.back() == '/') {
      mkdir((Path + file.Name).c_str(), 0755);
    } else {
      WriteWhole(Path + file.Name, file.Bytes);
    }
  }
}

TFolderSnapshot TTestFolder::Snapshot() const {
  TFolderSnapshot entries;
  SnapshotInto(Path, "", entries);
  return entries;
}

TBytes ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const std::string& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void ExpectOnlyWritten(const TFolderSnapshot& before, const TFolderSnapshot& after,
                       const std::vector<TFixtureFile>& written) {
  std::map<std::string, TBytes> expected;
  for (const auto& [name, entry] : before) {
    expected[name] = entry.Bytes;
  }
  for (const TFixtureFile& file : written) {
    expected[file.Name] = file.Bytes;
  }
  std::map<std::string, TBytes> actual;
  for (const auto& [name, entry] : after) {
    actual[name] = entry.Bytes;
  }
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << name << " is missing";
    } else if (found->second != bytes) {
      ADD_FAILURE() << name << " holds " << found->second.size() << " bytes that differ from the "
                    << bytes.size() << " expected";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (expected.count(name) == 0) {
      ADD_FAILURE() << name << " appeared";
    }
  }
  for (const auto& [name, entry] : before) {
    bool rewritten = std::any_of(written.begin(), written.end(),
                                 [&](const TFixtureFile& file) { return file.Name == name; });
    auto found = after.find(name);
    if (!rewritten && name.back() != '/' && found != after.end()) {
      EXPECT_TRUE(found->second.Modified.tv_sec == entry.Modified.tv_sec &&
                  found->second.Modified.tv_nsec == entry.Modified.tv_nsec)
          << name << " was touched";
    }
  }
}

std::vector<std::string> FileGroups(const std::string& output) {
  std::vector<std::string> groups;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (groups.empty() || (!line.empty() && line[0] != ' ')) {
      groups.emplace_back();
    }
    groups.back() += line + "\n";
  }
  std::sort(groups.begin(), groups.end());
  return groups;
}
