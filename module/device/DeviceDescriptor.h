// The JSON device descriptor a device is opened with, and the subsystem-instance text.
// Keys are found without regard to ASCII case; a key whose value has another JSON type
// than the one asked for counts as absent, so a malformed descriptor degrades to defaults
// (or to the -52003 of a required key) and never to a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/JsonUtils.h"

namespace kx7402hal {

// The side of the module a device session serves.
enum SubsystemInstanceType : uint32_t {
  kSubsystemInstanceAI = 1,    // "ai/", acquisition
  kSubsystemInstanceAO = 2,    // "ao/", generation
  kSubsystemInstanceNone = 3,  // "none"
};

// The type named by a subsystem-instance text: "none", or "ai/" or "ao/" optionally followed
// by a number that must be 0. Anything unrecognised throws std::runtime_error
// ("invalid SubsystemInstance type!", -52003 at the boundary); a number other than 0 throws
// -52005. `text` must not be NULL.
SubsystemInstanceType subsystemInstanceTypeFromText(const char* text);

// A decimal text as strtol reads it in base 10, kept as 32 bits; no leading digits give 0.
int32_t decimalFromText(const char* text);

class DeviceDescriptor {
 public:
  // One element of "childrenDevices".
  struct Child {
    std::string resourceName;
    int32_t pid = 0;
    int32_t slotNumber = 0;
  };

  // NULL or a text that does not parse leaves no tree: every key is then absent.
  explicit DeviceDescriptor(const char* json);

  bool parsed() const { return tree_ != nullptr; }
  // The string value of `key`, or NULL when absent or not a string. Valid while this lives.
  const char* text(const char* key) const;
  std::string textOr(const char* key, const char* fallback) const;
  // True only for the string "true" exactly.
  bool flag(const char* key) const;
  // The decimal string value of `key`; 0 when absent.
  int32_t decimal(const char* key) const;
  // The string "resourceName" of the object under `key`; "" when either is absent.
  std::string nestedResourceName(const char* key) const;
  // The objects of "childrenDevices" (other elements skipped); an object without a string
  // "resourceName" throws -52003.
  std::vector<Child> children() const;

 private:
  kxjsonlh::JsonPtr tree_;
};

}  // namespace kx7402hal
