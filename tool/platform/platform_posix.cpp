// The platform seam on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform.h"
#include "wildcard.h"

namespace {

// Standard output that was closed when the process started: its descriptor is
// held by /dev/null so that no file we open takes it, and writes fail.
bool gStandardOutputClosed = false;

// Larger tracks are worth backing with huge pages: on a machine where fresh
// memory is dear, far fewer page faults and page table entries.
constexpr size_t kHugePageThreshold = 4 * 1024 * 1024;
constexpr size_t kHugePageSize = 2 * 1024 * 1024;

int Descriptor(const TFile& file) {
  return static_cast<int>(file.Handle);
}

bool DescriptorIsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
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

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv[i][0] != '\0'; ++i) {
    arguments.emplace_back(argv[i]);
  }
  return arguments;
}

size_t DirectoryPartLength(const std::string& mask) {
  size_t slash = mask.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

bool OpenFileForReading(TFile& file, const std::string& path) {
  // Only regular files are opened: a FIFO or a device could block or act on open.
  struct stat before;
  if (stat(path.c_str(), &before) != 0) {
    return false;
  }
  if (!S_ISREG(before.st_mode)) {
    errno = 0;  // our own refusal: the system has no reason to give
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1) {
    return false;
  }
  struct stat after;
  if (fstat(fd, &after) != 0 || !S_ISREG(after.st_mode)) {
    close(fd);
    errno = 0;  // replaced since the stat: our own refusal again
    return false;
  }
  file.Handle = fd;
  return true;
}

bool CreateFileForWriting(TFile& file, const std::string& path) {
  // A symbolic link, or one of several names of a file, is replaced by a new
  // file instead of written through: what it leads to may be an input.
  struct stat existing;
  if (lstat(path.c_str(), &existing) == 0 &&
      (S_ISLNK(existing.st_mode) || (S_ISREG(existing.st_mode) && existing.st_nlink > 1)) &&
      unlink(path.c_str()) != 0) {
    return false;
  }
  // O_NONBLOCK: a FIFO of that name without a reader fails instead of hanging.
  int fd =
      open(path.c_str(),
           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd == -1) {
    return false;
  }
  file.Handle = fd;
  return true;
}

int64_t FileLength(TFile& file) {
  struct stat status;
  if (fstat(Descriptor(file), &status) != 0) {
    return -1;
  }
  return static_cast<int64_t>(status.st_size);
}

bool SeekFromStart(TFile& file, int32_t offset) {
  return offset >= 0 && lseek(Descriptor(file), offset, SEEK_SET) == offset;
}

bool ReadBytes(TFile& file, void* buffer, size_t count, size_t& moved) {
  moved = 0;
  char* bytes = static_cast<char*>(buffer);
  while (moved < count) {
    size_t chunk = count - moved < (size_t{1} << 30) ? count - moved : (size_t{1} << 30);
    ssize_t got = read(Descriptor(file), bytes + moved, chunk);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      break;
    }
    moved += static_cast<size_t>(got);
  }
  return true;
}

bool WriteBytes(TFile& file, const void* buffer, size_t count, size_t& moved) {
  moved = 0;
  const char* bytes = static_cast<const char*>(buffer);
  while (moved < count) {
    size_t chunk = count - moved < (size_t{1} << 30) ? count - moved : (size_t{1} << 30);
    ssize_t put = write(Descriptor(file), bytes + moved, chunk);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return false;
    }
    moved += static_cast<size_t>(put);
  }
  return true;
}

bool CloseFile(TFile& file) {
  int fd = Descriptor(file);
  file.Handle = -1;
  return close(fd) == 0;
}

int LastSystemError() {
  return errno;
}

std::string SystemErrorText(int systemError) {
  return std::strerror(systemError);
}

struct TEnumeration {
  DIR* Directory = nullptr;
  std::string DirectoryPath;  // with its trailing "/", or empty for the current folder
  std::string Pattern;
};

namespace {

bool IsMatch(TEnumeration& enumeration, const dirent& entry) {
  if (!WildcardMatches(enumeration.Pattern, entry.d_name)) {
    return false;
  }
#ifdef DT_DIR
  if (entry.d_type == DT_DIR) {
    return false;
  }
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
    return true;
  }
#endif
  // A symbolic link counts as what it points to; a dangling one is a match
  // that will not open.
  struct stat status;
  std::string path = enumeration.DirectoryPath + entry.d_name;
  return stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode);
}

bool NextEntry(TEnumeration& enumeration, std::string& name) {
  while (dirent* entry = readdir(enumeration.Directory)) {
    if (IsMatch(enumeration, *entry)) {
      name = entry->d_name;
      return true;
    }
  }
  return false;
}

}  // namespace

