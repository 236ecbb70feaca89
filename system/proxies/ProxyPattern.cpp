/*
 * Turns a nonzero library return code into a status at its failure site, throwing it if negative,
 * otherwise freeing it.
 */
#include "system/proxies/ProxyPattern.h"

namespace kxsysproxy {

void throwFailedCode(int32_t code, const kxerr_SourceLocation* failureSite) {
  kxerr_Status local = kxerr::freshStatus();
  kxerr_setCodeWithLocation(&local, code, failureSite, nullptr);
  if (local.code < 0) kxerr::throwStatus(local);
  kxerr::releaseStatus(local);
}

}  // namespace kxsysproxy
