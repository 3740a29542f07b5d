// The decoder's loop for x86 processors with SSE2: four blocks side by side,
// in chunks of 16 code bytes per channel. For each chunk SSE2 first turns the
// eight channels' code bytes into one row of eight codes per step; a scalar
// loop then walks the step table for all eight channels at once, eight chains
// of dependent look-ups that overlap, and keeps each step's differences; SSE2
// adds those to the eight predictors with saturating 16-bit additions and
// lays the frames out in their blocks.
#include "codec/ima_adpcm_sse2.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "codec/ima_adpcm_block.h"
#include "codec/ima_adpcm_step_table.h"
#include "codec/little_endian.h"

namespace sondrel::codec {

namespace {

constexpr size_t kChunkBytes = 16;
constexpr size_t kChunkSteps = 2 * kChunkBytes;
// Lane g holds the left and lane 4 + g the right channel of block g.
constexpr int kLanes = 8;
// Samples ahead of the frames being written that are fetched already: four
// blocks' frames are four streams that jump within a page, which the
// hardware's prefetch follows badly.
constexpr size_t kOutputPrefetch = 128;

// Asks for the line `bytes` bytes after p. A prefetch never faults, so the
// address may lie past the data; it is formed as a number, since a pointer
// may not point there.
__attribute__((target("sse2"))) inline void PrefetchAhead(const void* p, size_t bytes) {
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + bytes), _MM_HINT_T0);
}

// Where lane c's codes are, and its place in the table.
struct TQuadWalk {
  size_t QuadSize;  // bytes of four blocks
  const uint8_t* Codes[kLanes];
  const TNibbleStep* Row[kLanes];
};

// 16 code bytes of one lane. Near the end of the data a short piece is
// copied first, so that nothing past it is read; the bytes after the piece
// are then zero and never used.
__attribute__((target("sse2"))) inline __m128i LoadCodes(const uint8_t* codes, size_t bytes,
                                                         const uint8_t* end) {
  if (static_cast<size_t>(end - codes) >= 16) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
  }
  uint8_t piece[16] = {};
  std::memcpy(piece, codes, bytes);
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece));
}

// Two code bytes of eight lanes, as an octet holds them, become four steps:
// byte 0's low and high codes, then byte 1's, eight 16-bit lanes each. The
// codes are kept as byte offsets into a row of the table.
__attribute__((target("sse2"))) inline void StoreSteps(__m128i octet, uint16_t* steps) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i codeMask = _mm_set1_epi16(15 * sizeof(TNibbleStep));
  const __m128i bytes[2] = {_mm_unpacklo_epi8(octet, zero), _mm_unpackhi_epi8(octet, zero)};
  for (int b = 0; b < 2; ++b) {
    __m128i* step = reinterpret_cast<__m128i*>(steps + 2 * kLanes * b);
    _mm_store_si128(step, _mm_and_si128(_mm_slli_epi16(bytes[b], 4), codeMask));
    _mm_store_si128(step + 1, _mm_and_si128(bytes[b], codeMask));
  }
}

// Eight code bytes of eight lanes, each pair of lanes interleaved byte by
// byte (pair01 holds lanes 0 and 1).
__attribute__((target("sse2"))) inline void StoreEightBytes(__m128i pair01, __m128i pair23,
                                                            __m128i pair45, __m128i pair67,
                                                            uint16_t* steps) {
  const __m128i bytes03Lanes03 = _mm_unpacklo_epi16(pair01, pair23);
  const __m128i bytes03Lanes47 = _mm_unpacklo_epi16(pair45, pair67);
  const __m128i bytes47Lanes03 = _mm_unpackhi_epi16(pair01, pair23);
  const __m128i bytes47Lanes47 = _mm_unpackhi_epi16(pair45, pair67);
  StoreSteps(_mm_unpacklo_epi32(bytes03Lanes03, bytes03Lanes47), steps);
  StoreSteps(_mm_unpackhi_epi32(bytes03Lanes03, bytes03Lanes47), steps + 4 * kLanes);
  StoreSteps(_mm_unpacklo_epi32(bytes47Lanes03, bytes47Lanes47), steps + 8 * kLanes);
  StoreSteps(_mm_unpackhi_epi32(bytes47Lanes03, bytes47Lanes47), steps + 12 * kLanes);
}

