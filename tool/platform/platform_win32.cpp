// The platform seam on Windows, through the ANSI functions throughout: paths
// are bytes of the system's ANSI code page and pass through unconverted.
#include <windows.h>

#include <cstdint>

#include "platform.h"
#include "windows_command_line.h"

namespace {

// The most one ReadFile or WriteFile call is asked to move; its count is a DWORD.
constexpr size_t kMaxTransfer = size_t{1} << 30;

HANDLE Handle(const TFile& file) {
  return reinterpret_cast<HANDLE>(file.Handle);
}

void SetHandle(TFile& file, HANDLE handle) {
  file.Handle = reinterpret_cast<intptr_t>(handle);
}

TLeadBytes AnsiLeadBytes() {
  TLeadBytes lead{};
  const UINT codePage = GetACP();
  for (int byte = 0; byte < 256; ++byte) {
    lead[byte] = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(byte)) != FALSE;
  }
  return lead;
}

bool WriteHandle(HANDLE handle, const void* buffer, size_t count, size_t& moved) {
  moved = 0;
  const char* bytes = static_cast<const char*>(buffer);
  while (moved < count) {
    DWORD chunk = static_cast<DWORD>(count - moved < kMaxTransfer ? count - moved : kMaxTransfer);
    DWORD put = 0;
    if (!WriteFile(handle, bytes + moved, chunk, &put, nullptr) || put == 0) {
      return false;
    }
    moved += put;
  }
  return true;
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

bool UsableHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void PrepareStandardStreams() {
  // A drive without its medium must fail like a missing folder, not wait on
  // a dialog that nobody at a console or a pipe would answer.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::vector<std::string> CommandLineArguments(int, char**) {
  // The C runtime's argv follows other rules (backslash escapes), so the raw
  // line is split here.
  return SplitCommandLine(GetCommandLineA(), AnsiLeadBytes());
}

size_t DirectoryPartLength(const std::string& mask) {
  return WindowsDirectoryPartLength(mask, AnsiLeadBytes());
}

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

bool SeekFromStart(TFile& file, int32_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return offset >= 0 && SetFilePointerEx(Handle(file), distance, nullptr, FILE_BEGIN);
}

bool ReadBytes(TFile& file, void* buffer, size_t count, size_t& moved) {
  moved = 0;
  char* bytes = static_cast<char*>(buffer);
  while (moved < count) {
    DWORD chunk = static_cast<DWORD>(count - moved < kMaxTransfer ? count - moved : kMaxTransfer);
    DWORD got = 0;
    if (!ReadFile(Handle(file), bytes + moved, chunk, &got, nullptr)) {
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
  return WriteHandle(Handle(file), buffer, count, moved);
}

bool CloseFile(TFile& file) {
  HANDLE handle = Handle(file);
  file.Handle = -1;
  return CloseHandle(handle) != FALSE;
}

int LastSystemError() {
  return static_cast<int>(GetLastError());
}

std::string SystemErrorText(int systemError) {
  char text[512];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(systemError), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // The system's texts end in a full stop and a line end.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(systemError) : message;
}

struct TEnumeration {
  HANDLE Find = INVALID_HANDLE_VALUE;
};

namespace {

// Skips directories ("." and ".." among them) from the entry at hand on.
bool SkipToFile(TEnumeration& enumeration, WIN32_FIND_DATAA& entry, std::string& name) {
  while ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if (!FindNextFileA(enumeration.Find, &entry)) {
      return false;
    }
  }
  name = entry.cFileName;
  return true;
}

}  // namespace

TEnumeration* FindFirstMatch(const std::string& mask, std::string& name) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(mask.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    return nullptr;
  }
  auto* enumeration = new TEnumeration;
  enumeration->Find = find;
  if (!SkipToFile(*enumeration, entry, name)) {
    EndEnumeration(enumeration);
    return nullptr;
  }
  return enumeration;
}

bool FindNextMatch(TEnumeration* enumeration, std::string& name) {
  WIN32_FIND_DATAA entry;
  return FindNextFileA(enumeration->Find, &entry) && SkipToFile(*enumeration, entry, name);
}

void EndEnumeration(TEnumeration* enumeration) {
  FindClose(enumeration->Find);
  delete enumeration;
}

void* AllocateTrackMemory(size_t bytes) {
  if (bytes == 0) {
    return nullptr;
  }
  // Committed pages come zero-filled, so nothing is written twice.
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreeTrackMemory(void* memory, size_t) {
  if (memory != nullptr) {
    VirtualFree(memory, 0, MEM_RELEASE);
  }
}

void ReleaseTrackMemoryPages(void* part, size_t bytes) {
  // Whole pages inside the piece only; the region itself is released later.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const uintptr_t page = system.dwPageSize;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(part) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(part) + bytes) / page * page;
  if (end > begin) {
    VirtualFree(reinterpret_cast<void*>(begin), end - begin, MEM_DECOMMIT);
  }
}

// The MinGW toolchains' win32 thread model has no std::thread, so the worker
// is a thread of the system's own, with two events for the handovers.
struct TWorker {
  HANDLE Thread = nullptr;
  HANDLE JobReady = nullptr;
  HANDLE JobDone = nullptr;
  void (*Job)(void*) = nullptr;
  void* Argument = nullptr;
};

namespace {

DWORD WINAPI WorkerLoop(void* parameter) {
  auto* worker = static_cast<TWorker*>(parameter);
  for (;;) {
    WaitForSingleObject(worker->JobReady, INFINITE);
    if (worker->Job == nullptr) {
      return 0;
    }
    worker->Job(worker->Argument);
    SetEvent(worker->JobDone);
  }
}

void CloseWorkerHandles(TWorker* worker) {
  for (HANDLE handle : {worker->Thread, worker->JobReady, worker->JobDone}) {
    if (handle != nullptr) {
      CloseHandle(handle);
    }
  }
}

}  // namespace

TWorker* StartWorker() {
  auto* worker = new TWorker;
  worker->JobReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  worker->JobDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (worker->JobReady != nullptr && worker->JobDone != nullptr) {
    worker->Thread = CreateThread(nullptr, 0, WorkerLoop, worker, 0, nullptr);
  }
  if (worker->Thread == nullptr) {
    CloseWorkerHandles(worker);
    delete worker;
    return nullptr;
  }
  return worker;
}

void HandToWorker(TWorker* worker, void (*job)(void*), void* argument) {
  // The events order these writes before the worker's reads.
  worker->Job = job;
  worker->Argument = argument;
  SetEvent(worker->JobReady);
}

void WaitForWorker(TWorker* worker) {
  if (worker->Job != nullptr) {
    WaitForSingleObject(worker->JobDone, INFINITE);
    worker->Job = nullptr;
  }
}

void StopWorker(TWorker* worker) {
  if (worker == nullptr) {
    return;
  }
  WaitForWorker(worker);
  worker->Job = nullptr;
  SetEvent(worker->JobReady);
  WaitForSingleObject(worker->Thread, INFINITE);
  CloseWorkerHandles(worker);
  delete worker;
}

bool StandardOutputIsTerminal() {
  // A character device is a console only if it has a console mode: NUL, a
  // serial port or, under Wine, /dev/full are character devices too, and are
  // written to like files.
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return UsableHandle(output) && GetFileType(output) == FILE_TYPE_CHAR &&
         GetConsoleMode(output, &mode) != FALSE;
}

bool WriteStandardOutput(const char* bytes, size_t count) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  size_t moved = 0;
  return UsableHandle(output) && WriteHandle(output, bytes, count, moved);
}

void WriteStandardError(const char* bytes, size_t count) {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  size_t moved = 0;
  if (UsableHandle(error)) {
    WriteHandle(error, bytes, count, moved);
  }
}
