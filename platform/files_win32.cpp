// Files on Windows, through the ANSI functions throughout: paths are bytes of
// the system's ANSI code page and pass through unconverted, but for those too
// long for the ANSI functions (files_win32.h).
#include "platform/files_win32.h"

#include <windows.h>

#include "platform/files.h"

namespace sondrel::platform {

namespace {

// The longest path the ANSI functions take, and the longest folder that
// CreateDirectoryA makes: room is kept for an 8.3 name inside it.
constexpr size_t kLongestAnsiPath = MAX_PATH - 1;
constexpr size_t kLongestAnsiFolder = MAX_PATH - 13;

// The wide form of a path: its full form after "\\?\", where no limit but
// the system's 32767 characters holds. Empty when it cannot be made.
std::wstring LongPathOf(const std::string& path) {
  const int units =
      MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  if (units <= 0) {
    return {};
  }
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), units);
  if (wide.starts_with(L"\\\\?\\")) {
    return wide;
  }
  // The full form resolves "." and "..", and "/" as a separator, which
  // "\\?\" paths no longer do.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return {};
  }
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) {
    return {};
  }
  full.resize(written);
  if (full.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

}  // namespace

HANDLE CreateFileAt(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                    DWORD flags) {
  if (path.size() <= kLongestAnsiPath) {
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
  }
  const std::wstring wide = LongPathOf(path);
  return CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

DWORD AttributesOf(const std::string& path) {
  if (path.size() <= kLongestAnsiPath) {
    return GetFileAttributesA(path.c_str());
  }
  return GetFileAttributesW(LongPathOf(path).c_str());
}

bool DeletePath(const std::string& path) {
  if (path.size() <= kLongestAnsiPath) {
    return DeleteFileA(path.c_str()) != FALSE;
  }
  return DeleteFileW(LongPathOf(path).c_str()) != FALSE;
}

bool MovePath(const std::string& from, const std::string& to, DWORD flags) {
  if (from.size() <= kLongestAnsiPath && to.size() <= kLongestAnsiPath) {
    return MoveFileExA(from.c_str(), to.c_str(), flags) != FALSE;
  }
  return MoveFileExW(LongPathOf(from).c_str(), LongPathOf(to).c_str(), flags) != FALSE;
}

bool CreateFolderAt(const std::string& path) {
  if (path.size() <= kLongestAnsiFolder) {
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
  }
  return CreateDirectoryW(LongPathOf(path).c_str(), nullptr) != FALSE;
}

HANDLE FindFirstAt(const std::string& pattern, WIN32_FIND_DATAA& entry) {
  if (pattern.size() <= kLongestAnsiPath) {
    return FindFirstFileA(pattern.c_str(), &entry);
  }
  WIN32_FIND_DATAW wide;
  HANDLE find = FindFirstFileW(LongPathOf(pattern).c_str(), &wide);
  if (find != INVALID_HANDLE_VALUE) {
    // Later entries come through FindNextFileA, which takes this handle too.
    entry = {};
    entry.dwFileAttributes = wide.dwFileAttributes;
    WideCharToMultiByte(CP_ACP, 0, wide.cFileName, -1, entry.cFileName,
                        static_cast<int>(sizeof entry.cFileName), nullptr, nullptr);
  }
  return find;
}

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
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return true;
  }
  HANDLE handle = CreateFileAt(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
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
  return CreateFileAt(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

}  // namespace

bool OpenFileForReading(TFile& file, const std::string& path) {
  HANDLE handle = CreateFileAt(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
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
  if (LeadsElsewhere(path) && !DeletePath(path)) {
    return false;
  }
  HANDLE handle =
      CreateFileAt(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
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
  HANDLE handle =
      CreateFileAt(path, GENERIC_WRITE, FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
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
  const DWORD attributes = AttributesOf(path);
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
  if (MovePath(from, to, flags)) {
    return TMoveOutcome::Moved;
  }
  const DWORD error = GetLastError();
  return !replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
             ? TMoveOutcome::TargetExists
             : TMoveOutcome::Failed;
}

void RemoveFile(const std::string& path) {
  DeletePath(path);
}

TPathState PathState(const std::string& path) {
  const DWORD attributes = AttributesOf(path);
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

}  // namespace sondrel::platform
