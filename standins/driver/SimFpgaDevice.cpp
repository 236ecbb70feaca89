// The driver's FPGA-device interface, built on the simulated driver's handlers.
#include "standins/driver/SimFpgaDevice.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

// Gives each member it marks default visibility, so it is exported from the shared library
// whatever visibility the rest of the build uses.
#define KXSIM_API __attribute__((visibility("default")))

namespace kxsim {

namespace {

// Per-FIFO model state: the public SimFifoState plus the test's settings for the acquire method,
// which are injected failures, a one-shot answer and free-running mode.
struct Channel {
  SimFifoState state;
  int32_t failCode = 0;
  int failTimes = 0;
  bool answerOnce = false;
  uint64_t answerBytes = 0;
  bool freeRunning = false;

  // Bytes the host may have passed in total.
  uint64_t available() const {
    // Free-running keeps one full ring ahead of what was released. With ringBytes 4096 and
    // released 1000 this gives 5096. Host-to-target offers the ring plus what the target consumed.
    // Target-to-host offers exactly what was produced. All three are running totals, not ring
    // positions.
    if (freeRunning) return state.released + state.ringBytes;
    return state.hostToTarget ? state.ringBytes + state.consumed : state.produced;
  }
};

// Looked up from a handler by a view of the path, so that an ioctl allocates nothing.
struct ChannelId {
  // Borrows the path, so it is valid only while the viewed string lives; it is used for lookups
  // only, never stored.
  std::string_view path;
  uint64_t owner;
  uint32_t channel;
};
// Owning key stored in the map; it holds its own copy of the path.
struct ChannelKey {
  std::string path;
  uint64_t owner;
  uint32_t channel;
};
// is_transparent lets std::map::find take a ChannelId directly. Both tie overloads yield the same
// tuple shape, so mixed comparisons order exactly like key-to-key ones: by path, then owner, then
// channel.
struct ChannelLess {
  using is_transparent = void;
  static auto tie(const ChannelKey& k) { return std::make_tuple(std::string_view(k.path), k.owner, k.channel); }
  static auto tie(const ChannelId& k) { return std::make_tuple(k.path, k.owner, k.channel); }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return tie(a) < tie(b);
  }
};

// The registers and interrupts of one device file.
struct Device {
  // Sparse: any offset never written reads as 0.
  std::map<uint32_t, uint32_t> registers;
  bool hasControl = false;
  uint32_t controlOffset = 0;
  // Chosen with setControlRegister; decides what the start sequence 4, 0, 2 does to the control
  // word.
  SimFpgaStart start = SimFpgaStart::runs;
  uint32_t finishAfterReads = 0;
  // Control word returned on reads; its low two bits carry the state (2 after a start, 3 once
  // finished).
  uint32_t word = 0;
  bool finishing = false;
  uint32_t readsBeforeFinish = 0;
  // Every value written to the control offset, in order; the start sequence is detected on its
  // last three entries.
  std::vector<uint32_t> controlWrites;
  uint32_t controlReads = 0;
  bool hasInterruptStatus = false;
  uint32_t interruptStatusOffset = 0;
  // Pending interrupt bits; they are returned when the interrupt status offset is read and checked
  // by the wait method.
  uint32_t raised = 0;
  // Number of threads blocked in method 32 on this device, reported by waitingNow.
  int waiting = 0;

