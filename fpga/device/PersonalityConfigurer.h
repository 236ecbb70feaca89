// Brings the FPGA into a session's image (downloading it when the device holds another).
#pragma once

#include "fpga/device/SessionCloseRecord.h"

namespace kxzel {

class IPersonalityConfigurer {
 public:
  virtual ~IPersonalityConfigurer() = default;
  virtual void configure(bool* downloaded) = 0;
  // By default configures and marks the record, so the session sends its close call.
  virtual void configureForSession(user::SessionCloseRecord& closeRecord, bool* downloaded) {
    configure(downloaded);
    closeRecord.setConfigured(true);
  }
};

}  // namespace kxzel
