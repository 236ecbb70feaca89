/*
 * Models the RF platform interface (0x42) the same way: one closure per method, each locking a
 * shared State that the test-side setters also lock. A part is addressed by a (pid, index) key
 * read at a method-specific offset, and only parts marked hasFlash have partitions. Each partition
 * carries a sequence number, and a write or delete succeeds only when the caller's number matches
 * the current one. Override setters make the count and length replies disagree with the stored
 * data.
 */
#include "standins/driver/SimRfPlatform.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace kxsim {

namespace {

constexpr uint8_t kRfPlatform = 0x42;
constexpr uint32_t kDescriptorBytes = 32;

template <class T>
T* callerPointer(uint64_t address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

using PartKey = std::pair<uint64_t, uint8_t>;

PartKey keyAt(const Call& call, uint32_t offset) {
  // The pid is the 8 bytes at offset, and the index is the byte at offset + 8.
  return {call.in<uint64_t>(offset), call.in<uint8_t>(offset + 8)};
}

}  // namespace

struct SimRfPlatform::State {
  mutable std::mutex mutex;
  std::vector<SimRfPart> parts;
  std::optional<uint32_t> moduleCount;
  bool countOnSecondCallOnly = false;
  std::map<uint32_t, std::pair<uint32_t, int32_t>> revisions;
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> info;
  std::map<uint32_t, int32_t> initialization;
  std::map<uint32_t, std::pair<int32_t, int32_t>> sensors;
  int32_t power = 0;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> attributes;
  uint32_t interfaceVersion = 0;
  std::map<std::tuple<uint64_t, uint8_t, uint32_t>, std::pair<uint32_t, uint32_t>> firmware;
  struct Partition {
    std::vector<uint8_t> bytes;
    uint32_t sequence = 0;
  };
  std::map<PartKey, std::map<uint32_t, Partition>> flash;
  std::optional<uint32_t> partitionCount;
  std::optional<uint32_t> readLength;
  uint32_t lastArgument = 0;
  unsigned resets = 0;
  bool reserved = false;

