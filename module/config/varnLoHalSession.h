// The module's LO block session: each operation is one call of the driver's LO block
// interface, a failing status thrown as an exception.
#pragma once

#include <memory>

#include "families/varnlo/varnLoHalInterface.h"
#include "platform/driver/InterfaceProxies.h"

namespace varnLo {

class varnLoHalSession : public varnLoHalInterface {
 public:
  explicit varnLoHalSession(std::shared_ptr<vrkhal::iInterfaceProxy_varnLo>&& proxy);
  ~varnLoHalSession() override;
  varnLoHalSession(const varnLoHalSession&) = delete;
  varnLoHalSession& operator=(const varnLoHalSession&) = delete;

  void sendMessage(uint64_t a, uint32_t b, uint32_t c, uint32_t d) override;
  void deploy(uint64_t a) override;
  void checkStatus(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint32_t e) override;
  void checkStatusWithContext(uint64_t a, uint32_t b, uint64_t c, uint32_t d, uint64_t e, uint32_t f,
                              uint32_t g) override;
  uint8_t waitUntilSettled(uint64_t a, uint32_t b, uint32_t c) override;

 private:
  vrkhal::iInterfaceProxy_varnLo* lo_;
  std::shared_ptr<vrkhal::iInterfaceProxy_varnLo> owner_;
};

}  // namespace varnLo
