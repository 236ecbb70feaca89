#include "platform/driver/InterfaceProxy_kx7402k.h"

#include "platform/driver/ProxyCall.h"

namespace vrkhal {

// The driver's codes are reported under the generated header's name and each method's
// line from the method tables.
#define KXDRV_DEFINE_MODULE(...) \
  KXDRV_DEFINE(tInterfaceProxy_kx7402k, "tInterfaceProxy_kx7402k", KXDRV_MODULE_LINE, __VA_ARGS__)
#define KXDRV_X(family) KXDRV_METHODS_##family(KXDRV_DEFINE_MODULE)
KXDRV_MODULE_INTERFACES(KXDRV_X)
#undef KXDRV_X

tInterfaceProxy_kx7402k::~tInterfaceProxy_kx7402k() { tDeviceInterfaceProxy::close(); }

}  // namespace vrkhal
