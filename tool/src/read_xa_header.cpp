#include "tool/src/read_xa_header.h"

namespace sondrel::tool {

TOutcome ReadXaHeader(TByteSource& input, codec::XaHeader& header) {
  uint8_t bytes[codec::kXaHeaderSize] = {};
  const TIoStatus read = input.Read(bytes, sizeof bytes);
  const bool magic = codec::ParseXaHeader(bytes, header);
  if (MovedAll(read, sizeof bytes) && magic) {
    return Outcome(TOutcomeKind::Done);
  }
  return Outcome(TOutcomeKind::NotXaFile, 0, read.SystemError);
}

}  // namespace sondrel::tool