// Turns the next `bytes` (at most 16) code bytes of every lane into one row
// of eight codes per step, low nibble first: 32 rows, of which those past
// 2 x bytes hold nothing of use.
__attribute__((target("sse2"))) void TransposeCodes(TQuadWalk& walk, size_t bytes,
                                                    const uint8_t* end, uint16_t* steps) {
  __m128i lane[kLanes];
  for (int c = 0; c < kLanes; ++c) {
    lane[c] = LoadCodes(walk.Codes[c], bytes, end);
    // The same place in the next four blocks: eight streams that jump
    // between blocks are more than the hardware's prefetch follows.
    PrefetchAhead(walk.Codes[c], walk.QuadSize);
    walk.Codes[c] += bytes;
  }
  StoreEightBytes(_mm_unpacklo_epi8(lane[0], lane[1]), _mm_unpacklo_epi8(lane[2], lane[3]),
                  _mm_unpacklo_epi8(lane[4], lane[5]), _mm_unpacklo_epi8(lane[6], lane[7]), steps);
  StoreEightBytes(_mm_unpackhi_epi8(lane[0], lane[1]), _mm_unpackhi_epi8(lane[2], lane[3]),
                  _mm_unpackhi_epi8(lane[4], lane[5]), _mm_unpackhi_epi8(lane[6], lane[7]),
                  steps + 16 * kLanes);
}

// One step of one lane: keeps its difference and moves to its next row. The
// code is the byte offset of the step within the row.
inline void WalkStep(const TNibbleStep*& row, unsigned code, uint32_t& difference) {
  const TNibbleStep& step =
      *reinterpret_cast<const TNibbleStep*>(reinterpret_cast<const char*>(row) + code);
  difference = step.SaturatingParts;
  row = step.NextRow;
}

// The eight chains over `steps` steps: the difference of step k of lane c
// goes to differences[kLanes * k + c]. Written out lane by lane, so that the
// eight rows stay in registers.
void WalkLanes(TQuadWalk& walk, const uint16_t* codes, size_t steps, uint32_t* differences) {
  const TNibbleStep* row0 = walk.Row[0];
  const TNibbleStep* row1 = walk.Row[1];
  const TNibbleStep* row2 = walk.Row[2];
  const TNibbleStep* row3 = walk.Row[3];
  const TNibbleStep* row4 = walk.Row[4];
  const TNibbleStep* row5 = walk.Row[5];
  const TNibbleStep* row6 = walk.Row[6];
  const TNibbleStep* row7 = walk.Row[7];
  for (size_t i = 0; i < kLanes * steps; i += kLanes) {
    WalkStep(row0, codes[i], differences[i]);
    WalkStep(row1, codes[i + 1], differences[i + 1]);
    WalkStep(row2, codes[i + 2], differences[i + 2]);
    WalkStep(row3, codes[i + 3], differences[i + 3]);
    WalkStep(row4, codes[i + 4], differences[i + 4]);
    WalkStep(row5, codes[i + 5], differences[i + 5]);
    WalkStep(row6, codes[i + 6], differences[i + 6]);
    WalkStep(row7, codes[i + 7], differences[i + 7]);
  }
  const TNibbleStep* rows[kLanes] = {row0, row1, row2, row3, row4, row5, row6, row7};
  for (int c = 0; c < kLanes; ++c) {
    walk.Row[c] = rows[c];
  }
}

// The predictors of the left channels of blocks 0 to 3 (Left) and of their
// right channels (Right), each in the low 16 bits of a 32-bit lane; the high
// 16 bits are scratch.
struct TQuadPredictors {
  __m128i Left;
  __m128i Right;
};

// One step of one side's four lanes. Each difference comes as two parts of
// its sign, each within 16 bits; saturating after each part gives what
// saturating the whole sum once gives, since both parts push the same way.
__attribute__((target("sse2"))) inline __m128i AddParts(__m128i predictors, __m128i parts) {
  return _mm_adds_epi16(_mm_adds_epi16(predictors, parts), _mm_srli_epi32(parts, 16));
}

// One step of all eight lanes; returns 32-bit element g as block g's frame.
__attribute__((target("sse2"))) inline __m128i AddStep(TQuadPredictors& predictors,
                                                       const uint32_t* parts) {
  predictors.Left =
      AddParts(predictors.Left, _mm_load_si128(reinterpret_cast<const __m128i*>(parts)));
  predictors.Right =
      AddParts(predictors.Right, _mm_load_si128(reinterpret_cast<const __m128i*>(parts + 4)));
  return _mm_or_si128(_mm_and_si128(predictors.Left, _mm_set1_epi32(0xFFFF)),
                      _mm_slli_epi32(predictors.Right, 16));
}

