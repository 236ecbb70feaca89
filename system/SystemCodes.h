// Codes and site-constant spellings the system HAL's own code raises.
#pragma once

#include <cstdint>

#include "platform/error/ApalStatus.h"
#include "platform/error/Codes.h"

// Site constants spelled as the platform status names them.
constexpr int32_t nKXAPALS100_tStatus_kInvalidParameter =
    static_cast<int32_t>(nKXAPALS100::tStatus::kInvalidParameter);
constexpr int32_t nKXAPALS100_tStatus_kSoftwareFault = static_cast<int32_t>(nKXAPALS100::tStatus::kSoftwareFault);

// Every site of a proxy names the proxy's class and this component, whichever deliverable
// the library it calls belongs to.
#define KXSYS_PROXY_COMPONENT KXAPAL_COMPONENT

// A site whose file and line are part of what callers see (proxies, registry): written by
// hand, one static record per use.
#define KXSYS_SITE_AT(file, line, component, constant)                                     \
  ([]() -> const kxerr_SourceLocation* {                                                   \
    static const kxerr_SourceLocation kxSite = {file, line, component, #constant};         \
    return &kxSite;                                                                        \
  }())
