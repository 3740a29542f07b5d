#include "tool/src/standard_output_wav.h"

namespace sondrel::tool {

TByteSink* TStandardOutputWav::Create(const std::string&, int& systemError) {
  systemError = 0;
  if (Given) {
    return nullptr;
  }
  Given = true;
  return &Output;
}

TIoStatus TStandardOutputWav::Commit(TByteSink* sink) {
  return sink == &Output ? Moved(0) : Failed(0);
}

TIoStatus TStandardOutputWav::Close(TByteSink* sink) {
  return sink == &Output ? Moved(0) : Failed(0);
}

}  // namespace sondrel::tool
