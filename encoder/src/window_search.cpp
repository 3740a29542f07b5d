#include "encoder/src/window_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
#include <immintrin.h>
#endif

#include "codec/ima_adpcm_code_table.h"
#include "codec/ima_adpcm_nibble.h"

namespace sondrel::encoder {

// Costs and samples are whole numbers held in doubles: every sum stays below
// 2^53 (a block's squared error is at most 65535 x 65535^2, 2^43, and the
// keys below are 128 times that), so each one is exact whatever the vector
// width, and doubles are what every x86 vector unit compares, clips and
// multiplies.

namespace {

constexpr int kStates = codec::kMaxStepIndex + 1;
// The widest vector, in doubles; windows are whole vectors of it.
constexpr int kMaxLanes = 4;
// Slots before and after the step indexes: the codes of a window reach one
// index below it and eight above, and the last vector runs past them. Slot
// kPad - 1 and those past index 88 hold what the codes bring below and above
// the limits, where the decoder holds the index.
constexpr int kPad = 24;
constexpr int kSlots = kPad + kStates + kPad;
// A row of the history per bucket holds index -1 to the last one written.
constexpr int kHistoryRow = 104;
constexpr double kUnreached = std::numeric_limits<double>::infinity();
// The first samples are searched over every step index: where the block
// starts, the cheapest index so far says little of where its sound lies.
constexpr int kWideStart = 8;

// Per step index, the differences that the positive codes give (the negative
// codes give their opposites), and what the buckets need.
struct TDifferences {
  alignas(64) double Code[8][kSlots];
  // Twice the midpoints between neighbouring small differences: a wanted
  // difference at or past one is nearer the larger.
  alignas(64) double Midpoint[3][kSlots];
  // The step / 16: buckets of four split the paths there.
  alignas(64) double Sixteenth[kSlots];
  alignas(64) double IndexPlusOne[kSlots];  // for the history
  // 127 - the index, the slots past the limits as the limits: a layer's
  // cheapest index is in the least of cost x 128 + rank, the larger index on
  // equal costs.
  alignas(64) double Rank[kSlots];
};

TDifferences BuildDifferences() {
  TDifferences table = {};
  const codec::TCodeTable& codes = codec::CodeTable();
  for (int slot = 0; slot < kSlots; ++slot) {
    const int index = std::clamp(slot - kPad, 0, codec::kMaxStepIndex);
    table.Rank[slot] = 127 - index;
    table.Sixteenth[slot] = codec::kImaStepSizeTable[index] / 16.0;
    table.IndexPlusOne[slot] = slot - kPad + 1;
    if (index != slot - kPad) {
      continue;
    }
    for (int code = 0; code < 8; ++code) {
      table.Code[code][slot] = codes.Steps[index][code].Difference;
    }
    for (int m = 0; m < 3; ++m) {
      table.Midpoint[m][slot] = table.Code[m][slot] + table.Code[m + 1][slot];
    }
  }
  return table;
}

const TDifferences& Differences() {
  static const TDifferences table = BuildDifferences();
  return table;
}

// The paths after one sample, per bucket and step index; slots not reached
// cost kUnreached. The last step wrote WrittenCount slots from Written.
struct TLayer {
  alignas(64) double Cost[kMaxBuckets][kSlots];
  alignas(64) double Predictor[kMaxBuckets][kSlots];
  int Written = 0;
  int WrittenCount = 0;
};

struct TCandidates;

// Everything one sample's step reads and writes.
struct TStep {
  const TDifferences* Table;
  const TLayer* From;
  TLayer* To;
  TCandidates* Candidates;
  uint16_t* Ways;  // this sample's rows of the history, one per bucket, from index -1
  int Lowest;      // the first step index of the window
  int Width;       // the window's width
  double Target;
  double LeastKey;  // out: the least cost x 128 + rank reached
};

#if defined(__x86_64__) || defined(__i386__) || defined(__wasm_simd128__)
using TDoubles2 = double __attribute__((vector_size(16)));
using TDoubles4 = double __attribute__((vector_size(32)));
using TWays2 = uint16_t __attribute__((vector_size(4)));
using TWays4 = uint16_t __attribute__((vector_size(8)));
#endif

// The lanes of one vector: a double alone in the portable kernel, or a
// vector of the compiler's, whose comparisons give masks that ?: selects by.
template <class V>
constexpr int kLanes = sizeof(V) / sizeof(double);

template <class V>
__attribute__((always_inline)) inline V Load(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
__attribute__((always_inline)) inline void Store(double* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

template <class V>
__attribute__((always_inline)) inline V Splat(double x) {
  if constexpr (kLanes<V> == 1) {
    return x;
  } else {
    return V{} + x;
  }
}

// The ways, whole numbers below 2^16, into the history.
template <class V>
__attribute__((always_inline)) inline void StoreWays(uint16_t* p, V ways) {
  if constexpr (kLanes<V> == 1) {
    *p = static_cast<uint16_t>(ways);
  } else {
#if defined(__wasm_simd128__)
    // WebAssembly converts doubles to 32-bit numbers in vectors, and those to
    // 16 bits; a conversion straight to 16 bits goes lane by lane.
    if constexpr (kLanes<V> == 2) {
      using TInts = int32_t __attribute__((vector_size(16)));
      using TShorts = int16_t __attribute__((vector_size(16)));
      const TInts wide = __builtin_wasm_trunc_sat_zero_s_f64x2_i32x4(ways);
      const TShorts narrow = __builtin_wasm_narrow_u_i16x8_i32x4(wide, wide);
      std::memcpy(p, &narrow, 2 * sizeof(uint16_t));
      return;
    }
#endif
#if defined(__x86_64__) || defined(__i386__) || defined(__wasm_simd128__)
    using TWays = std::conditional_t<kLanes<V> == 2, TWays2, TWays4>;
    const TWays narrow = __builtin_convertvector(ways, TWays);
    std::memcpy(p, &narrow, sizeof narrow);
#endif
  }
}

template <class V>
__attribute__((always_inline)) inline double Least(V values) {
  if constexpr (kLanes<V> == 1) {
    return values;
  } else {
    double least = values[0];
    for (int lane = 1; lane < kLanes<V>; ++lane) {
      least = std::min(least, values[lane]);
    }
    return least;
  }
}

// A mask's opposite: the portable kernel's masks are bools, or ints made of
// them.
template <class M>
__attribute__((always_inline)) inline M Not(M mask) {
  if constexpr (std::is_arithmetic_v<M>) {
    return !mask;
  } else {
    return ~mask;
  }
}

// Clipping and the magnitude, written as comparisons and selections that
// every vector unit has, so that the kernels share one set of helpers.
template <class V>
__attribute__((always_inline)) inline V Clip16(V value) {
  const V lowest = Splat<V>(-32768);
  const V highest = Splat<V>(32767);
  value = value < lowest ? lowest : value;
  return value > highest ? highest : value;
}

template <class V>
__attribute__((always_inline)) inline V Abs(V value) {
  return value < Splat<V>(0) ? -value : value;
}

#if (defined(__x86_64__) || defined(__i386__)) && !defined(__clang__)
// GCC's minimum and maximum take one instruction where the selections take
// two (6 per cent of the instructions of one bucket). Clang refuses calls to
// them from the shared templates, which carry no target of their own.
__attribute__((target("sse2"))) inline TDoubles2 Clip16(TDoubles2 value) {
  return _mm_min_pd(_mm_max_pd(value, _mm_set1_pd(-32768)), _mm_set1_pd(32767));
}

__attribute__((target("sse2"))) inline TDoubles2 Abs(TDoubles2 value) {
  return _mm_andnot_pd(_mm_set1_pd(-0.0), value);
}

__attribute__((target("avx2"))) inline TDoubles4 Clip16(TDoubles4 value) {
  return _mm256_min_pd(_mm256_max_pd(value, _mm256_set1_pd(-32768)), _mm256_set1_pd(32767));
}

__attribute__((target("avx2"))) inline TDoubles4 Abs(TDoubles4 value) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), value);
}
#endif

#if defined(__wasm_simd128__)
// WebAssembly's minimum and maximum keep the rules of NaN and of -0, which
// browsers build of several instructions; its pmin and pmax are the
// selections above, one instruction each.
inline TDoubles2 Clip16(TDoubles2 value) {
  const TDoubles2 lowest = Splat<TDoubles2>(-32768);
  const TDoubles2 highest = Splat<TDoubles2>(32767);
  return __builtin_wasm_pmin_f64x2(__builtin_wasm_pmax_f64x2(value, lowest), highest);
}

inline TDoubles2 Abs(TDoubles2 value) {
  return __builtin_wasm_abs_f64x2(value);
}
#endif

// The cheapest path into each bucket of a vector of step indexes so far.
template <class V, int kBuckets>
struct TArrivals {
  V Cost[kBuckets];
  V Predictor[kBuckets];
  V Way[kBuckets];
};

// Offers a path to the step indexes of the vector: it goes into the bucket
// of its sample against the target, and stays if it is cheaper than that
// bucket's path. Earlier offers win on equal costs.
template <class V, int kBuckets>
__attribute__((always_inline)) inline void Offer(TArrivals<V, kBuckets>& arrivals, V cost,
                                                 V decoded, V way, V x, V sixteenth) {
  if constexpr (kBuckets == 1) {
    (void)x;
    (void)sixteenth;
    const auto cheaper = cost < arrivals.Cost[0];
    arrivals.Cost[0] = cheaper ? cost : arrivals.Cost[0];
    arrivals.Predictor[0] = cheaper ? decoded : arrivals.Predictor[0];
    arrivals.Way[0] = cheaper ? way : arrivals.Way[0];
  } else if constexpr (kBuckets == 8) {
    // Split at 1, 2 and 3 thirty-seconds of the step on either side, and at
    // the target: the bucket is the count of splits at or below the sample.
    const V miss = decoded - x;
    const V zero = Splat<V>(0);
    const V one = Splat<V>(1);
    const V thirtySecond = sixteenth * 0.5;
    V bucket = zero;
    for (int split = -3; split <= 3; ++split) {
      bucket = bucket + (miss >= thirtySecond * split ? one : zero);
    }
    for (int b = 0; b < kBuckets; ++b) {
      const auto cheaper = (cost < arrivals.Cost[b]) & (bucket == Splat<V>(b));
      arrivals.Cost[b] = cheaper ? cost : arrivals.Cost[b];
      arrivals.Predictor[b] = cheaper ? decoded : arrivals.Predictor[b];
      arrivals.Way[b] = cheaper ? way : arrivals.Way[b];
    }
  } else {
    // Two buckets: below the target, and at it or above. Four: split again
    // at a sixteenth of the step on either side.
    const V miss = decoded - x;
    const V zero = Splat<V>(0);
    const auto above = miss >= zero;
    for (int b = 0; b < kBuckets; ++b) {
      auto inside = b < kBuckets / 2 ? Not(above) : above;
      if constexpr (kBuckets == 4) {
        const auto far = b < 2 ? miss < zero - sixteenth : miss >= sixteenth;
        const auto part = b == 0 || b == 3 ? far : Not(far);
        inside = inside & part;
      }
      const auto cheaper = (cost < arrivals.Cost[b]) & inside;
      arrivals.Cost[b] = cheaper ? cost : arrivals.Cost[b];
      arrivals.Predictor[b] = cheaper ? decoded : arrivals.Predictor[b];
      arrivals.Way[b] = cheaper ? way : arrivals.Way[b];
    }
  }
}

// The ways into a step index from one path: the nearest small code, the
// nearest on the other side of the target (only where buckets keep both),
// and the large magnitudes 4 to 7. Each way's candidates are laid out at the
// slot of the step index they reach, counted from one below the window.
constexpr int kWays = 6;
constexpr int kReachOffset[kWays] = {0, 0, 3, 5, 7, 9};
constexpr int kReachedPastWindow = 9;

// The candidates of one sample, per bucket of the path they extend and way:
// the cost, the decoded sample, and the history's way.
struct TCandidates {
  alignas(64) double Cost[kMaxBuckets][kWays][kSlots];
  alignas(64) double Predictor[kMaxBuckets][kWays][kSlots];
  alignas(64) double Way[kMaxBuckets][kWays][kSlots];
};

template <int kBuckets>
constexpr bool WayUsed(int way) {
  return way != 1 || kBuckets > 1;
}

// The candidates of every path in the window: the nearest small code
// towards the target (on the target itself, towards the nearer limit, where
// clipping can only help), with buckets also the nearest on the other side,
// which lands in another bucket, and each large magnitude of the sign that
// misses less at magnitude 4. Vectors past the window read slots that are
// unreached, and give unreached candidates.
template <class V, int kBuckets>
__attribute__((always_inline)) inline void ExtendWindow(const TStep& step) {
  const TDifferences& table = *step.Table;
  const V x = Splat<V>(step.Target);
  const V zero = Splat<V>(0);
  const V one = Splat<V>(1);
  const V eight = Splat<V>(8);
  const V unreached = Splat<V>(kUnreached);
  TCandidates& out = *step.Candidates;
  for (int s = 0; s < step.Width; s += kLanes<V>) {
    const int slot = kPad + step.Lowest + s;
    for (int from = 0; from < kBuckets; ++from) {
      const V cost = Load<V>(step.From->Cost[from] + slot);
      const V predictor = Load<V>(step.From->Predictor[from] + slot);
      // The history's way: the index + 1 and the bucket, then the code.
      const V source = Load<V>(table.IndexPlusOne + slot) * (16 * kBuckets) + 16 * from;
      const V wanted = x - predictor;
      const auto down = (wanted < zero) | ((wanted == zero) & (predictor < zero));
      const V magnitude = Abs(wanted);
      const V twice = magnitude * 2;
      const auto past1 = twice >= Load<V>(table.Midpoint[0] + slot);
      const auto past2 = twice >= Load<V>(table.Midpoint[1] + slot);
      const auto past3 = twice >= Load<V>(table.Midpoint[2] + slot);
      V small = past1 ? Load<V>(table.Code[1] + slot) : Load<V>(table.Code[0] + slot);
      small = past2 ? Load<V>(table.Code[2] + slot) : small;
      small = past3 ? Load<V>(table.Code[3] + slot) : small;
      const V level = (past1 ? one : zero) + (past2 ? one : zero) + (past3 ? one : zero);
      const V decoded = Clip16(down ? predictor - small : predictor + small);
      const V error = x - decoded;
      Store<V>(out.Cost[from][0] + s, cost + error * error);
      Store<V>(out.Predictor[from][0] + s, decoded);
      Store<V>(out.Way[from][0] + s, source + (down ? eight : zero) + level);
      if constexpr (kBuckets > 1) {
        // One level down where the nearest reaches the target, else one up;
        // below level 0 it is level 0 of the other sign, above level 3 there
        // is none.
        const auto reaches = small >= magnitude;
        const auto lowest = reaches & (level == zero);
        const auto fallsShort = Not(reaches);
        const auto atTop = level == Splat<V>(3);
        const auto none = fallsShort & atTop;
        const V otherLevel = reaches ? level - one : level + one;
        V other = Load<V>(table.Code[0] + slot);
        other = otherLevel == one ? Load<V>(table.Code[1] + slot) : other;
        other = otherLevel == Splat<V>(2) ? Load<V>(table.Code[2] + slot) : other;
        other = otherLevel == Splat<V>(3) ? Load<V>(table.Code[3] + slot) : other;
        const auto otherDown = lowest ? Not(down) : down;
        const V otherDecoded = Clip16(otherDown ? predictor - other : predictor + other);
        const V otherError = x - otherDecoded;
        Store<V>(out.Cost[from][1] + s, none ? unreached : cost + otherError * otherError);
        Store<V>(out.Predictor[from][1] + s, otherDecoded);
        Store<V>(out.Way[from][1] + s,
                 source + (otherDown ? eight : zero) + (lowest ? zero : otherLevel));
      }

      const V code4 = Load<V>(table.Code[4] + slot);
      const V up4 = Clip16(predictor + code4);
      const V down4 = Clip16(predictor - code4);
      const auto largeDown = Abs(x - down4) < Abs(x - up4);
      const V sign = largeDown ? -one : one;
      const V largeSource = source + (largeDown ? eight : zero);
      for (int magnitude = 4; magnitude < 8; ++magnitude) {
        const int way = magnitude - 2;
        const V largeDecoded =
            magnitude == 4 ? (largeDown ? down4 : up4)
                           : Clip16(predictor + sign * Load<V>(table.Code[magnitude] + slot));
        const V largeError = x - largeDecoded;
        const int r = kReachOffset[way] + s;
        Store<V>(out.Cost[from][way] + r, cost + largeError * largeError);
        Store<V>(out.Predictor[from][way] + r, largeDecoded);
        Store<V>(out.Way[from][way] + r, largeSource + magnitude);
      }
    }
  }
}

// Per step index reached and bucket, the cheapest way in, the earlier on
// equal costs; into the next layer and the history at the slot of that
// index, and the least key of them all. The last vector runs past the
// indexes reached, where no candidate is reached.
template <class V, int kBuckets>
__attribute__((always_inline)) inline void MergeWays(TStep& step) {
  const TDifferences& table = *step.Table;
  const TCandidates& in = *step.Candidates;
  const V x = Splat<V>(step.Target);
  const V unreached = Splat<V>(kUnreached);
  const int reached = step.Width + kReachedPastWindow;
  const int first = kPad + step.Lowest - 1;
  V least = unreached;
  for (int r = 0; r < reached; r += kLanes<V>) {
    const int slot = first + r;
    TArrivals<V, kBuckets> arrivals;
    for (int b = 0; b < kBuckets; ++b) {
      arrivals.Cost[b] = unreached;
      arrivals.Predictor[b] = Splat<V>(0);
      arrivals.Way[b] = Splat<V>(0);
    }
    const V sixteenth = Load<V>(table.Sixteenth + slot);
    for (int from = 0; from < kBuckets; ++from) {
      for (int way = 0; way < kWays; ++way) {
        if (WayUsed<kBuckets>(way)) {
          Offer<V, kBuckets>(arrivals, Load<V>(in.Cost[from][way] + r),
                             Load<V>(in.Predictor[from][way] + r), Load<V>(in.Way[from][way] + r),
                             x, sixteenth);
        }
      }
    }
    for (int b = 0; b < kBuckets; ++b) {
      const V key = arrivals.Cost[b] * 128 + Load<V>(table.Rank + slot);
      least = key < least ? key : least;
      Store<V>(step.To->Cost[b] + slot, arrivals.Cost[b]);
      Store<V>(step.To->Predictor[b] + slot, arrivals.Predictor[b]);
      StoreWays<V>(step.Ways + b * kHistoryRow + step.Lowest + r, arrivals.Way[b]);
    }
  }
  step.LeastKey = Least<V>(least);
  step.To->Written = first;
  step.To->WrittenCount = (reached + kLanes<V> - 1) / kLanes<V> * kLanes<V>;
}

template <class V, int kBuckets>
__attribute__((always_inline)) inline void RunStep(TStep& step) {
  ExtendWindow<V, kBuckets>(step);
  MergeWays<V, kBuckets>(step);
}

template <int kBuckets>
void RunStepPortable(TStep& step) {
  RunStep<double, kBuckets>(step);
}

#if defined(__x86_64__) || defined(__i386__)
// The kernels keep vectors on the stack, which 32-bit Windows aligns to 4
// bytes only: they align it themselves.
template <int kBuckets>
__attribute__((target("sse2"), force_align_arg_pointer)) void RunStepSse2(TStep& step) {
  RunStep<TDoubles2, kBuckets>(step);
}

template <int kBuckets>
__attribute__((target("avx2"), force_align_arg_pointer)) void RunStepAvx2(TStep& step) {
  RunStep<TDoubles4, kBuckets>(step);
}
#elif defined(__wasm_simd128__)
template <int kBuckets>
void RunStepSimd128(TStep& step) {
  RunStep<TDoubles2, kBuckets>(step);
}
#endif

using TRunStep = void (*)(TStep&);

template <int kBuckets>
TRunStep RunStepOf(TWindowKernel kernel) {
#if defined(__x86_64__) || defined(__i386__)
  switch (kernel) {
    case TWindowKernel::Avx2:
      return RunStepAvx2<kBuckets>;
    case TWindowKernel::Sse2:
      return RunStepSse2<kBuckets>;
    default:
      break;
  }
#elif defined(__wasm_simd128__)
  if (kernel == TWindowKernel::Simd128) {
    return RunStepSimd128<kBuckets>;
  }
#else
  (void)kernel;
#endif
  return RunStepPortable<kBuckets>;
}

TRunStep RunStepOf(TWindowKernel kernel, int buckets) {
  switch (buckets) {
    case 1:
      return RunStepOf<1>(kernel);
    case 2:
      return RunStepOf<2>(kernel);
    case 4:
      return RunStepOf<4>(kernel);
    default:
      return RunStepOf<8>(kernel);
  }
}

TWindowKernel FastestKernel() {
  static const TWindowKernel fastest = [] {
    for (TWindowKernel kernel :
         {TWindowKernel::Avx2, TWindowKernel::Sse2, TWindowKernel::Simd128}) {
      if (ProcessorRuns(kernel)) {
        return kernel;
      }
    }
    return TWindowKernel::Portable;
  }();
  return fastest;
}

// Below index 0 and above 88 the decoder holds the index at its limit: those
// paths join the limit's own bucket by bucket, which win on equal costs, and
// their slots are emptied, since no index leads on from them.
void FoldIntoLimits(TLayer& layer, uint16_t* ways, int buckets, int lowest, int highest) {
  for (int b = 0; b < buckets; ++b) {
    double* costs = layer.Cost[b] + kPad;
    double* predictors = layer.Predictor[b] + kPad;
    uint16_t* row = ways + b * kHistoryRow + 1;
    const auto fold = [&](int into, int from) {
      if (costs[from] < costs[into]) {
        costs[into] = costs[from];
        predictors[into] = predictors[from];
        row[into] = row[from];
      }
      costs[from] = kUnreached;
    };
    if (lowest < 0) {
      fold(0, -1);
    }
    for (int index = kStates; index <= highest; ++index) {
      fold(codec::kMaxStepIndex, index);
    }
  }
}

struct TSearchBuffers {
  TLayer Layers[2];
  TCandidates Candidates;
};

}  // namespace

