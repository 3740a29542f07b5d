// libFuzzer target: arbitrary bytes as the one file that a mask matches, taken
// through the header check and the track conversion as the converter takes them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "console.h"
#include "convert_mask.h"

namespace {

std::string gInputPath;
std::string gOutputPaths[2];

void RemoveFolder() {
  for (const std::string& output : gOutputPaths) {
    unlink(output.c_str());
  }
  unlink(gInputPath.c_str());
  rmdir(gInputPath.substr(0, gInputPath.rfind('/')).c_str());
}

void WriteInput(const uint8_t* data, size_t size) {
  int fd = open(gInputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd == -1) {
    std::abort();
  }
  size_t done = 0;
  while (done < size) {
    ssize_t put = write(fd, data + done, size - done);
    if (put <= 0) {
      std::abort();
    }
    done += static_cast<size_t>(put);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The converter's lines are not wanted, and a write to /dev/null never
  // fails, so the run is never stopped by its console.
  int devNull = open("/dev/null", O_WRONLY);
  if (devNull == -1 || dup2(devNull, 1) == -1) {
    std::abort();
  }
  close(devNull);
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/xa-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::abort();
  }
  gInputPath = pattern + "/in.XA";
  gOutputPaths[0] = gInputPath + "#0.wav";
  gOutputPaths[1] = gInputPath + "#1.wav";
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput(data, size);
  ConvertMask(gInputPath);
  FlushConsole();
  // Each input starts without the outputs of the one before.
  for (const std::string& output : gOutputPaths) {
    unlink(output.c_str());
  }
  return 0;
}
