// Runs a program and writes its peak resident memory, in KiB, to a file:
//   xa_peak_memory <report file> <program> [arguments...]
// The program is started from this small process rather than straight from a
// test, because Linux counts what a process held before its exec as its own
// peak, and a test holds its fixtures.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xa_peak_memory <report file> <program> [arguments...]\n");
    return 127;
  }
  pid_t child = fork();
  if (child == 0) {
    // A test that gives up on the run ends this process; the program goes too.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage = {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) {
    return 127;
  }
  if (FILE* report = std::fopen(argv[1], "w")) {
    std::fprintf(report, "%ld\n", usage.ru_maxrss);
    std::fclose(report);
  }
  if (WIFSIGNALED(status)) {
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
