// The words the converter's suites write their fixtures in: header fields
// built up one change at a time, and byte strings cut and joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/xa_builder.h"

// Header fields with no track yet.
TXaFields Pcm(int32_t sampleRate = 22050);
TXaFields Adpcm(int32_t blockSize, int32_t sampleRate = 44100);

TXaFields WithTrack(TXaFields fields, int slot, int32_t offset, int32_t size);
TXaFields WithMagic(TXaFields fields, const char (&magic)[5]);

// A header whose track slots are given as they stand, followed by `payload`.
TBytes RawXa(const TXaFields& fields, const TBytes& payload = {});

TBytes Text(const std::string& text);
TBytes Prefix(const TBytes& bytes, size_t count);
TBytes Concat(TBytes a, const TBytes& b);

// Bytes that differ from their neighbours, for payloads whose meaning does not matter.
TBytes Ramp(size_t count);

// Little-endian 16-bit samples read back from bytes; an odd last byte is dropped.
std::vector<int16_t> SamplesOf(const TBytes& pcm);
