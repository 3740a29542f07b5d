// Runs a command with transparent huge pages turned off for it and its
// children, so that run_bench.sh can time the converter both ways without
// a second build or a system-wide setting.
// Usage: without_huge_pages <program> [arguments...]
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: without_huge_pages <program> [arguments...]\n");
    return 2;
  }
  // The flag outlives execvp and outweighs the program's own MADV_HUGEPAGE.
  if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
    std::perror("without_huge_pages: prctl");
    return 2;
  }
  execvp(argv[1], argv + 1);
  std::perror("without_huge_pages: execvp");
  return 127;
}
