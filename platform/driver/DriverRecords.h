// Records that travel inside driver request blocks, as the driver lays them out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rfplat {

// One hardware part as the driver reports it (32 bytes, little-endian).
struct ModuleDescriptor {
  uint64_t pid;
  uint8_t index;
  uint8_t hasFlash;
  uint8_t reserved[6];
  uint64_t parentPid;
  uint8_t parentIndex;
  uint8_t reserved2[7];
};
static_assert(sizeof(ModuleDescriptor) == 32, "descriptor size");
static_assert(offsetof(ModuleDescriptor, parentPid) == 16, "descriptor parentPid");
static_assert(offsetof(ModuleDescriptor, parentIndex) == 24, "descriptor parentIndex");

}  // namespace rfplat

namespace vrkhal {

// The first 25 bytes of a descriptor as a request block carries them; the bytes after
// parentIndex are block padding.
struct tDescriptorBytes {
  uint64_t pid;
  uint8_t index;
  uint8_t hasFlash;
  uint8_t reserved[6];
  uint64_t parentPid;
  uint8_t parentIndex;
};
static_assert(sizeof(tDescriptorBytes) == 32 && alignof(tDescriptorBytes) == 8, "descriptor field");

// 8 bytes of power-protection settings: three bytes, one padding byte, one word.
struct tPowerProtectionRecord {
  uint8_t first;
  uint8_t second;
  uint8_t third;
  uint8_t padding;
  uint32_t value;
};
static_assert(sizeof(tPowerProtectionRecord) == 8 && alignof(tPowerProtectionRecord) == 4, "ppc");

// A sample or setting target as the driver takes it: {group, id, 0}.
struct tSampleTargetRecord {
  uint16_t group;
  uint8_t id;
  uint8_t zero;
};
static_assert(sizeof(tSampleTargetRecord) == 4 && alignof(tSampleTargetRecord) == 2, "target");

// The two words of the list settings, handed to the driver unchanged.
struct tListModeSettingsWords {
  uint64_t first;
  uint64_t second;
};
static_assert(sizeof(tListModeSettingsWords) == 16, "list settings");

// The list engine's traits as the driver reports them.
struct tListModeTraitsRecord {
  uint64_t word;
  uint32_t value;
  uint8_t bytes[5];
};
static_assert(sizeof(tListModeTraitsRecord) == 24 && alignof(tListModeTraitsRecord) == 8, "traits");

// A 64-bit value carried as two 32-bit words, so it keeps 4-byte alignment in a block
// made of 32-bit fields (the reservation error information).
struct tSplitU64 {
  uint32_t low;
  uint32_t high;
};
static_assert(sizeof(tSplitU64) == 8 && alignof(tSplitU64) == 4, "split word");

inline tSplitU64 splitU64(uint64_t v) {
  return tSplitU64{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
}
inline uint64_t joinU64(const tSplitU64& w) { return (static_cast<uint64_t>(w.high) << 32) | w.low; }

// A DMA channel's configuration as the FPGA-device driver takes it: four 64-bit words
// copied from the caller's record.
struct tFifoConfigurationRecord {
  uint64_t bufferAddress;
  uint64_t ringBytes;
  uint64_t mirrorBytes;
  uint32_t bufferType;
  uint32_t flowControl;
};
static_assert(sizeof(tFifoConfigurationRecord) == 32 && alignof(tFifoConfigurationRecord) == 8,
              "fifo config");

}  // namespace vrkhal