  // The control offset wins over the interrupt status offset, which wins over the register map.
  uint32_t read(uint32_t offset) {
    if (hasControl && offset == controlOffset) {
      ++controlReads;
      if (finishing) {
        if (readsBeforeFinish == 0) {
          // Countdown trace with finishAfterReads 2: the first two reads return low bits 2 while
          // the count falls to 0, and the third read sets low bits 3 and stops finishing. With 0,
          // the very first read after the start returns 3.
          word = (word & ~3u) | 3u;
          finishing = false;
        } else {
          --readsBeforeFinish;
        }
      }
      return word;
    }
    if (hasInterruptStatus && offset == interruptStatusOffset) return raised;
    const auto found = registers.find(offset);
    return found == registers.end() ? 0 : found->second;
  }
  // Control writes never reach the register map; they are only logged and may start the model.
  void write(uint32_t offset, uint32_t value) {
    if (hasControl && offset == controlOffset) {
      controlWrites.push_back(value);
      const size_t n = controlWrites.size();
      const bool startSequence =
          n >= 3 && controlWrites[n - 3] == 4 && controlWrites[n - 2] == 0 && controlWrites[n - 1] == 2;
      // staysIdle leaves the word unchanged. runs sets low bits 2 for good. finishes also arms the
      // read countdown.
      if (startSequence && start != SimFpgaStart::staysIdle) {
        word = (word & ~3u) | 2u;
        finishing = start == SimFpgaStart::finishes;
        readsBeforeFinish = finishAfterReads;
      }
      return;
    }
    // Write 1 to clear.
    if (hasInterruptStatus && offset == interruptStatusOffset) {
      // For example, raised 0b101 and a write of 0b001 leave 0b100.
      raised &= ~value;
      return;
    }
    registers[offset] = value;
  }
};

}  // namespace

// A single instance is shared by the object and every handler lambda through shared_ptr. The one
// mutex guards all of it, and `changed` wakes the blocking handlers (acquire and interrupt wait)
// after any change that could end their wait.
struct SimFpgaDevice::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::map<ChannelKey, Channel, ChannelLess> channels;

  // Owner comes from input offset 0 (uint64) and channel from offset 8 (uint32). It never creates
  // an entry and returns null for an unknown channel.
  Channel* find(const Call& call) {
    const auto at = channels.find(ChannelId{call.devicePath, call.in<uint64_t>(0), call.in<uint32_t>(8)});
    return at == channels.end() ? nullptr : &at->second;
  }
  // Unlike find, this creates a default channel, so test setters may prepare a channel before the
  // product configures it.
  Channel& at(const SimFifoKey& key) { return channels[ChannelKey{key.devicePath, key.owner, key.channel}]; }
  // Only these three ids exist. Other ids answer kSimFpgaNoAttribute to the driver, and
  // setAttribute ignores them.
  std::map<uint32_t, uint32_t> attributes{{1, 0}, {48, 0}, {84, 0}};
  uint8_t flag = 1;
  uint8_t downloaded = 1;
  int32_t downloadCode = 0;
  std::function<uint32_t(uint32_t)> p2pAnswer;
  int32_t p2pCode = 0;
  std::vector<uint8_t> flashImage;
  uint32_t flashWord = 0;
  uint32_t flashCommands = 0;
  std::map<uint8_t, int32_t> flashCodes;
  // std::less<> allows lookup by string_view, so finding an existing device allocates nothing.
  std::map<std::string, Device, std::less<>> devices;

  // 0 means no injected code, and the flash handler then goes on normally.
  int32_t flashCode(uint8_t method) const {
    const auto found = flashCodes.find(method);
    return found == flashCodes.end() ? 0 : found->second;
  }

  // Creates the device on first touch, so getters such as controlReads also add an entry.
  Device& device(std::string_view path) {
    auto found = devices.find(path);
    if (found == devices.end()) found = devices.emplace(std::string(path), Device{}).first;
    return found->second;
  }
};

