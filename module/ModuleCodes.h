// Driver codes the module's configuration sessions raise themselves, and the names some
// of their error sites give to the platform status codes.
#pragma once

#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace kxmxl {
// A NULL record pointer reached the RF or base-card configuration session.
constexpr int32_t kErrorNULLPtrForC_Api = -1074097937;  // 0xBFFA90EF
// The base card has not settled after lock in time.
constexpr int32_t kErrorPLLLock = -1074097950;  // 0xBFFA90E2
// List mode: no free list ticket is left, and a list that is empty or not deployed.
constexpr int32_t kErrorMaxNumOfListsExceeded = -1074097824;  // 0xBFFA9160
constexpr int32_t kErrorEmptyList = -1074097818;              // 0xBFFA9166
}  // namespace kxmxl

namespace VRKSharedErrors {
// The FPGA lacks the resource an operation needs (the list-mode FIFO).
constexpr int32_t kErrorFpgaResourceNotFound = -1074100464;  // 0xBFFA8710
}  // namespace VRKSharedErrors

// Site constants spelled as the platform status names them.
constexpr int32_t nKXAPALS100_tStatus_kInvalidParameter =
    static_cast<int32_t>(nKXAPALS100::tStatus::kInvalidParameter);
constexpr int32_t nKXAPALS100_tStatus_kOperationTimedOut =
    static_cast<int32_t>(nKXAPALS100::tStatus::kOperationTimedOut);