TEnumeration* FindFirstMatch(const std::string& mask, std::string& name) {
  size_t directoryLength = DirectoryPartLength(mask);
  auto* enumeration = new TEnumeration;
  enumeration->DirectoryPath = mask.substr(0, directoryLength);
  enumeration->Pattern = mask.substr(directoryLength);
  const char* open = directoryLength == 0 ? "." : enumeration->DirectoryPath.c_str();
  if (!enumeration->Pattern.empty()) {
    enumeration->Directory = opendir(open);
  }
  if (enumeration->Directory == nullptr || !NextEntry(*enumeration, name)) {
    EndEnumeration(enumeration);
    return nullptr;
  }
  return enumeration;
}

bool FindNextMatch(TEnumeration* enumeration, std::string& name) {
  return NextEntry(*enumeration, name);
}

void EndEnumeration(TEnumeration* enumeration) {
  if (enumeration->Directory != nullptr) {
    closedir(enumeration->Directory);
  }
  delete enumeration;
}

namespace {

// The length actually mapped for a track buffer: large ones are rounded up to
// whole huge pages, since the kernel backs only whole aligned 2 MiB units with
// huge pages and leaves a ragged end to small ones.
size_t MappedLength(size_t bytes) {
  if (bytes < kHugePageThreshold) {
    return bytes;
  }
  return (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
}

}  // namespace

void* AllocateTrackMemory(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePageSize) {
    return nullptr;
  }
  // Fresh anonymous pages are zero already, so nothing is written twice.
  if (bytes < kHugePageThreshold) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
  }
  // Over-map by one huge page, then cut the ends so that the buffer starts on
  // a huge page boundary.
  const size_t length = MappedLength(bytes);
  const size_t span = length + kHugePageSize;
  void* mapping = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    return nullptr;
  }
  char* start = static_cast<char*>(mapping);
  const uintptr_t misalignment = reinterpret_cast<uintptr_t>(start) % kHugePageSize;
  const size_t head = misalignment == 0 ? 0 : kHugePageSize - misalignment;
  if (head != 0) {
    munmap(start, head);
  }
  munmap(start + head + length, span - head - length);
  char* memory = start + head;
#ifdef MADV_HUGEPAGE
  madvise(memory, length, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreeTrackMemory(void* memory, size_t bytes) {
  if (memory != nullptr) {
    munmap(memory, MappedLength(bytes));
  }
}

void ReleaseTrackMemoryPages(void* part, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(part) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(part) + bytes) / page * page;
  if (end > begin) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }
}

struct TWorker {
  std::mutex Lock;
  std::condition_variable Changed;
  void (*Job)(void*) = nullptr;
  void* Argument = nullptr;
  bool Stopping = false;
  std::thread Thread;
};

namespace {

void WorkerLoop(TWorker* worker) {
  std::unique_lock<std::mutex> lock(worker->Lock);
  for (;;) {
    worker->Changed.wait(lock, [worker] { return worker->Job != nullptr || worker->Stopping; });
    if (worker->Job == nullptr) {
      return;
    }
    lock.unlock();
    worker->Job(worker->Argument);
    lock.lock();
    worker->Job = nullptr;
    worker->Changed.notify_all();
  }
}

}  // namespace

TWorker* StartWorker() {
  auto* worker = new TWorker;
  try {
    worker->Thread = std::thread(WorkerLoop, worker);
  } catch (const std::system_error&) {
    delete worker;
    return nullptr;
  }
  return worker;
}

void HandToWorker(TWorker* worker, void (*job)(void*), void* argument) {
  std::lock_guard<std::mutex> lock(worker->Lock);
  worker->Job = job;
  worker->Argument = argument;
  worker->Changed.notify_all();
}

void WaitForWorker(TWorker* worker) {
  std::unique_lock<std::mutex> lock(worker->Lock);
  worker->Changed.wait(lock, [worker] { return worker->Job == nullptr; });
}

void StopWorker(TWorker* worker) {
  if (worker == nullptr) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(worker->Lock);
    worker->Stopping = true;
    worker->Changed.notify_all();
  }
  worker->Thread.join();
  delete worker;
}

bool StandardOutputIsTerminal() {
  return !gStandardOutputClosed && isatty(1) == 1;
}

bool WriteStandardOutput(const char* bytes, size_t count) {
  if (gStandardOutputClosed) {
    return false;
  }
  TFile output;
  output.Handle = 1;
  size_t moved = 0;
  return WriteBytes(output, bytes, count, moved);
}

void WriteStandardError(const char* bytes, size_t count) {
  TFile error;
  error.Handle = 2;
  size_t moved = 0;
  WriteBytes(error, bytes, count, moved);
}