namespace {
constexpr uint8_t kInterface = 0x83;
// Returned by acquire and release on an unknown or stopped channel.
constexpr int32_t kInvalid = -52005;

// The FIFO methods of the model.
void addFifoHandlers(SimDriver& driver, const std::shared_ptr<SimFpgaDevice::State>& s) {
  // Clear stops and unconfigures the channel and counts it; an unknown channel is ignored, and the
  // answer is 0 either way.
  driver.setHandler(kInterface, 40, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (Channel* c = s->find(call)) {
      c->state.configured = c->state.started = false;
      ++c->state.clears;
    }
    return 0;
  });
  // Start resets produced, consumed and released, so each run counts from zero; it wakes waiters.
  driver.setHandler(kInterface, 41, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    // A channel never configured has nothing to start; like the other methods, it answers 0.
    Channel* c = s->find(call);
    if (c == nullptr || !c->state.configured) return 0;
    c->state.started = true;
    c->state.produced = c->state.consumed = c->state.released = 0;
    ++c->state.starts;
    s->changed.notify_all();
    return 0;
  });
  driver.setHandler(kInterface, 42, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (Channel* c = s->find(call)) {
      c->state.started = false;
      ++c->state.stops;
    }
    return 0;
  });
  // Acquire input: wanted total at offset 16, timeout in ms at offset 24. Output: available total
  // at offset 0, and a byte at offset 8 set to 1 when it falls short of wanted. Injected failures
  // are checked before the one-shot answer.
  driver.setHandler(kInterface, 43, [s](Call& call) -> int32_t {
    const uint64_t wanted = call.in<uint64_t>(16);
    const uint32_t timeoutMs = call.in<uint32_t>(24);
    std::unique_lock<std::mutex> lock(s->mutex);
    Channel* c = s->find(call);
    if (c == nullptr || !c->state.started) return kInvalid;
    if (c->failTimes > 0) {
      --c->failTimes;
      return c->failCode;
    }
    if (c->answerOnce) {
      c->answerOnce = false;
      call.out<uint64_t>(0, c->answerBytes);
      call.out<uint8_t>(8, c->answerBytes < wanted ? 1 : 0);
      return 0;
    }
    // The handler runs outside the driver's lock: producers and releasers go on meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The wait releases the mutex. It ends on stop, on enough bytes or at the deadline; a timeout
    // of 0 returns the current count at once.
    s->changed.wait_until(lock, deadline, [&] { return !c->state.started || c->available() >= wanted; });
    // The channel was stopped or unconfigured during the wait.
    if (!c->state.started) return kInvalid;
    const uint64_t available = c->available();
    call.out<uint64_t>(0, available);
    call.out<uint8_t>(8, available < wanted ? 1 : 0);
    return 0;
  });
  // Release reads its byte count at offset 16. With available 4096 and released 4000, releasing
  // 200 returns kInvalid and changes nothing.
  driver.setHandler(kInterface, 44, [s](Call& call) -> int32_t {
    const uint64_t bytes = call.in<uint64_t>(16);
    std::lock_guard<std::mutex> lock(s->mutex);
    Channel* c = s->find(call);
    if (c == nullptr || !c->state.started || c->state.released + bytes > c->available()) return kInvalid;
    c->state.released += bytes;
    s->changed.notify_all();
    return 0;
  });
  // The notify wakes blocked acquires, which then see started false and return kInvalid.
  driver.setHandler(kInterface, 45, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (Channel* c = s->find(call)) {
      c->state.configured = c->state.started = false;
      ++c->state.unconfigures;
    }
    s->changed.notify_all();
    return 0;
  });
  // Configure creates the channel when it is missing and records its layout from input offsets
  // 16–44. Counters and the started flag are left as they were.
  driver.setHandler(kInterface, 46, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    Channel& c = s->channels[ChannelKey{call.devicePath, call.in<uint64_t>(0), call.in<uint32_t>(8)}];
    c.state.bufferAddress = call.in<uint64_t>(16);
    c.state.ringBytes = call.in<uint64_t>(24);
    c.state.mirrorBytes = call.in<uint64_t>(32);
    c.state.bufferType = call.in<uint32_t>(40);
    c.state.flowControl = call.in<uint32_t>(44);
    c.state.configured = true;
    ++c.state.configures;
    return 0;
  });
}

