#include "tool/src/read_xa_header.h"

TOutcome ReadXaHeader(TByteSource& input, XaHeader& header) {
  uint8_t bytes[kXaHeaderSize] = {};
  const TIoStatus read = input.Read(bytes, sizeof bytes);
  const bool magic = ParseXaHeader(bytes, header);
  if (MovedAll(read, sizeof bytes) && magic) {
    return Outcome(TOutcomeKind::Done);
  }
  return Outcome(TOutcomeKind::NotXaFile, 0, read.SystemError);
}
