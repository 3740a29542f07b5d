// Byte sources and sinks over the files of the platform seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/safe_output.h"
#include "tool/src/byte_streams.h"

namespace sondrel::tool {

// The longest file name the converter hands to the file system, in bytes.
constexpr size_t kMaxPathBytes = 259;

// An input file that is open for reading; its owner closes it.
class TFileSource : public TByteSource {
 public:
  explicit TFileSource(platform::TFile& file) : File(file) {}
  int64_t Length() override;
  TIoStatus Seek(int32_t offset) override;
  TIoStatus Read(void* buffer, size_t count) override;

 private:
  platform::TFile& File;
  int64_t Position = 0;
};

class TFileSink : public TByteSink {
 public:
  TIoStatus Write(const void* bytes, size_t count) override;

  platform::TFile File;
};

// Output files, at most one open at a time, each created in place (TOOL.EXE's
// way): a file keeps what was written when a later write fails.
class TFileOutputs : public TOutputFiles {
 public:
  TByteSink* Create(const std::string& name, int& systemError) override;
  TIoStatus Commit(TByteSink* sink) override;
  TIoStatus Close(TByteSink* sink) override;

 private:
  TFileSink Output;
  bool IsOpen = false;
};

class TSafeFileSink : public TByteSink {
 public:
  explicit TSafeFileSink(platform::TSafeOutput& output) : Output(output) {}
  TIoStatus Write(const void* bytes, size_t count) override;

 private:
  platform::TSafeOutput& Output;
};

// Output files, at most one open at a time, each written under a temporary
// name and given its own only when whole (safe_output.h): a failure leaves
// the folder as it was, an older file of that name included.
class TSafeFileOutputs : public TOutputFiles {
 public:
  TByteSink* Create(const std::string& name, int& systemError) override;
  TIoStatus Commit(TByteSink* sink) override;
  TIoStatus Close(TByteSink* sink) override;

 private:
  platform::TSafeOutput Output;
  TSafeFileSink Sink{Output};
  bool IsOpen = false;
};

// Standard output as a sink, for the console.
class TStandardOutputSink : public TByteSink {
 public:
  TIoStatus Write(const void* bytes, size_t count) override;
};

// Standard error, for messages that nothing checks the delivery of.
class TStandardErrorSink : public TByteSink {
 public:
  TIoStatus Write(const void* bytes, size_t count) override;
};

}  // namespace sondrel::tool
