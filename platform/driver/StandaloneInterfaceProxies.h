// Proxies of a single driver interface over a device file of their own. Each sends the
// requests and blocks of the module proxy's like-numbered method and reports under its
// own generated header's name.
#pragma once

#include "platform/driver/InterfaceProxies.h"

namespace vrkhal {

class tInterfaceProxy_rfplat : public nKXAPAL000::tDeviceInterfaceProxy, public iInterfaceProxy_rfplat {
 public:
  tInterfaceProxy_rfplat() = default;
  ~tInterfaceProxy_rfplat() override;
  KXDRV_METHODS_rfplat(KXDRV_OVERRIDE)
};

class tInterfaceProxy_routing : public nKXAPAL000::tDeviceInterfaceProxy, public iInterfaceProxy_routing {
 public:
  tInterfaceProxy_routing() = default;
  ~tInterfaceProxy_routing() override;
  KXDRV_METHODS_routing(KXDRV_OVERRIDE)
};

class tInterfaceProxy_visapxipluginapalcodegen : public nKXAPAL000::tDeviceInterfaceProxy,
                                                 public iInterfaceProxy_visapxipluginapalcodegen {
 public:
  tInterfaceProxy_visapxipluginapalcodegen() = default;
  ~tInterfaceProxy_visapxipluginapalcodegen() override;
  KXDRV_METHODS_visapxipluginapalcodegen(KXDRV_OVERRIDE)
};

namespace drv {

// Lines of the stand-alone routing and VISA PXI proxies; 0 for a method they lack.
constexpr uint32_t routingAloneLine(uint32_t method) {
#define KXDRV_L(no, ln) \
  if (method == no) return ln;
  KXDRV_ALONE_LINES_routing(KXDRV_L)
#undef KXDRV_L
      return 0;
}
constexpr uint32_t visaAloneLine(uint32_t method) {
#define KXDRV_L(no, ln) \
  if (method == no) return ln;
  KXDRV_ALONE_LINES_visapxipluginapalcodegen(KXDRV_L)
#undef KXDRV_L
      return 0;
}

}  // namespace drv
}  // namespace vrkhal