// Registers and interrupts of the model.
void addRegisterHandlers(SimDriver& driver, const std::shared_ptr<SimFpgaDevice::State>& s) {
  // Block read: register offset at 0, caller buffer address at 8, byte count at 16. Each word goes
  // through Device::read, so control and interrupt-status reads behave as single reads do. With 6
  // bytes, the full word at the offset is copied, then the first 2 bytes of the next word.
  driver.setHandler(kInterface, 20, [s](Call& call) -> int32_t {
    const uint32_t offset = call.in<uint32_t>(0);
    auto* buffer = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(call.in<uint64_t>(8)));
    const uint32_t bytes = call.in<uint32_t>(16);
    std::lock_guard<std::mutex> lock(s->mutex);
    Device& d = s->device(call.devicePath);
    for (uint32_t done = 0; done < bytes; done += 4) {
      const uint32_t word = d.read(offset + done);
      memcpy(buffer + done, &word, std::min<uint32_t>(4, bytes - done));
    }
    return 0;
  });
  // Block write: a trailing partial word is zero-padded before Device::write.
  driver.setHandler(kInterface, 21, [s](Call& call) -> int32_t {
    const uint32_t offset = call.in<uint32_t>(0);
    const auto* buffer = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(call.in<uint64_t>(8)));
    const uint32_t bytes = call.in<uint32_t>(16);
    std::lock_guard<std::mutex> lock(s->mutex);
    Device& d = s->device(call.devicePath);
    for (uint32_t done = 0; done < bytes; done += 4) {
      uint32_t word = 0;
      memcpy(&word, buffer + done, std::min<uint32_t>(4, bytes - done));
      d.write(offset + done, word);
    }
    return 0;
  });
  driver.setHandler(kInterface, 22, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    call.out<uint32_t>(0, s->device(call.devicePath).read(call.in<uint32_t>(0)));
    return 0;
  });
  // The notify lets waiters recheck, for example after a write to the interrupt status register
  // clears bits.
  driver.setHandler(kInterface, 23, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    s->device(call.devicePath).write(call.in<uint32_t>(0), call.in<uint32_t>(4));
    s->changed.notify_all();
    return 0;
  });
  // Blocks with the model's own lock, outside the driver's: other threads go on meanwhile.
  driver.setHandler(kInterface, 32, [s](Call& call) -> int32_t {
    const uint32_t mask = call.in<uint32_t>(0);
    const uint32_t timeoutMs = call.in<uint32_t>(4);
    std::unique_lock<std::mutex> lock(s->mutex);
    Device& d = s->device(call.devicePath);
    ++d.waiting;
    s->changed.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    s->changed.wait_until(lock, deadline, [&] { return (d.raised & mask) != 0; });
    --d.waiting;
    s->changed.notify_all();
    const uint32_t asserted = d.raised & mask;
    call.out<uint32_t>(0, asserted);
    call.out<uint8_t>(4, asserted == 0 ? 1 : 0);
    return 0;
  });
}

// The flash: an image, a word and a count of commands.
void addFlashHandlers(SimDriver& driver, const std::shared_ptr<SimFpgaDevice::State>& s) {
  // Image address at 0, length at 8. A null address stores an empty image. An injected flash code
  // returns before anything is stored.
  driver.setHandler(kInterface, 50, [s](Call& call) -> int32_t {
    const auto* data = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(call.in<uint64_t>(0)));
    const uint32_t bytes = call.in<uint32_t>(8);
    std::lock_guard<std::mutex> lock(s->mutex);
    if (const int32_t code = s->flashCode(50)) return code;
    s->flashImage.assign(data, data + (data != nullptr ? bytes : 0));
    return 0;
  });
  driver.setHandler(kInterface, 51, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (const int32_t code = s->flashCode(51)) return code;
    s->flashWord = call.in<uint32_t>(0);
    return 0;
  });
  driver.setHandler(kInterface, 52, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (const int32_t code = s->flashCode(52)) return code;
    call.out<uint32_t>(0, s->flashWord);
    return 0;
  });
  driver.setHandler(kInterface, 53, [s](Call&) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    if (const int32_t code = s->flashCode(53)) return code;
    ++s->flashCommands;
    return 0;
  });
}

// Maps a running byte total onto the ring. With ringBytes 4096, byte 5000 lands at bufferAddress +
// 904. Callers first ensure ringBytes is nonzero.
uint8_t* ringAt(const SimFifoState& state, uint64_t byte) {
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(state.bufferAddress)) + byte % state.ringBytes;
}

}  // namespace

