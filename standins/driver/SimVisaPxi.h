// Model of the driver's VISA PXI interface (0x85) for the simulated driver: per-space
// information and memory, and block transfers through the caller's buffer address. The
// model registers its handlers on a live SimDriver when it is built; its state is shared
// with the handlers, so the model may go before the driver. openSession and closeSession
// answer 0; the call log shows them per device file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "standins/driver/SimDriver.h"

namespace kxsim {

// Code of a transfer reaching outside the space's memory (the model's own choice).
constexpr int32_t kSimVisaOutOfRange = -52005;

// Interface 0x85.
//  - getSpaceInfo answers the space's {kind, base, size} and its code, writing the outputs
//    also with an error code; a space never set answers zeros and 0.
//  - blockRead / blockWrite copy `count` bytes between the caller's buffer and the space's
//    memory at the offset; outside the memory they copy nothing and answer
//    kSimVisaOutOfRange. A hook set with setTransferHook runs inside every transfer before
//    the copy (to hold a transfer in flight).
class SimVisaPxi {
 public:
  explicit SimVisaPxi(SimDriver& driver);

  // Sets what getSpaceInfo answers and gives the space `memoryBytes` zeroed bytes.
  void setSpace(uint8_t space, uint16_t kind, uint64_t base, uint64_t size, size_t memoryBytes = 0,
                int32_t code = 0);
  void fill(uint8_t space, uint64_t offset, const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> bytes(uint8_t space, uint64_t offset, size_t count) const;
  void setTransferHook(std::function<void()> hook);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kxsim
