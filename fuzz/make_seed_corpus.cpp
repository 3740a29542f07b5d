// Writes the fuzzer's seed corpus: small XA files that reach every branch of
// the header check and the track conversion, so that mutation starts close to
// each of them. Usage: make_seed_corpus <output folder>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/xa_builder.h"

namespace {

struct TSeed {
  const char* Name;
  TBytes Bytes;
};

TBytes Adpcm(int frames, int blockSize) {
  return EncodeAdpcmBlocks(SynthesizeStereo(frames, 22050, 440, 660), blockSize);
}

std::vector<TSeed> Seeds() {
  const TBytes pcm = PcmBytes(SynthesizeStereo(64, 22050, 440, 660));
  TXaFields binaryMagic;
  const uint8_t magic[4] = {0x65, 0x34, 0x78, 0x92};
  std::copy(magic, magic + 4, binaryMagic.Magic);
  TBytes trailing = Adpcm(2 * 29, 36);
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
  // Slot 0 claims 2 GiB after the header; slot 1 holds a real block.
  TXaFields outside{.Compression = 1, .BlockSize = 36};
  outside.TrackOffset[0] = 40;
  outside.TrackSize[0] = 0x7FFFFFFF;
  return {
      {"pcm_two_tracks",
       BuildXaFile(TXaFields{}, pcm, PcmBytes(SynthesizeStereo(17, 22050, 90, 91)))},
      {"pcm_odd_size", BuildXaFile(TXaFields{}, TBytes(pcm.begin(), pcm.begin() + 33))},
      {"binary_magic_header_only", XaHeaderBytes(binaryMagic)},
      {"adpcm36_two_tracks",
       BuildXaFile(TXaFields{.Compression = 1, .BlockSize = 36}, Adpcm(3 * 29, 36), Adpcm(29, 36))},
      {"adpcm36_trailing_piece",
       BuildXaFile(TXaFields{.Compression = 1, .BlockSize = 36}, trailing)},
      {"adpcm8_smallest_blocks",
       BuildXaFile(TXaFields{.Compression = 1, .BlockSize = 8}, Adpcm(8, 8))},
      {"adpcm2048_one_block",
       BuildXaFile(TXaFields{.Compression = 1, .BlockSize = 2048}, Adpcm(2041, 2048))},
      {"adpcm_odd_block_size",
       BuildXaFile(TXaFields{.Compression = 1, .BlockSize = 9}, Adpcm(29, 36))},
      {"track_outside_file", BuildXaFile(outside, {}, Adpcm(29, 36))},
      {"unknown_compression", BuildXaFile(TXaFields{.Compression = 2}, pcm)},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus <output folder>\n");
    return 2;
  }
  for (const TSeed& seed : Seeds()) {
    if (!WriteWholeFile(std::string(argv[1]) + "/" + seed.Name + ".XA", seed.Bytes)) {
      std::fprintf(stderr, "make_seed_corpus: cannot write into %s\n", argv[1]);
      return 1;
    }
  }
  return 0;
}
