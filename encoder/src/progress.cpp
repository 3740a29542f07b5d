#include "progress.h"

#include <cstdio>

namespace {

void ShowProgressLine(TProgress& progress) {
  const int64_t done = progress.Done.load(std::memory_order_relaxed);
  const int percent = progress.Total > 0 ? static_cast<int>(100 * done / progress.Total) : 100;
  if (percent == progress.ShownPercent) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  progress.ShownPercent = percent;
  const double taken = std::chrono::duration<double>(now - progress.Started).count();
  const std::string left = TimeLeftText(taken, done, progress.Total);
  // The trailing spaces wipe a longer line shown before.
  std::fprintf(stderr, "\r%s: %3d%%%s%-16s", progress.Label.c_str(), percent,
               left.empty() ? "" : ", ", left.c_str());
  std::fflush(stderr);
}

}  // namespace

std::string TimeLeftText(double secondsTaken, int64_t done, int64_t total) {
  if (done <= 0 || total <= done) {
    return "";
  }
  const double perJob = secondsTaken / static_cast<double>(done);
  const int64_t left = static_cast<int64_t>(perJob * static_cast<double>(total - done) + 0.5);
  char text[48];
  if (left >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld left", static_cast<long long>(left / 3600),
                  static_cast<long long>(left / 60 % 60), static_cast<long long>(left % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld left", static_cast<long long>(left / 60),
                  static_cast<long long>(left % 60));
  }
  return text;
}

void ReportProgress(TProgress& progress) {
  if (progress.Reporting.exchange(true, std::memory_order_acquire)) {
    return;
  }
  ShowProgressLine(progress);
  progress.Reporting.store(false, std::memory_order_release);
}

void EndProgress(TProgress& progress) {
  progress.Done.store(progress.Total, std::memory_order_relaxed);
  ReportProgress(progress);
  std::fputs("\n", stderr);
  std::fflush(stderr);
}
