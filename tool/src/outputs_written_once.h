// xa2wav's --output-dir gathers the WAV files of many folders in one: two
// inputs of one name there would give one WAV name, and the second would
// destroy the first's file. As cp will not overwrite a file it has just
// made, an output that this run wrote already is refused.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/files.h"
#include "tool/src/byte_streams.h"

namespace sondrel::tool {

class TOutputsWrittenOnce : public TOutputFiles {
 public:
  explicit TOutputsWrittenOnce(TOutputFiles& inner) : Inner(inner) {}
  TByteSink* Create(const std::string& name, int& systemError) override;
  TIoStatus Commit(TByteSink* sink) override;
  TIoStatus Close(TByteSink* sink) override;

 private:
  TOutputFiles& Inner;
  // By identity, not name: names that differ in letter case or run through
  // links may lead to one file.
  std::set<platform::TFileIdentity> Written;
  std::map<TByteSink*, std::string> OpenNames;
};

}  // namespace sondrel::tool
