// Byte sources and sinks in memory: the conversion of one XA file runs on
// them in-process, for the tests and the fuzz target.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tool/src/byte_streams.h"

namespace sondrel::tool {

class TMemorySource : public TByteSource {
 public:
  TMemorySource(const uint8_t* bytes, size_t size) : Bytes(bytes), Size(size) {}
  int64_t Length() override;
  TIoStatus Seek(int32_t offset) override;
  TIoStatus Read(void* buffer, size_t count) override;

 private:
  const uint8_t* Bytes;
  size_t Size;
  size_t Position = 0;
};

// Keeps what is written; refuses every byte past Capacity, as a full disk does.
class TMemorySink : public TByteSink {
 public:
  TIoStatus Write(const void* bytes, size_t count) override;

  std::vector<uint8_t> Bytes;
  size_t Capacity = SIZE_MAX;
};

// Outputs kept by name. Names in Refused cannot be created; each output
// holds at most Capacity bytes.
class TMemoryOutputs : public TOutputFiles {
 public:
  TByteSink* Create(const std::string& name, int& systemError) override;
  // In place: what was written stays.
  TIoStatus Commit(TByteSink* sink) override;
  TIoStatus Close(TByteSink* sink) override;

  // The finished outputs, by name.
  std::map<std::string, std::vector<uint8_t>> Files;
  std::vector<std::string> Refused;
  size_t Capacity = SIZE_MAX;
  // Every Close fails, as on a medium that went away.
  bool CloseFails = false;

 private:
  std::map<TByteSink*, std::pair<std::string, std::unique_ptr<TMemorySink>>> Open;
};

}  // namespace sondrel::tool
