// Fuzzes the reading of a device descriptor and of the subsystem-instance text: every
// key the module reads, as the device session reads it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "module/device/DeviceDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the terminator is caught.
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  try {
    kx7402hal::DeviceDescriptor descriptor(text.data());
    for (const char* key : {"sessionUID", "resourceName", "deviceInterfacePath", "bitfilePath", "bitfileName",
                            "zelItemName", "sessionClientName", "reservationClientID"}) {
      const char* value = descriptor.text(key);
      if (value != nullptr) (void)strlen(value);
    }
    (void)descriptor.flag("isCalSession");
    (void)descriptor.flag("calledFromKorin");
    (void)descriptor.decimal("pid");
    (void)descriptor.decimal("reservationClientID");
    (void)descriptor.nestedResourceName("lo");
    (void)descriptor.nestedResourceName("bb");
    (void)descriptor.children();
  } catch (const std::exception&) {
  }
  try {
    (void)kx7402hal::subsystemInstanceTypeFromText(text.data());
  } catch (const std::exception&) {
  }
  (void)kx7402hal::decimalFromText(text.data());
  return 0;
}
