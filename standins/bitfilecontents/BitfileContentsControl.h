// Test control of the bitfile-contents library stand-in ("kxExCompUtil.dll"). Its one function
// getBFcontents answers from a table of resource names that a test fills; every call is
// logged. Everything here is exported from the stand-in itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxbfcsim {

struct Call {
  std::string resourceName;  // "" for NULL
  bool resourceNameNull = false;
  int isCalSession = 0;
};

// No contents known, return value 0, empty log.
void reset();
// getBFcontents for exactly this resource name (and any isCalSession) hands out `contents`.
// The text stays valid until the next reset or a new setContents of that name.
void setContents(const std::string& resourceName, const std::string& contents);
// What getBFcontents returns (whatever it found).
void setReturnValue(int32_t value);
std::vector<Call> calls();

}  // namespace kxbfcsim
