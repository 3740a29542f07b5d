// Files on Windows, through the ANSI functions throughout: paths are bytes of
// the system's ANSI code page and pass through unconverted.
#include <windows.h>

#include "files.h"

namespace {

// The most one ReadFile or WriteFile call is asked to move; its count is a DWORD.
constexpr size_t kMaxTransfer = size_t{1} << 30;

HANDLE Handle(const TFile& file) {
  return reinterpret_cast<HANDLE>(file.Handle);
}

void SetHandle(TFile& file, HANDLE handle) {
  file.Handle = reinterpret_cast<intptr_t>(handle);
}

// A symbolic link, a junction, or one of several names of a file: writing
// through it would change what it leads to, which may be an input.
bool LeadsElsewhere(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return true;
  }
  HANDLE handle =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  const bool shared =
      GetFileInformationByHandle(handle, &information) && information.nNumberOfLinks > 1;
  CloseHandle(handle);
  return shared;
}

HANDLE OpenForIdentity(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool OpenFileForReading(TFile& file, const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  // A device name such as CON or a pipe could block the first read.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return false;
  }
  SetHandle(file, handle);
  return true;
}

bool CreateFileForWriting(TFile& file, const std::string& path) {
  // Such a name is replaced by a new file instead of written through.
  if (LeadsElsewhere(path) && !DeleteFileA(path.c_str())) {
    return false;
  }
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  SetHandle(file, handle);
  return true;
}

int64_t FileLength(TFile& file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(file), &size)) {
    return -1;
  }
  return static_cast<int64_t>(size.QuadPart);
}

bool ReadFileAt(TFile& file, int64_t offset, void* buffer, size_t count, size_t& moved) {
  moved = 0;
  if (offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  char* bytes = static_cast<char*>(buffer);
  while (moved < count) {
    const uint64_t at = static_cast<uint64_t>(offset) + moved;
    OVERLAPPED position = {};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD chunk =
        static_cast<DWORD>(count - moved < kMaxTransfer ? count - moved : kMaxTransfer);
    DWORD got = 0;
    if (!ReadFile(Handle(file), bytes + moved, chunk, &got, &position)) {
      // A read from a position of a synchronous handle at the end of the file
      // fails with this error instead of coming back short.
      if (GetLastError() == ERROR_HANDLE_EOF) {
        break;
      }
      return false;
    }
    if (got == 0) {
      break;
    }
    moved += got;
  }
  return true;
}

bool WriteBytes(TFile& file, const void* buffer, size_t count, size_t& moved) {
  moved = 0;
  const char* bytes = static_cast<const char*>(buffer);
  while (moved < count) {
    const DWORD chunk =
        static_cast<DWORD>(count - moved < kMaxTransfer ? count - moved : kMaxTransfer);
    DWORD put = 0;
    if (!WriteFile(Handle(file), bytes + moved, chunk, &put, nullptr) || put == 0) {
      return false;
    }
    moved += put;
  }
  return true;
}

bool CloseFile(TFile& file) {
  HANDLE handle = Handle(file);
  file.Handle = -1;
  return CloseHandle(handle) != FALSE;
}

bool FlushAndCloseFile(TFile& file) {
  const bool flushed = FlushFileBuffers(Handle(file)) != FALSE;
  const bool closed = CloseFile(file);
  return flushed && closed;
}

TCreateNewOutcome CreateNewFile(TFile& file, const std::string& path) {
  // FILE_SHARE_DELETE: the console's handler removes it while it is open.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    SetHandle(file, handle);
    return TCreateNewOutcome::Created;
  }
  return GetLastError() == ERROR_FILE_EXISTS ? TCreateNewOutcome::NameTaken
                                             : TCreateNewOutcome::Failed;
}

// A replaced file's attributes and access lists are not carried over.
void KeepPermissionsOf(TFile&, const std::string&) {}

bool MayReplaceFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

TMoveOutcome MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace) {
  const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
  if (MoveFileExA(from.c_str(), to.c_str(), flags)) {
    return TMoveOutcome::Moved;
  }
  const DWORD error = GetLastError();
  return !replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
             ? TMoveOutcome::TargetExists
             : TMoveOutcome::Failed;
}

void RemoveFile(const std::string& path) {
  DeleteFileA(path.c_str());
}

TPathState PathState(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TPathState::Missing
                                                                          : TPathState::Other;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TPathState::Other : TPathState::File;
}

bool IdentifyFile(const std::string& path, TFileIdentity& identity) {
  HANDLE handle = OpenForIdentity(path);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  const bool told = GetFileInformationByHandle(handle, &information);
  CloseHandle(handle);
  if (told) {
    identity = {information.dwVolumeSerialNumber,
                (uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  }
  return told;
}

int64_t CurrentProcessId() {
  return static_cast<int64_t>(GetCurrentProcessId());
}
