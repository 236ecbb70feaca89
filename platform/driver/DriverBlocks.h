// The request blocks of every driver method, generated from the method tables:
// vrkhal::blocks::<operation> with In, Out, Ret, kRequest and kLine.
#pragma once

#include "platform/driver/MethodTableMacros.h"
#include "platform/driver/MethodTables_atomiczelddk.h"
#include "platform/driver/MethodTables_basecard_settings_lo.h"
#include "platform/driver/MethodTables_config.h"
#include "platform/driver/MethodTables_listmode_reservation.h"
#include "platform/driver/MethodTables_rfplat.h"
#include "platform/driver/MethodTables_routing_arm_visa.h"

// Every interface of the module proxy, in the order of its bases: X(family).
#define KXDRV_MODULE_INTERFACES(X) \
  X(rfplat)                        \
  X(RFConfigV1)                    \
  X(arm)                           \
  X(BasecardConfigV1)              \
  X(LOConfigV1)                    \
  X(routing)                       \
  X(listmode)                      \
  X(visapxipluginapalcodegen)      \
  X(reservation)                   \
  X(varnLo)                        \
  X(settingsHal)

namespace vrkhal {
namespace blocks {

KXDRV_METHODS_rfplat(KXDRV_BLOCKS) KXDRV_METHODS_RFConfigV1(KXDRV_BLOCKS) KXDRV_METHODS_arm(KXDRV_BLOCKS)
    KXDRV_METHODS_BasecardConfigV1(KXDRV_BLOCKS) KXDRV_METHODS_LOConfigV1(KXDRV_BLOCKS)
        KXDRV_METHODS_routing(KXDRV_BLOCKS) KXDRV_METHODS_listmode(KXDRV_BLOCKS)
            KXDRV_METHODS_visapxipluginapalcodegen(KXDRV_BLOCKS) KXDRV_METHODS_reservation(KXDRV_BLOCKS)
                KXDRV_METHODS_varnLo(KXDRV_BLOCKS) KXDRV_METHODS_settingsHal(KXDRV_BLOCKS)

// The FPGA-device interface (0x83), a proxy of its own.
// clang-format off
#define KXDRV_X(family) KXDRV_METHODS_##family(KXDRV_BLOCKS)
KXDRV_ATOMICZELDDK_INTERFACES(KXDRV_X)
#undef KXDRV_X
// clang-format on

}  // namespace blocks
}  // namespace vrkhal
