/*
 * Defines the methods of the three stand-alone proxies by expanding each interface's method list
 * through KXDRV_DEFINE, each with its own line source. The rfplat methods take the module block's
 * line, while the routing and VISA PXI methods take lines from their stand-alone tables. Before
 * any definition, compile-time checks make every routing and VISA method's line nonzero. Each
 * destructor closes the device file through the shared base.
 */
#include "platform/driver/StandaloneInterfaceProxies.h"

#include "platform/driver/ProxyCall.h"

namespace vrkhal {

// The block argument is dropped here: the line depends only on the method number.
#define KXDRV_ROUTING_LINE(Blk, no) ::vrkhal::drv::routingAloneLine(no)
#define KXDRV_VISA_LINE(Blk, no) ::vrkhal::drv::visaAloneLine(no)

// Every method of the two interfaces has its own stand-alone line.
#define KXDRV_CHECK_LINE(LINE_FN, IFACE, no, name, ...) \
  static_assert(LINE_FN(no) != 0, "stand-alone line of " #name);
#define KXDRV_CHECK_ROUTING(...) KXDRV_CHECK_LINE(drv::routingAloneLine, __VA_ARGS__)
#define KXDRV_CHECK_VISA(...) KXDRV_CHECK_LINE(drv::visaAloneLine, __VA_ARGS__)
KXDRV_METHODS_routing(KXDRV_CHECK_ROUTING) KXDRV_METHODS_visapxipluginapalcodegen(KXDRV_CHECK_VISA)
#define KXDRV_DEFINE_RFPLAT(...) \
  KXDRV_DEFINE(tInterfaceProxy_rfplat, "tInterfaceProxy_rfplat", KXDRV_MODULE_LINE, __VA_ARGS__)
#define KXDRV_DEFINE_ROUTING(...) \
  KXDRV_DEFINE(tInterfaceProxy_routing, "tInterfaceProxy_routing", KXDRV_ROUTING_LINE, __VA_ARGS__)
#define KXDRV_DEFINE_VISA(...)                                                                       \
  KXDRV_DEFINE(tInterfaceProxy_visapxipluginapalcodegen, "tInterfaceProxy_visapxipluginapalcodegen", \
               KXDRV_VISA_LINE, __VA_ARGS__)

    KXDRV_METHODS_rfplat(KXDRV_DEFINE_RFPLAT) KXDRV_METHODS_routing(KXDRV_DEFINE_ROUTING)
        KXDRV_METHODS_visapxipluginapalcodegen(KXDRV_DEFINE_VISA)

            tInterfaceProxy_rfplat::~tInterfaceProxy_rfplat() {
  // The device file is closed in the derived destructor body, while the whole proxy object is
  // still alive.
  tDeviceInterfaceProxy::close();
}
tInterfaceProxy_routing::~tInterfaceProxy_routing() { tDeviceInterfaceProxy::close(); }
tInterfaceProxy_visapxipluginapalcodegen::~tInterfaceProxy_visapxipluginapalcodegen() {
  tDeviceInterfaceProxy::close();
}

}  // namespace vrkhal
