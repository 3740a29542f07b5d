#include "tests/frontend_wine/version_resource.h"

#include <algorithm>

namespace {

size_t Align4(size_t n) {
  return (n + 3) & ~size_t(3);
}

}  // namespace

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p) {
  return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16;
}

TVersionNode ReadVersionNode(const uint8_t* p, size_t available) {
  TVersionNode node;
  size_t length = std::min<size_t>(U16(p), available);
  size_t valueLength = U16(p + 2);
  bool text = U16(p + 4) == 1;
  size_t at = 6;
  while (at + 1 < length && U16(p + at) != 0) {
    node.Key += static_cast<wchar_t>(U16(p + at));
    at += 2;
  }
  at = Align4(at + 2);
  size_t valueBytes = text ? valueLength * 2 : valueLength;
  if (at + valueBytes <= length) {
    node.Value = p + at;
    node.ValueBytes = valueBytes;
    if (text) {
      for (size_t i = 0; i + 1 < valueBytes; i += 2) {
        wchar_t c = static_cast<wchar_t>(U16(p + at + i));
        if (c == 0)
          break;
        node.Text += c;
      }
    }
  }
  at = Align4(at + valueBytes);
  while (at + 6 <= length) {
    size_t childLength = U16(p + at);
    if (childLength == 0)
      break;
    node.Children.push_back(ReadVersionNode(p + at, length - at));
    at = Align4(at + childLength);
  }
  return node;
}
