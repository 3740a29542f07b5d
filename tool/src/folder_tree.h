// xa2wav's --recursive: the XA files of a folder tree, in a stable order.
#pragma once

#include <functional>
#include <string>

#include "tool/src/byte_streams.h"

namespace sondrel::tool {

// True for a name that ends in ".XA" in any letter case.
bool HasXaExtension(const std::string& name);

// What the walk meets, in order; each answers false to end the walk.
struct TTreeVisits {
  // An XA file: its path (the root as given, then the path below it) and the
  // path below the root alone.
  std::function<bool(const std::string& path, const std::string& relative)> File;
  // A folder that could not be listed, and the system's reason.
  std::function<bool(const std::string& path, int systemError)> Unreadable;
};

// Visits the tree below root depth first, the entries of each folder sorted
// by their bytes. Links to folders are not followed, so no loop can arise.
// False when a visit ended the walk.
bool WalkXaTree(const std::string& root, const TTreeVisits& visits);

// The path joined to a name, with the platform's separator unless the path
// ends in one already.
std::string JoinPath(const std::string& path, const std::string& name);

// Outputs whose names lie below a folder of their own: the folders between
// that folder and each output are made before the output is created, so that
// a tree without an XA file gets no empty folders.
class TOutputsInTree : public TOutputFiles {
 public:
  TOutputsInTree(TOutputFiles& inner, std::string root) : Inner(inner), Root(std::move(root)) {}
  TByteSink* Create(const std::string& name, int& systemError) override;
  TIoStatus Commit(TByteSink* sink) override;
  TIoStatus Close(TByteSink* sink) override;

 private:
  TOutputFiles& Inner;
  std::string Root;  // ends in a separator
};

}  // namespace sondrel::tool