  const SimRfPart* part(const PartKey& key) const {
    // A linear search, so if parts are duplicated, the first matching entry wins.
    for (const SimRfPart& p : parts)
      if (p.pid == key.first && p.index == key.second) return &p;
    return nullptr;
  }
  // The partitions of a part with flash; NULL for an unknown part or one without flash.
  std::map<uint32_t, Partition>* partitions(const PartKey& key) {
    const SimRfPart* p = part(key);
    if (p == nullptr || p->hasFlash == 0) return nullptr;
    // operator[] gives a flashed part an empty partition map on first use, so it reports zero
    // partitions instead of an error.
    return &flash[key];
  }
};

SimRfPlatform::SimRfPlatform(SimDriver& driver) : state_(std::make_shared<State>()) {
  std::shared_ptr<State> st = state_;
  auto on = [&driver, st](uint8_t method, std::function<int32_t(State&, Call&)> body) {
    driver.setHandler(kRfPlatform, method, [st, body](Call& call) {
      std::lock_guard<std::mutex> lock(st->mutex);
      return body(*st, call);
    });
  };
  // 0: serial number of a part.
  on(0, [](State& s, Call& c) {
    const SimRfPart* p = s.part(keyAt(c, 0));
    if (p == nullptr) return kSimRfUnknown;
    c.out<uint64_t>(0, p->serialNumber);
    return 0;
  });
  // 1: revision of a module index.
  on(1, [](State& s, Call& c) {
    auto it = s.revisions.find(c.in<uint32_t>(0));
    if (it == s.revisions.end()) return kSimRfUnknown;
    c.out<uint32_t>(0, it->second.first);
    // The stored code becomes the call's result after the revision is written, so a test can pair
    // a value with a failure.
    return it->second.second;
  });
  // 2: temperature.
  on(2, [](State& s, Call& c) {
    // The argument at offset 4 is recorded even when the sensor is unknown.
    s.lastArgument = c.in<uint32_t>(4);
    auto it = s.sensors.find(c.in<uint32_t>(0));
    if (it == s.sensors.end()) return kSimRfUnknown;
    c.out<int32_t>(0, it->second.first);
    c.out<int32_t>(4, it->second.second);
    return 0;
  });
  // 3: flash device information.
  on(3, [](State& s, Call& c) {
    const PartKey key = keyAt(c, 0);
    auto* parts = s.partitions(key);
    if (parts == nullptr) return kSimRfUnknown;
    int32_t total = 0;
    // Sums the partition lengths in bytes. The reply at offset 8 echoes the part index.
    for (auto& [id, p] : *parts) total += static_cast<int32_t>(p.bytes.size());
    c.out<int32_t>(0, static_cast<int32_t>(parts->size()));
    c.out<int32_t>(4, total);
    c.out<int32_t>(8, key.second);
    return 0;
  });
  // 4: partition table as {partition, length, sequence} triples.
  on(4, [](State& s, Call& c) {
    auto* parts = s.partitions(keyAt(c, 16));
    if (parts == nullptr) return kSimRfUnknown;
    std::vector<uint32_t> table;
    for (auto& [id, p] : *parts) {
      table.push_back(id);
      table.push_back(static_cast<uint32_t>(p.bytes.size()));
      table.push_back(p.sequence);
    }
    const uint64_t address = c.in<uint64_t>(0);
    // The capacity is in bytes and can end mid-triple. For example, with two partitions (24 bytes)
    // and capacity 16, the first triple and the second partition's number are copied.
    const size_t bytes = std::min<size_t>(c.in<uint32_t>(8), table.size() * 4);
    if (address != 0 && bytes != 0) std::memcpy(callerPointer<void>(address), table.data(), bytes);
    return 0;
  });
  // 5: read a partition.
  on(5, [](State& s, Call& c) {
    auto* parts = s.partitions(keyAt(c, 24));
    if (parts == nullptr) return kSimRfUnknown;
    auto it = parts->find(c.in<uint32_t>(0));
    if (it == parts->end()) {
      // An unknown partition zeroes the length and sequence replies before failing.
      c.out<uint32_t>(0, 0);
      c.out<uint32_t>(4, 0);
      return kSimRfUnknown;
    }
    const uint64_t address = c.in<uint64_t>(8);
    const uint32_t capacity = c.in<uint32_t>(16);
    const uint32_t length = static_cast<uint32_t>(it->second.bytes.size());
    c.out<uint32_t>(4, it->second.sequence);
    // With the length override set, this copies what fits, reports the override and always
    // succeeds.
    if (s.readLength) {
      const uint32_t n = std::min(capacity, length);
      if (address != 0 && n != 0) std::memcpy(callerPointer<void>(address), it->second.bytes.data(), n);
      c.out<uint32_t>(0, *s.readLength);
      return 0;
    }
    c.out<uint32_t>(0, length);
    // A NULL address is a size query that succeeds with the true length. A buffer that is too
    // small gets kSimRfNoRoom with nothing copied.
    if (address == 0) return 0;
    if (capacity < length) return kSimRfNoRoom;
    if (length != 0) std::memcpy(callerPointer<void>(address), it->second.bytes.data(), length);
    return 0;
  });
  // 6: write a partition.
  on(6, [](State& s, Call& c) {
    auto* parts = s.partitions(keyAt(c, 24));
    if (parts == nullptr) return kSimRfUnknown;
    const uint32_t id = c.in<uint32_t>(0);
    const uint32_t sequence = c.in<uint32_t>(56);
    auto it = parts->find(id);
    const uint32_t current = it == parts->end() ? 0 : it->second.sequence;
    c.out<uint32_t>(0, current);
    // The expected sequence is read at offset 56, and a new partition counts as 0. For example,
    // writing a new partition with sequence 0 creates it with sequence 1. On a mismatch, the reply
    // carries the current number.
    if (sequence != current) return kSimRfStaleSequence;
    const uint64_t address = c.in<uint64_t>(8);
    const uint32_t size = c.in<uint32_t>(16);
    State::Partition& p = (*parts)[id];
    // The contents are replaced wholesale. A NULL address with a size leaves them zero-filled.
    p.bytes.assign(size, 0);
    if (address != 0 && size != 0) std::memcpy(p.bytes.data(), callerPointer<const void>(address), size);
    p.sequence = current + 1;
    c.out<uint32_t>(0, p.sequence);
    return 0;
  });
  // 7: delete a partition.
  on(7, [](State& s, Call& c) {
    auto* parts = s.partitions(keyAt(c, 8));
    if (parts == nullptr) return kSimRfUnknown;
    auto it = parts->find(c.in<uint32_t>(0));
    if (it == parts->end()) return kSimRfUnknown;
    c.out<uint32_t>(0, it->second.sequence);
    // The expected sequence is read at offset 40. After the erase, a new write of the same
    // partition starts again from sequence 0.
    if (c.in<uint32_t>(40) != it->second.sequence) return kSimRfStaleSequence;
    c.out<uint32_t>(0, it->second.sequence + 1);
    parts->erase(it);
    return 0;
  });
  on(8, [](State& s, Call& c) {
    c.out<int32_t>(0, s.power);
    return 0;
  });
  on(9, [](State& s, Call& c) {
    auto it = s.initialization.find(c.in<uint32_t>(0));
    // An unknown module answers 0, the success code.
    return it == s.initialization.end() ? 0 : it->second;
  });
  on(11, [](State& s, Call& c) {
    auto it = s.info.find(c.in<uint32_t>(0));
    if (it == s.info.end()) return kSimRfUnknown;
    const uint32_t which = c.in<uint32_t>(4);
    // which 0 selects the part number, and any other value selects the build option.
    c.out<uint32_t>(0, which == 0 ? it->second.first : it->second.second);
    return 0;
  });
  on(12, [](State& s, Call&) {
    ++s.resets;
    return 0;
  });
  // 14: the module list.
  on(14, [](State& s, Call& c) {
    const uint64_t address = c.in<uint64_t>(0);
    // The capacity is in bytes, and each descriptor takes 32 of them.
    const uint32_t room = c.in<uint32_t>(8) / kDescriptorBytes;
    uint32_t count = static_cast<uint32_t>(s.parts.size());
    // With onSecondCall set, the size query (NULL address) gets the true count and only the fill
    // call gets the override.
    if (s.moduleCount && (!s.countOnSecondCallOnly || address != 0)) count = *s.moduleCount;
    if (address != 0) {
      uint8_t* out = callerPointer<uint8_t>(address);
      const size_t n = std::min<size_t>(room, s.parts.size());
      for (size_t i = 0; i < n; ++i) {
        const SimRfPart& p = s.parts[i];
        uint8_t* d = out + i * kDescriptorBytes;
        std::memset(d, 0, kDescriptorBytes);
        // Descriptor layout: pid at byte 0, index at 8, hasFlash at 9, parent pid at 16 and parent
        // index at 24; the rest is zero.
        std::memcpy(d, &p.pid, 8);
        d[8] = p.index;
        d[9] = p.hasFlash;
        std::memcpy(d + 16, &p.parentPid, 8);
        d[24] = p.parentIndex;
      }
    }
    c.out<uint32_t>(0, count);
    return 0;
  });
  on(15, [](State& s, Call& c) {
    const SimRfPart* p = s.part(keyAt(c, 0));
    // The part's self-test code is the call's result.
    return p == nullptr ? kSimRfUnknown : p->selfTestCode;
  });
  // 16: the partition numbers of a part.
  on(16, [](State& s, Call& c) {
    auto* parts = s.partitions(keyAt(c, 16));
    if (parts == nullptr) return kSimRfUnknown;
    const uint64_t address = c.in<uint64_t>(0);
    // The capacity is in bytes, which gives room for capacity / 4 partition numbers.
    const size_t room = c.in<uint32_t>(8) / 4;
    size_t i = 0;
    for (auto& [id, p] : *parts) {
      if (address == 0 || i >= room) break;
      callerPointer<uint32_t>(address)[i++] = id;
    }
    // The override, when set, replaces the real count whatever was written.
    c.out<uint32_t>(0, s.partitionCount ? *s.partitionCount : static_cast<uint32_t>(parts->size()));
    return 0;
  });
  on(18, [](State& s, Call& c) {
    const PartKey key = keyAt(c, 8);
    if (s.part(key) == nullptr) return kSimRfUnknown;
    auto it = s.firmware.find({key.first, key.second, c.in<uint32_t>(0)});
    if (it == s.firmware.end()) return kSimRfUnknown;
    c.out<uint32_t>(0, it->second.first);
    c.out<uint32_t>(4, it->second.second);
    return 0;
  });
  on(19, [](State& s, Call& c) {
    const PartKey key = keyAt(c, 8);
    if (s.part(key) == nullptr) return kSimRfUnknown;
    // The current version is read at offset 40 and the oldest at 44.
    s.firmware[{key.first, key.second, c.in<uint32_t>(0)}] = {c.in<uint32_t>(40), c.in<uint32_t>(44)};
    return 0;
  });
  on(20, [](State& s, Call& c) {
    const SimRfPart* p = s.part(keyAt(c, 0));
    if (p == nullptr) return kSimRfUnknown;
    c.out<uint64_t>(0, p->serialPrefix);
    return 0;
  });
  on(21, [](State& s, Call&) {
    s.reserved = true;
    return 0;
  });
  on(22, [](State& s, Call&) {
    s.reserved = false;
    return 0;
  });
  on(26, [](State& s, Call& c) {
    auto it = s.attributes.find({c.in<uint32_t>(0), c.in<uint32_t>(4)});
    // An attribute that was never set reads as 0 and succeeds.
    c.out<uint32_t>(0, it == s.attributes.end() ? 0 : it->second);
    return 0;
  });
  on(27, [](State& s, Call& c) {
    c.out<uint32_t>(0, s.interfaceVersion);
    return 0;
  });
  on(28, [](State& s, Call& c) {
    const SimRfPart* p = s.part(keyAt(c, 0));
    if (p == nullptr) return kSimRfUnknown;
    c.out<uint32_t>(0, p->siloVariant);
    return 0;
  });
}

#define SIMRF_LOCK std::lock_guard<std::mutex> lock(state_->mutex)

void SimRfPlatform::setParts(const std::vector<SimRfPart>& parts) {
  SIMRF_LOCK;
  state_->parts = parts;
}
void SimRfPlatform::overrideModuleCount(uint32_t count, bool onSecondCall) {
  SIMRF_LOCK;
  state_->moduleCount = count;
  state_->countOnSecondCallOnly = onSecondCall;
}
void SimRfPlatform::setModuleRevision(uint32_t moduleIndex, uint32_t revision, int32_t code) {
  SIMRF_LOCK;
  state_->revisions[moduleIndex] = {revision, code};
}
void SimRfPlatform::setModuleInfo(uint32_t moduleIndex, uint32_t partNumber, uint32_t buildOption) {
  SIMRF_LOCK;
  state_->info[moduleIndex] = {partNumber, buildOption};
}
void SimRfPlatform::setInitializationCode(uint32_t moduleIndex, int32_t code) {
  SIMRF_LOCK;
  state_->initialization[moduleIndex] = code;
}
void SimRfPlatform::setSensor(uint32_t sensorId, int32_t raw, int32_t divisor) {
  SIMRF_LOCK;
  state_->sensors[sensorId] = {raw, divisor};
}
void SimRfPlatform::setPowerConsumption(int32_t milliwatts) {
  SIMRF_LOCK;
  state_->power = milliwatts;
}
void SimRfPlatform::setDriverAttribute(uint32_t moduleIndex, uint32_t attribute, uint32_t value) {
  SIMRF_LOCK;
  state_->attributes[{moduleIndex, attribute}] = value;
}
void SimRfPlatform::setDriverInterfaceVersion(uint32_t version) {
  SIMRF_LOCK;
  state_->interfaceVersion = version;
}
void SimRfPlatform::setFirmware(uint64_t pid, uint8_t index, uint32_t target, uint32_t current,
                                uint32_t oldest) {
  SIMRF_LOCK;
  state_->firmware[{pid, index, target}] = {current, oldest};
}
// A missing entry sets both outputs to 0.
void SimRfPlatform::firmware(uint64_t pid, uint8_t index, uint32_t target, uint32_t& current,
                             uint32_t& oldest) const {
  SIMRF_LOCK;
  auto it = state_->firmware.find({pid, index, target});
  current = it == state_->firmware.end() ? 0 : it->second.first;
  oldest = it == state_->firmware.end() ? 0 : it->second.second;
}
void SimRfPlatform::setPartition(uint64_t pid, uint8_t index, uint32_t partition,
                                 const std::vector<uint8_t>& bytes, uint32_t sequenceNumber) {
  SIMRF_LOCK;
  state_->flash[{pid, index}][partition] = {bytes, sequenceNumber};
}
bool SimRfPlatform::hasPartition(uint64_t pid, uint8_t index, uint32_t partition) const {
  SIMRF_LOCK;
  auto it = state_->flash.find({pid, index});
  return it != state_->flash.end() && it->second.count(partition) != 0;
}
std::vector<uint8_t> SimRfPlatform::partition(uint64_t pid, uint8_t index, uint32_t partition) const {
  SIMRF_LOCK;
  auto it = state_->flash.find({pid, index});
  if (it == state_->flash.end()) return {};
  auto p = it->second.find(partition);
  return p == it->second.end() ? std::vector<uint8_t>() : p->second.bytes;
}
uint32_t SimRfPlatform::sequenceNumber(uint64_t pid, uint8_t index, uint32_t partition) const {
  SIMRF_LOCK;
  auto it = state_->flash.find({pid, index});
  if (it == state_->flash.end()) return 0;
  auto p = it->second.find(partition);
  return p == it->second.end() ? 0 : p->second.sequence;
}
void SimRfPlatform::overridePartitionCount(uint32_t count) {
  SIMRF_LOCK;
  state_->partitionCount = count;
}
void SimRfPlatform::overrideReadLength(uint32_t length) {
  SIMRF_LOCK;
  state_->readLength = length;
}
uint32_t SimRfPlatform::lastSensorArgument() const {
  SIMRF_LOCK;
  return state_->lastArgument;
}
unsigned SimRfPlatform::resetCount() const {
  SIMRF_LOCK;
  return state_->resets;
}
bool SimRfPlatform::reservedForFirmwareUpdate() const {
  SIMRF_LOCK;
  return state_->reserved;
}

}  // namespace kxsim
