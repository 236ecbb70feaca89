/*
 * Models two driver interfaces as handler tables on a SimDriver. Each constructor registers one
 * closure per method number; the closure holds a shared_ptr to the model's State and locks its
 * mutex around the body. Handlers read request fields with Call::in at fixed offsets, write
 * replies with Call::out, and follow caller addresses straight into process memory. The test-side
 * setters and getters lock the same mutex, so a test can seed policies, holders, traits or
 * progress and inspect what the handlers recorded. Reservations act for the client last registered
 * or joined.
 */
#include "standins/driver/SimReservationListMode.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

namespace kxsim {

namespace {

constexpr uint8_t kReservation = 0x55;
constexpr uint8_t kListMode = 0x52;

template <class T>
T* callerPointer(uint64_t address) {
  // Turns a 64-bit address field of a request into a pointer into this process.
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

// A text the caller passed by address and length, without trailing NULs.
std::string callerText(uint64_t address, uint32_t length) {
  if (address == 0) return std::string();
  const char* text = callerPointer<const char>(address);
  // Stops at the first NUL or at length. For example, "abc\0\0" with length 5 gives "abc".
  size_t n = strnlen(text, length);
  return std::string(text, n);
}

std::vector<uint32_t> callerIds(uint64_t address, uint32_t count) {
  if (address == 0 || count == 0) return {};
  const uint32_t* ids = callerPointer<const uint32_t>(address);
  return std::vector<uint32_t>(ids, ids + count);
}

// Stores the low word at offset and the high word at offset + 4. For example, 0x0000000300000007
// puts 7 at offset and 3 at offset + 4.
void putSplit(Call& call, uint32_t offset, uint64_t value) {
  call.out<uint32_t>(offset, static_cast<uint32_t>(value));
  call.out<uint32_t>(offset + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace

// ---- reservation -------------------------------------------------------------------------------

struct SimReservation::State {
  // Mutable so the const getters can lock it.
  mutable std::mutex mutex;
  std::map<uint32_t, std::string> clients;
  // IDs start at 1, so 0 keeps meaning "no client" in current and in holder.
  uint32_t nextClient = 1;
  uint32_t current = 0;
  struct Policy {
    std::string descriptor;
    std::vector<uint32_t> children;
    // holder 0 means the policy is free. lastHolder survives a release and drives the dirty flag
    // of the next reserve.
    uint32_t holder = 0;
    uint32_t lastHolder = 0;
  };
  std::map<uint32_t, Policy> policies;
  std::map<std::string, uint32_t> contexts;
  // The ID list stored by method 11 and reserved or released by methods 12 to 14.
  std::vector<uint32_t> cache;
  bool listModeActive = false;
  // Context IDs passed to the deferred releases. The releases themselves are applied at once.
  std::vector<uint32_t> deferred;
  unsigned releaseIdle = 0;

  // All or nothing; fills the dirty flags and the error information.
  int32_t reserve(const std::vector<uint32_t>& ids, std::vector<uint32_t>& dirty, uint64_t& errorInfo) {
    // The first pass only checks the IDs, so a failure leaves every policy unchanged. For example,
    // if policy 7 is held by client 3 while current is 5, errorInfo becomes (3 << 32) | 7.
    errorInfo = 0;
    for (uint32_t id : ids) {
      auto it = policies.find(id);
      if (it == policies.end()) {
        errorInfo = id;
        return kSimUnknownId;
      }
      if (it->second.holder != 0 && it->second.holder != current) {
        errorInfo = (static_cast<uint64_t>(it->second.holder) << 32) | id;
        return kSimReservationConflict;
      }
    }
    dirty.assign(ids.size(), 0);
    for (size_t i = 0; i < ids.size(); ++i) {
      // The first pass proved that every ID exists, so operator[] inserts nothing. If an ID
      // appears twice, its second entry gets dirty 0, because lastHolder already equals current.
      Policy& p = policies[ids[i]];
      dirty[i] = p.lastHolder != current ? 1 : 0;
      p.holder = current;
      p.lastHolder = current;
    }
    return 0;
  }

  void release(const std::vector<uint32_t>& ids) {
    for (uint32_t id : ids) {
      auto it = policies.find(id);
      // Holds of other clients and unknown IDs are ignored silently.
      if (it != policies.end() && it->second.holder == current) it->second.holder = 0;
    }
  }

  // Text with its NUL, cut at the capacity; reports the whole size.
  static void writeText(Call& call, const std::string& text) {
    // Request layout: the buffer address is at offset 8 and the capacity at 16; the reply's size
    // goes to offset 0. For example, "ab" with capacity 2 copies 'a' and 'b' without the NUL and
    // reports 3.
    const uint64_t address = call.in<uint64_t>(8);
    const uint32_t capacity = call.in<uint32_t>(16);
    const uint32_t needed = static_cast<uint32_t>(text.size() + 1);
    if (address != 0) std::memcpy(callerPointer<char>(address), text.c_str(), std::min(capacity, needed));
    call.out<uint32_t>(0, needed);
  }
};

SimReservation::SimReservation(SimDriver& driver) : state_(std::make_shared<State>()) {
  // The handlers keep their own copy of the shared_ptr, so the state outlives this model while the
  // driver keeps the handlers.
  std::shared_ptr<State> st = state_;
  auto on = [&driver, st](uint8_t method, std::function<int32_t(State&, Call&)> body) {
    driver.setHandler(kReservation, method, [st, body](Call& call) {
      std::lock_guard<std::mutex> lock(st->mutex);
      return body(*st, call);
    });
  };
  on(0, [](State& s, Call& c) {
    auto it = s.policies.find(c.in<uint32_t>(0));
    if (it == s.policies.end()) return kSimUnknownId;
    State::writeText(c, it->second.descriptor);
    return 0;
  });
  on(1, [](State& s, Call& c) {
    auto it = s.clients.find(c.in<uint32_t>(0));
    if (it == s.clients.end()) return kSimUnknownId;
    State::writeText(c, it->second);
    return 0;
  });
  // Walks the policies in ascending ID order, so if two policies share a descriptor, the lower ID
  // is returned.
  on(2, [](State& s, Call& c) {
    const std::string text = callerText(c.in<uint64_t>(0), c.in<uint32_t>(8));
    for (auto& [id, p] : s.policies) {
      if (p.descriptor == text) {
        c.out<uint32_t>(0, id);
        return 0;
      }
    }
    return kSimUnknownId;
  });
  on(3, [](State& s, Call& c) {
    auto it = s.contexts.find(callerText(c.in<uint64_t>(0), c.in<uint32_t>(8)));
    if (it == s.contexts.end()) return kSimUnknownId;
    c.out<uint32_t>(0, it->second);
    return 0;
  });
  on(4, [](State& s, Call& c) {
    // current stays 0 until method 10 or 15 has run.
    if (s.current == 0) return kSimUnknownId;
    c.out<uint32_t>(0, s.current);
    return 0;
  });
  on(5, [](State& s, Call& c) {
    auto it = s.policies.find(c.in<uint32_t>(0));
    if (it == s.policies.end()) return kSimUnknownId;
    c.out<uint32_t>(0, static_cast<uint32_t>(it->second.children.size()));
    return 0;
  });
  on(6, [](State& s, Call& c) {
    auto it = s.policies.find(c.in<uint32_t>(0));
    if (it == s.policies.end()) return kSimUnknownId;
    const std::vector<uint32_t>& children = it->second.children;
    const uint32_t capacity = c.in<uint32_t>(4);
    const uint64_t address = c.in<uint64_t>(8);
    // Copies at most the capacity but reports the full count, so a caller can size its buffer with
    // a first call.
    const size_t n = std::min<size_t>(capacity, children.size());
    if (address != 0 && n > 0) std::memcpy(callerPointer<uint32_t>(address), children.data(), n * 4);
    c.out<uint32_t>(0, static_cast<uint32_t>(children.size()));
    return 0;
  });
  on(7, [](State& s, Call& c) {
    // Request layout: the count is at offset 0, the ID array at 8 and the dirty-flag array at 16.
    // The dirty flags are written only on success. errorInfo is written even on success, where it
    // is 0.
    const uint32_t count = c.in<uint32_t>(0);
    const uint64_t dirtyAddress = c.in<uint64_t>(16);
    if (count > 0 && c.in<uint64_t>(8) == 0) return kSimInvalidArgument;
    std::vector<uint32_t> dirty;
    uint64_t errorInfo = 0;
    const int32_t rc = s.reserve(callerIds(c.in<uint64_t>(8), count), dirty, errorInfo);
    if (rc == 0 && dirtyAddress != 0 && !dirty.empty())
      std::memcpy(callerPointer<uint32_t>(dirtyAddress), dirty.data(), dirty.size() * 4);
    putSplit(c, 0, errorInfo);
    return rc;
  });
  on(8, [](State& s, Call& c) {
    s.release(callerIds(c.in<uint64_t>(8), c.in<uint32_t>(0)));
    return 0;
  });
  on(9, [](State& s, Call& c) {
    // Request layout: the context ID is at offset 0, the count at 4 and the IDs at 8.
    s.deferred.push_back(c.in<uint32_t>(0));
    s.release(callerIds(c.in<uint64_t>(8), c.in<uint32_t>(4)));
    return 0;
  });
  on(10, [](State& s, Call& c) {
    // The new client becomes current, so later reserves act for it.
    const uint32_t id = s.nextClient++;
    s.clients[id] = callerText(c.in<uint64_t>(0), c.in<uint32_t>(8));
    s.current = id;
    return 0;
  });
  on(11, [](State& s, Call& c) {
    s.cache = callerIds(c.in<uint64_t>(8), c.in<uint32_t>(0));
    return 0;
  });
  on(12, [](State& s, Call& c) {
    std::vector<uint32_t> dirty;
    uint64_t errorInfo = 0;
    const int32_t rc = s.reserve(s.cache, dirty, errorInfo);
    // On failure, dirty is empty, so the reply's flag at offset 0 is 0. errorInfo goes to offsets
    // 4 and 8.
    const bool anyDirty = std::any_of(dirty.begin(), dirty.end(), [](uint32_t d) { return d != 0; });
    c.out<uint32_t>(0, anyDirty ? 1u : 0u);
    putSplit(c, 4, errorInfo);
    return rc;
  });
  on(13, [](State& s, Call&) {
    s.release(s.cache);
    return 0;
  });
  on(14, [](State& s, Call& c) {
    s.deferred.push_back(c.in<uint32_t>(0));
    s.release(s.cache);
    return 0;
  });
  on(15, [](State& s, Call& c) {
    const uint32_t id = c.in<uint32_t>(12);
    // ID 0 is refused because current 0 means no client.
    if (id == 0) return kSimInvalidArgument;
    s.clients[id] = callerText(c.in<uint64_t>(0), c.in<uint32_t>(8));
    s.current = id;
    return 0;
  });
  on(16, [](State& s, Call& c) {
    s.listModeActive = c.in<uint8_t>(0) != 0;
    return 0;
  });
  on(17, [](State& s, Call&) {
    ++s.releaseIdle;
    return 0;
  });
}

// Creates the policy or replaces its descriptor and children. Any holder and lastHolder are kept.
void SimReservation::addPolicy(uint32_t policyID, const std::string& descriptor,
                               const std::vector<uint32_t>& children) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State::Policy& p = state_->policies[policyID];
  p.descriptor = descriptor;
  p.children = children;
}

void SimReservation::addContext(const std::string& descriptor, uint32_t contextID) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->contexts[descriptor] = contextID;
}

void SimReservation::setHolder(uint32_t policyID, uint32_t clientID) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  State::Policy& p = state_->policies[policyID];
  p.holder = clientID;
  // Freeing with 0 keeps lastHolder, so the file's next reserve of that policy is dirty only if
  // lastHolder was another client.
  if (clientID != 0) p.lastHolder = clientID;
}

uint32_t SimReservation::holder(uint32_t policyID) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->policies.find(policyID);
  // An unknown policy reads as free.
  return it == state_->policies.end() ? 0 : it->second.holder;
}

uint32_t SimReservation::currentClient() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->current;
}

