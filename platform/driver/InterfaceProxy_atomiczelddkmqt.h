// The FPGA-device driver interface (0x83): one abstract class per sub-interface, the
// interface that joins them, and the generated proxy over one device file of the driver.
#pragma once

#include "platform/driver/DeviceInterfaceProxy.h"
#include "platform/driver/DriverBlocks.h"

namespace vrkhal {

KXDRV_ATOMICZELDDK_INTERFACES(KXDRV_INTERFACE_CLASS)

class iInterfaceProxy_atomiczelddk : public virtual nKXAPAL000::iInterfaceProxy,
                                     public virtual iInterfaceProxy_atomiczelddk_attribute,
                                     public virtual iInterfaceProxy_atomiczelddk_configuration,
                                     public virtual iInterfaceProxy_atomiczelddk_io,
                                     public virtual iInterfaceProxy_atomiczelddk_irq,
                                     public virtual iInterfaceProxy_atomiczelddk_fifo,
                                     public virtual iInterfaceProxy_atomiczelddk_flash,
                                     public virtual iInterfaceProxy_atomiczelddk_p2p {};

class iInterfaceProxy_atomiczelddkmqt : public virtual nKXAPAL000::iInterfaceProxy,
                                        public virtual iInterfaceProxy_atomiczelddk {};

// Closed until opened; the destructor closes the device file. Its own table holds the
// buffer transfer (method 10) ahead of the other methods, which follow in method order.
class tInterfaceProxy_atomiczelddkmqt : public nKXAPAL000::tDeviceInterfaceProxy,
                                        public iInterfaceProxy_atomiczelddkmqt {
 public:
  tInterfaceProxy_atomiczelddkmqt() = default;
  ~tInterfaceProxy_atomiczelddkmqt() override;

  // clang-format off
  KXDRV_METHODS_atomiczelddk_attributeTransfer(KXDRV_OVERRIDE)
  KXDRV_METHODS_atomiczelddk_attributeValues(KXDRV_OVERRIDE)
  KXDRV_METHODS_atomiczelddk_configuration(KXDRV_OVERRIDE)
  KXDRV_METHODS_atomiczelddk_io(KXDRV_OVERRIDE)
  KXDRV_METHODS_atomiczelddk_irq(KXDRV_OVERRIDE)
  KXDRV_METHODS_atomiczelddk_fifo(KXDRV_OVERRIDE)
  KXDRV_METHODS_atomiczelddk_flash(KXDRV_OVERRIDE)
  KXDRV_METHODS_atomiczelddk_p2p(KXDRV_OVERRIDE)
  // clang-format on
};

}  // namespace vrkhal
