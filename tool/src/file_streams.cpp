#include "tool/src/file_streams.h"

#include "platform/system_errors.h"
#include "platform/terminal.h"

namespace sondrel::tool {

int64_t TFileSource::Length() {
  return platform::FileLength(File);
}

// The header's offsets are signed 32-bit numbers: a negative one leads nowhere.
TIoStatus TFileSource::Seek(int32_t offset) {
  if (offset < 0) {
    return Failed(0);
  }
  Position = offset;
  return Moved(0);
}

TIoStatus TFileSource::Read(void* buffer, size_t count) {
  size_t moved = 0;
  const bool read = platform::ReadFileAt(File, Position, buffer, count, moved);
  Position += static_cast<int64_t>(moved);
  return read ? Moved(moved) : Failed(platform::LastSystemError(), moved);
}

TIoStatus TFileSink::Write(const void* bytes, size_t count) {
  size_t moved = 0;
  return platform::WriteBytes(File, bytes, count, moved)
             ? Moved(moved)
             : Failed(platform::LastSystemError(), moved);
}

TByteSink* TFileOutputs::Create(const std::string& name, int& systemError) {
  systemError = 0;
  // The longest name the file system is handed, as for inputs.
  if (IsOpen || name.size() > kMaxPathBytes) {
    return nullptr;
  }
  if (!platform::CreateFileForWriting(Output.File, name)) {
    systemError = platform::LastSystemError();
    return nullptr;
  }
  IsOpen = true;
  return &Output;
}

TIoStatus TFileOutputs::Commit(TByteSink*) {
  return Moved(0);
}

TIoStatus TFileOutputs::Close(TByteSink* sink) {
  if (!IsOpen || sink != &Output) {
    return Failed(0);
  }
  IsOpen = false;
  return platform::CloseFile(Output.File) ? Moved(0) : Failed(platform::LastSystemError());
}

TIoStatus TSafeFileSink::Write(const void* bytes, size_t count) {
  size_t moved = 0;
  return platform::WriteBytes(Output.File, bytes, count, moved)
             ? Moved(moved)
             : Failed(platform::LastSystemError(), moved);
}

// xa2wav's outputs: any length of name goes to the system, which says when
// one is too long.
TByteSink* TSafeFileOutputs::Create(const std::string& name, int& systemError) {
  systemError = 0;
  if (IsOpen) {
    return nullptr;
  }
  // Refused before the write, not at the move: a folder of that name, or a
  // file its owner keeps from being written.
  if (!platform::MayReplaceFile(name)) {
    systemError = platform::LastSystemError();
    return nullptr;
  }
  if (!platform::BeginSafeOutput(Output, name)) {
    systemError = Output.SystemError;
    return nullptr;
  }
  IsOpen = true;
  return &Sink;
}

TIoStatus TSafeFileOutputs::Commit(TByteSink* sink) {
  if (!IsOpen || sink != &Sink) {
    return Failed(0);
  }
  return platform::CommitSafeOutput(Output, true) == platform::TCommitOutcome::Committed
             ? Moved(0)
             : Failed(Output.SystemError);
}

// The commit closed the file; anything else is abandoned.
TIoStatus TSafeFileOutputs::Close(TByteSink* sink) {
  if (!IsOpen || sink != &Sink) {
    return Failed(0);
  }
  IsOpen = false;
  platform::RollbackSafeOutput(Output);
  return Moved(0);
}

TIoStatus TStandardOutputSink::Write(const void* bytes, size_t count) {
  return platform::WriteStandardOutput(static_cast<const char*>(bytes), count)
             ? Moved(count)
             : Failed(platform::LastSystemError());
}

TIoStatus TStandardErrorSink::Write(const void* bytes, size_t count) {
  platform::WriteStandardError(static_cast<const char*>(bytes), count);
  return Moved(count);
}

}  // namespace sondrel::tool
