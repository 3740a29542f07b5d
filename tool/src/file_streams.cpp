#include "file_streams.h"

int64_t TFileSource::Length() {
  return FileLength(File);
}

TIoStatus TFileSource::Seek(int32_t offset) {
  if (offset < 0) {
    return Failed(0);
  }
  return SeekFromStart(File, offset) ? Moved(0) : Failed(LastSystemError());
}

TIoStatus TFileSource::Read(void* buffer, size_t count) {
  size_t moved = 0;
  return ReadBytes(File, buffer, count, moved) ? Moved(moved) : Failed(LastSystemError(), moved);
}

TIoStatus TFileSink::Write(const void* bytes, size_t count) {
  size_t moved = 0;
  return WriteBytes(File, bytes, count, moved) ? Moved(moved) : Failed(LastSystemError(), moved);
}

TByteSink* TFileOutputs::Create(const std::string& name, int& systemError) {
  systemError = 0;
  // The longest name the file system is handed, as for inputs.
  if (IsOpen || name.size() > kMaxPathBytes) {
    return nullptr;
  }
  if (!CreateFileForWriting(Output.File, name)) {
    systemError = LastSystemError();
    return nullptr;
  }
  IsOpen = true;
  return &Output;
}

TIoStatus TFileOutputs::Close(TByteSink* sink) {
  if (!IsOpen || sink != &Output) {
    return Failed(0);
  }
  IsOpen = false;
  return CloseFile(Output.File) ? Moved(0) : Failed(LastSystemError());
}

TIoStatus TStandardOutputSink::Write(const void* bytes, size_t count) {
  return WriteStandardOutput(static_cast<const char*>(bytes), count) ? Moved(count)
                                                                     : Failed(LastSystemError());
}

TIoStatus TStandardErrorSink::Write(const void* bytes, size_t count) {
  WriteStandardError(static_cast<const char*>(bytes), count);
  return Moved(count);
}
