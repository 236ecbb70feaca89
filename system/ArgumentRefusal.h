// The refusal of a bad argument by the system HAL's sessions: -52005 at the caller's site,
// with one member that names the operation (or key) and what was wrong.
#pragma once

#include "platform/error/Exception.h"
#include "platform/error/JsonCursor.h"
#include "system/SystemCodes.h"

namespace kxsys {

[[noreturn]] inline void refuseArgument(const kxerr_SourceLocation* site, const char* key, const char* message) {
  kxerr::throwAtSite(nKXAPALS100_tStatus_kInvalidParameter, site, [&](kxerr_Status& status) {
    kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), key, message);
  });
}

}  // namespace kxsys
