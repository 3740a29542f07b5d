#include "tool/src/outputs_written_once.h"

#include "tool/src/outcomes.h"

TByteSink* TOutputsWrittenOnce::Create(const std::string& name, int& systemError) {
  TFileIdentity existing;
  if (IdentifyFile(name, existing) && Written.contains(existing)) {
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
  TFileIdentity identity;
  if (committed.Ok && IdentifyFile(OpenNames[sink], identity)) {
    Written.insert(identity);
  }
  return committed;
}

TIoStatus TOutputsWrittenOnce::Close(TByteSink* sink) {
  OpenNames.erase(sink);
  return Inner.Close(sink);
}
