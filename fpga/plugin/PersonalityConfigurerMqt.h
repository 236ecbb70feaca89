// Downloads a session's personality to the module: the image of its bitfile and the
// revisions the module's compilation recorded, through the driver's attribute face.
#pragma once

#include <cstdint>
#include <memory>

#include "fpga/device/PersonalityConfigurer.h"
#include "fpga/plugin/BitfileMqt.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace atomiczelhal {

class PersonalityConfigurerMqt : public kxzel::IPersonalityConfigurer {
 public:
  // `bitfile` belongs to the session this configurer serves and outlives it.
  PersonalityConfigurerMqt(std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_attribute> proxy,
                           const BitfileMqt& bitfile, uint32_t attribute);
  ~PersonalityConfigurerMqt() override = default;
  PersonalityConfigurerMqt(const PersonalityConfigurerMqt&) = delete;
  PersonalityConfigurerMqt& operator=(const PersonalityConfigurerMqt&) = delete;

  // A download needs a session's close record: refused (-52003).
  void configure(bool* downloaded) override;
  // Downloads; only a download the driver took marks the record, so a refused one sends no
  // close call.
  void configureForSession(kxzel::user::SessionCloseRecord& closeRecord, bool* downloaded) override;

 private:
  std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_attribute> proxy_;
  const BitfileMqt& bitfile_;
  uint32_t attribute_;
};

}  // namespace atomiczelhal
