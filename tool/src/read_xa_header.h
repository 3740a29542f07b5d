// The XA header read from the converter's byte source, as an outcome.
#pragma once

#include "codec/xa_header.h"
#include "tool/src/byte_streams.h"
#include "tool/src/outcomes.h"

namespace sondrel::tool {

// Reads the first 40 bytes of the freshly opened input, from where it stands:
// Done when they were all read and form a valid header, NotXaFile otherwise
// (with the system's reason when the read failed).
TOutcome ReadXaHeader(TByteSource& input, codec::XaHeader& header);

}  // namespace sondrel::tool
