// What the platforms' files have in common.
#include "platform/files.h"

namespace sondrel::platform {

bool SameExistingFile(const std::string& a, const std::string& b) {
  TFileIdentity first;
  TFileIdentity second;
  return IdentifyFile(a, first) && IdentifyFile(b, second) && first == second;
}

}  // namespace sondrel::platform
