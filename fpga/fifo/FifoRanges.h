// The ranges of two FIFO properties: buffer granularity (a power of two) and NUMA node.
#pragma once

#include <cstdint>

#include "fpga/attributes/Policies.h"

namespace kxzel {

// The smallest power of two not below the value, in 32 bits: 0 gives 1, and values above
// 2^31 wrap to 0, which leaves the ring without a depth (refused at commit).
class RangePowerOf2 : public atat::Range<unsigned int> {
 public:
  unsigned int coerce(const unsigned int& value) const override {
    if (value == 0) return 1;
    uint32_t v = value - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
  }
};

// A node of this machine, else -1 (no preference).
class RangeNuma : public atat::Range<int> {
 public:
  explicit RangeNuma(int32_t highestNumaNode) : highestNumaNode_(highestNumaNode) {}
  int coerce(const int& value) const override { return value < 0 || value > highestNumaNode_ ? -1 : value; }

 private:
  int32_t highestNumaNode_;
};

}  // namespace kxzel
