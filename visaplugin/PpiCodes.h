// Completion codes and attribute numbers the VISA host understands. The host reads 0 as
// success, 0x3FFF.... as warnings and 0xBFFF.... as errors; driver and platform codes pass
// through unchanged.
#pragma once

#include <cstdint>

namespace visapxipluginapalcodegen {

constexpr int32_t hostCode(uint32_t bits) { return static_cast<int32_t>(bits); }

constexpr int32_t kPpiSuccess = 0;
constexpr int32_t kPpiSystemError = hostCode(0xBFFF0000u);
constexpr int32_t kPpiInvalidSession = hostCode(0xBFFF000Eu);
constexpr int32_t kPpiDeviceNotFound = hostCode(0xBFFF0011u);
constexpr int32_t kPpiAttributeUnsupported = hostCode(0xBFFF001Du);
constexpr int32_t kPpiNotInitialised = hostCode(0xBFFF003Au);
constexpr int32_t kPpiOutOfMemory = hostCode(0xBFFF003Cu);
constexpr int32_t kPpiInvalidSpace = hostCode(0xBFFF004Eu);
constexpr int32_t kPpiNullPointer = hostCode(0xBFFF0071u);
constexpr int32_t kPpiInvalidArgument = hostCode(0xBFFF0078u);
constexpr int32_t kPpiNotSupported = hostCode(0xBFFF0081u);
constexpr int32_t kPpiInvalidCount = hostCode(0xBFFF0083u);
constexpr int32_t kPpiNothingToClose = hostCode(0x3FFF0082u);  // a warning

// Device attributes the host may ask for.
constexpr uint32_t kAttrReservedA = 0x3FFF001Eu;
constexpr uint32_t kAttrReservedB = 0x3FFF0246u;
constexpr uint32_t kAttrManufacturerId = 0x3FFF00D9u;
constexpr uint32_t kAttrModelCode = 0x3FFF00DFu;
constexpr uint32_t kAttrManufacturerName = 0xBFFF0072u;
constexpr uint32_t kAttrModelName = 0xBFFF0077u;

// The highest space a query accepts, and the highest a transfer accepts.
constexpr uint32_t kLastQuerySpace = 5;
constexpr uint32_t kLastTransferSpace = 6;

}  // namespace visapxipluginapalcodegen
