// The FPGA-device framework's three entry points, compiled into the deliverable itself where
// the export macro gives them default visibility. No exception leaves.
#include "fpga/plugin/PluginState.h"
#include "kxzel/DeviceList.h"

extern "C" {

int32_t kxzel_initializePlugin(void) { return kxzel::initializePlugin(); }

int32_t kxzel_getPluginInterface(int32_t version, kxzel::IDeviceList** out) {
  return kxzel::getPluginInterface(version, out);
}

int32_t kxzel_finalizePlugin(void) { return kxzel::finalizePlugin(); }

}  // extern "C"