std::string SimReservation::clientDescriptor(uint32_t clientID) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  auto it = state_->clients.find(clientID);
  return it == state_->clients.end() ? std::string() : it->second;
}

std::vector<uint32_t> SimReservation::cache() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->cache;
}

bool SimReservation::listModeActive() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->listModeActive;
}

std::vector<uint32_t> SimReservation::deferredContexts() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->deferred;
}

unsigned SimReservation::releaseIdleCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->releaseIdle;
}

// ---- list mode ---------------------------------------------------------------------------------

struct SimListMode::State {
  mutable std::mutex mutex;
  uint64_t traitsWord = 0;
  // Reported as 1 until setTraits changes it.
  uint32_t present = 1;
  bool snooping = false;
  std::vector<uint64_t> buffer;
  // The index of the next commit. It advances on every commit call, snooping or not, and starting
  // a recording resets it.
  uint64_t commits = 0;
  std::optional<uint32_t> countOverride;
  bool running = false;
  unsigned initiates = 0;
  uint64_t step = 0;
  uint64_t iteration = 0;
  bool done = false;
  bool underflow = false;
  uint32_t deviceStatus = 0;
  uint64_t first = 0;
  uint64_t second = 0;
  std::vector<uint64_t> settings;
  std::vector<uint16_t> participants;

