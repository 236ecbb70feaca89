// The digital-gain family: return-code wrappers whose handle is the device's gain object for
// one index, handed out by device_getContext; pointer arguments are checked before the handle.
#include "digitalgain.h"
#include "families/ErrorHandling.h"
#include "system/SystemCodes.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/DSPControlInterfaces.h"

namespace digitalgainhal {

using GainInterface = kxdspcontrol_interfaces::v1::iqGain::HWControlInterface;

// The context is the object: nothing to look up.
void* openSession(const char*, void* context) { return context; }
void closeSession(void*) {}
GainInterface& sessionFromHandle(void* handle) { return kxsysexport::checkedHandle<GainInterface>(handle); }

}  // namespace digitalgainhal

using digitalgainhal::sessionFromHandle;
using kxhalutil::returnCode;
using kxsysexport::checkedReturnCode;

extern "C" {

int32_t digitalgain_open(const char* deviceJson, void* context, void** handleOut) {
  return kxhalutil::openFamily(
      handleOut, KXSYS_SITE_AT("DigitalGainHALImpl", __LINE__, KXHAL_COMPONENT, kxapalerr_invalidParameter),
      [&]() -> void* { return digitalgainhal::openSession(deviceJson, context); });
}

void digitalgain_close(void* handle) {
  kxhalutil::closing([&] { digitalgainhal::closeSession(handle); });
}

int32_t digitalgain_getFxpConfigs(void* handle, GainFxpConfigs* fxpConfigs) {
  return checkedReturnCode({fxpConfigs}, [&] { sessionFromHandle(handle).getFxpConfigs(*fxpConfigs); });
}

int32_t digitalgain_deployGainSettings(void* handle, const void* settings) {
  return checkedReturnCode({settings}, [&] {
    sessionFromHandle(handle).deployGainSettings(
        *static_cast<const kxdspcontrol_interfaces::v1::iqGain::GainSettings*>(settings));
  });
}

// Message 1 is the block's message, 2 its second one; nothing else is sent.
int32_t digitalgain_sendMessage(void* handle, uint32_t message) {
  return returnCode([&] {
    auto& gain = sessionFromHandle(handle);
    if (message == 1) {
      gain.sendMessage(kxdspcontrol_interfaces::v1::Message::kDefault);
    } else if (message == 2) {
      gain.sendMessageTwo();
    } else {
      kxhalutil::invalidParameter(
          KXSYS_SITE_AT("DigitalGainHALImpl", __LINE__, KXHAL_COMPONENT, kxapalerr_invalidParameter));
    }
  });
}

}  // extern "C"
