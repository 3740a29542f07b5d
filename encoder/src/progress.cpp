#include "encoder/src/progress.h"

#include <cstdio>
#include <vector>

namespace sondrel::encoder {

namespace {

// After the label: ": 100%", ", " and the time left in its 16 columns.
constexpr int kAfterLabel = 24;
constexpr int kDefaultColumns = 80;
constexpr char kLabelStart[] = "wav2xa: encoding ";
constexpr char kEllipsis[] = "...";

// Where each column's character starts, in UTF-8 text; a column per code
// point is close enough for names.
std::vector<size_t> CharacterStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      starts.push_back(i);
    }
  }
  return starts;
}

// The text in at most columns columns: its start and end with "..." between.
std::string ShortenedInTheMiddle(const std::string& text, int columns) {
  const std::vector<size_t> starts = CharacterStarts(text);
  const int length = static_cast<int>(starts.size());
  if (length <= columns) {
    return text;
  }
  const int kept = columns - (static_cast<int>(sizeof kEllipsis) - 1);
  const int head = kept / 2;
  const int tail = kept - head;
  return text.substr(0, starts[head]) + kEllipsis + text.substr(starts[length - tail]);
}

void ShowProgressLine(TProgress& progress) {
  const int64_t done = progress.Done.load(std::memory_order_relaxed);
  const int percent = progress.Total > 0 ? static_cast<int>(100 * done / progress.Total) : 100;
  if (percent == progress.ShownPercent) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  progress.ShownPercent = percent;
  const double taken = std::chrono::duration<double>(now - progress.Started).count();
  progress.Show(
      ProgressLineText(progress.Label, percent, TimeLeftText(taken, done, progress.Total)));
}

}  // namespace

std::string ProgressLineText(const std::string& label, int percent, const std::string& left) {
  // The trailing spaces wipe a longer line shown before.
  char text[64];
  std::snprintf(text, sizeof text, ": %3d%%%s%-16s", percent, left.empty() ? "" : ", ",
                left.c_str());
  return "\r" + label + text;
}

std::string ProgressLabel(const std::string& output, int columns) {
  // The last column stays free: a terminal may wrap a row that fills it.
  const int room = (columns > 0 ? columns : kDefaultColumns) - 1 - kAfterLabel;
  const int nameRoom = room - (static_cast<int>(sizeof kLabelStart) - 1);
  if (nameRoom < 7) {
    return "wav2xa";  // a row too narrow for a name shows the share alone
  }
  return kLabelStart + ShortenedInTheMiddle(output, nameRoom);
}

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
  progress.Show("\n");
}

}  // namespace sondrel::encoder
