// A generated driver proxy that is open for its whole life: built from a device-interface
// path, it opens the device file at once and throws when that fails; destroyed, it closes it.
#pragma once

#include <memory>
#include <string>

#include "platform/driver/DeviceInterfaceProxy.h"
#include "platform/error/Exception.h"

namespace kxzel {

template <class Proxy>
class AutoOpenCloseInterfaceProxy : public Proxy {
 public:
  explicit AutoOpenCloseInterfaceProxy(const std::string& path) {
    nKXAPALS100::tStatus status;
    vrkhal::nKXAPAL000::tDeviceInterfaceProxy::open(path.c_str(), status);
    if (status.isFatal()) {
      // The failed open left no descriptor: the bases close nothing on the way out.
      kxerr_Status local = kxerr::freshStatus();
      kxerr::convertApalStatus(status, local);
      kxerr::throwStatus(local);
    }
  }
  ~AutoOpenCloseInterfaceProxy() override { vrkhal::nKXAPAL000::tDeviceInterfaceProxy::close(); }

  // Held by a shared pointer whose deleter deletes the object; a shared reference to any of
  // its interfaces keeps it (and its device file) alive.
  static std::shared_ptr<AutoOpenCloseInterfaceProxy> create(const std::string& path) {
    return std::shared_ptr<AutoOpenCloseInterfaceProxy>(new AutoOpenCloseInterfaceProxy(path));
  }
};

}  // namespace kxzel