// Each handler captures its own shared_ptr, so the model state lives as long as any registered
// handler or this object. Methods 0 and 1 get and set attributes.
KXSIM_API SimFpgaDevice::SimFpgaDevice(SimDriver& driver) : state_(std::make_shared<State>()) {
  std::shared_ptr<State> s = state_;
  driver.setHandler(kInterface, 0, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    const auto found = s->attributes.find(call.in<uint32_t>(0));
    if (found == s->attributes.end()) return kSimFpgaNoAttribute;
    call.out<uint32_t>(0, found->second);
    return 0;
  });
  driver.setHandler(kInterface, 1, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    const auto found = s->attributes.find(call.in<uint32_t>(0));
    if (found == s->attributes.end()) return kSimFpgaNoAttribute;
    found->second = call.in<uint32_t>(4);
    return 0;
  });
  driver.setHandler(kInterface, 2, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    call.out<uint8_t>(0, s->flag);
    return 0;
  });
  driver.setHandler(kInterface, 10, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    call.out<uint8_t>(0, s->downloaded);
    return s->downloadCode;
  });
  addFifoHandlers(driver, s);
  addRegisterHandlers(driver, s);
  addFlashHandlers(driver, s);
  driver.setHandler(kInterface, 60, [s](Call& call) -> int32_t {
    std::lock_guard<std::mutex> lock(s->mutex);
    call.out<uint32_t>(0, s->p2pAnswer ? s->p2pAnswer(call.in<uint32_t>(0)) : 0);
    return s->p2pCode;
  });
}

// Writes the map directly, bypassing the control and interrupt-status special cases.
KXSIM_API void SimFpgaDevice::setRegister(const std::string& devicePath, uint32_t offset, uint32_t value) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->device(devicePath).registers[offset] = value;
}

// Reads only the map: the control word and raised bits are not seen here, and no read is counted.
KXSIM_API uint32_t SimFpgaDevice::getRegister(const std::string& devicePath, uint32_t offset) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const Device& d = state_->device(devicePath);
  const auto found = d.registers.find(offset);
  return found == d.registers.end() ? 0 : found->second;
}

// The word, the write log and the read count are kept.
KXSIM_API void SimFpgaDevice::setControlRegister(const std::string& devicePath, uint32_t offset, SimFpgaStart start,
                                                 uint32_t finishAfterReads) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  Device& d = state_->device(devicePath);
  d.hasControl = true;
  d.controlOffset = offset;
  d.start = start;
  d.finishAfterReads = finishAfterReads;
}

// Cancels any pending finish countdown.
KXSIM_API void SimFpgaDevice::setStatusWord(const std::string& devicePath, uint32_t word) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  Device& d = state_->device(devicePath);
  d.word = word;
  d.finishing = false;
}

KXSIM_API std::vector<uint32_t> SimFpgaDevice::controlWrites(const std::string& devicePath) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->device(devicePath).controlWrites;
}

KXSIM_API uint32_t SimFpgaDevice::controlReads(const std::string& devicePath) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->device(devicePath).controlReads;
}

KXSIM_API void SimFpgaDevice::setInterruptStatusRegister(const std::string& devicePath, uint32_t offset) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  Device& d = state_->device(devicePath);
  d.hasInterruptStatus = true;
  d.interruptStatusOffset = offset;
}

// Wakes method-32 waiters whose mask now matches.
KXSIM_API void SimFpgaDevice::raiseInterrupts(const std::string& devicePath, uint32_t bits) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->device(devicePath).raised |= bits;
  state_->changed.notify_all();
}

KXSIM_API uint32_t SimFpgaDevice::raisedInterrupts(const std::string& devicePath) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->device(devicePath).raised;
}

KXSIM_API int SimFpgaDevice::waitingNow(const std::string& devicePath) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->device(devicePath).waiting;
}

KXSIM_API void SimFpgaDevice::setHostToTarget(const SimFifoKey& key, bool hostToTarget) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->at(key).state.hostToTarget = hostToTarget;
}

// Target-to-host only. Room is the ring minus unreleased bytes, and each element holds its index
// in its leading bytes. For example, ringBytes 64, elementSize 8, produced 48 and released 16 give
// room 4; a request for 10 writes the values 6–9 and returns 4.
KXSIM_API uint64_t SimFpgaDevice::produce(const SimFifoKey& key, uint64_t count, uint32_t elementSize) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  SimFifoState& f = state_->at(key).state;
  if (!f.started || f.hostToTarget || elementSize == 0 || f.ringBytes == 0) return 0;
  const uint64_t room = (f.ringBytes - (f.produced - f.released)) / elementSize;
  const uint64_t n = std::min(count, room);
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t value = f.produced / elementSize;
    uint8_t* at = ringAt(f, f.produced);
    memset(at, 0, elementSize);
    memcpy(at, &value, std::min<size_t>(elementSize, sizeof value));
    f.produced += elementSize;
  }
  state_->changed.notify_all();
  return n;
}

