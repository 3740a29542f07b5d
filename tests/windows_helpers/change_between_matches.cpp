// change_between_matches READY FIRST SECOND ACTION: another program that
// changes SECOND while the converter works on FIRST, that is between two
// matches of one mask. It creates READY once it watches, waits (a minute at
// most) until FIRST's first WAV file appears, then applies ACTION to SECOND:
// "remove", or "cut:<bytes>" to move its end there. Then it checks that FIRST
// is still held open without delete sharing, as the converter holds its input,
// which shows that the change came before the converter could reach SECOND.
// Exit status 0 then, 3 when the change came too late to show that, 2 on any
// other failure.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kMaxWaitMilliseconds = 60 * 1000;
constexpr int kTooLate = 3;
constexpr int kFailed = 2;

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Cut(const std::string& path, long long bytes) {
  // No sharing: nobody else may have the file open while its end moves.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  LARGE_INTEGER end;
  end.QuadPart = bytes;
  const bool cut = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  return CloseHandle(file) && cut;
}

// An open that asks for delete access fails while another handle to the file
// does not share delete, as the converter's handle on its input does not.
bool HeldWithoutDeleteSharing(const std::string& path) {
  HANDLE file =
      CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  const std::string action = argc == 5 ? argv[4] : "";
  const bool remove = action == "remove";
  const bool cut = action.rfind("cut:", 0) == 0;
  if (!remove && !cut) {
    std::fputs("usage: change_between_matches READY FIRST SECOND remove|cut:<bytes>\n", stderr);
    return kFailed;
  }
  const std::string first = argv[2];
  const std::string second = argv[3];
  const std::string firstOutput = first + "#0.wav";

  HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "change_between_matches: cannot create %s\n", argv[1]);
    return kFailed;
  }
  CloseHandle(ready);
  const DWORD start = GetTickCount();
  while (!Exists(firstOutput)) {
    if (GetTickCount() - start > kMaxWaitMilliseconds) {
      std::fprintf(stderr, "change_between_matches: %s never appeared\n", firstOutput.c_str());
      return kFailed;
    }
    Sleep(1);
  }
  const bool changed =
      remove ? DeleteFileA(second.c_str()) != FALSE : Cut(second, std::atoll(action.c_str() + 4));
  if (!changed && GetLastError() == ERROR_SHARING_VIOLATION) {
    std::fprintf(stderr, "change_between_matches: %s was already open\n", second.c_str());
    return kTooLate;
  }
  if (!changed) {
    std::fprintf(stderr, "change_between_matches: cannot change %s (error %lu)\n", second.c_str(),
                 GetLastError());
    return kFailed;
  }
  if (!HeldWithoutDeleteSharing(first)) {
    std::fprintf(stderr, "change_between_matches: %s was no longer open once %s changed\n",
                 first.c_str(), second.c_str());
    return kTooLate;
  }
  return 0;
}
