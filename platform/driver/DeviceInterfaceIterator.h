// Enumeration of the kernel driver's device-interface entries of one interface class under
// "/proc/driver/kx/", with their device-file paths and the devices' property files.
#pragma once

#include <glob.h>

#include <cstddef>

#include "platform/driver/BasicString.h"
#include "platform/driver/DeviceInterfaceProxy.h"

namespace vrkhal {
namespace nKXAPAL000 {

class tDeviceInterfaceIterator {
 public:
  // Enumerates at once; the cursor then stands on the first match, or there is none.
  tDeviceInterfaceIterator(const char* interfaceClass, tStatus& status);
  ~tDeviceInterfaceIterator();
  tDeviceInterfaceIterator(const tDeviceInterfaceIterator&) = delete;
  tDeviceInterfaceIterator& operator=(const tDeviceInterfaceIterator&) = delete;

  bool isEnd() const;
  void next();  // past the last match it stays at the end

  // Device-file path of the current match; -52006 when there is none.
  void getInterfacePath(tInterfacePath& out, tStatus& status);

  // Raw bytes of a property file of the current match's device. sizeOut (when not NULL)
  // receives the content's size; a NULL or too small buffer gives -52019.
  void getBusProperty(const char* name, void* buffer, size_t bufferSize, size_t* sizeOut, tStatus& status);
  void getDeviceProperty(const char* name, void* buffer, size_t bufferSize, size_t* sizeOut, tStatus& status);
  void readProperty(const char* group, const char* name, void* buffer, size_t bufferSize, size_t* sizeOut,
                    tStatus& status);

  // Name of the device directory of the current match; -52006 when there is none.
  void getDeviceName(tBasicString& out, tStatus& status);

 private:
  glob_t glob_{};
  bool globbed_ = false;
  char** cursor_ = nullptr;
};

// Splits a device-node name "prefix\class\rest" in place: first = prefix, second = class.
// Both outputs stay NULL unless the name has two backslashes; the name is cut at its first
// backslash whenever it has one.
void splitDeviceNodeName(char* name, char** first, char** second);

}  // namespace nKXAPAL000
}  // namespace vrkhal
