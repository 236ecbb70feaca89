#include "visaplugin/PluginHelper.h"

#include <algorithm>

#include "families/ErrorSite.h"
#include "platform/base/Immortal.h"
#include "platform/error/Exception.h"
#include "visaplugin/PpiCodes.h"

namespace visapxipluginapalcodegen {

const char* const kInterfaceClassName = "varn_kx7402k";

PluginState& pluginState() {
  // Never destroyed: a host thread may still be inside an entry point while the process
  // exits. The system closes the device files of sessions still listed when it ends.
  return kxhtl::immortal<PluginState>();
}

std::shared_ptr<PluginSession> findSession(void* handle) {
  PluginState& state = pluginState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.initializationCount <= 0) KXHAL_RAISE(kPpiNotInitialised);
  const auto address = static_cast<PluginSession*>(handle);
  const auto found = std::lower_bound(state.sessions.begin(), state.sessions.end(), address,
                                      [](const SessionEntry& e, PluginSession* a) { return e.address < a; });
  if (found == state.sessions.end() || found->address != address) KXHAL_RAISE(kPpiInvalidSession);
  return found->session;
}

PciLocation readPciLocation(vrkhal::nKXAPAL000::tDeviceInterfaceIterator& interfaces) {
  PciLocation location;
  kxerr::ApalStatusThrower status;
  interfaces.getBusProperty("pciBusNumber", &location.bus, 4, nullptr, status);
  interfaces.getBusProperty("pciDeviceNumber", &location.device, 4, nullptr, status);
  interfaces.getBusProperty("pciFunctionNumber", &location.function, 4, nullptr, status);
  return location;
}

void getDeviceIds(int32_t capacity, uint64_t* ids, uint16_t* flags, int32_t* count) {
  std::vector<uint64_t> found;
  {
    kxerr::ApalStatusThrower status;
    vrkhal::nKXAPAL000::tDeviceInterfaceIterator interfaces(kInterfaceClassName, status);
    if (status.code >= 0) {
      forEachLocatedInterface(interfaces, [&](const PciLocation& location) {
        found.push_back(makeDeviceId(0, location.bus, location.device, location.function));
        return false;
      });
    }
  }
  *count = static_cast<int32_t>(found.size());
  if (static_cast<int64_t>(found.size()) > capacity) KXHAL_RAISE(kPpiInvalidCount);
  for (size_t i = 0; i < found.size(); ++i) ids[i] = found[i];
  if (flags != nullptr)
    for (size_t i = 0; i < found.size(); ++i) flags[i] = 1;
}

}  // namespace visapxipluginapalcodegen
