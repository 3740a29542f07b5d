// Preloaded into the converter by the fault-injection tests, it makes one input
// file vanish or shrink at a chosen call, so that a race with another process
// happens the same way on every run, or makes one call fail as a faulty disk
// would.
//
// XA_FAULT="<call> <n> <name> <action>":
//   call    stat (the check before an open), open (just after one), read (a
//           read at a position, just before it, on the descriptor that the
//           open gave: the header's read is the first), write or fsync (a
//           flush, by fsync or fdatasync; likewise);
//   n       the n-th such call for that file strikes, counting from 1;
//   name    the file, matched against the end of the path the converter uses;
//           a name ending in "*" matches every file name that begins with it;
//   action  unlink, truncate:<bytes>, signal:<number> (the process sends
//           itself the signal, as a user's Ctrl-C or a kill would), or
//           fail:<errno> (the call fails with that error; after an open, the
//           file is closed again).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct TFault {
  std::string Call;
  int Strikes = 0;  // the count of the call that strikes
  std::string Name;
  long long TruncateTo = -1;  // -1: unlink instead
  int Signal = 0;             // not 0: send it instead
  int FailWith = 0;           // not 0: fail the call instead
  int Calls = 0;
  int Descriptor = -1;
  std::string Path;
  bool Done = false;
};

TFault ParseFault() {
  TFault fault;
  const char* text = std::getenv("XA_FAULT");
  char call[16] = {};
  char name[256] = {};
  char action[64] = {};
  if (text == nullptr ||
      std::sscanf(text, "%15s %d %255s %63s", call, &fault.Strikes, name, action) != 4) {
    fault.Done = true;
    return fault;
  }
  fault.Call = call;
  fault.Name = name;
  if (std::strncmp(action, "truncate:", 9) == 0) {
    fault.TruncateTo = std::atoll(action + 9);
  } else if (std::strncmp(action, "signal:", 7) == 0) {
    fault.Signal = std::atoi(action + 7);
  } else if (std::strncmp(action, "fail:", 5) == 0) {
    fault.FailWith = std::atoi(action + 5);
  }
  return fault;
}

TFault& Fault() {
  static TFault fault = ParseFault();
  return fault;
}

bool NamesTheFile(const TFault& fault, const char* path) {
  if (!fault.Name.empty() && fault.Name.back() == '*') {
    const char* slash = std::strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    return std::strncmp(base, fault.Name.c_str(), fault.Name.size() - 1) == 0;
  }
  size_t length = std::strlen(path);
  size_t name = fault.Name.size();
  return length >= name && std::strcmp(path + length - name, fault.Name.c_str()) == 0 &&
         (length == name || path[length - name - 1] == '/');
}

// Counts one call of the kind on the file and strikes on the chosen one; true
// when the call is to fail, with errno set.
bool Count(const char* call, const std::string& path) {
  TFault& fault = Fault();
  if (fault.Done || fault.Call != call || ++fault.Calls != fault.Strikes) {
    return false;
  }
  fault.Done = true;
  if (fault.FailWith != 0) {
    errno = fault.FailWith;
    return true;
  }
  if (fault.Signal != 0) {
    kill(getpid(), fault.Signal);
  } else if (fault.TruncateTo < 0) {
    unlink(path.c_str());
  } else {
    truncate(path.c_str(), fault.TruncateTo);
  }
  return false;
}

template <typename TFunction>
TFunction* Next(const char* name) {
  return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, name));
}

int OpenAndCount(const char* real, const char* path, int flags, mode_t mode) {
  int fd = Next<int(const char*, int, ...)>(real)(path, flags, mode);
  TFault& fault = Fault();
  if (fd != -1 && !fault.Done && NamesTheFile(fault, path)) {
    fault.Descriptor = fd;
    fault.Path = path;
    if (Count("open", fault.Path)) {
      const int error = errno;
      Next<int(int)>("close")(fd);
      errno = error;
      return -1;
    }
  }
  return fd;
}

bool StatAndCount(const char* path) {
  TFault& fault = Fault();
  return !fault.Done && NamesTheFile(fault, path) && Count("stat", path);
}

// A call of the kind on the file's descriptor.
bool UseAndCount(const char* call, int fd) {
  TFault& fault = Fault();
  return !fault.Done && fd == fault.Descriptor && Count(call, fault.Path);
}

mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int stat(const char* path, struct stat* status) {
  if (StatAndCount(path)) {
    return -1;
  }
  return Next<int(const char*, struct stat*)>("stat")(path, status);
}

// What stat becomes in a program built with 64-bit file offsets.
int stat64(const char* path, struct stat64* status) {
  if (StatAndCount(path)) {
    return -1;
  }
  return Next<int(const char*, struct stat64*)>("stat64")(path, status);
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAndCount("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  return OpenAndCount("open64", path, flags, mode);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  if (UseAndCount("write", fd)) {
    return -1;
  }
  return Next<ssize_t(int, const void*, size_t)>("write")(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (UseAndCount("read", fd)) {
    return -1;
  }
  return Next<ssize_t(int, void*, size_t, off_t)>("pread")(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  if (UseAndCount("read", fd)) {
    return -1;
  }
  return Next<ssize_t(int, void*, size_t, off64_t)>("pread64")(fd, buffer, count, offset);
}

int fsync(int fd) {
  if (UseAndCount("fsync", fd)) {
    return -1;
  }
  return Next<int(int)>("fsync")(fd);
}

int fdatasync(int fd) {
  if (UseAndCount("fsync", fd)) {
    return -1;
  }
  return Next<int(int)>("fdatasync")(fd);
}
}
