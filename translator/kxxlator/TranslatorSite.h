// Error sites of the translator.
#pragma once

#include "platform/error/Status.h"

#ifndef KXHAL_COMPONENT
#error "KXHAL_COMPONENT names the deliverable whose code is compiled"
#endif

// Site record of this line under one of the translator's fixed source names, which the
// framework's consumers read from the detail instead of our file names.
#define KXXLATOR_SITE(source, constant)                                                        \
  ([]() -> const kxerr_SourceLocation* {                                                       \
    static const kxerr_SourceLocation kxSite = {source, __LINE__, KXHAL_COMPONENT, #constant}; \
    return &kxSite;                                                                            \
  }())
