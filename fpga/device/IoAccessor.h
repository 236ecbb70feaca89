// Register access of the FPGA logic: one driver call per access. Offsets are byte offsets
// of 32-bit registers; an odd offset is refused, and the two low bits are cleared.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {
namespace user {

class IIoAccessor {
 public:
  virtual ~IIoAccessor() = default;
  virtual uint32_t read32(uint32_t offset) = 0;
  virtual void write32(uint32_t offset, uint32_t value) = 0;
  virtual void readBlock(uint32_t offset, void* buffer, uint32_t byteCount, uint32_t elementWidth,
                         uint32_t thirdWord) = 0;
  virtual void writeBlock(uint32_t offset, const void* buffer, uint32_t byteCount, uint32_t elementWidth,
                          uint32_t thirdWord) = 0;
};

class IoAccessorIoctl : public IIoAccessor {
 public:
  // Keeps the proxy (and its device file) alive for as long as the accessor lives.
  explicit IoAccessorIoctl(const std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk>& proxy)
      : io_(proxy.get()), proxy_(proxy) {}
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;
  void readBlock(uint32_t offset, void* buffer, uint32_t byteCount, uint32_t elementWidth,
                 uint32_t thirdWord) override;
  void writeBlock(uint32_t offset, const void* buffer, uint32_t byteCount, uint32_t elementWidth,
                  uint32_t thirdWord) override;

 private:
  vrkhal::iInterfaceProxy_atomiczelddk_io* io_;
  std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk> proxy_;
};

}  // namespace user
}  // namespace kxzel
