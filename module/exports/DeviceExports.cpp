// The device family: the entry to the module HAL. A device handle is the device session's
// address; its contexts are the sub-sessions the other families open from.
#include "device.h"
#include "families/ErrorHandling.h"
#include "module/device/DeviceHALSession.h"

using kxhalutil::checkNotNull;
using kxhalutil::returnCode;

extern "C" {

int32_t device_open(const char* descriptor, const char* subsystemInstance, void** deviceOut) {
  return returnCode([&] {
    checkNotNull(descriptor);
    checkNotNull(subsystemInstance);
    checkNotNull(deviceOut);
    *deviceOut = nullptr;
    const kx7402hal::SubsystemInstanceType type = kx7402hal::subsystemInstanceTypeFromText(subsystemInstance);
    // A failing construction releases what it made before the exception leaves it.
    auto* session = new kx7402hal::DeviceHALSession(type, descriptor);
    *deviceOut = kx7402hal::handleFromSession(session);
  });
}

int32_t device_getContext(void* device, uint32_t kind, uint8_t index, void** contextOut) {
  return returnCode([&] {
    if (contextOut == nullptr) {
      KXHAL_RAISE_WITH(kxapalerr_invalidParameter, [](kxerr_Status& status) {
        kxerr_addStringMember(&status, kxerr_getJsonCursor(&status, 0), "getContext", "contextOut is NULL");
      });
    }
    kx7402hal::DeviceHALSession& session = kx7402hal::sessionRefFromHandle(device);
    *contextOut = session.getContext(kind, index);
  });
}

void device_close(void* device) {
  kxhalutil::closing([&] { delete kx7402hal::sessionPtrFromHandle(device); });
}

}  // extern "C"
