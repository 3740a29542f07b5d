#include "tool/src/outputs_written_once.h"

#include "tool/src/outcomes.h"

namespace sondrel::tool {

TByteSink* TOutputsWrittenOnce::Create(const std::string& name, int& systemError) {
  platform::TFileIdentity existing;
  if (platform::IdentifyFile(name, existing) && Written.contains(existing)) {
    systemError = kWrittenEarlierThisRun;
    return nullptr;
  }
  TByteSink* sink = Inner.Create(name, systemError);
  if (sink != nullptr) {
    OpenNames[sink] = name;
  }
  return sink;
}

TIoStatus TOutputsWrittenOnce::Commit(TByteSink* sink) {
  const TIoStatus committed = Inner.Commit(sink);
  platform::TFileIdentity identity;
  if (committed.Ok && platform::IdentifyFile(OpenNames[sink], identity)) {
    Written.insert(identity);
  }
  return committed;
}

TIoStatus TOutputsWrittenOnce::Close(TByteSink* sink) {
  OpenNames.erase(sink);
  return Inner.Close(sink);
}

}  // namespace sondrel::tool
