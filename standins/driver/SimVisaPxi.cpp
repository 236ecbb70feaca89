// The driver's VISA PXI interface, built on the simulated driver's handlers.
#include "standins/driver/SimVisaPxi.h"

#include <cstring>
#include <map>
#include <mutex>

#define KXSIM_API __attribute__((visibility("default")))

namespace kxsim {

// `spaces` and `hook` are guarded by `mutex`; the byte copies of a transfer run outside it.
struct SimVisaPxi::State {
  struct Space {
    uint16_t kind = 0;
    uint64_t base = 0;
    uint64_t size = 0;
    int32_t code = 0;
    std::vector<uint8_t> memory;
  };
  mutable std::mutex mutex;
  std::map<uint8_t, Space> spaces;
  // The hook is held by shared pointer so a transfer can keep the hook it copied alive while
  // setTransferHook swaps in another.
  std::shared_ptr<std::function<void()>> hook;
};

namespace {

// Block fields of a transfer request.
constexpr uint32_t kSpaceAt = 0, kOffsetAt = 8, kBufferAt = 24, kCountAt = 32;

// Checks the range without computing offset + count, so huge values cannot wrap around. Example:
// size 16, offset 10, count 6 passes; count 7 fails.
bool inside(const std::vector<uint8_t>& memory, uint64_t offset, uint64_t count) {
  return offset <= memory.size() && count <= memory.size() - offset;
}

}  // namespace

KXSIM_API SimVisaPxi::SimVisaPxi(SimDriver& driver) : state_(std::make_shared<State>()) {
  std::shared_ptr<State> s = state_;
  // Methods 0 and 4 (open and close session) answer 0.
  driver.setHandler(0x85, 0, [](Call&) { return 0; });
  driver.setHandler(0x85, 4, [](Call&) { return 0; });
  driver.setHandler(0x85, 1, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    const auto found = s->spaces.find(call.in<uint8_t>(0));
    // A space never set answers 0 and writes no outputs.
    if (found == s->spaces.end()) return 0;
    call.out<uint16_t>(0, found->second.kind);
    call.out<uint64_t>(8, found->second.base);
    call.out<uint64_t>(16, found->second.size);
    return found->second.code;
  });
  // Request block: space at 0, offset at 8, buffer address at 24, byte count at 32.
  auto transfer = [s](Call& call, bool toCaller) -> int32_t {
    std::shared_ptr<std::function<void()>> hook;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      hook = s->hook;
    }
    // The hook runs without the lock, so a hook that blocks holds a transfer in flight without
    // stopping other calls on the model.
    if (hook && *hook) (*hook)();
    // The copy runs without the model's lock, as transfers on a real device overlap.
    std::vector<uint8_t>* memory = nullptr;
    {
      std::lock_guard<std::mutex> lock(s->mutex);
      const auto found = s->spaces.find(call.in<uint8_t>(kSpaceAt));
      // std::map keeps element addresses across later insertions of other spaces.
      if (found != s->spaces.end()) memory = &found->second.memory;
    }
    const uint64_t offset = call.in<uint64_t>(kOffsetAt);
    const uint64_t count = call.in<uint64_t>(kCountAt);
    auto* buffer = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(call.in<uint64_t>(kBufferAt)));
    // A failing check copies nothing; a count of 0 inside the memory copies nothing and answers 0.
    if (memory == nullptr || buffer == nullptr || !inside(*memory, offset, count)) return kSimVisaOutOfRange;
    if (toCaller)
      std::memcpy(buffer, memory->data() + offset, count);
    else
      std::memcpy(memory->data() + offset, buffer, count);
    return 0;
  };
  driver.setHandler(0x85, 2, [transfer](Call& call) { return transfer(call, true); });
  driver.setHandler(0x85, 3, [transfer](Call& call) { return transfer(call, false); });
}

KXSIM_API void SimVisaPxi::setSpace(uint8_t space, uint16_t kind, uint64_t base, uint64_t size, size_t memoryBytes,
                                    int32_t code) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Creates the space if absent and replaces its memory with zeroed bytes.
  State::Space& entry = state_->spaces[space];
  entry.kind = kind;
  entry.base = base;
  entry.size = size;
  entry.code = code;
  entry.memory.assign(memoryBytes, 0);
}

KXSIM_API void SimVisaPxi::fill(uint8_t space, uint64_t offset, const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<uint8_t>& memory = state_->spaces[space].memory;
  // Grows the memory (zero-filled) when the bytes reach past its end; an unknown space is created
  // with kind, base, size and code 0.
  if (memory.size() < offset + bytes.size()) memory.resize(offset + bytes.size());
  std::memcpy(memory.data() + offset, bytes.data(), bytes.size());
}

KXSIM_API std::vector<uint8_t> SimVisaPxi::bytes(uint8_t space, uint64_t offset, size_t count) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto found = state_->spaces.find(space);
  // Unknown spaces and out-of-range requests give an empty vector.
  if (found == state_->spaces.end() || !inside(found->second.memory, offset, count)) return {};
  return std::vector<uint8_t>(found->second.memory.begin() + offset, found->second.memory.begin() + offset + count);
}

KXSIM_API void SimVisaPxi::setTransferHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // An empty function can be stored; transfers skip it.
  state_->hook = std::make_shared<std::function<void()>>(std::move(hook));
}

}  // namespace kxsim
