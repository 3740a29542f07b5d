// Files on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files.h"

namespace sondrel::platform {

namespace {

// The most one read or write call is asked to move.
constexpr size_t kMaxTransfer = size_t{1} << 30;

int Descriptor(const TFile& file) {
  return static_cast<int>(file.Handle);
}

}  // namespace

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

bool ReadFileAt(TFile& file, int64_t offset, void* buffer, size_t count, size_t& moved) {
  moved = 0;
  if (offset < 0) {
    errno = EINVAL;
    return false;
  }
  char* bytes = static_cast<char*>(buffer);
  while (moved < count) {
    const size_t chunk = count - moved < kMaxTransfer ? count - moved : kMaxTransfer;
    const ssize_t got = pread(Descriptor(file), bytes + moved, chunk,
                              static_cast<off_t>(offset + static_cast<int64_t>(moved)));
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
    const size_t chunk = count - moved < kMaxTransfer ? count - moved : kMaxTransfer;
    const ssize_t put = write(Descriptor(file), bytes + moved, chunk);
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
  const int fd = Descriptor(file);
  file.Handle = -1;
  return close(fd) == 0;
}

bool FlushAndCloseFile(TFile& file) {
  const bool synced = fsync(Descriptor(file)) == 0;
  const bool closed = CloseFile(file);
  return synced && closed;
}

TCreateNewOutcome CreateNewFile(TFile& file, const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd != -1) {
    file.Handle = fd;
    return TCreateNewOutcome::Created;
  }
  return errno == EEXIST ? TCreateNewOutcome::NameTaken : TCreateNewOutcome::Failed;
}

void KeepPermissionsOf(TFile& file, const std::string& path) {
  struct stat existing;
  if (lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    fchmod(Descriptor(file), existing.st_mode & 07777);
  }
}

bool MayReplaceFile(const std::string& path) {
  struct stat existing;
  if (lstat(path.c_str(), &existing) != 0) {
    return errno == ENOENT;
  }
  if (S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return !S_ISREG(existing.st_mode) || access(path.c_str(), W_OK) == 0;
}

TMoveOutcome MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace) {
  if (replace) {
    return rename(from.c_str(), to.c_str()) == 0 ? TMoveOutcome::Moved : TMoveOutcome::Failed;
  }
  // link() never replaces: a file that appeared since the first check is kept.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return TMoveOutcome::Moved;
  }
  if (errno == EEXIST) {
    return TMoveOutcome::TargetExists;
  }
  // File systems without hard links: a check, then the rename.
  if (PathState(to) != TPathState::Missing) {
    return TMoveOutcome::TargetExists;
  }
  return rename(from.c_str(), to.c_str()) == 0 ? TMoveOutcome::Moved : TMoveOutcome::Failed;
}

void RemoveFile(const std::string& path) {
  unlink(path.c_str());
}

TPathState PathState(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? TPathState::Missing : TPathState::Other;
  }
  return S_ISREG(status.st_mode) || S_ISLNK(status.st_mode) ? TPathState::File : TPathState::Other;
}

bool IdentifyFile(const std::string& path, TFileIdentity& identity) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    return false;
  }
  identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  return true;
}

int64_t CurrentProcessId() {
  return static_cast<int64_t>(getpid());
}

}  // namespace sondrel::platform