// Host-to-target only. It copies elements released but not yet consumed: with released 24,
// consumed 8 and size 8, at most 2 are copied. Advancing consumed raises available(), hence the
// notify.
KXSIM_API std::vector<uint8_t> SimFpgaDevice::consume(const SimFifoKey& key, uint64_t count, uint32_t elementSize) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  SimFifoState& f = state_->at(key).state;
  std::vector<uint8_t> bytes;
  if (!f.started || !f.hostToTarget || elementSize == 0 || f.ringBytes == 0) return bytes;
  const uint64_t n = std::min(count, (f.released - f.consumed) / elementSize);
  bytes.reserve(n * elementSize);
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* at = ringAt(f, f.consumed);
    bytes.insert(bytes.end(), at, at + elementSize);
    f.consumed += elementSize;
  }
  state_->changed.notify_all();
  return bytes;
}

// Looks up without creating; an unknown channel yields a default SimFifoState.
KXSIM_API SimFifoState SimFpgaDevice::fifo(const SimFifoKey& key) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto at = state_->channels.find(ChannelId{key.devicePath, key.owner, key.channel});
  return at == state_->channels.end() ? SimFifoState{} : at->second.state;
}

// The next `times` acquires on a started channel return `code` without waiting.
KXSIM_API void SimFpgaDevice::failAcquire(const SimFifoKey& key, int32_t code, int times) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  Channel& c = state_->at(key);
  c.failCode = code;
  c.failTimes = times;
}

// The next acquire returns `bytes` at once; the short flag is set when it is below the wanted
// count.
KXSIM_API void SimFpgaDevice::answerAcquireOnce(const SimFifoKey& key, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  Channel& c = state_->at(key);
  c.answerOnce = true;
  c.answerBytes = bytes;
}

KXSIM_API void SimFpgaDevice::setFreeRunning(const SimFifoKey& key, bool freeRunning) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->at(key).freeRunning = freeRunning;
  state_->changed.notify_all();
}

KXSIM_API void SimFpgaDevice::setAttribute(uint32_t id, uint32_t value) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto found = state_->attributes.find(id);
  if (found != state_->attributes.end()) found->second = value;
}

KXSIM_API uint32_t SimFpgaDevice::attribute(uint32_t id) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const auto found = state_->attributes.find(id);
  return found == state_->attributes.end() ? 0 : found->second;
}

KXSIM_API void SimFpgaDevice::setFlag(uint8_t flag) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->flag = flag;
}

// The answer runs under the model's non-recursive mutex, so it must not call SimFpgaDevice
// members.
KXSIM_API void SimFpgaDevice::setP2PQueryAnswer(std::function<uint32_t(uint32_t)> answer, int32_t code) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->p2pAnswer = std::move(answer);
  state_->p2pCode = code;
}

// A nonzero code makes that flash method return it with no effect; 0 restores normal behaviour.
KXSIM_API void SimFpgaDevice::setFlashCode(uint8_t method, int32_t code) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->flashCodes[method] = code;
}

KXSIM_API std::vector<uint8_t> SimFpgaDevice::flashImage() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->flashImage;
}

KXSIM_API uint32_t SimFpgaDevice::flashWord() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->flashWord;
}

KXSIM_API void SimFpgaDevice::setFlashWord(uint32_t word) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->flashWord = word;
}

KXSIM_API uint32_t SimFpgaDevice::flashCommands() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->flashCommands;
}

// Method 10 writes `downloaded` to its output and returns `code` as the driver code.
KXSIM_API void SimFpgaDevice::setDownloadAnswer(uint8_t downloaded, int32_t code) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->downloaded = downloaded;
  state_->downloadCode = code;
}

}  // namespace kxsim
