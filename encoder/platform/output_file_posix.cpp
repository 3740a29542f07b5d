// Output files on POSIX systems: a temporary file beside the final name,
// linked or renamed into place once complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "encoder_platform.h"

namespace {

int Descriptor(const TEncoderFile& file) {
  return static_cast<int>(file.Handle);
}

}  // namespace

TPathState PathState(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? TPathState::Missing : TPathState::Other;
  }
  return S_ISREG(status.st_mode) || S_ISLNK(status.st_mode) ? TPathState::File : TPathState::Other;
}

bool CreateTemporaryBeside(TEncoderFile& file, const std::string& finalPath,
                           std::string& temporaryPath) {
  const std::string stem = finalPath + ".wav2xa-" + std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = stem + std::to_string(attempt) + ".tmp";
    int fd = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd != -1) {
      file.Handle = fd;
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

bool WriteOutput(TEncoderFile& file, const void* bytes, size_t count) {
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t moved = write(Descriptor(file), next, count);
    if (moved < 0 && errno == EINTR) {
      continue;
    }
    if (moved <= 0) {
      return false;
    }
    next += moved;
    count -= static_cast<size_t>(moved);
  }
  return true;
}

bool FinishOutput(TEncoderFile& file) {
  // Flushed before the rename, so that a crash cannot leave the new name on
  // an empty file.
  bool synced = fsync(Descriptor(file)) == 0;
  bool closed = close(Descriptor(file)) == 0;
  file.Handle = -1;
  return synced && closed;
}

void AbandonOutput(TEncoderFile& file) {
  if (file.Handle != -1) {
    close(Descriptor(file));
    file.Handle = -1;
  }
}

TMoveOutcome MoveIntoPlace(const std::string& temporaryPath, const std::string& finalPath,
                           bool replace) {
  if (replace) {
    return rename(temporaryPath.c_str(), finalPath.c_str()) == 0 ? TMoveOutcome::Moved
                                                                 : TMoveOutcome::Failed;
  }
  // link() never replaces: a file that appeared since the first check is kept.
  if (link(temporaryPath.c_str(), finalPath.c_str()) == 0) {
    unlink(temporaryPath.c_str());
    return TMoveOutcome::Moved;
  }
  if (errno == EEXIST) {
    return TMoveOutcome::TargetExists;
  }
  // File systems without hard links: a check, then the rename.
  if (PathState(finalPath) != TPathState::Missing) {
    return TMoveOutcome::TargetExists;
  }
  return rename(temporaryPath.c_str(), finalPath.c_str()) == 0 ? TMoveOutcome::Moved
                                                               : TMoveOutcome::Failed;
}

void RemoveFile(const std::string& path) {
  unlink(path.c_str());
}
