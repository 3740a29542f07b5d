// xa2wav's --stdout: the one WAV file of a run goes to standard output, which
// a reader such as sox or flac takes as it comes.
#pragma once

#include <string>

#include "tool/src/byte_streams.h"
#include "tool/src/file_streams.h"

namespace sondrel::tool {

// Gives standard output for the first output only; a second is refused.
class TStandardOutputWav : public TOutputFiles {
 public:
  TByteSink* Create(const std::string& name, int& systemError) override;
  // A pipe takes the bytes as they come: there is nothing to move into place.
  TIoStatus Commit(TByteSink* sink) override;
  TIoStatus Close(TByteSink* sink) override;
  bool IsStandardOutput() const override { return true; }

 private:
  TStandardOutputSink Output;
  bool Given = false;
};

}  // namespace sondrel::tool
