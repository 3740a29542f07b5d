#include "web/src/page_bridge.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <new>

namespace sondrel::web {

// Pointers are unsigned in the script: the module's memory may pass 2 GiB.
EM_JS(void, PageText, (const uint8_t* bytes, size_t count),
      { Module.onText(HEAPU8.subarray(bytes >>> 0, (bytes >>> 0) + (count >>> 0))); });
// The bytes moved, or -1 when the browser could not read the file.
EM_JS(double, PageFileRead, (double position, uint8_t* buffer, size_t count), {
  return Module.readPageFile(position,
                             HEAPU8.subarray(buffer >>> 0, (buffer >>> 0) + (count >>> 0)));
});
// The output's whole name, its path kept for the ZIP, and the file's own
// name, which the page shows and saves.
EM_JS(void, PageOutputCreated, (int output, const char* name, const char* fileName),
      { Module.onOutputCreated(output, UTF8ToString(name >>> 0), UTF8ToString(fileName >>> 0)); });
EM_JS(void, PageOutputWritten, (int output, const uint8_t* bytes, size_t count), {
  Module.onOutputWritten(output, HEAPU8.subarray(bytes >>> 0, (bytes >>> 0) + (count >>> 0)));
});
EM_JS(void, PageOutputCommitted, (int output), { Module.onOutputCommitted(output); });
EM_JS(void, PageOutputClosed, (int output), { Module.onOutputClosed(output); });

namespace {

class TPageOutputSink : public tool::TByteSink {
 public:
  explicit TPageOutputSink(int number) : Number(number) {}
  tool::TIoStatus Write(const void* bytes, size_t count) override {
    PageOutputWritten(Number, static_cast<const uint8_t*>(bytes), count);
    return tool::Moved(count);
  }

  const int Number;
};

int gNextOutput = 0;

}  // namespace

// The header's offsets are signed: a negative one leads nowhere.
tool::TIoStatus TPageFileSource::Seek(int32_t offset) {
  if (offset >= 0) {
    Position = offset;
  }
  return offset >= 0 ? tool::Moved(0) : tool::Failed(0);
}

tool::TIoStatus TPageFileSource::Read(void* buffer, size_t count) {
  const double moved =
      PageFileRead(static_cast<double>(Position), static_cast<uint8_t*>(buffer), count);
  if (moved < 0) {
    return tool::Failed(0);
  }
  Position += static_cast<int64_t>(moved);
  return tool::Moved(static_cast<size_t>(moved));
}

tool::TIoStatus TPageTextSink::Write(const void* bytes, size_t count) {
  PageText(static_cast<const uint8_t*>(bytes), count);
  return tool::Moved(count);
}

tool::TByteSink* TPageOutputs::Create(const std::string& name, int& systemError) {
  auto* sink = new (std::nothrow) TPageOutputSink(gNextOutput++);
  if (sink == nullptr) {
    systemError = 0;
    return nullptr;
  }
  const std::string fileName = name.substr(name.find_last_of('/') + 1);
  PageOutputCreated(sink->Number, name.c_str(), fileName.c_str());
  return sink;
}

tool::TIoStatus TPageOutputs::Commit(tool::TByteSink* sink) {
  PageOutputCommitted(static_cast<TPageOutputSink*>(sink)->Number);
  return tool::Moved(0);
}

tool::TIoStatus TPageOutputs::Close(tool::TByteSink* sink) {
  std::unique_ptr<TPageOutputSink> closed(static_cast<TPageOutputSink*>(sink));
  PageOutputClosed(closed->Number);
  return tool::Moved(0);
}

}  // namespace sondrel::web
