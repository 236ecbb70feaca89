// What a family handle is in the module HAL. For every family but the RF platform, a handle
// is the device session's own context: the open hands the context back unchanged and the
// close leaves it to the device session, which deletes its sub-sessions at device_close. An
// RF platform handle is a session of its own on its own device file: rfplat::createInstance
// makes it and the close deletes it.
#include "families/basecard/BasecardConfigV1Hooks.h"
#include "families/dataaccess/DataAccessHooks.h"
#include "families/listmode/ListModeHooks.h"
#include "families/loconfig/LOConfigV1Hooks.h"
#include "families/reservation/ReservationHooks.h"
#include "families/rfconfig/RFConfigV1Hooks.h"
#include "families/rfplat/RFPlatHooks.h"
#include "families/routing/RoutingHalHooks.h"
#include "families/selfcal/SelfCalHooks.h"
#include "families/settings/SettingsHalHooks.h"
#include "families/varnlo/VarnLoHooks.h"
#include "module/selfcal/TaskQueue.h"

// The handle is the context.
#define KXMODULE_CONTEXT_HOOKS(ns)                                     \
  namespace ns {                                                       \
  void* openSession(const char*, void* context) { return context; }    \
  void closeSession(void*) {}                                          \
  }

KXMODULE_CONTEXT_HOOKS(RFConfigV1)
KXMODULE_CONTEXT_HOOKS(LOConfigV1)
KXMODULE_CONTEXT_HOOKS(BasecardConfigV1)
KXMODULE_CONTEXT_HOOKS(settingshal)
KXMODULE_CONTEXT_HOOKS(varnLo)
KXMODULE_CONTEXT_HOOKS(listmodehal)
KXMODULE_CONTEXT_HOOKS(reservationhal)
KXMODULE_CONTEXT_HOOKS(dataaccesshal)
KXMODULE_CONTEXT_HOOKS(routinghal)
KXMODULE_CONTEXT_HOOKS(selfcalhal)

namespace rfplat {

void closeSession(void* handle) {
  if (handle != nullptr) delete static_cast<RFPlatInterface*>(handle);
}

}  // namespace rfplat

namespace selfcalhal {

// The worker pool starts when the library is loaded; this reference keeps its definition
// in the library even while no session code refers to it.
[[gnu::used]] static ExpandableThreadedTaskQueue& (*const kProcessPool)() = &processTaskQueue;

}  // namespace selfcalhal
