// Codes of the FPGA object, its host memory and the user session.
#pragma once

#include <cstdint>

namespace kxzel {

// The bitfile's target class is not one the device accepts.
constexpr int32_t kErrorTargetClassRefused = -61024;
// Status word bit 0x10.
constexpr int32_t kErrorFpgaStatusBit10 = -61046;
// Status word bit 0x40.
constexpr int32_t kErrorFpgaStatusBit40 = -61083;
// Reset or abort refused while implicit enable removal is allowed.
constexpr int32_t kErrorResetRefusedImplicitEnable = -61211;
constexpr int32_t kErrorAbortRefusedImplicitEnable = -61212;
// Reset on close refused while implicit enable removal is allowed.
constexpr int32_t kErrorResetOnCloseImplicitEnable = -61213;
// The logic must be started explicitly before it is used.
constexpr int32_t kErrorNotEnabled = -61214;
// Restart of logic that finished, with implicit enable removal allowed.
constexpr int32_t kErrorRestartImplicitEnable = -61215;
// Status word bit 0x80.
constexpr int32_t kErrorFpgaStatusBit80 = -61216;
// Reset on close refused: the design cannot be reset.
constexpr int32_t kErrorResetOnCloseUnsupported = -61253;
// Restart of logic that finished, when reset or abort is unsupported.
constexpr int32_t kErrorRestartRefused = -61254;
// The FPGA or its memory is not in the state the call needs.
constexpr int32_t kErrorUnexpectedState = -61499;
// The status word reads all ones: the device is gone.
constexpr int32_t kErrorDeviceGone = -63036;
// A restricted session asks for a host-memory query.
constexpr int32_t kErrorQueryRestricted = -63045;
// A register offset with its lowest bit set.
constexpr int32_t kErrorOddRegisterOffset = -63084;
// The last release of an LLB page that was never mapped.
constexpr int32_t kErrorPageNotMapped = -63100;
// The signature text is missing or names another design.
constexpr int32_t kErrorSignatureMismatch = -63106;
// The execution state reads invalid.
constexpr int32_t kErrorFpgaStateInvalid = -63150;
// The object refuses or does not support the operation.
constexpr int32_t kErrorNotSupported = -63193;
// The host-memory user count would overflow.
constexpr int32_t kErrorUserCountOverflow = -63198;
// Without an attached bitfile there is nothing to read.
constexpr int32_t kErrorNotAttached = -52010;

}  // namespace kxzel
