// Test doubles for the driver proxies: a transport that records what a proxy sends and
// answers with scripted output bytes, and the registration of the method tables with the
// simulated driver.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"
#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "platform/driver/MethodTable.h"
#include "platform/driver/StandaloneInterfaceProxies.h"

namespace kxtest {

struct SentRequest {
  uint32_t request = 0;
  std::vector<uint8_t> input;
  uint32_t outputSize = 0;
};

// Replaces the ioctl transport of proxy class P: records each request and fills the
// output block from `reply` (as many bytes as fit), leaving the rest as the proxy set it.
template <class P>
class RecordingProxy : public P {
 public:
  std::vector<SentRequest> sent;
  std::vector<uint8_t> reply;
  std::vector<uint8_t> outputSeen;  // the output block as the proxy handed it over

  uint32_t call(uint32_t request, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                nKXAPALS100::tStatus&) override {
    const auto* in = static_cast<const uint8_t*>(input);
    sent.push_back(SentRequest{request, std::vector<uint8_t>(in, in + inputSize), outputSize});
    auto* out = static_cast<uint8_t*>(output);
    outputSeen.assign(out, out + outputSize);
    const size_t n = reply.size() < outputSize ? reply.size() : outputSize;
    if (n > 0) std::memcpy(out, reply.data(), n);
    return outputSize;
  }
};

inline void putU32(std::vector<uint8_t>& b, size_t offset, uint32_t v) {
  if (b.size() < offset + 4) b.resize(offset + 4);
  std::memcpy(b.data() + offset, &v, 4);
}
inline void putU64(std::vector<uint8_t>& b, size_t offset, uint64_t v) {
  if (b.size() < offset + 8) b.resize(offset + 8);
  std::memcpy(b.data() + offset, &v, 8);
}

// Generic calls of every method of an interface with zero arguments, generated from the
// method lists; the golden tables then say what each call must send.
template <class P>
struct Invoker {
  const char* name;
  std::function<void(P&, nKXAPALS100::tStatus&)> invoke;
};

#define KXDRV_TLOCAL_I(T, n) T n{};
#define KXDRV_TLOCAL_A(n) const void* n = nullptr;
#define KXDRV_TLOCAL_AN(n, cnt, es) const void* n = nullptr;
#define KXDRV_TLOCAL_AR(n, bytes) const void* n = nullptr;
#define KXDRV_TLOCAL_B(n) void* n = nullptr;
#define KXDRV_TLOCAL_R(T, n) T n{};
#define KXDRV_TLOCAL_D(n) ::rfplat::ModuleDescriptor n{};
#define KXDRV_TLOCAL_O(T, n) T n{};
#define KXDRV_TLOCAL_IO(T, n) T n{};
#define KXDRV_TLOCAL_RET(T)
#define KXDRV_TLOCAL_WIO(n) uint64_t n = 0;
#define KXDRV_TLOCAL_WO(n) uint64_t n = 0;
#define KXDRV_TLOCAL_WI(n) uint64_t n = 0;
#define KXDRV_TLOCAL_OP(T, n) \
  T n##Target{};              \
  T* n = &n##Target;
#define KXDRV_TLOCAL_V(_)

#define KXTEST_INVOKER(IFACE, no, name, dir, line, ...)                \
  out.push_back({#name, [](P& p, nKXAPALS100::tStatus& s) {            \
                   KXDRV_FOR_FIELDS(TLOCAL, __VA_ARGS__)               \
                   (void)p.name(KXDRV_FOR_FIELDS(ARG, __VA_ARGS__) s); \
                 }});

#define KXTEST_INVOKER_LOCAL(IFACE, no, name, dir, line, ...) \
  out.push_back({#name, [](P& p, nKXAPALS100::tStatus&) {     \
                   KXDRV_FOR_FIELDS(TLOCAL, __VA_ARGS__)      \
                   p.name(KXDRV_LOCAL_ARGS(__VA_ARGS__));     \
                 }});

#define KXTEST_INVOKERS(family)                        \
  template <class P>                                   \
  std::vector<Invoker<P>> invokers_##family() {        \
    std::vector<Invoker<P>> out;                       \
    KXDRV_METHODS_##family(KXTEST_INVOKER) return out; \
  }
KXDRV_MODULE_INTERFACES(KXTEST_INVOKERS)
KXDRV_ATOMICZELDDK_INTERFACES(KXTEST_INVOKERS)
#undef KXTEST_INVOKERS

}  // namespace kxtest
