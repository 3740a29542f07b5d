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
// cost kUnreached. The last step wrote WrittenCount slots from Written. The
// predictors are doubles, or 32-bit numbers in the narrow kernel.
template <class P>
struct TLayerOf {
  alignas(64) double Cost[kMaxBuckets][kSlots];
  alignas(64) P Predictor[kMaxBuckets][kSlots];
  int Written = 0;
  int WrittenCount = 0;
};

using TLayer = TLayerOf<double>;

// Everything one sample's step reads and writes.
template <class TTable, class TLayerT, class TCandidatesT>
struct TStepOf {
  const TTable* Table;
  const TLayerT* From;
  TLayerT* To;
  TCandidatesT* Candidates;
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

template <class V, class T>
__attribute__((always_inline)) inline V Load(const T* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V, class T>
__attribute__((always_inline)) inline void Store(T* p, V v) {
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

using TStep = TStepOf<TDifferences, TLayer, TCandidates>;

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
#endif

#if defined(__x86_64__) || defined(__i386__) || defined(__wasm_simd128__)
// The narrow kernel, WebAssembly's: four lanes of 32 bits to a vector, where
// the double kernels have two lanes. Predictors, decoded samples, errors,
// levels, buckets and ways, and every sum and product of them here, are
// whole numbers below 2^22 in magnitude, so these lanes hold them exactly and
// each comparison of them decides as the double kernels' does; a bucket's
// split at a sixteenth of the step is 16 x the miss against the step, exact
// in both. Only the error's square
// (below 2^32), the costs and the keys stay doubles, two lanes to a vector:
// each the same sum of the same doubles as in the double kernels, so each
// rounds alike, if ever. A candidate's decoded sample and way share a lane,
// the sample above 16 bits and the way below (ways stay below 2^14), so one
// selection moves both.
using TInts4 = int32_t __attribute__((vector_size(16)));
using TInts2 = int32_t __attribute__((vector_size(8)));
using TLongs2 = int64_t __attribute__((vector_size(16)));

struct TNarrowDifferences {
  alignas(64) int32_t Code[8][kSlots];
  alignas(64) int32_t Midpoint[3][kSlots];
  alignas(64) int32_t Step[kSlots];
  alignas(64) int32_t IndexPlusOne[kSlots];
  alignas(64) double Rank[kSlots];
};

// From the double kernels' table, so that both search the same differences.
TNarrowDifferences BuildNarrowDifferences() {
  const TDifferences& wide = Differences();
  TNarrowDifferences table = {};
  for (int slot = 0; slot < kSlots; ++slot) {
    for (int code = 0; code < 8; ++code) {
      table.Code[code][slot] = static_cast<int32_t>(wide.Code[code][slot]);
    }
    for (int m = 0; m < 3; ++m) {
      table.Midpoint[m][slot] = static_cast<int32_t>(wide.Midpoint[m][slot]);
    }
    table.Step[slot] = static_cast<int32_t>(wide.Sixteenth[slot] * 16);
    table.IndexPlusOne[slot] = static_cast<int32_t>(wide.IndexPlusOne[slot]);
    table.Rank[slot] = wide.Rank[slot];
  }
  return table;
}

const TNarrowDifferences& NarrowDifferences() {
  static const TNarrowDifferences table = BuildNarrowDifferences();
  return table;
}

using TNarrowLayer = TLayerOf<int32_t>;

// Per bucket of the path extended and way: the cost, and the decoded sample
// x 65536 + the history's way.
struct TNarrowCandidates {
  alignas(64) double Cost[kMaxBuckets][kWays][kSlots];
  alignas(64) int32_t Packed[kMaxBuckets][kWays][kSlots];
};

using TNarrowStep = TStepOf<TNarrowDifferences, TNarrowLayer, TNarrowCandidates>;

__attribute__((always_inline)) inline TInts4 Ints(int32_t x) {
  return TInts4{} + x;
}

// Lanes 0-1 (kHalf 0) or 2-3 (kHalf 1) as doubles, or as masks of 64 bits.
template <int kHalf>
__attribute__((always_inline)) inline TDoubles2 HalfAsDoubles(TInts4 v) {
  const TInts2 half = __builtin_shufflevector(v, v, 2 * kHalf, 2 * kHalf + 1);
  return __builtin_convertvector(half, TDoubles2);
}

template <int kHalf>
__attribute__((always_inline)) inline TLongs2 HalfAsMask(TInts4 mask) {
  const TInts2 half = __builtin_shufflevector(mask, mask, 2 * kHalf, 2 * kHalf + 1);
  return __builtin_convertvector(half, TLongs2);
}

// Two masks of 64-bit lanes as one of four 32-bit lanes.
__attribute__((always_inline)) inline TInts4 NarrowMask(TLongs2 low, TLongs2 high) {
  return __builtin_shufflevector(reinterpret_cast<TInts4>(low), reinterpret_cast<TInts4>(high), 0,
                                 2, 4, 6);
}

// The lanes of a where the mask is set, else b's. Written as bits, since
// LLVM compares a mask of ?: with zero again before it selects.
template <class V, class M>
__attribute__((always_inline)) inline V Pick(M mask, V a, V b) {
#if defined(__wasm_simd128__)
  return reinterpret_cast<V>(__builtin_wasm_bitselect(
      reinterpret_cast<TInts4>(a), reinterpret_cast<TInts4>(b), reinterpret_cast<TInts4>(mask)));
#else
  const M bits = (reinterpret_cast<M>(a) & mask) | (reinterpret_cast<M>(b) & ~mask);
  return reinterpret_cast<V>(bits);
#endif
}

// The lesser of a and the offer, a on equal ones: one instruction in
// WebAssembly.
__attribute__((always_inline)) inline TDoubles2 Lesser(TDoubles2 a, TDoubles2 offer) {
#if defined(__wasm_simd128__)
  return __builtin_wasm_pmin_f64x2(a, offer);
#else
  return offer < a ? offer : a;
#endif
}

// The offer's costs where the mask is set, else the infinity, or a NaN,
// which no cost exceeds: the offer's bits with every bit of the exponent
// set, since costs are never negative.
__attribute__((always_inline)) inline TDoubles2 OnlyWhere(TLongs2 mask, TDoubles2 offer) {
  const TLongs2 exponent = TLongs2{} + 0x7ff0000000000000;
  return reinterpret_cast<TDoubles2>(reinterpret_cast<TLongs2>(offer) | (exponent & ~mask));
}

// -v where the mask is set, else v.
__attribute__((always_inline)) inline TInts4 NegatedWhere(TInts4 mask, TInts4 v) {
  return (v ^ mask) - mask;
}

__attribute__((always_inline)) inline TInts4 Clip16(TInts4 value) {
  value = value < Ints(-32768) ? Ints(-32768) : value;
  return value > Ints(32767) ? Ints(32767) : value;
}

__attribute__((always_inline)) inline TInts4 Abs(TInts4 value) {
  return value < Ints(0) ? -value : value;
}

// The low 16 bits of each lane, the ways, into the history.
__attribute__((always_inline)) inline void StorePackedWays(uint16_t* p, TInts4 packed) {
#if defined(__wasm_simd128__)
  using TShorts = int16_t __attribute__((vector_size(16)));
  const TInts4 ways = packed & Ints(0xffff);
  const TShorts narrow = __builtin_wasm_narrow_u_i16x8_i32x4(ways, ways);
  std::memcpy(p, &narrow, 4 * sizeof(uint16_t));
#else
  using TWays = uint16_t __attribute__((vector_size(8)));
  const TWays narrow = __builtin_convertvector(packed & Ints(0xffff), TWays);
  std::memcpy(p, &narrow, sizeof narrow);
#endif
}

// A candidate of four lanes at slot r of the way's rows; none marks lanes
// that have no such candidate.
__attribute__((always_inline)) inline void PutCandidate(TNarrowCandidates& out, int from, int way,
                                                        int r, TDoubles2 cost0, TDoubles2 cost1,
                                                        TInts4 x, TInts4 decoded, TInts4 wayCode,
                                                        TInts4 none = TInts4{}) {
  const TInts4 error = x - decoded;
  const TDoubles2 error0 = HalfAsDoubles<0>(error);
  const TDoubles2 error1 = HalfAsDoubles<1>(error);
  const TDoubles2 unreached = Splat<TDoubles2>(kUnreached);
  Store<TDoubles2>(out.Cost[from][way] + r,
                   Pick(HalfAsMask<0>(none), unreached, cost0 + error0 * error0));
  Store<TDoubles2>(out.Cost[from][way] + r + 2,
                   Pick(HalfAsMask<1>(none), unreached, cost1 + error1 * error1));
  Store<TInts4>(out.Packed[from][way] + r, (decoded << 16) | wayCode);
}

// ExtendWindow's candidates, four lanes at a time.
template <int kBuckets>
__attribute__((always_inline)) inline void ExtendWindowNarrow(const TNarrowStep& step) {
  const TNarrowDifferences& table = *step.Table;
  const TInts4 x = Ints(static_cast<int32_t>(step.Target));
  const TInts4 zero = Ints(0);
  TNarrowCandidates& out = *step.Candidates;
  for (int s = 0; s < step.Width; s += 4) {
    const int slot = kPad + step.Lowest + s;
    const TInts4 code[8] = {
        Load<TInts4>(table.Code[0] + slot), Load<TInts4>(table.Code[1] + slot),
        Load<TInts4>(table.Code[2] + slot), Load<TInts4>(table.Code[3] + slot),
        Load<TInts4>(table.Code[4] + slot), Load<TInts4>(table.Code[5] + slot),
        Load<TInts4>(table.Code[6] + slot), Load<TInts4>(table.Code[7] + slot),
    };
    const TInts4 sources = Load<TInts4>(table.IndexPlusOne + slot) * (16 * kBuckets);
    for (int from = 0; from < kBuckets; ++from) {
      const TDoubles2 cost0 = Load<TDoubles2>(step.From->Cost[from] + slot);
      const TDoubles2 cost1 = Load<TDoubles2>(step.From->Cost[from] + slot + 2);
      const TInts4 predictor = Load<TInts4>(step.From->Predictor[from] + slot);
      const TInts4 source = sources + 16 * from;
      const TInts4 wanted = x - predictor;
      const TInts4 down = (wanted < zero) | ((wanted == zero) & (predictor < zero));
      const TInts4 magnitude = Abs(wanted);
      const TInts4 twice = magnitude * 2;
      const TInts4 past1 = twice >= Load<TInts4>(table.Midpoint[0] + slot);
      const TInts4 past2 = twice >= Load<TInts4>(table.Midpoint[1] + slot);
      const TInts4 past3 = twice >= Load<TInts4>(table.Midpoint[2] + slot);
      TInts4 small = Pick(past1, code[1], code[0]);
      small = Pick(past2, code[2], small);
      small = Pick(past3, code[3], small);
      // Masks are -1 where true.
      const TInts4 level = zero - past1 - past2 - past3;
      const TInts4 eights = down & Ints(8);
      const TInts4 decoded = Clip16(predictor + NegatedWhere(down, small));
      PutCandidate(out, from, 0, s, cost0, cost1, x, decoded, source + eights + level);
      if constexpr (kBuckets > 1) {
        const TInts4 reaches = small >= magnitude;
        const TInts4 lowest = reaches & (level == zero);
        const TInts4 none = ~reaches & (level == Ints(3));
        const TInts4 otherLevel = level + (reaches | Ints(1));
        TInts4 other = code[0];
        other = Pick(otherLevel == Ints(1), code[1], other);
        other = Pick(otherLevel == Ints(2), code[2], other);
        other = Pick(otherLevel == Ints(3), code[3], other);
        const TInts4 otherDown = down ^ lowest;
        const TInts4 otherDecoded = Clip16(predictor + NegatedWhere(otherDown, other));
        PutCandidate(out, from, 1, s, cost0, cost1, x, otherDecoded,
                     source + (otherDown & Ints(8)) + (otherLevel & ~lowest), none);
      }
      const TInts4 up4 = Clip16(predictor + code[4]);
      const TInts4 down4 = Clip16(predictor - code[4]);
      const TInts4 largeDown = Abs(x - down4) < Abs(x - up4);
      const TInts4 largeSource = source + (largeDown & Ints(8));
      for (int magnitude = 4; magnitude < 8; ++magnitude) {
        const int way = magnitude - 2;
        const TInts4 largeDecoded =
            magnitude == 4 ? Pick(largeDown, down4, up4)
                           : Clip16(predictor + NegatedWhere(largeDown, code[magnitude]));
        PutCandidate(out, from, way, kReachOffset[way] + s, cost0, cost1, x, largeDecoded,
                     largeSource + magnitude);
      }
    }
  }
}

// Offer's buckets: where a candidate that misses the target by miss goes,
// as a mask per bucket.
template <int kBuckets>
__attribute__((always_inline)) inline void NarrowBuckets(TInts4 miss, TInts4 stepSize,
                                                         TInts4 (&inside)[kBuckets]) {
  const TInts4 zero = Ints(0);
  if constexpr (kBuckets == 8) {
    // The count of splits at 1, 2 and 3 thirty-seconds of the step on
    // either side, and at the target, that lie at or below the sample.
    const TInts4 scaled = miss * 32;
    TInts4 bucket = zero;
    for (int split = -3; split <= 3; ++split) {
      bucket -= scaled >= stepSize * split;
    }
    for (int b = 0; b < kBuckets; ++b) {
      inside[b] = bucket == Ints(b);
    }
  } else {
    const TInts4 above = miss >= zero;
    for (int b = 0; b < kBuckets; ++b) {
      inside[b] = b < kBuckets / 2 ? ~above : above;
      if constexpr (kBuckets == 4) {
        const TInts4 scaled = miss * 16;
        const TInts4 far = b < 2 ? scaled < zero - stepSize : scaled >= stepSize;
        inside[b] &= b == 0 || b == 3 ? far : ~far;
      }
    }
  }
}

// MergeWays, four lanes at a time: the same offers in the same order, the
// earlier winning on equal costs.
template <int kBuckets>
__attribute__((always_inline)) inline void MergeWaysNarrow(TNarrowStep& step) {
  const TNarrowDifferences& table = *step.Table;
  const TNarrowCandidates& in = *step.Candidates;
  const TInts4 x = Ints(static_cast<int32_t>(step.Target));
  const TDoubles2 unreached = Splat<TDoubles2>(kUnreached);
  const int reached = step.Width + kReachedPastWindow;
  const int first = kPad + step.Lowest - 1;
  // What ExtendWindowNarrow wrote of each way, from its offset.
  const int written = (step.Width + 3) / 4 * 4;
  TDoubles2 least = unreached;
  for (int r = 0; r < reached; r += 4) {
    const int slot = first + r;
    TDoubles2 cost0[kBuckets];
    TDoubles2 cost1[kBuckets];
    TInts4 packed[kBuckets];
    for (int b = 0; b < kBuckets; ++b) {
      cost0[b] = unreached;
      cost1[b] = unreached;
      packed[b] = TInts4{};
    }
    const TInts4 stepSize = Load<TInts4>(table.Step + slot);
    for (int from = 0; from < kBuckets; ++from) {
      for (int way = 0; way < kWays; ++way) {
        // A way reaches the window's width of slots from its offset, and the
        // vectors past them are unreached: a third of the offers.
        if (!WayUsed<kBuckets>(way) || r + 4 <= kReachOffset[way] ||
            r >= kReachOffset[way] + written) {
          continue;
        }
        const TDoubles2 offered0 = Load<TDoubles2>(in.Cost[from][way] + r);
        const TDoubles2 offered1 = Load<TDoubles2>(in.Cost[from][way] + r + 2);
        const TInts4 offered = Load<TInts4>(in.Packed[from][way] + r);
        if constexpr (kBuckets == 1) {
          const TLongs2 cheaper0 = offered0 < cost0[0];
          const TLongs2 cheaper1 = offered1 < cost1[0];
          cost0[0] = Lesser(cost0[0], offered0);
          cost1[0] = Lesser(cost1[0], offered1);
          packed[0] = Pick(NarrowMask(cheaper0, cheaper1), offered, packed[0]);
        } else {
          TInts4 inside[kBuckets];
          NarrowBuckets<kBuckets>((offered >> 16) - x, stepSize, inside);
          for (int b = 0; b < kBuckets; ++b) {
            const TDoubles2 here0 = OnlyWhere(HalfAsMask<0>(inside[b]), offered0);
            const TDoubles2 here1 = OnlyWhere(HalfAsMask<1>(inside[b]), offered1);
            const TLongs2 cheaper0 = here0 < cost0[b];
            const TLongs2 cheaper1 = here1 < cost1[b];
            cost0[b] = Lesser(cost0[b], here0);
            cost1[b] = Lesser(cost1[b], here1);
            packed[b] = Pick(NarrowMask(cheaper0, cheaper1), offered, packed[b]);
          }
        }
      }
    }
    const TDoubles2 rank0 = Load<TDoubles2>(table.Rank + slot);
    const TDoubles2 rank1 = Load<TDoubles2>(table.Rank + slot + 2);
    for (int b = 0; b < kBuckets; ++b) {
      const TDoubles2 key0 = cost0[b] * 128 + rank0;
      const TDoubles2 key1 = cost1[b] * 128 + rank1;
      least = key0 < least ? key0 : least;
      least = key1 < least ? key1 : least;
      Store<TDoubles2>(step.To->Cost[b] + slot, cost0[b]);
      Store<TDoubles2>(step.To->Cost[b] + slot + 2, cost1[b]);
      Store<TInts4>(step.To->Predictor[b] + slot, packed[b] >> 16);
      StorePackedWays(step.Ways + b * kHistoryRow + step.Lowest + r, packed[b]);
    }
  }
  step.LeastKey = Least<TDoubles2>(least);
  step.To->Written = first;
  step.To->WrittenCount = (reached + 3) / 4 * 4;
}

template <int kBuckets>
#if defined(__x86_64__) || defined(__i386__)
// Built for SSE2 too, so that the native tests hold it to the portable
// kernel; it aligns its stack as the kernels above do.
__attribute__((target("sse2"), force_align_arg_pointer))
#endif
void RunStepNarrow(TNarrowStep& step) {
  ExtendWindowNarrow<kBuckets>(step);
  MergeWaysNarrow<kBuckets>(step);
}

using TRunNarrowStep = void (*)(TNarrowStep&);

TRunNarrowStep RunNarrowStepOf(int buckets) {
  switch (buckets) {
    case 1:
      return RunStepNarrow<1>;
    case 2:
      return RunStepNarrow<2>;
    case 4:
      return RunStepNarrow<4>;
    default:
      return RunStepNarrow<8>;
  }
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
template <class P>
void FoldIntoLimits(TLayerOf<P>& layer, uint16_t* ways, int buckets, int lowest, int highest) {
  for (int b = 0; b < buckets; ++b) {
    double* costs = layer.Cost[b] + kPad;
    P* predictors = layer.Predictor[b] + kPad;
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

void ClearCandidates(TCandidates& candidates, int buckets) {
  for (int b = 0; b < buckets; ++b) {
    for (int way = 0; way < kWays; ++way) {
      std::fill(candidates.Cost[b][way], candidates.Cost[b][way] + kSlots, kUnreached);
      std::fill(candidates.Predictor[b][way], candidates.Predictor[b][way] + kSlots, 0.0);
      std::fill(candidates.Way[b][way], candidates.Way[b][way] + kSlots, 0.0);
    }
  }
}

#if defined(__x86_64__) || defined(__i386__) || defined(__wasm_simd128__)
void ClearCandidates(TNarrowCandidates& candidates, int buckets) {
  for (int b = 0; b < buckets; ++b) {
    for (int way = 0; way < kWays; ++way) {
      std::fill(candidates.Cost[b][way], candidates.Cost[b][way] + kSlots, kUnreached);
      std::fill(candidates.Packed[b][way], candidates.Packed[b][way] + kSlots, 0);
    }
  }
}
#endif

// The search itself, over the layout of the kernel that runStep is.
template <class TTable, class P, class TCandidatesT>
void SearchWith(void (*runStep)(TStepOf<TTable, TLayerOf<P>, TCandidatesT>&), const TTable& table,
                const int32_t* target, int count, int window, int buckets,
                std::vector<uint16_t>& history, TChannelBlock& result) {
  using TLayerT = TLayerOf<P>;
  struct TSearchBuffers {
    TLayerT Layers[2];
    TCandidatesT Candidates;
  };
  // On the heap, since they are large for a thread's stack, and only the
  // buckets used are set, since the largest are for the slowest search.
  const std::unique_ptr<TSearchBuffers> buffers(new TSearchBuffers);
  TLayerT* layers = buffers->Layers;
  TCandidatesT& candidates = buffers->Candidates;
  for (int b = 0; b < buckets; ++b) {
    for (int l = 0; l < 2; ++l) {
      std::fill(layers[l].Cost[b], layers[l].Cost[b] + kSlots, kUnreached);
      std::fill(layers[l].Predictor[b], layers[l].Predictor[b] + kSlots, P{});
    }
  }
  ClearCandidates(candidates, buckets);
  TLayerT* current = &layers[0];
  TLayerT* next = &layers[1];
  // Every start is free: the header's predictor is the first sample itself.
  std::fill(current->Cost[0] + kPad, current->Cost[0] + kPad + kStates, 0.0);
  std::fill(current->Predictor[0] + kPad, current->Predictor[0] + kPad + kStates,
            static_cast<P>(target[0]));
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
    TStepOf<TTable, TLayerT, TCandidatesT> step = {.Table = &table,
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

}  // namespace

bool ProcessorRuns(TWindowKernel kernel) {
  switch (kernel) {
    case TWindowKernel::Portable:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    case TWindowKernel::Avx2:
      return __builtin_cpu_supports("avx2");
    case TWindowKernel::Sse2:
    case TWindowKernel::Sse2Narrow:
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
  window = WindowOf(window);
#if defined(__x86_64__) || defined(__i386__) || defined(__wasm_simd128__)
  if (kernel == TWindowKernel::Simd128 || kernel == TWindowKernel::Sse2Narrow) {
    SearchWith(RunNarrowStepOf(buckets), NarrowDifferences(), target, count, window, buckets,
               history, result);
    return;
  }
#endif
  SearchWith(RunStepOf(kernel, buckets), Differences(), target, count, window, buckets, history,
             result);
}

}  // namespace sondrel::encoder