// Adds up `steps` (even) steps of differences and writes the frames; frames[g]
// is where block g's next frame goes, advanced past what was written.
__attribute__((target("sse2"))) inline void AddSteps(TQuadPredictors& predictors,
                                                     const uint32_t* differences, size_t steps,
                                                     int16_t* frames[4]) {
  size_t k = 0;
  for (; k + 4 <= steps; k += 4) {
    for (int g = 0; g < 4; ++g) {
      PrefetchAhead(frames[g] + 2 * k, kOutputPrefetch * sizeof(int16_t));
    }
    const __m128i s0 = AddStep(predictors, differences + kLanes * k);
    const __m128i s1 = AddStep(predictors, differences + kLanes * (k + 1));
    const __m128i s2 = AddStep(predictors, differences + kLanes * (k + 2));
    const __m128i s3 = AddStep(predictors, differences + kLanes * (k + 3));
    // Four steps by four blocks, turned into four frames per block.
    const __m128i blocks01Steps01 = _mm_unpacklo_epi32(s0, s1);
    const __m128i blocks01Steps23 = _mm_unpacklo_epi32(s2, s3);
    const __m128i blocks23Steps01 = _mm_unpackhi_epi32(s0, s1);
    const __m128i blocks23Steps23 = _mm_unpackhi_epi32(s2, s3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frames[0] + 2 * k),
                     _mm_unpacklo_epi64(blocks01Steps01, blocks01Steps23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frames[1] + 2 * k),
                     _mm_unpackhi_epi64(blocks01Steps01, blocks01Steps23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frames[2] + 2 * k),
                     _mm_unpacklo_epi64(blocks23Steps01, blocks23Steps23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frames[3] + 2 * k),
                     _mm_unpackhi_epi64(blocks23Steps01, blocks23Steps23));
  }
  if (k < steps) {
    const __m128i s0 = AddStep(predictors, differences + kLanes * k);
    const __m128i s1 = AddStep(predictors, differences + kLanes * (k + 1));
    const __m128i blocks01 = _mm_unpacklo_epi32(s0, s1);
    const __m128i blocks23 = _mm_unpackhi_epi32(s0, s1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(frames[0] + 2 * k), blocks01);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(frames[1] + 2 * k),
                     _mm_unpackhi_epi64(blocks01, blocks01));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(frames[2] + 2 * k), blocks23);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(frames[3] + 2 * k),
                     _mm_unpackhi_epi64(blocks23, blocks23));
  }
  for (int g = 0; g < 4; ++g) {
    frames[g] += 2 * steps;
  }
}

// On 32-bit Windows a caller may run on a stack aligned to 4 bytes only (a
// thread that Windows started); the buffers and the vectors need 16.
__attribute__((target("sse2"), force_align_arg_pointer)) void DecodeQuads(
    const TNibbleStep* table, const uint8_t* data, size_t quads, size_t blockSize, int16_t* out) {
  const size_t codeBytes = (blockSize - kAdpcmBlockHeaderSize) / 2;
  const size_t samplesPerBlock = 2 * blockSize - 14;
  const uint8_t* end = data + 4 * quads * blockSize;
  alignas(16) uint16_t codes[kChunkSteps * kLanes];
  alignas(16) uint32_t differences[kChunkSteps * kLanes];
  for (size_t q = 0; q < quads; ++q) {
    TQuadWalk walk;
    walk.QuadSize = 4 * blockSize;
    int32_t predictor[kLanes];
    int16_t* frames[4];
    for (int g = 0; g < 4; ++g) {
      const uint8_t* block = data + (4 * q + g) * blockSize;
      for (int c = 0; c < 2; ++c) {
        const uint8_t* header = block + 4 * c;
        predictor[g + 4 * c] = GetI16Le(header);
        walk.Row[g + 4 * c] = HeaderStepRow(table, header[2]);
        walk.Codes[g + 4 * c] = block + kAdpcmBlockHeaderSize + c * codeBytes;
      }
      frames[g] = out + (4 * q + g) * samplesPerBlock;
      frames[g][0] = static_cast<int16_t>(predictor[g]);
      frames[g][1] = static_cast<int16_t>(predictor[g + 4]);
      frames[g] += 2;
    }
    TQuadPredictors predictors = {
        _mm_setr_epi32(predictor[0], predictor[1], predictor[2], predictor[3]),
        _mm_setr_epi32(predictor[4], predictor[5], predictor[6], predictor[7])};
    for (size_t j = 0; j < codeBytes; j += kChunkBytes) {
      const size_t bytes = codeBytes - j < kChunkBytes ? codeBytes - j : kChunkBytes;
      TransposeCodes(walk, bytes, end, codes);
      WalkLanes(walk, codes, 2 * bytes, differences);
      AddSteps(predictors, differences, 2 * bytes, frames);
    }
  }
}

bool ProcessorHasSse2() {
#if defined(__x86_64__)
  return true;
#else
  static const bool hasSse2 = __builtin_cpu_supports("sse2");
  return hasSse2;
#endif
}

}  // namespace

size_t DecodeBlockQuadsSse2(const uint8_t* data, size_t blocks, size_t blockSize, int16_t* out) {
  if (blocks < 4 || !ProcessorHasSse2()) {
    return 0;
  }
  DecodeQuads(StepTable(), data, blocks / 4, blockSize, out);
  return blocks - blocks % 4;
}

}  // namespace sondrel::codec

#else

namespace sondrel::codec {

size_t DecodeBlockQuadsSse2(const uint8_t*, size_t, size_t, int16_t*) {
  return 0;
}

}  // namespace sondrel::codec

#endif
