// A version resource read back node by node: wLength, wValueLength, wType, the
// key, the value and the children, each part aligned to 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TVersionNode {
  std::wstring Key;
  std::wstring Text;  // for a text value
  const uint8_t* Value = nullptr;
  size_t ValueBytes = 0;
  std::vector<TVersionNode> Children;
};

// The node at p and all below it, reading no further than available bytes.
TVersionNode ReadVersionNode(const uint8_t* p, size_t available);

uint16_t U16(const uint8_t* p);
uint32_t U32(const uint8_t* p);
