// The signals that end a program, on POSIX systems.
#include <signal.h>
#include <unistd.h>

#include "platform/live_temporaries.h"

namespace sondrel::platform {

namespace {

void RemovePath(const char* path) {
  unlink(path);
}

void RemoveAndEnd(int signalNumber) {
  RemoveLiveTemporaries(RemovePath);
  // SA_RESETHAND gave the signal its default action back: raised again, it
  // ends the program as if nothing had caught it.
  raise(signalNumber);
}

}  // namespace

void RemoveLiveTemporariesOnSignals() {
  static const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (const int signalNumber : kSignals) {
    struct sigaction current = {};
    // A signal ignored by whoever started the program stays ignored.
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action = {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signalNumber, &action, nullptr);
  }
}

}  // namespace sondrel::platform
