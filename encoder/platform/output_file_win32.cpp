// Output files on Windows: a temporary file beside the final name, moved into
// place once complete.
#include <windows.h>

#include <string>

#include "encoder_platform.h"

namespace {

HANDLE Handle(const TEncoderFile& file) {
  return reinterpret_cast<HANDLE>(file.Handle);
}

}  // namespace

TPathState PathState(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TPathState::Missing
                                                                          : TPathState::Other;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TPathState::Other : TPathState::File;
}

bool CreateTemporaryBeside(TEncoderFile& file, const std::string& finalPath,
                           std::string& temporaryPath) {
  const std::string stem = finalPath + ".wav2xa-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath = stem + std::to_string(attempt) + ".tmp";
    HANDLE handle = CreateFileA(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file.Handle = reinterpret_cast<intptr_t>(handle);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      return false;
    }
  }
  return false;
}

bool WriteOutput(TEncoderFile& file, const void* bytes, size_t count) {
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const DWORD piece = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD moved = 0;
    if (!WriteFile(Handle(file), next, piece, &moved, nullptr) || moved == 0) {
      return false;
    }
    next += moved;
    count -= moved;
  }
  return true;
}

bool FinishOutput(TEncoderFile& file) {
  bool flushed = FlushFileBuffers(Handle(file)) != 0;
  bool closed = CloseHandle(Handle(file)) != 0;
  file.Handle = -1;
  return flushed && closed;
}

void AbandonOutput(TEncoderFile& file) {
  if (file.Handle != -1) {
    CloseHandle(Handle(file));
    file.Handle = -1;
  }
}

TMoveOutcome MoveIntoPlace(const std::string& temporaryPath, const std::string& finalPath,
                           bool replace) {
  const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
  if (MoveFileExA(temporaryPath.c_str(), finalPath.c_str(), flags)) {
    return TMoveOutcome::Moved;
  }
  DWORD error = GetLastError();
  return !replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
             ? TMoveOutcome::TargetExists
             : TMoveOutcome::Failed;
}

void RemoveFile(const std::string& path) {
  DeleteFileA(path.c_str());
}
