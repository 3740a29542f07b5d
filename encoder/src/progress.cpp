#include "progress.h"

#include <cstdio>

void ReportProgress(TProgress& progress) {
  const int64_t done = progress.Done.load(std::memory_order_relaxed);
  const int percent = progress.Total > 0 ? static_cast<int>(100 * done / progress.Total) : 100;
  if (percent == progress.ShownPercent) {
    return;
  }
  progress.ShownPercent = percent;
  std::fprintf(stderr, "\r%s: %3d%%", progress.Label.c_str(), percent);
  std::fflush(stderr);
}

void EndProgress(TProgress& progress) {
  progress.Done.store(progress.Total, std::memory_order_relaxed);
  ReportProgress(progress);
  std::fputs("\n", stderr);
  std::fflush(stderr);
}
