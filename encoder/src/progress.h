// The progress line on standard error while a long track is encoded.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct TProgress {
  std::string Label;
  int64_t Total = 0;  // jobs
  std::atomic<int64_t> Done{0};
  int ShownPercent = -1;
};

// Rewrites the line when the percentage has changed. Only one thread calls it.
void ReportProgress(TProgress& progress);
// Ends the line.
void EndProgress(TProgress& progress);
