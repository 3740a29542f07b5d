#include "codec/ima_adpcm.h"

#include "codec/ima_adpcm_portable.h"
#include "codec/ima_adpcm_sse2.h"

namespace sondrel::codec {

void DecodeAdpcmBlocks(const uint8_t* data, size_t count, int32_t blockSize, TSamples& samples) {
  const size_t size = static_cast<size_t>(blockSize);
  const size_t samplesPerBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  size_t blocks = count / size;
  if (blocks > samples.Length / samplesPerBlock) {
    blocks = samples.Length / samplesPerBlock;
  }
  // The only choice of processor path: SSE2 takes the groups of four blocks
  // where it can, the portable loop whatever is left.
  const size_t done = DecodeBlockQuadsSse2(data, blocks, size, samples.Data);
  DecodeBlocksPortable(data + done * size, blocks - done, size,
                       samples.Data + done * samplesPerBlock);
}

}  // namespace sondrel::codec
