// Turns a failed platform status from a driver call into the thrown exception.
#pragma once

#include "platform/error/Exception.h"

namespace kxzel {

// Throws the status (code and location detail) when it holds an error.
inline void throwIfFatal(const nKXAPALS100::tStatus& status) {
  if (!status.isFatal()) return;
  kxerr_Status local = kxerr::freshStatus();
  kxerr::convertApalStatus(status, local);
  kxerr::throwStatus(local);
}

}  // namespace kxzel