  void record(uint8_t method, uint64_t value) {
    // The method goes in the top byte and the value in the low 56 bits, so the value's top byte is
    // dropped. For example, method 6 with value 0x10 gives 0x0600000000000010.
    if (snooping) buffer.push_back((static_cast<uint64_t>(method) << 56) | (value & 0x00FFFFFFFFFFFFFFull));
  }
};

SimListMode::SimListMode(SimDriver& driver) : state_(std::make_shared<State>()) {
  std::shared_ptr<State> st = state_;
  auto on = [&driver, st](uint8_t method, std::function<int32_t(State&, Call&)> body) {
    driver.setHandler(kListMode, method, [st, body](Call& call) {
      std::lock_guard<std::mutex> lock(st->mutex);
      return body(*st, call);
    });
  };
  on(0, [](State& s, Call& c) {
    c.out<uint64_t>(0, s.traitsWord);
    c.out<uint32_t>(8, s.present);
    return 0;
  });
  // Resets step, iteration and done, but underflow keeps its last set value.
  on(1, [](State& s, Call&) {
    s.running = true;
    ++s.initiates;
    s.step = 0;
    s.iteration = 0;
    s.done = false;
    return 0;
  });
  on(2, [](State& s, Call&) {
    s.running = false;
    return 0;
  });
  on(3, [](State& s, Call& c) {
    const uint64_t address = c.in<uint64_t>(0);
    const uint32_t count = c.in<uint32_t>(8);
    if (count > 0 && address == 0) return kSimInvalidArgument;
    const uint16_t* records = callerPointer<const uint16_t>(address);
    // The count is widened to size_t before doubling, so a large count cannot wrap in 32 bits.
    // Each record is two uint16 values.
    s.participants.assign(records, records + size_t{count} * 2);
    return 0;
  });
  on(4, [](State& s, Call&) {
    s.record(4, s.commits++);
    return 0;
  });
  on(5, [](State& s, Call&) {
    // A second start while recording is refused with the conflict code and leaves the buffer
    // alone.
    if (s.snooping) return kSimReservationConflict;
    s.snooping = true;
    s.buffer.clear();
    s.commits = 0;
    return 0;
  });
  on(6, [](State& s, Call& c) {
    s.record(6, c.in<uint64_t>(0));
    return 0;
  });
  on(7, [](State& s, Call&) {
    // Stopping keeps the buffer, so it can still be counted and read.
    s.snooping = false;
    return 0;
  });
  on(8, [](State& s, Call& c) {
    // The override, once set, wins for the rest of the model's life.
    c.out<uint32_t>(0, s.countOverride ? *s.countOverride : static_cast<uint32_t>(s.buffer.size()));
    return 0;
  });
  on(9, [](State& s, Call& c) {
    const uint64_t address = c.in<uint64_t>(0);
    const size_t n = std::min<size_t>(c.in<uint32_t>(8), s.buffer.size());
    // A NULL address is an error only when there is something to copy.
    if (n > 0 && address == 0) return kSimInvalidArgument;
    if (n > 0) std::memcpy(callerPointer<uint64_t>(address), s.buffer.data(), n * 8);
    return 0;
  });
  on(10, [](State& s, Call& c) {
    s.settings = {c.in<uint64_t>(0), c.in<uint64_t>(8)};
    return 0;
  });
  on(11, [](State& s, Call& c) {
    c.out<uint64_t>(0, s.step);
    return 0;
  });
  on(12, [](State& s, Call& c) {
    c.out<uint64_t>(0, s.iteration);
    return 0;
  });
  on(13, [](State& s, Call& c) {
    c.out<uint8_t>(0, s.done ? 1 : 0);
    return 0;
  });
  on(14, [](State& s, Call& c) {
    c.out<uint8_t>(0, s.underflow ? 1 : 0);
    return 0;
  });
  on(15, [](State& s, Call& c) {
    c.out<uint32_t>(0, s.deviceStatus);
    c.out<uint64_t>(8, s.first);
    c.out<uint64_t>(16, s.second);
    return 0;
  });
  on(16, [](State& s, Call& c) {
    // Event and trigger IDs are read as one byte and tagged with their method number, 16, 17 or
    // 18.
    s.record(16, c.in<uint8_t>(0));
    return 0;
  });
  on(17, [](State& s, Call& c) {
    s.record(17, c.in<uint8_t>(0));
    return 0;
  });
  on(18, [](State& s, Call& c) {
    s.record(18, c.in<uint8_t>(0));
    return 0;
  });
}

void SimListMode::setTraits(uint64_t word, uint32_t present) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->traitsWord = word;
  state_->present = present;
}

void SimListMode::snoop(const std::vector<uint64_t>& words) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Words are appended as given, without a method tag, and only while recording.
  if (state_->snooping) state_->buffer.insert(state_->buffer.end(), words.begin(), words.end());
}

bool SimListMode::snooping() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->snooping;
}

std::vector<uint64_t> SimListMode::snoopBuffer() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->buffer;
}

void SimListMode::overrideSnoopedCount(uint32_t count) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->countOverride = count;
}

bool SimListMode::running() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->running;
}

unsigned SimListMode::initiateCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->initiates;
}

void SimListMode::setProgress(uint64_t step, uint64_t iteration, bool done, bool underflow) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->step = step;
  state_->iteration = iteration;
  state_->done = done;
  state_->underflow = underflow;
}

void SimListMode::setDeviceStatus(uint32_t status, uint64_t first, uint64_t second) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->deviceStatus = status;
  state_->first = first;
  state_->second = second;
}

std::vector<uint64_t> SimListMode::settings() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->settings;
}

std::vector<uint16_t> SimListMode::participants() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->participants;
}

}  // namespace kxsim
