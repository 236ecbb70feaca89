// What every proxy over a loaded HAL library does between its binding table and the caller:
// refuse an entry the library does not export, and turn the C function's report into an
// exception by the family's style. Sites name the proxy class and a fixed line.
#pragma once

#include <cstdint>
#include <exception>

#include "kxerr_status.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"
#include "system/SystemCodes.h"

// The site record of a proxy: its class as file, its fixed line.
#define KXSYS_PROXY_SITE(file, line, constant) KXSYS_SITE_AT(file, line, KXSYS_PROXY_COMPONENT, constant)

namespace kxsysproxy {

// -52006 at the site when the entry is not bound; nothing is called.
inline void requireBound(bool bound, const kxerr_SourceLocation* notBoundSite) {
  if (!bound) kxerr::throwAtSite(kxapalerr_resourceNotFound, notBoundSite);
}

// Return-code style: 0 passes; a negative code is thrown on the failure site; a warning is
// dropped with its detail.
void throwFailedCode(int32_t code, const kxerr_SourceLocation* failureSite);
inline void checkCode(int32_t code, const kxerr_SourceLocation* failureSite) {
  if (code != 0) throwFailedCode(code, failureSite);
}

// Status style: a negative code is thrown with the library's own detail; otherwise the text
// is freed and a warning dropped.
inline void checkStatus(kxerr_Status& status) {
  if (status.code < 0) kxerr::throwStatus(status);
  kxerr::releaseStatus(status);
}

// Status style, dropped while unwinding: an error is only thrown when no other exception is
// in flight, so a proxy called from a destructor never ends the process.
inline void checkStatusUnlessUnwinding(kxerr_Status& status) {
  if (status.code < 0 && std::uncaught_exceptions() == 0) kxerr::throwStatus(status);
  kxerr::releaseStatus(status);
}

// A fresh record for the library to fill: {0, 0, this library's allocator, no text}.
inline kxerr_Status freshStatus() { return kxerr::freshStatus(); }

}  // namespace kxsysproxy
