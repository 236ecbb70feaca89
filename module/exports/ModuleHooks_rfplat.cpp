// In the module HAL an RF platform handle is a session of its own on its own device file:
// rfplat::createInstance makes it and the close deletes it.
#include "module/exports/shared/RFPlatHooks.h"

namespace rfplat {

void closeSession(void* handle) {
  if (handle != nullptr) delete static_cast<RFPlatInterface*>(handle);
}

}  // namespace rfplat
