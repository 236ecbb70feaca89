// Set-up shared by the module tests: the deliverable loaded by name with its exports looked
// up, the simulated driver with the module's method tables and one device file under the
// module's proxy, the driver's call log filtered to one interface, and small record helpers.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"

// The body of a struct with one pointer per exported function of LIST (an X-macro list of
// names) and load(lib), which looks all of them up and tells whether every one was found.
#define KXMODTEST_EXPORT_FIELD(name) decltype(&::name) name = nullptr;
#define KXMODTEST_EXPORT_LOOKUP(name)                            \
  name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
  all = all && name != nullptr;
#define KXMODTEST_EXPORTS(LIST)   \
  LIST(KXMODTEST_EXPORT_FIELD)    \
  bool load(void* lib) {          \
    bool all = true;              \
    LIST(KXMODTEST_EXPORT_LOOKUP) \
    return all;                   \
  }

namespace kxmodtest {

inline void* openDeliverable(int mode = RTLD_NOW | RTLD_LOCAL) { return dlopen("libkx7402hal.so", mode); }

// Loads the deliverable into `lib` and looks up `exports` in it.
template <class Exports>
void loadDeliverable(void*& lib, Exports& exports, int mode = RTLD_NOW | RTLD_LOCAL) {
  lib = openDeliverable(mode);
  ASSERT_NE(lib, nullptr) << dlerror();
  ASSERT_TRUE(exports.load(lib));
}

// The simulated driver with the module's method tables, one device file "dev0" in `path`
// and the module's proxy opened on it.
inline void openSimulatedDevice(kxsim::SimDriver& sim, std::string& path,
                                std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k>& proxy) {
  ASSERT_TRUE(kxsim::interposerReached());
  kxsim::registerDriverTables();
  path = sim.addSimulatedInterface("dev0", "varn_kx7402k", "0");
  proxy = std::make_shared<vrkhal::tInterfaceProxy_kx7402k>();
  nKXAPALS100::tStatus status;
  proxy->open(path.c_str(), status);
  ASSERT_EQ(status.code, 0);
}

// The driver's calls of one interface, in order, and just their methods.
inline std::vector<kxsim::CallRecord> callsOf(const kxsim::SimDriver& sim, uint8_t interfaceId) {
  std::vector<kxsim::CallRecord> out;
  for (auto& c : sim.calls())
    if (c.interfaceId == interfaceId) out.push_back(c);
  return out;
}
inline std::vector<uint8_t> methodsOf(const kxsim::SimDriver& sim, uint8_t interfaceId) {
  std::vector<uint8_t> out;
  for (auto& c : sim.calls())
    if (c.interfaceId == interfaceId) out.push_back(c.method);
  return out;
}

template <class T>
T fieldAt(const std::vector<uint8_t>& block, size_t offset) {
  T v{};
  if (offset + sizeof(T) <= block.size()) std::memcpy(&v, block.data() + offset, sizeof(T));
  return v;
}

// The words as the driver receives them, little-endian.
inline std::vector<uint8_t> bytesOf(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return out;
}

// The code of what `body` throws, 0 when it returns; `detail` receives the JSON detail.
template <class Body>
int32_t codeOf(Body&& body, std::string* detail = nullptr) {
  try {
    body();
    return 0;
  } catch (const kxerr::Exception& e) {
    if (detail != nullptr) *detail = e.what();
    return e.status.code;
  }
}

// A caller's status that frees its detail.
struct CallerStatus : kxerr_Status {
  CallerStatus() : kxerr_Status(kxerr::freshStatus()) {}
  ~CallerStatus() { kxerr::releaseStatus(*this); }
  std::string json() const { return kxerr_Status::json != nullptr ? std::string(kxerr_Status::json) : ""; }
};

}  // namespace kxmodtest
