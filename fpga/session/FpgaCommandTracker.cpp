/*
 * Runs the handshake recogniser as a state machine over one atomic integer: states 1 to 4 follow
 * the handshake steps and 5 means complete. Each input first reads the state without the mutex and
 * returns when the input cannot change it. It then rereads the state under the mutex, because
 * another thread may have moved it in between, and stores the next state. Every store happens
 * under the mutex, so transitions never interleave.
 */
#include "fpga/session/FpgaCommandTracker.h"

#include <mutex>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

constexpr uint32_t kOpenCommand = 23;
constexpr uint32_t kOpenCommandHandshake = 2;

}  // namespace

FpgaCommandTracker::FpgaCommandTracker() {
  nKXAPALS100::tStatus status;
  mutex_.initialize(status, KXAPAL_COMPONENT);
  if (status.isFatal() || !mutex_.isInitialized())
    throwError(static_cast<int32_t>(nKXAPALS100::tStatus::kSoftwareFault));
}

FpgaCommandTracker::~FpgaCommandTracker() = default;

void FpgaCommandTracker::event(uint32_t id) {
  // Complete is final, so this returns at once. Unlike the other two inputs, event must act in
  // state 0, because string attribute 6 is the only way out of it.
  if (state_.load(std::memory_order_acquire) == kComplete) return;
  std::lock_guard<kxapal::Mutex> lock(mutex_);
  int32_t next = 0;
  switch (state_.load(std::memory_order_relaxed)) {
    case 0:
      // Example: 0 with 6 goes to 1. In state 1, 4 or 6 keeps 1, and any other id resets to 0.
      next = id == 6 ? 1 : 0;
      break;
    case 1:
      next = (id == 4 || id == 6) ? 1 : 0;
      break;
    case 2:
      next = id == 1 ? 3 : (id == 6 ? 2 : 0);
      break;
    case 3:
      next = id == 1 ? 3 : 0;
      break;
    case 4:
      next = 0;
      break;
    default:
      return;
  }
  state_.store(next, std::memory_order_release);
}

void FpgaCommandTracker::operation(uint32_t id, uint32_t value) {
  const int32_t seen = state_.load(std::memory_order_acquire);
  if (seen == 0 || seen == kComplete) return;
  std::lock_guard<kxapal::Mutex> lock(mutex_);
  const int32_t state = state_.load(std::memory_order_relaxed);
  if (state == 0 || state == kComplete) return;
  // Only state 1 with attribute 23 set to exactly 2 advances to 2. Any other write in states 1 to
  // 4 resets to 0.
  const bool opens = state == 1 && id == kOpenCommand && value == kOpenCommandHandshake;
  state_.store(opens ? 2 : 0, std::memory_order_release);
}

void FpgaCommandTracker::character(uint32_t id) {
  const int32_t seen = state_.load(std::memory_order_acquire);
  if (seen == 0 || seen == kComplete) return;
  std::lock_guard<kxapal::Mutex> lock(mutex_);
  const int32_t state = state_.load(std::memory_order_relaxed);
  if (state == 0 || state == kComplete) return;
  int32_t next = 0;
  // 'R' keeps whatever state it finds. A ':' outside state 3 or a '0' outside state 4 resets to 0.
  if (id == 'R') {
    next = state;
  } else if (state == 3 && id == ':') {
    next = 4;
  } else if (state == 4 && id == '0') {
    next = kComplete;
  }
  state_.store(next, std::memory_order_release);
}

}  // namespace kxzel
