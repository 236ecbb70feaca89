// The one mapping from a caught exception to a status code, shared by the plug-in's boundaries.
#pragma once

#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace kxzel {

// The exception being handled, as a code in `status` at (component, source, line); the first
// matching kind wins, and a status already holding an error keeps it. Call only from a catch
// block.
void catchToStatus(nKXAPALS100::tStatus& status, const char* component, const char* source, uint32_t line);

}  // namespace kxzel
