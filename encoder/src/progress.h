// The progress line on standard error while a long track is encoded.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace sondrel::encoder {

// Where the line's text goes: the caller's, so that nothing below main
// writes to the terminal. It is called by one thread at a time.
using TProgressSink = void (*)(const std::string& text);

struct TProgress {
  TProgressSink Show = nullptr;
  std::string Label;
  int64_t Total = 0;  // jobs
  std::atomic<int64_t> Done{0};
  // Whichever worker finishes a block may report; one at a time, the others
  // go on without waiting.
  std::atomic<bool> Reporting{false};
  int ShownPercent = -1;
  // The time left is told from the pace since the record was made.
  std::chrono::steady_clock::time_point Started = std::chrono::steady_clock::now();
};

// Rewrites the line through Show when the percentage has changed: the
// percentage and, once some work is done, the time left. Any thread may call
// it; a call made while another reports returns at once.
void ReportProgress(TProgress& progress);
// Ends the line.
void EndProgress(TProgress& progress);

// The text that rewrites the line: back to its start, the label, the
// percentage and the time left (left may be empty), blanking a longer line
// shown before.
std::string ProgressLineText(const std::string& label, int percent, const std::string& left);

// The label of the progress line for the output file on a terminal of this
// many columns (0: unknown, taken as 80): the name shortened in its middle,
// so that the whole line fits one row; a wider line would start a new row
// at every update.
std::string ProgressLabel(const std::string& output, int columns);

// The time left as the line shows it ("1:05 left", "1:02:03 left"), from the
// seconds taken so far and the share done; empty while nothing is done.
std::string TimeLeftText(double secondsTaken, int64_t done, int64_t total);

}  // namespace sondrel::encoder
