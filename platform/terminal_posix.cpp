// The standard streams on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>

#include "platform/files.h"
#include "platform/terminal.h"

namespace sondrel::platform {

namespace {

// Standard output that was closed when the process started: its descriptor is
// held by /dev/null so that no file we open takes it, and writes fail.
bool gStandardOutputClosed = false;

bool DescriptorIsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

bool WriteDescriptor(int fd, const char* bytes, size_t count) {
  TFile stream;
  stream.Handle = fd;
  size_t moved = 0;
  return WriteBytes(stream, bytes, count, moved);
}

}  // namespace

void PrepareStandardStreams() {
  // A reader that went away must show as a failed write, not kill the process.
  signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (DescriptorIsOpen(fd)) {
      continue;
    }
    if (fd == 1) {
      gStandardOutputClosed = true;
    }
    int placeholder = open("/dev/null", O_RDWR);
    if (placeholder != -1 && placeholder != fd) {
      dup2(placeholder, fd);
      close(placeholder);
    }
  }
}

bool StandardOutputIsTerminal() {
  return !gStandardOutputClosed && isatty(STDOUT_FILENO) == 1;
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

int StandardErrorColumns() {
  winsize size = {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  // A terminal that tells no size, as a serial line: the shell's idea of it.
  const char* columns = std::getenv("COLUMNS");
  const long value = columns != nullptr ? std::strtol(columns, nullptr, 10) : 0;
  return value > 0 && value < 100000 ? static_cast<int>(value) : 0;
}

bool WriteStandardOutput(const char* bytes, size_t count) {
  if (gStandardOutputClosed) {
    errno = EBADF;  // what a write to the closed descriptor would have said
    return false;
  }
  return WriteDescriptor(STDOUT_FILENO, bytes, count);
}

void WriteStandardError(const char* bytes, size_t count) {
  WriteDescriptor(STDERR_FILENO, bytes, count);
}

bool ReadStandardInput(void* buffer, size_t count, size_t& moved) {
  moved = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, count);
    if (got >= 0) {
      moved = static_cast<size_t>(got);
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

const char* NativeLineEnd() {
  return "\n";
}

bool StandardInputAsFile(TFile& file) {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode) ||
      lseek(STDIN_FILENO, 0, SEEK_CUR) != 0) {
    return false;
  }
  file.Handle = STDIN_FILENO;
  return true;
}

}  // namespace sondrel::platform
