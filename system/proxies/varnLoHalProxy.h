// The LO block family of a loaded HAL library. The family is not in the binding set: the
// proxy finds its seven functions by name in the library itself. Status style, with a
// failure met while another exception unwinds the stack dropped.
#pragma once

#include <cstdint>

#include "families/varnlo/varnLoHalInterface.h"
#include "varnLo.h"

namespace varnLo {

class varnLoHalProxy final : public varnLoHalInterface {
 public:
  // Looks the functions up in `library` and opens; a missing open or close throws the
  // lookup's -52005, a failing open its status.
  varnLoHalProxy(void* library, const char* resourceName, void* context);
  ~varnLoHalProxy() override;
  varnLoHalProxy(const varnLoHalProxy&) = delete;
  varnLoHalProxy& operator=(const varnLoHalProxy&) = delete;

  void sendMessage(uint64_t a, uint32_t b, uint32_t c, uint32_t d) override;
  void deploy(uint64_t a) override;
  void checkStatus(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint32_t e) override;
  void checkStatusWithContext(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint64_t e, uint32_t f,
                              uint32_t g) override;
  // The library's answer, also when its status was dropped.
  uint8_t waitUntilSettled(uint64_t a, uint32_t b, uint32_t c) override;

 private:
  decltype(&::varnLo_open) open_ = nullptr;
  decltype(&::varnLo_close) close_ = nullptr;
  decltype(&::varnLo_sendMessage) sendMessage_ = nullptr;
  decltype(&::varnLo_deploy) deploy_ = nullptr;
  decltype(&::varnLo_checkStatus) checkStatus_ = nullptr;
  decltype(&::varnLo_checkStatusWithContext) checkStatusWithContext_ = nullptr;
  decltype(&::varnLo_waitUntilSettled) waitUntilSettled_ = nullptr;
  void* sessionHandle_ = nullptr;
  // The open's code when it failed while unwinding: the proxy has no session, every
  // operation raises it and the destructor closes nothing.
  int32_t failedOpen_ = 0;
};

class varnLoHalNull final : public varnLoHalInterface {
 public:
  void sendMessage(uint64_t, uint32_t, uint32_t, uint32_t) override {}
  void deploy(uint64_t) override {}
  void checkStatus(uint64_t, uint32_t, uint64_t, uint32_t, uint32_t) override {}
  void checkStatusWithContext(uint64_t, uint32_t, uint64_t, uint32_t, uint64_t, uint32_t, uint32_t) override {}
  uint8_t waitUntilSettled(uint64_t, uint32_t, uint32_t) override { return 0; }
};

}  // namespace varnLo
