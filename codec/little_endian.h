// Little-endian fields of the XA and WAV formats, read and written one by one.
#pragma once

#include <cstdint>

namespace sondrel::codec {

inline uint16_t GetU16Le(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline int16_t GetI16Le(const uint8_t* p) {
  return static_cast<int16_t>(GetU16Le(p));
}

inline uint32_t GetU32Le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t GetI32Le(const uint8_t* p) {
  return static_cast<int32_t>(GetU32Le(p));
}

inline void PutU16Le(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

inline void PutU32Le(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace sondrel::codec
