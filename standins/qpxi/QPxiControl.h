// Test control of the PXI system query library stand-in (libkxqpxi.so.1). A test links the
// target `kxqpxi`; the product's dlopen("libkxqpxi.so.1") then finds the same library.
#pragma once

#include <cstdint>
#include <string>

#include "standins/common/StandinKit.h"

namespace kxqpxisim {

// Codes the library reports on its own (any other failure is one a test programmed).
constexpr int32_t kInvalidHandle = -1;     // a handle the library never gave out, or closed
constexpr int32_t kDeviceNotFound = -2;    // openDeviceByAddr for an address in no slot
constexpr int32_t kUnknownAttribute = -3;  // an attribute the item does not have
constexpr int32_t kSessionRefused = -4;    // the build whose openPXISession always fails

// The model as at load: no devices, no handles, counts 0, the kit reset.
void reset();
// A device at PCI address (0, bus, device, function) in chassis/slot (either may be
// 0xFFFFFFFF, as the library reports an unplaced device); `slotValue` is its slot's 0x2005.
void addDevice(uint32_t bus, uint32_t device, uint32_t function, uint32_t chassis, uint32_t slot,
               uint32_t slotValue = 0);
// Every session open now reads attribute 0 as 0 from here on; later sessions read 1.
void invalidateSessions();
// Successful openPXISession, kxqpxi_duplicate and kxqpxi_close calls (close counts every call).
uint32_t openCount();
uint32_t duplicateCount();
uint32_t closeCount();
// Handles given out and not closed yet (sessions and items).
size_t liveHandles();
// Program failures per entry ("kxqpxi_openDeviceByAddr", ...): the code and JSON detail are
// written through the caller's status record; the call log holds every call.
kxstandin::Kit& kit();

}  // namespace kxqpxisim
