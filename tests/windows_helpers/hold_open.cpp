// hold_open FILE READY RELEASE: holds FILE open with no sharing, so that no
// other process can open it, creates READY once it does, and lets go when
// RELEASE appears or after a minute at most. Exit status 2 when FILE cannot
// be held.
#include <windows.h>

#include <cstdio>

namespace {

constexpr DWORD kMaxHoldMilliseconds = 60 * 1000;
constexpr DWORD kPollMilliseconds = 20;

bool Exists(const char* path) {
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  if (argc != 4) {
    std::fputs("usage: hold_open FILE READY RELEASE\n", stderr);
    return 2;
  }
  HANDLE held =
      CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot open %s (error %lu)\n", argv[1], GetLastError());
    return 2;
  }
  HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_open: cannot create %s\n", argv[2]);
    CloseHandle(held);
    return 2;
  }
  CloseHandle(ready);
  for (DWORD waited = 0; waited < kMaxHoldMilliseconds && !Exists(argv[3]);
       waited += kPollMilliseconds) {
    Sleep(kPollMilliseconds);
  }
  CloseHandle(held);
  return 0;
}
