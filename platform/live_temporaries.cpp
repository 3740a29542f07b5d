#include "platform/live_temporaries.h"

#include <atomic>
#include <cstring>

namespace sondrel::platform {

namespace {

// One program holds one or two temporary files at a time.
constexpr int kSlots = 8;
constexpr size_t kMaxPathBytes = 4096;

// Free, then held by the program, then claimed by the handler, which never
// gives a slot back: the program is ending.
enum TSlotState : int { kFree = 0, kHeld = 1, kClaimed = 2 };

struct TSlot {
  std::atomic<int> State{kFree};
  char Path[kMaxPathBytes + 1] = {};
};

TSlot gSlots[kSlots];

}  // namespace

int HoldLiveTemporary(const std::string& path) {
  if (path.size() > kMaxPathBytes) {
    return -1;
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    // Only the program's thread holds and releases, so a free slot stays free
    // until it is written.
    if (gSlots[slot].State.load(std::memory_order_acquire) == kFree) {
      std::memcpy(gSlots[slot].Path, path.c_str(), path.size() + 1);
      gSlots[slot].State.store(kHeld, std::memory_order_release);
      return slot;
    }
  }
  return -1;
}

void ReleaseLiveTemporary(int slot) {
  if (slot < 0 || slot >= kSlots) {
    return;
  }
  int held = kHeld;
  gSlots[slot].State.compare_exchange_strong(held, kFree, std::memory_order_acq_rel);
}

void RemoveLiveTemporaries(void (*remove)(const char* path)) {
  for (TSlot& slot : gSlots) {
    int held = kHeld;
    if (slot.State.compare_exchange_strong(held, kClaimed, std::memory_order_acq_rel)) {
      remove(slot.Path);
    }
  }
}

}  // namespace sondrel::platform
