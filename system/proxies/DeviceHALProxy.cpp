/*
 * Opens the library's device from the descriptor and subsystem instance, after checking that both
 * open and close are bound, and keeps the handle that the open fills in; the destructor closes
 * that handle. getContext asks the library for the context of one kind and index. It starts from
 * null, so a result the library never writes comes back as null.
 */
#include "system/proxies/DeviceHALProxy.h"

#include "system/proxies/ProxyPattern.h"

namespace devicehal {

DeviceHALProxy::DeviceHALProxy(devicehaldynlib::DeviceHALInterface* table, const char* descriptor,
                               const char* subsystemInstance)
    : bindingTable_(table) {
  kxsysproxy::requireBound(bindingTable_->has_device_open() && bindingTable_->has_device_close(),
                           KXSYS_PROXY_SITE("DeviceHALProxy", __LINE__, kxapalerr_resourceNotFound));
  kxsysproxy::checkCode(bindingTable_->device_open(descriptor, subsystemInstance, &sessionHandle_),
                        KXSYS_PROXY_SITE("DeviceHALProxy", __LINE__, retCode));
}

DeviceHALProxy::~DeviceHALProxy() { bindingTable_->device_close(sessionHandle_); }

void* DeviceHALProxy::getContext(uint32_t kind, uint8_t index) {
  kxsysproxy::requireBound(bindingTable_->has_device_getContext(),
                           KXSYS_PROXY_SITE("DeviceHALProxy", __LINE__, kxapalerr_resourceNotFound));
  void* context = nullptr;
  kxsysproxy::checkCode(bindingTable_->device_getContext(sessionHandle_, kind, index, &context),
                        KXSYS_PROXY_SITE("DeviceHALProxy", __LINE__, retCode));
  return context;
}

}  // namespace devicehal
