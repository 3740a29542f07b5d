// The decoder's loop for any processor: two blocks side by side, so that the
// four chains of dependent table look-ups overlap.
#include "codec/ima_adpcm_portable.h"

#include "codec/ima_adpcm_block.h"
#include "codec/ima_adpcm_step_table.h"
#include "codec/little_endian.h"

namespace sondrel::codec {

namespace {

struct TTableChannel {
  int32_t Predictor;
  const TNibbleStep* Row;
};

TTableChannel ChannelHeader(const TNibbleStep* table, const uint8_t* header) {
  return {GetI16Le(header), HeaderStepRow(table, header[2])};
}

inline int16_t DecodeWithTable(TTableChannel& channel, unsigned nibble) {
  const TNibbleStep& step = channel.Row[nibble];
  int32_t sum = channel.Predictor + step.Difference;
  sum = sum > 32767 ? 32767 : sum;
  sum = sum < -32768 ? -32768 : sum;
  channel.Predictor = sum;
  channel.Row = step.NextRow;
  return static_cast<int16_t>(sum);
}

// One block in progress: its two channels, where their codes are and where
// its next frames go.
struct TBlockCursor {
  TTableChannel Left;
  TTableChannel Right;
  const uint8_t* LeftCodes;
  const uint8_t* RightCodes;
  int16_t* Frames;
};

// Writes the header frame and points past it.
TBlockCursor OpenBlock(const TNibbleStep* table, const uint8_t* block, size_t codeBytes,
                       int16_t* out) {
  TBlockCursor cursor = {.Left = ChannelHeader(table, block),
                         .Right = ChannelHeader(table, block + 4),
                         .LeftCodes = block + kAdpcmBlockHeaderSize,
                         .RightCodes = block + kAdpcmBlockHeaderSize + codeBytes,
                         .Frames = out + 2};
  out[0] = static_cast<int16_t>(cursor.Left.Predictor);
  out[1] = static_cast<int16_t>(cursor.Right.Predictor);
  return cursor;
}

// Code byte j of each channel fills two whole frames, left to even positions
// and right to odd ones, straight to their final place.
inline void DecodeCodeBytes(TBlockCursor& cursor, size_t j) {
  const unsigned l = cursor.LeftCodes[j];
  const unsigned r = cursor.RightCodes[j];
  int16_t* frames = cursor.Frames + 4 * j;
  frames[0] = DecodeWithTable(cursor.Left, l & 15);
  frames[1] = DecodeWithTable(cursor.Right, r & 15);
  frames[2] = DecodeWithTable(cursor.Left, l >> 4);
  frames[3] = DecodeWithTable(cursor.Right, r >> 4);
}

}  // namespace

void DecodeBlocksPortable(const uint8_t* data, size_t blocks, size_t blockSize, int16_t* out) {
  const TNibbleStep* table = StepTable();
  const size_t codeBytes = (blockSize - kAdpcmBlockHeaderSize) / 2;
  const size_t samplesPerBlock = 2 * blockSize - 14;
  size_t b = 0;
  for (; b + 2 <= blocks; b += 2) {
    TBlockCursor first =
        OpenBlock(table, data + b * blockSize, codeBytes, out + b * samplesPerBlock);
    TBlockCursor second =
        OpenBlock(table, data + (b + 1) * blockSize, codeBytes, out + (b + 1) * samplesPerBlock);
    for (size_t j = 0; j < codeBytes; ++j) {
      DecodeCodeBytes(first, j);
      DecodeCodeBytes(second, j);
    }
  }
  if (b < blocks) {
    TBlockCursor last =
        OpenBlock(table, data + b * blockSize, codeBytes, out + b * samplesPerBlock);
    for (size_t j = 0; j < codeBytes; ++j) {
      DecodeCodeBytes(last, j);
    }
  }
}

void StartPartialBlock(TPartialBlock& part, const uint8_t* block, size_t blockSize) {
  const TNibbleStep* table = StepTable();
  const TTableChannel left = ChannelHeader(table, block);
  const TTableChannel right = ChannelHeader(table, block + 4);
  part.Block = block;
  part.BlockSize = blockSize;
  part.NextFrame = 0;
  part.Predictors[0] = left.Predictor;
  part.Predictors[1] = right.Predictor;
  part.Rows[0] = left.Row;
  part.Rows[1] = right.Row;
}

void DecodePartialBlock(TPartialBlock& part, size_t frames, int16_t* out) {
  TTableChannel left = {part.Predictors[0], part.Rows[0]};
  TTableChannel right = {part.Predictors[1], part.Rows[1]};
  const size_t codeBytes = (part.BlockSize - kAdpcmBlockHeaderSize) / 2;
  const uint8_t* leftCodes = part.Block + kAdpcmBlockHeaderSize;
  const uint8_t* rightCodes = leftCodes + codeBytes;
  size_t frame = part.NextFrame;
  const size_t end = frame + frames;
  if (frame == 0 && frame < end) {
    out[0] = static_cast<int16_t>(left.Predictor);
    out[1] = static_cast<int16_t>(right.Predictor);
    out += 2;
    ++frame;
  }
  // Frame 1 + 2j takes the low nibbles of code byte j, frame 2 + 2j the high.
  for (; frame < end; ++frame, out += 2) {
    const size_t j = (frame - 1) / 2;
    const unsigned shift = (frame - 1) % 2 == 0 ? 0 : 4;
    out[0] = DecodeWithTable(left, (leftCodes[j] >> shift) & 15);
    out[1] = DecodeWithTable(right, (rightCodes[j] >> shift) & 15);
  }
  part.NextFrame = frame;
  part.Predictors[0] = left.Predictor;
  part.Predictors[1] = right.Predictor;
  part.Rows[0] = left.Row;
  part.Rows[1] = right.Row;
}

}  // namespace sondrel::codec
