// The one way of writing a channel block's sound that wav2xa keeps: where
// other codes or another header step index decode to exactly the same
// samples, the choice must not depend on the sound the search aimed at.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/src/channel_block.h"

namespace sondrel::encoder {

// When some header step index and codes play the samples (at least one)
// exactly, gives the first ones, as below, and true. Such sound was decoded
// from an XA file of this block size, by whatever encoder wrote it: encoded
// again, it plays as it did.
bool FirstExactCodes(const std::vector<int32_t>& samples, TChannelBlock& channel);

// Replaces the header's step index and the codes by the first ones that decode
// to the same samples: the lowest step index, then at each sample the lowest
// code that still reaches the end. Encoding the decoded samples again then
// writes these bytes again.
void CanonicalizeChannelBlock(TChannelBlock& channel);

}  // namespace sondrel::encoder
