// The encoder's search against searches wider than any quality setting: for
// a short excerpt, the SNR that each effort reaches when its blocks are
// decoded by the converter, and the seconds it took.
// Usage: search_ceiling <excerpt.wav> [effort...]; an effort is
// kept,small,large,paths[,near,margin] (the fields of TGeneralEffort, the
// general trellis of general_search.h), wN[,B] (wav2xa's vector search over
// N step indexes, B paths each) or fast, good, best. Without efforts: the ceiling, a search widened
// step by step until a step adds under 0.01 dB (or up to PATHS paths per step index, default 64),
// then each quality and its distance from it.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/general_search.h"
#include "bench/wav_file.h"
#include "codec/ima_adpcm.h"
#include "encoder/src/ima_encoder.h"
#include "platform/worker_threads.h"
#include "tool/src/samples.h"

using namespace sondrel::codec;
using namespace sondrel::platform;
using namespace sondrel::tool;
using namespace sondrel::encoder;

namespace {

constexpr int32_t kBlockSize = 2048;
// The vector search's widest history stays far below what a benchmark may take.
constexpr int64_t kHistoryBudget = int64_t{4} << 30;

// A search to measure: wav2xa's vector search, or the general trellis.
struct TCandidate {
  bool General = false;
  TSearchEffort Vector;
  TGeneralEffort Trellis = {};
};

bool ParseEffort(const char* text, TCandidate& candidate) {
  if (std::strcmp(text, "fast") == 0 || std::strcmp(text, "good") == 0 ||
      std::strcmp(text, "best") == 0) {
    candidate.Vector = EffortOf(text[0] == 'f'   ? TQuality::Fast
                                : text[0] == 'g' ? TQuality::Good
                                                 : TQuality::Best);
    return true;
  }
  if (text[0] == 'w') {
    TSearchEffort& effort = candidate.Vector;
    effort.Buckets = 1;
    const bool parsed = std::sscanf(text + 1, "%d,%d", &effort.Window, &effort.Buckets) >= 1;
    return parsed && effort.Window > 0;
  }
  candidate.General = true;
  TGeneralEffort& effort = candidate.Trellis;
  long long margin = 0;
  const bool parsed =
      std::sscanf(text, "%d,%d,%d,%d,%d,%lld", &effort.KeptStates, &effort.SmallNeighbours,
                  &effort.LargeCodes, &effort.PathsPerIndex, &effort.NearShift, &margin) >= 4;
  effort.Margin = margin;
  return parsed;
}

// The SNR of the converter's decoding of the track against the frames.
double SnrOf(const TStereoSamples& frames, const std::vector<uint8_t>& track) {
  TSamples decoded;
  const size_t blocks = track.size() / kBlockSize;
  if (!SetSamplesLength(decoded, blocks * SamplesPerAdpcmBlock(kBlockSize))) {
    return NAN;
  }
  DecodeAdpcmBlocks(track.data(), track.size(), kBlockSize, decoded);
  double signal = 0;
  double noise = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const double difference = static_cast<double>(frames[i]) - decoded.Data[i];
    signal += static_cast<double>(frames[i]) * frames[i];
    noise += difference * difference;
  }
  FreeSamples(decoded);
  return 10 * std::log10(signal / noise);
}

// Encodes the frames with the effort and prints its line; returns the SNR.
double Measure(const TStereoSamples& frames, const char* name, const TCandidate& candidate,
               double ceiling) {
  const auto start = std::chrono::steady_clock::now();
  const std::vector<uint8_t> track =
      candidate.General
          ? EncodeGeneralTrack(frames, kBlockSize, candidate.Trellis, ProcessorCount())
          : EncodeAdpcmTrackWith(frames, kBlockSize, candidate.Vector, ProcessorCount(), nullptr,
                                 kHistoryBudget);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  const double snr = SnrOf(frames, track);
  std::printf("%-20s %.3f dB %9.2f s", name, snr, seconds.count());
  if (!std::isnan(ceiling)) {
    std::printf(" %+.3f dB", snr - ceiling);
  }
  std::printf("\n");
  std::fflush(stdout);
  return snr;
}

// The widest search but for the paths kept per step index: every step index
// extended, every small code and every large magnitude (the large codes of
// the sign that misses more at magnitude 4 too gave the same SNR to 0.001
// dB), paths apart by a 256th of their step, and a margin of 8 steps squared
// (no margin gave the same SNR at 4 paths).
TCandidate Widest(int paths) {
  return {.General = true, .Vector = {}, .Trellis = {89, 4, 4, paths, 8, 512}};
}

}  // namespace

int main(int argc, char** argv) {
  int widest = 64;
  if (argc >= 3 && std::strcmp(argv[1], "--up-to") == 0) {
    widest = std::atoi(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 2 || widest < 8 || widest > kMaxGeneralPaths) {
    std::fputs("usage: search_ceiling [--up-to PATHS] <excerpt.wav> [effort...]\n", stderr);
    return 2;
  }
  TStereoSamples frames;
  if (!ReadWavFileFrames(argv[1], frames)) {
    std::fprintf(stderr, "search_ceiling: cannot read %s\n", argv[1]);
    return 1;
  }
  if (argc > 2) {
    for (int a = 2; a < argc; ++a) {
      TCandidate effort;
      if (!ParseEffort(argv[a], effort)) {
        std::fprintf(stderr, "search_ceiling: not an effort: %s\n", argv[a]);
        return 2;
      }
      Measure(frames, argv[a], effort, NAN);
    }
    return 0;
  }
  // Widened until a doubling of the paths adds under 0.01 dB, or up to the
  // widest asked for.
  double ceiling = NAN;
  bool settled = false;
  for (int paths = 8; paths <= widest && !settled; paths *= 2) {
    const std::string name = "widest, " + std::to_string(paths) + " paths";
    const double snr = Measure(frames, name.c_str(), Widest(paths), NAN);
    settled = !std::isnan(ceiling) && snr - ceiling < 0.01;
    ceiling = std::isnan(ceiling) ? snr : std::max(ceiling, snr);
  }
  std::printf("ceiling %.3f dB, %s\n", ceiling,
              settled ? "settled" : "not settled: the last doubling added 0.01 dB or more");
  for (const char* quality : {"fast", "good", "best"}) {
    TCandidate effort;
    ParseEffort(quality, effort);
    Measure(frames, quality, effort, ceiling);
  }
  return 0;
}
