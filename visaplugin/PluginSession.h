// One device opened for the VISA host: the device file of its driver interface 0x85, with
// the identity read when it was opened.
#pragma once

#include <cstdint>

#include "platform/driver/DeviceInterfaceIterator.h"
#include "platform/driver/StandaloneInterfaceProxies.h"

namespace visapxipluginapalcodegen {

class PluginSession : public vrkhal::tInterfaceProxy_visapxipluginapalcodegen {
 public:
  // Finds the interface at that PCI location, opens it and starts a driver session; throws
  // kxerr::Exception (the device file closed again) when any of that fails.
  PluginSession(int32_t domain, uint32_t bus, uint32_t device, uint32_t function);
  // Ends the driver session, then closes the device file; reports nothing.
  ~PluginSession() override;

  void getAttribute(uint32_t attribute, void* value) const;
  void getSpaceInfo(uint32_t space, int16_t* kind, uint64_t* base, uint64_t* size);
  void blockRead(uint32_t space, uint64_t offset, uint32_t transferParameter, uint16_t flag, void* buffer,
                 uint64_t count, uint32_t mode);
  void blockWrite(uint32_t space, uint64_t offset, uint32_t transferParameter, uint16_t flag, const void* buffer,
                  uint64_t count, uint32_t mode);

  uint32_t manufacturerId = 0;
  uint32_t modelCode = 0;
  char manufacturerName[256] = {};
  char modelName[256] = {};

 private:
  // Best effort: a property that cannot be read leaves its field as it was.
  void readIdentity(vrkhal::nKXAPAL000::tDeviceInterfaceIterator& interfaces);
};

}  // namespace visapxipluginapalcodegen
