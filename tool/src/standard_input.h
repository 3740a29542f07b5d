// One XA file read from standard input, which cannot be sought, into memory.
#pragma once

#include <cstdint>
#include <vector>

// Reads the header, then the input up to the end of the furthest track that
// the header describes, and no further: memory is bounded by what the
// conversion would read of a file, and a header that promises more than comes
// costs only what came. False, with the system's reason, when a read failed;
// running out of memory ends the reading early, as a short input does.
bool ReadXaFromStandardInput(std::vector<uint8_t>& bytes, int& systemError);
