// What the converter and the encoder hand to the page's script: console text,
// and WAV files as they are written, piece by piece, so that no whole WAV file
// is ever kept in the module's memory. The script side is the worker's
// (web/page/worker.js) or the node test's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tool/src/byte_streams.h"

namespace sondrel::web {

// The file that the page's script holds for the job at hand (a File of the
// browser), read at positions as the converter asks; nothing of it is read
// but the header and the tracks.
class TPageFileSource : public tool::TByteSource {
 public:
  explicit TPageFileSource(int64_t length) : FileLength(length) {}
  int64_t Length() override { return FileLength; }
  tool::TIoStatus Seek(int32_t offset) override;
  tool::TIoStatus Read(void* buffer, size_t count) override;

 private:
  int64_t FileLength;
  int64_t Position = 0;
};

// Console text, handed on as it is printed.
class TPageTextSink : public tool::TByteSink {
 public:
  tool::TIoStatus Write(const void* bytes, size_t count) override;
};

// WAV files made by the page's script: each output is numbered and named
// (its path, and the file's own name), its bytes handed over as they are
// written, and it is kept only once committed.
class TPageOutputs : public tool::TOutputFiles {
 public:
  tool::TByteSink* Create(const std::string& name, int& systemError) override;
  tool::TIoStatus Commit(tool::TByteSink* sink) override;
  tool::TIoStatus Close(tool::TByteSink* sink) override;
};

}  // namespace sondrel::web