bool ProcessorRuns(TWindowKernel kernel) {
  switch (kernel) {
    case TWindowKernel::Portable:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    case TWindowKernel::Avx2:
      return __builtin_cpu_supports("avx2");
    case TWindowKernel::Sse2:
      return __builtin_cpu_supports("sse2");
#elif defined(__wasm_simd128__)
    case TWindowKernel::Simd128:
      return true;
#endif
    default:
      return false;
  }
  return false;
}

int64_t WindowHistoryBytes(int64_t frames, int buckets) {
  return frames * buckets * kHistoryRow * static_cast<int64_t>(sizeof(uint16_t));
}

int WindowOf(int window) {
  return std::clamp((window + kMaxLanes - 1) / kMaxLanes * kMaxLanes, kMaxLanes,
                    kStates / kMaxLanes * kMaxLanes);
}

int BucketsOf(int buckets) {
  return buckets <= 1 ? 1 : buckets == 2 ? 2 : buckets <= 4 ? 4 : 8;
}

void SearchWindow(const int32_t* target, int count, int window, int buckets,
                  std::vector<uint16_t>& history, TChannelBlock& result) {
  SearchWindowWith(FastestKernel(), target, count, window, buckets, history, result);
}

void SearchWindowWith(TWindowKernel kernel, const int32_t* target, int count, int window,
                      int buckets, std::vector<uint16_t>& history, TChannelBlock& result) {
  buckets = BucketsOf(buckets);
  const TRunStep runStep = RunStepOf(kernel, buckets);
  window = WindowOf(window);
  // On the heap, since they are large for a thread's stack, and only the
  // buckets used are set, since the largest are for the slowest search.
  const std::unique_ptr<TSearchBuffers> buffers(new TSearchBuffers);
  TLayer* layers = buffers->Layers;
  TCandidates& candidates = buffers->Candidates;
  for (int b = 0; b < buckets; ++b) {
    for (int l = 0; l < 2; ++l) {
      std::fill(layers[l].Cost[b], layers[l].Cost[b] + kSlots, kUnreached);
      std::fill(layers[l].Predictor[b], layers[l].Predictor[b] + kSlots, 0.0);
    }
    for (int way = 0; way < kWays; ++way) {
      std::fill(candidates.Cost[b][way], candidates.Cost[b][way] + kSlots, kUnreached);
      std::fill(candidates.Predictor[b][way], candidates.Predictor[b][way] + kSlots, 0.0);
      std::fill(candidates.Way[b][way], candidates.Way[b][way] + kSlots, 0.0);
    }
  }
  TLayer* current = &layers[0];
  TLayer* next = &layers[1];
  // Every start is free: the header's predictor is the first sample itself.
  std::fill(current->Cost[0] + kPad, current->Cost[0] + kPad + kStates, 0.0);
  std::fill(current->Predictor[0] + kPad, current->Predictor[0] + kPad + kStates, target[0]);
  current->Written = kPad;
  current->WrittenCount = kStates;
  const size_t rowsPerSample = static_cast<size_t>(buckets) * kHistoryRow;
  history.resize(static_cast<size_t>(count) * rowsPerSample);
  int lowest = 0;
  int width = kStates;
  for (int t = 1; t < count; ++t) {
    uint16_t* ways = &history[static_cast<size_t>(t) * rowsPerSample];
    // What the next layer held two samples ago is unreached now.
    for (int b = 0; b < buckets; ++b) {
      std::fill(next->Cost[b] + next->Written, next->Cost[b] + next->Written + next->WrittenCount,
                kUnreached);
    }
    TStep step = {.Table = &Differences(),
                  .From = current,
                  .To = next,
                  .Candidates = &candidates,
                  .Ways = ways,
                  .Lowest = lowest,
                  .Width = width,
                  .Target = target[t] + 0.0,
                  .LeastKey = kUnreached};
    runStep(step);
    FoldIntoLimits(*next, ways, buckets, lowest - 1, lowest + width + kReachedPastWindow - 2);
    const int best = 127 - static_cast<int>(static_cast<int64_t>(step.LeastKey) & 127);
    if (t + 1 == kWideStart) {
      // From now on only the window's ways are written: the rest are unreached.
      for (int b = 0; b < buckets; ++b) {
        for (int way = 0; way < kWays; ++way) {
          double* costs = candidates.Cost[b][way];
          std::fill(costs + kReachOffset[way] + window, costs + kSlots, kUnreached);
        }
      }
    }
    // The paths mostly go up from the cheapest index, by up to eight, and
    // down by one: a quarter of the window lies below it (on music, as good
    // as a window half as wide again, centred).
    width = t + 1 < kWideStart ? kStates : window;
    lowest = std::clamp(best - width / 4, 0, kStates - width);
    std::swap(current, next);
  }
  int bestIndex = 0;
  int bestBucket = 0;
  for (int index = 0; index < kStates; ++index) {
    for (int b = 0; b < buckets; ++b) {
      if (current->Cost[b][kPad + index] <= current->Cost[bestBucket][kPad + bestIndex]) {
        bestIndex = index;
        bestBucket = b;
      }
    }
  }
  result.Predictor = static_cast<int16_t>(target[0]);
  result.SquaredError = static_cast<int64_t>(current->Cost[bestBucket][kPad + bestIndex]);
  result.Codes.resize(static_cast<size_t>(count - 1));
  int index = bestIndex;
  int bucket = bestBucket;
  for (int t = count - 1; t >= 1; --t) {
    const uint16_t way = history[static_cast<size_t>(t) * rowsPerSample +
                                 static_cast<size_t>(bucket) * kHistoryRow + index + 1];
    result.Codes[t - 1] = static_cast<uint8_t>(way & 15);
    const int state = way >> 4;
    index = state / buckets - 1;
    bucket = state % buckets;
  }
  result.StepIndex = static_cast<uint8_t>(index);
}

}  // namespace sondrel::encoder
