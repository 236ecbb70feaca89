// The LO block family: plain words passed to the driver's LO block interface.
#pragma once

#include <cstdint>

namespace varnLo {

class varnLoHalInterface {
 public:
  virtual ~varnLoHalInterface() = default;
  virtual void sendMessage(uint64_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
  virtual void deploy(uint64_t a) = 0;
  virtual void checkStatus(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint32_t e) = 0;
  virtual void checkStatusWithContext(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint64_t e, uint32_t f,
                                      uint32_t g) = 0;
  virtual uint8_t waitUntilSettled(uint64_t a, uint32_t b, uint32_t c) = 0;
};

}  // namespace varnLo
