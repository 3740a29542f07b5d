#include "tool/src/memory_streams.h"

#include <algorithm>
#include <cstring>

namespace sondrel::tool {

int64_t TMemorySource::Length() {
  return static_cast<int64_t>(Size);
}

TIoStatus TMemorySource::Seek(int32_t offset) {
  if (offset < 0) {
    return Failed(0);
  }
  Position = static_cast<size_t>(offset);
  return Moved(0);
}

TIoStatus TMemorySource::Read(void* buffer, size_t count) {
  const size_t available = Position < Size ? Size - Position : 0;
  const size_t moved = std::min(count, available);
  if (moved != 0) {
    std::memcpy(buffer, Bytes + Position, moved);
  }
  Position += moved;
  return Moved(moved);
}

TIoStatus TMemorySink::Write(const void* bytes, size_t count) {
  const size_t room = Bytes.size() < Capacity ? Capacity - Bytes.size() : 0;
  const size_t moved = std::min(count, room);
  const uint8_t* begin = static_cast<const uint8_t*>(bytes);
  Bytes.insert(Bytes.end(), begin, begin + moved);
  // A write that cannot finish fails, as a full disk does.
  return moved == count ? Moved(moved) : Failed(0, moved);
}

TByteSink* TMemoryOutputs::Create(const std::string& name, int& systemError) {
  if (std::find(Refused.begin(), Refused.end(), name) != Refused.end()) {
    systemError = 0;
    return nullptr;
  }
  auto sink = std::make_unique<TMemorySink>();
  sink->Capacity = Capacity;
  TByteSink* handle = sink.get();
  Open[handle] = {name, std::move(sink)};
  return handle;
}

TIoStatus TMemoryOutputs::Commit(TByteSink*) {
  return Moved(0);
}

TIoStatus TMemoryOutputs::Close(TByteSink* sink) {
  auto open = Open.find(sink);
  if (open == Open.end()) {
    return Failed(0);
  }
  Files[open->second.first] = std::move(open->second.second->Bytes);
  Open.erase(open);
  return CloseFails ? Failed(0) : Moved(0);
}

}  // namespace sondrel::tool
