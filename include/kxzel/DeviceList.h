// The device list, its devices and change listeners as the FPGA-device framework calls them,
// and the plug-in's three entry points. The framework holds the calling contract: the order of
// the declarations below is its table, and the destructors come last.
#pragma once

#include <cstdint>

#include "kxhal_export.h"

namespace nKXAPALS100 {
struct tStatus;
}

namespace kxzel {

class IFpgaSession240;

// Told when the device set has been refreshed or the alias file has changed.
class IChangeNotificationHandler {
 public:
  virtual void notify() = 0;
  virtual ~IChangeNotificationHandler() = default;
};

class IDevice {
 public:
  virtual int32_t reserved0() = 0;  // answers 0
  virtual const char* getPersistentToken() = 0;
  virtual uint32_t getAddressWord() = 0;
  virtual void setDeviceNumber(uint32_t number, nKXAPALS100::tStatus& status) = 0;
  // 0xFFFFFFFF when it cannot be read.
  virtual uint32_t getDeviceNumber() = 0;
  virtual int32_t reserved5() = 0;  // answers 1
  virtual const char* getDefaultName() = 0;
  // Valid until the next getAlias or setAlias of this device; NULL when aliases are refused.
  virtual const char* getAlias() = 0;
  // mode 1 takes the alias from a device that holds it; otherwise that device is reported in
  // *conflicting (when asked) with -52013.
  virtual void setAlias(const char* alias, uint32_t mode, IDevice** conflicting, nKXAPALS100::tStatus& status) = 0;
  // Revisions 0 to 6; the caller owns the session and ends it with its destroy.
  virtual IFpgaSession240* createFpgaSession(uint32_t revision, nKXAPALS100::tStatus& status) = 0;
  virtual ~IDevice() = default;
};

class IDeviceList {
 public:
  virtual int32_t reserved0() = 0;  // answers 0
  virtual bool hasChanged() = 0;
  // Replaces every device: device pointers obtained before are invalid afterwards.
  virtual void refresh(nKXAPALS100::tStatus& status) = 0;
  virtual uint32_t getCount() = 0;
  // flag must be 0; the device stays owned by the list.
  virtual IDevice* getDevice(uint32_t index, int32_t flag, nKXAPALS100::tStatus& status) = 0;
  // Ends the devices and the list.
  virtual void release() = 0;
  virtual void addChangeListener(IChangeNotificationHandler* listener, nKXAPALS100::tStatus& status) = 0;
  virtual void removeChangeListener(IChangeNotificationHandler* listener) = 0;
  virtual ~IDeviceList() = default;
};

}  // namespace kxzel

KXHAL_EXTERN_C_BEGIN
// Once per user of the plug-in; 0 or a negative code.
KXHAL_EXPORT int32_t kxzel_initializePlugin(void);
// version 0 only; a new, empty device list in *out, freed with its release.
KXHAL_EXPORT int32_t kxzel_getPluginInterface(int32_t version, kxzel::IDeviceList** out);
// Once per successful initialisation; the last one ends the plug-in's objects and threads.
KXHAL_EXPORT int32_t kxzel_finalizePlugin(void);
KXHAL_EXTERN_C_END
