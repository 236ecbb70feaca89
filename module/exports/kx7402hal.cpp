// Load-time set-up of the module HAL deliverable; its exported families live beside it.
#include "kxhal_export.h"
#include "platform/paths/Relocations.h"

namespace {
// The relocation table is read once, when the library is loaded.
const bool gRelocationsLoaded = (kxsysq::preloadRelocations(), true);
}  // namespace
