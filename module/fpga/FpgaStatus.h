// Hands an FPGA interface library result to a platform status, with the caller's line as its site.
#pragma once

#include <cstdint>

#include "platform/error/ApalStatus.h"
#include "platform/error/Status.h"

namespace kxisl {
namespace detail {

inline void takeFpgaResult(nKXAPALS100::tStatus& status, int32_t result, const kxerr_SourceLocation* site) {
  status.setCode(result, site->component, site->file, static_cast<uint64_t>(site->line));
}

}  // namespace detail
}  // namespace kxisl

// Expands on the caller's line, so the site names the line of the library call.
#define KXISL_TAKE(status, result) \
  ::kxisl::detail::takeFpgaResult((status), (result), KXERR_SITE(KXAPAL_COMPONENT, result))
