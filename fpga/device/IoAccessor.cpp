/*
 * Gives word-sized access to the FPGA's registers. Each method first passes the caller's byte
 * offset through registerOffset, then makes exactly one call on the driver's io interface with a
 * fresh status, then turns a fatal status into an exception through throwIfFatal. io_ points into
 * the proxy that proxy_ owns, so it stays valid for as long as the accessor does.
 */
#include "fpga/device/IoAccessor.h"

#include "fpga/device/FpgaCodes.h"
#include "fpga/device/ThrowStatus.h"

namespace kxzel {
namespace user {

namespace {
// Registers are 32-bit aligned; an odd offset can only be a caller's mistake.
uint32_t registerOffset(uint32_t offset) {
  // Only bit 0 is tested. An offset with bit 1 set passes, and the next line rounds it down: 0x106
  // becomes 0x104, and 0x104 stays 0x104.
  if ((offset & 1u) != 0) throwError(kErrorOddRegisterOffset);
  return offset & ~3u;
}
}  // namespace

uint32_t IoAccessorIoctl::read32(uint32_t offset) {
  const uint32_t at = registerOffset(offset);
  nKXAPALS100::tStatus status;
  // The status starts empty for each call, so a failure of an earlier access never leaks into this
  // one.
  const uint32_t value = io_->io_read32(at, status);
  throwIfFatal(status);
  return value;
}

void IoAccessorIoctl::write32(uint32_t offset, uint32_t value) {
  const uint32_t at = registerOffset(offset);
  nKXAPALS100::tStatus status;
  io_->io_write32(at, value, status);
  throwIfFatal(status);
}

void IoAccessorIoctl::readBlock(uint32_t offset, void* buffer, uint32_t byteCount, uint32_t elementWidth,
                                uint32_t thirdWord) {
  const uint32_t at = registerOffset(offset);
  nKXAPALS100::tStatus status;
  // Only the offset is adjusted here; buffer, byteCount, elementWidth and thirdWord reach the
  // driver unchanged.
  io_->io_readBlock(at, buffer, byteCount, elementWidth, thirdWord, status);
  throwIfFatal(status);
}

void IoAccessorIoctl::writeBlock(uint32_t offset, const void* buffer, uint32_t byteCount, uint32_t elementWidth,
                                 uint32_t thirdWord) {
  const uint32_t at = registerOffset(offset);
  nKXAPALS100::tStatus status;
  io_->io_writeBlock(at, buffer, byteCount, elementWidth, thirdWord, status);
  throwIfFatal(status);
}

}  // namespace user
}  // namespace kxzel
