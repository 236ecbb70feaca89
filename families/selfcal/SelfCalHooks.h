// Hook set of the selfcal_ family. Each deliverable defines openSession and closeSession
// for its own kind of handle; the wrappers reach the family's objects only through these.
#pragma once

#include "families/ErrorHandling.h"
#include "families/selfcal/SelfCalHALInterface.h"

namespace selfcalhal {

void* openSession(const char* resource, void* context);
void closeSession(void* handle);

// A non-NULL handle is taken to be the interface object; NULL is refused with -52005.
inline SelfCalHALInterface& sessionFromHandle(void* handle) {
  return kxhalutil::sessionFromHandle<SelfCalHALInterface>(handle);
}

}  // namespace selfcalhal
