// Input files on Windows.
#include <windows.h>

#include "encoder_platform.h"

namespace {

HANDLE Handle(const TEncoderFile& file) {
  return reinterpret_cast<HANDLE>(file.Handle);
}

HANDLE OpenForIdentity(const std::string& path) {
  return CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

bool OpenInputFile(TEncoderFile& file, const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return false;
  }
  file.Handle = reinterpret_cast<intptr_t>(handle);
  return true;
}

int64_t InputFileLength(TEncoderFile& file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(Handle(file), &size)) {
    return -1;
  }
  return size.QuadPart;
}

bool ReadInputAt(TEncoderFile& file, int64_t offset, void* buffer, size_t count) {
  auto* bytes = static_cast<char*>(buffer);
  while (count > 0) {
    OVERLAPPED position = {};
    position.Offset = static_cast<DWORD>(offset);
    position.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    const DWORD piece = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD moved = 0;
    if (!ReadFile(Handle(file), bytes, piece, &moved, &position) || moved == 0) {
      return false;
    }
    bytes += moved;
    offset += moved;
    count -= moved;
  }
  return true;
}

void CloseInputFile(TEncoderFile& file) {
  if (file.Handle != -1) {
    CloseHandle(Handle(file));
    file.Handle = -1;
  }
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  HANDLE first = OpenForIdentity(a);
  if (first == INVALID_HANDLE_VALUE) {
    return false;
  }
  HANDLE second = OpenForIdentity(b);
  bool same = false;
  if (second != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION one;
    BY_HANDLE_FILE_INFORMATION other;
    same = GetFileInformationByHandle(first, &one) && GetFileInformationByHandle(second, &other) &&
           one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
    CloseHandle(second);
  }
  CloseHandle(first);
  return same;
}
