// The byte source under the header reader and the loaders, the byte sink
// under the WAV writer, and the place where output files are made: an open
// file and bytes in memory are one path through the converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sondrel::tool {

// How one transfer went. A short count alone is no failure.
struct TIoStatus {
  bool Ok = true;
  size_t Moved = 0;
  // The operating system's error number when it refused; 0 otherwise.
  int SystemError = 0;
};

inline TIoStatus Moved(size_t moved) {
  TIoStatus status;
  status.Moved = moved;
  return status;
}

inline TIoStatus Failed(int systemError, size_t moved = 0) {
  TIoStatus status;
  status.Ok = false;
  status.Moved = moved;
  status.SystemError = systemError;
  return status;
}

// All of count bytes moved without an error.
inline bool MovedAll(const TIoStatus& status, size_t count) {
  return status.Ok && status.Moved == count;
}

class TByteSource {
 public:
  virtual ~TByteSource() = default;
  // The source's length in bytes, or -1 when it cannot be told.
  virtual int64_t Length() = 0;
  // Moves the read position, counted from the start; negative offsets fail.
  virtual TIoStatus Seek(int32_t offset) = 0;
  // Reads up to count bytes from the read position on, in one go.
  virtual TIoStatus Read(void* buffer, size_t count) = 0;
};

class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual TIoStatus Write(const void* bytes, size_t count) = 0;
};

// Where the WAV files of a conversion are made.
class TOutputFiles {
 public:
  virtual ~TOutputFiles() = default;
  // Creates the named output, replacing one of that name; null when it cannot
  // be created, with the system's reason in systemError.
  virtual TByteSink* Create(const std::string& name, int& systemError) = 0;
  // Gives an output that was written whole its place, where the outputs do
  // not write in place; a failure is the output's write error.
  virtual TIoStatus Commit(TByteSink* sink) = 0;
  // Finishes an output that Create gave; afterwards the sink is gone. One
  // that was not committed is abandoned where the outputs do not write in place.
  virtual TIoStatus Close(TByteSink* sink) = 0;
  // True where the output is the process's standard output: once a write
  // there fails, nothing more can reach the reader, and the run stops.
  virtual bool IsStandardOutput() const { return false; }
};

}  // namespace sondrel::tool
