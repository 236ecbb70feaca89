// What every generated proxy method shares: one driver request and the merge of its
// outcome into the caller's status.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/driver/DeviceInterfaceProxy.h"

namespace vrkhal {
namespace drv {

// Component the proxies report the driver's code with.
constexpr const char* kProxyComponent = "kx7402hal";

// Sends one request over the proxy's transport; the caller's status holds no error (the
// methods return before packing otherwise). A failed system call sets its code there and
// gives false: the caller then writes no result. No second record: this runs on every call.
inline bool transact(nKXAPAL000::iInterfaceProxy& proxy, uint32_t request, const void* in, uint32_t inSize,
                     void* out, uint32_t outSize, nKXAPALS100::tStatus& status) {
  proxy.call(request, in, inSize, out, outSize, status);
  return status.code >= 0;
}

// The driver's int32 code, sign-extended, under the status precedence.
inline void takeDriverCode(nKXAPALS100::tStatus& status, int32_t code, const char* file, uint32_t line) {
  if (code != 0) status.setCode(static_cast<int64_t>(code), kProxyComponent, file, line);
}

template <class Ret, class Out>
inline Ret resultOf(const Out& out) {
  if constexpr (std::is_void_v<Ret>) {
    static_cast<void>(out);
    return;
  } else {
    return out.result;
  }
}

}  // namespace drv
}  // namespace vrkhal

#define KXDRV_MODULE_LINE(Blk, no) Blk::kLine
