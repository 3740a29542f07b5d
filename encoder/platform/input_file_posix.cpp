// Input files on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "encoder_platform.h"

namespace {

int Descriptor(const TEncoderFile& file) {
  return static_cast<int>(file.Handle);
}

}  // namespace

bool OpenInputFile(TEncoderFile& file, const std::string& path) {
  // Non-blocking, so that a FIFO cannot hold the open; only regular files are kept.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1) {
    return false;
  }
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return false;
  }
  file.Handle = fd;
  return true;
}

int64_t InputFileLength(TEncoderFile& file) {
  struct stat status;
  if (fstat(Descriptor(file), &status) != 0) {
    return -1;
  }
  return static_cast<int64_t>(status.st_size);
}

bool ReadInputAt(TEncoderFile& file, int64_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    ssize_t moved = pread(Descriptor(file), bytes, count, static_cast<off_t>(offset));
    if (moved < 0 && errno == EINTR) {
      continue;
    }
    if (moved <= 0) {
      return false;
    }
    bytes += moved;
    offset += moved;
    count -= static_cast<size_t>(moved);
  }
  return true;
}

void CloseInputFile(TEncoderFile& file) {
  if (file.Handle != -1) {
    close(Descriptor(file));
    file.Handle = -1;
  }
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
