// set_attributes LETTERS FILE: gives FILE the attributes named by the letters
// h (hidden), s (system) and r (read-only), and checks that they stuck, since
// Wine keeps some of them only where the file system can hold them.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  if (argc != 3) {
    std::fputs("usage: set_attributes LETTERS FILE\n", stderr);
    return 2;
  }
  DWORD wanted = 0;
  for (const char* letter = argv[1]; *letter != '\0'; ++letter) {
    switch (*letter) {
      case 'h':
        wanted |= FILE_ATTRIBUTE_HIDDEN;
        break;
      case 's':
        wanted |= FILE_ATTRIBUTE_SYSTEM;
        break;
      case 'r':
        wanted |= FILE_ATTRIBUTE_READONLY;
        break;
      default:
        std::fprintf(stderr, "set_attributes: unknown letter %c\n", *letter);
        return 2;
    }
  }
  DWORD before = GetFileAttributesA(argv[2]);
  if (before == INVALID_FILE_ATTRIBUTES || !SetFileAttributesA(argv[2], before | wanted)) {
    std::fprintf(stderr, "set_attributes: cannot set them on %s (error %lu)\n", argv[2],
                 GetLastError());
    return 1;
  }
  DWORD after = GetFileAttributesA(argv[2]);
  if (after == INVALID_FILE_ATTRIBUTES || (after & wanted) != wanted) {
    std::fprintf(stderr, "set_attributes: %s holds 0x%lx, not 0x%lx\n", argv[2], after, wanted);
    return 1;
  }
  return 0;
}
