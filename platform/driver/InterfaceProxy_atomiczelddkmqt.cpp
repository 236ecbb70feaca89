#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

#include "platform/driver/ProxyCall.h"

namespace vrkhal {

// The driver's codes are reported under the generated header's name and each method's
// line from the method table.
#define KXDRV_DEFINE_ZEL(...)                                                                         \
  KXDRV_DEFINE(tInterfaceProxy_atomiczelddkmqt, "tInterfaceProxy_atomiczelddkmqt", KXDRV_MODULE_LINE, \
               __VA_ARGS__)
#define KXDRV_DEFINE_ZEL_LOCAL(...)                                                                         \
  KXDRV_DEFINE_LOCAL(tInterfaceProxy_atomiczelddkmqt, "tInterfaceProxy_atomiczelddkmqt", KXDRV_MODULE_LINE, \
                     __VA_ARGS__)
#define KXDRV_X(family) KXDRV_METHODS_##family(KXDRV_DEFINE_ZEL)
KXDRV_ATOMICZELDDK_INTERFACES(KXDRV_X)
#undef KXDRV_X

tInterfaceProxy_atomiczelddkmqt::~tInterfaceProxy_atomiczelddkmqt() { tDeviceInterfaceProxy::close(); }

}  // namespace vrkhal
