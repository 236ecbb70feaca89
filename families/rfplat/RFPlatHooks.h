// Hook set of the rfplat_ family. Each deliverable defines createInstance (in its sessions)
// and closeSession for its own kind of handle; the wrappers reach the family's objects only
// through these.
#pragma once

#include "families/ErrorHandling.h"
#include "families/rfplat/RFPlatInterface.h"

namespace rfplat {

// Deletes what createInstance made; nothing for NULL.
void closeSession(void* handle);

// A handle is the interface object createInstance returned; NULL is refused with -52005.
inline RFPlatInterface& sessionFromHandle(void* handle) {
  return kxhalutil::sessionFromHandle<RFPlatInterface>(handle);
}

}  // namespace rfplat
