// Error sites of a deliverable's own code, and the one way to raise at them. The component
// is the deliverable's name, a compile definition of every target that builds its code
// (KXHAL_COMPONENT), so that sources both deliverables compile report the one they run in.
#pragma once

#include "platform/error/Exception.h"
#include "platform/error/Status.h"

#ifndef KXHAL_COMPONENT
#error "KXHAL_COMPONENT names the deliverable whose code is compiled"
#endif

// The site record of this line.
#define KXHAL_SITE(constant) KXERR_SITE(KXHAL_COMPONENT, constant)
// Raises the named code at this line.
#define KXHAL_RAISE(constant) ::kxerr::throwAtSite((constant), KXHAL_SITE(constant))
// As above; `addDetail(kxerr_Status&)` appends members after the site's own (a lambda, or a
// detail builder such as the data-access translator items).
#define KXHAL_RAISE_WITH(constant, addDetail) \
  ::kxerr::throwAtSite((constant), KXHAL_SITE(constant), addDetail)
