// The generated driver interface classes: one pure operation per driver method, in
// ascending method number, after the operations of iInterfaceProxy.
#pragma once

#include "platform/driver/DeviceInterfaceProxy.h"
#include "platform/driver/DriverBlocks.h"

namespace vrkhal {

KXDRV_MODULE_INTERFACES(KXDRV_INTERFACE_CLASS)

// All eleven interfaces of the module's one device file.
class iInterfaceProxy_kx7402k : public virtual nKXAPAL000::iInterfaceProxy,
                                public virtual iInterfaceProxy_rfplat,
                                public virtual iInterfaceProxy_RFConfigV1,
                                public virtual iInterfaceProxy_arm,
                                public virtual iInterfaceProxy_BasecardConfigV1,
                                public virtual iInterfaceProxy_LOConfigV1,
                                public virtual iInterfaceProxy_routing,
                                public virtual iInterfaceProxy_listmode,
                                public virtual iInterfaceProxy_visapxipluginapalcodegen,
                                public virtual iInterfaceProxy_reservation,
                                public virtual iInterfaceProxy_varnLo,
                                public virtual iInterfaceProxy_settingsHal {};

}  // namespace vrkhal
