// The module's driver proxy: all eleven driver interfaces over one device file.
#pragma once

#include "platform/driver/InterfaceProxies.h"

namespace vrkhal {

class tInterfaceProxy_kx7402k : public nKXAPAL000::tDeviceInterfaceProxy, public iInterfaceProxy_kx7402k {
 public:
  tInterfaceProxy_kx7402k() = default;
  ~tInterfaceProxy_kx7402k() override;

#define KXDRV_X(family) KXDRV_METHODS_##family(KXDRV_OVERRIDE)
  KXDRV_MODULE_INTERFACES(KXDRV_X)
#undef KXDRV_X
};

}  // namespace vrkhal
