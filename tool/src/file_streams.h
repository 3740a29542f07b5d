// Byte sources and sinks over the files of the platform seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "byte_streams.h"
#include "files.h"

// The longest file name the converter hands to the file system, in bytes.
constexpr size_t kMaxPathBytes = 259;

// An input file that is open for reading; its owner closes it.
class TFileSource : public TByteSource {
 public:
  explicit TFileSource(TFile& file) : File(file) {}
  int64_t Length() override;
  TIoStatus Seek(int32_t offset) override;
  TIoStatus Read(void* buffer, size_t count) override;

 private:
  TFile& File;
  int64_t Position = 0;
};

class TFileSink : public TByteSink {
 public:
  TIoStatus Write(const void* bytes, size_t count) override;

  TFile File;
};

// Output files beside their inputs, at most one open at a time, each created
// in place: a file keeps what was written when a later write fails.
class TFileOutputs : public TOutputFiles {
 public:
  TByteSink* Create(const std::string& name, int& systemError) override;
  TIoStatus Close(TByteSink* sink) override;

 private:
  TFileSink Output;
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
