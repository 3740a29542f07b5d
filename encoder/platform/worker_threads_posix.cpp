// Worker threads on POSIX systems, through the standard library.
#include <system_error>
#include <thread>
#include <vector>

#include "encoder_platform.h"

void RunWorkers(int count, void (*work)(void* context, int worker), void* context) {
  std::vector<std::thread> threads;
  for (int worker = 1; worker < count; ++worker) {
    try {
      threads.emplace_back(work, context, worker);
    } catch (const std::system_error&) {
      break;  // the workers that did start share the jobs
    }
  }
  work(context, 0);
  for (std::thread& thread : threads) {
    thread.join();
  }
}

int ProcessorCount() {
  unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(count);
}
