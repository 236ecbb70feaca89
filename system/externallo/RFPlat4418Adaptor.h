// The external LO as one more RF platform: it has a temperature and nothing else the system
// reads; the rest fails with -52002 before anything reaches the driver.
#pragma once

#include "families/rfplat/RFPlatInterface.h"
#include "system/externallo/t18ProxyPolicy.h"

namespace rfplat {

// Only getTemperature reaches the policy. The other inline members return empty or do nothing, and
// the rest are defined in the source file.
class RFPlat4418Adaptor : public RFPlatInterface {
 public:
  // The policy is held by reference and not owned, so it must outlive the adaptor.
  explicit RFPlat4418Adaptor(kxWAVOi::t18ProxyPolicy& policy) : policy_(policy) {}

  std::string getSerialNumber(const void*, const char*) override;
  std::string getFirmwareRev(const char*, const char*) override;
  void programFirmwareRevisions(const char*, const char*, uint32_t, uint32_t) override;
  std::string getOldestCompatibleFirmwareRev(const char*, const char*) override;
  // Returns an empty list instead of throwing, unlike the per-device flash members.
  std::vector<std::string> getFlashDevices() override { return {}; }
  void getFlashDeviceInfo(int32_t*, int32_t*, int32_t*, const char*) override;
  void getPartitionList(uint32_t*, uint32_t*, const char*) override;
  void readPartitionTable(void*, uint32_t, uint8_t, const char*) override;
  void readPartition(uint32_t, void*, uint32_t*, const char*, uint32_t*) override;
  void writePartition(uint32_t, const void*, uint32_t, uint8_t, const char*, uint32_t*) override;
  void deletePartition(uint32_t, const char*, uint32_t*) override;
  std::string getModuleRev(const char*) override;
  // The initialization check and both self tests succeed without doing anything.
  void checkInitializationStatus(const char*) override {}
  // One driver reading whatever the sensor.
  double getTemperature(const char*, int32_t) override {
    // Both arguments are ignored and the adaptor keeps no copy, so each call asks the policy for
    // the real64 temperature attribute again.
    return policy_.getAttributeViReal64("", kxWAVOi::kAttrTemperature);
  }
  double getModulePowerConsumption() override;
  int32_t getModulePartNumber(const char*, int32_t) override;
  std::string getModuleAssemblyNumber(const char*) override;
  void resetDevice() override;
  std::vector<std::string> getAvailablePorts() override;
  std::vector<rfplat_ConnectedDeviceInfo> getConnectedDevices() override;
  void selfTest() override {}
  void selfTest(const char*) override {}
  int32_t getDriverInterfaceVersion() override;
  int32_t getSiloVariant(const char*) override;
  void reserveDeviceForFirmwareUpdate() override;
  void unreserveDeviceAfterFirmwareUpdate() override;
  std::string getDriverAttribute(const char*, uint32_t) override;

 private:
  // This reference is the adaptor's only state, and getTemperature is its one user in this class.
  kxWAVOi::t18ProxyPolicy& policy_;
};

}  // namespace rfplat
