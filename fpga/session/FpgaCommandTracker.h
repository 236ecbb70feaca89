// Recognises the handshake with which a legacy client opens an FPGA over the traditional
// session: string attribute 6 (4 allowed between repeats), set attribute 23 to 2, string
// attribute 1 (6 allowed before it, 1 repeatable), then attributes ':' and '0'; 'R' may come
// anywhere after the first step. Anything else starts over. Once complete it stays complete.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/Sync.h"

namespace kxzel {

class FpgaCommandTracker {
 public:
  static constexpr int32_t kComplete = 5;

  // Throws -52003 when the mutex cannot be set up.
  FpgaCommandTracker();
  ~FpgaCommandTracker();
  FpgaCommandTracker(const FpgaCommandTracker&) = delete;
  FpgaCommandTracker& operator=(const FpgaCommandTracker&) = delete;

  // A string attribute read.
  void event(uint32_t id);
  // A number attribute write.
  void operation(uint32_t id, uint32_t value);
  // A number attribute read.
  void character(uint32_t id);

  bool isComplete() const { return state_.load(std::memory_order_acquire) == kComplete; }
  int32_t state() const { return state_.load(std::memory_order_acquire); }

 private:
  // Read without the mutex to drop inputs that cannot change the state.
  std::atomic<int32_t> state_{0};
  kxapal::Mutex mutex_;
};

}  // namespace kxzel
