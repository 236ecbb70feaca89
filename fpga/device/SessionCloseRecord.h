// What a user session tells the driver when it ends: the session that configured the FPGA
// sends one close call with its identifier and whether the logic is to be reset.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {
namespace user {

class SessionCloseRecord {
 public:
  SessionCloseRecord(std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_configuration> configuration,
                     uint64_t sessionIdentifier)
      : configuration_(std::move(configuration)), sessionIdentifier_(sessionIdentifier) {}
  // Sends the close call when the record is marked configured; reports nothing.
  ~SessionCloseRecord() {
    if (configured_ && configuration_ != nullptr) {
      configuration_->configuration_releaseSession(sessionIdentifier_, resetOnClose_ ? 1 : 0);
    }
  }
  SessionCloseRecord(const SessionCloseRecord&) = delete;
  SessionCloseRecord& operator=(const SessionCloseRecord&) = delete;

  const std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_configuration>& configuration() const {
    return configuration_;
  }
  void setConfigured(bool configured) { configured_ = configured; }
  void setResetOnClose(bool reset) { resetOnClose_ = reset; }

 private:
  std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_configuration> configuration_;
  uint64_t sessionIdentifier_;
  bool configured_ = false;
  bool resetOnClose_ = false;
};

}  // namespace user
}  // namespace kxzel
