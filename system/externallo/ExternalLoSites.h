// Error sites of the external-LO code: the class as file, this line; the driver-facing
// classes report as the internal component they belong to.
#pragma once

#include "families/ErrorSite.h"
#include "system/SystemCodes.h"

#define KXEXTLO_COMPONENT "internal_vrk_hal24u"
#define KXEXTLO_SITE(file, constant) KXSYS_SITE_AT(file, __LINE__, KXEXTLO_COMPONENT, constant)
