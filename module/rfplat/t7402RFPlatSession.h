// The RF platform session of the LO/IF module: names of its parts, firmware targets,
// serial-number text, a self-test that also checks the switch accessories against the
// build option, and the module's own "rf0"/"rf1" temperature sensors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "module/rfplat/RFPlatSession.h"
#include "module/rfplat/TemperatureSensors.h"

namespace kx7402hal {

// Part identifiers the module knows.
enum : uint64_t {
  kPidModule7402 = 0x7A37,
  kPidModule7419 = 0x7A00,
  kPidModule7436 = 0x7AA5,
  kPidRf = 0x7A52,
  kPidRfWithSwitches = 0x7A5D,
  kPidRfPnC = 0x7AB4,
  kPidSwitch = 0x7A53,
};

// "rf<index>" for RF parts, "switch<index>" for switch accessories, "" otherwise.
std::string partName(uint64_t pid, uint8_t index);

class t7402RFPlatSession : public rfplat::RFPlatSession {
 public:
  explicit t7402RFPlatSession(std::shared_ptr<vrkhal::iInterfaceProxy_rfplat>&& proxy);
  ~t7402RFPlatSession() override;

  std::string getSerialNumber(const void* descriptor, const char* component) override;
  void programFirmwareRevisions(const char* firmwareTarget, const char* component, uint32_t first,
                                uint32_t second) override;
  double getTemperature(const char* sensorName, int32_t argument) override;
  using rfplat::RFPlatSession::selfTest;
  void selfTest(const char* component) override;
  std::string getComponentNameForDescriptor(const rfplat::ModuleDescriptor& descriptor) override;
  uint32_t getComponentIndex(const char* name) override;

  // Up to four characters the driver keeps for the part's serial number; may be empty.
  std::string getSerialNumberPrefix(const char* component);
  // Cached component names that contain `component` followed by "switch".
  uint32_t countSwitches(const char* component);
  // The last decimal digit of the build option (0, 1 or 2); -52003 otherwise.
  int32_t switchAccessoryCount(int32_t buildOption);
  void collectComponentsContaining(const std::string& text, std::vector<std::string>& list);

 private:
  void buildSensorMap();

  std::unordered_map<std::string, SensorEntry> sensors_;
};

}  // namespace kx7402hal
