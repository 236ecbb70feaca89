// The RF platform of a system without external LO: each operation goes to the module that
// serves it; the system-level device name "if" reaches the LO/IF module as "".
#pragma once

#include <map>
#include <string>

#include "families/rfplat/RFPlatInterface.h"

namespace ZavennaV1HAL {

class ZavennaRFPlatSession : public rfplat::RFPlatInterface {
 public:
  // Neither is owned: the factories own them and outlive the session.
  ZavennaRFPlatSession(rfplat::RFPlatInterface* baseband, rfplat::RFPlatInterface* loIf);

  // "if" gives "", any other text itself; NULL is refused with -52005.
  static const char* parseDeviceDescriptor(const char* deviceDescriptor);

  std::string getSerialNumber(const void* descriptor, const char* component) override;
  std::string getFirmwareRev(const char* firmwareTarget, const char* component) override;
  void programFirmwareRevisions(const char* firmwareTarget, const char* component, uint32_t first,
                                uint32_t second) override;
  std::string getOldestCompatibleFirmwareRev(const char* firmwareTarget, const char* component) override;
  std::vector<std::string> getFlashDevices() override;
  void getFlashDeviceInfo(int32_t* first, int32_t* second, int32_t* third, const char* component) override;
  void getPartitionList(uint32_t* partitionIds, uint32_t* count, const char* device) override;
  void readPartitionTable(void* buffer, uint32_t size, uint8_t option, const char* component) override;
  void readPartition(uint32_t partitionId, void* buffer, uint32_t* size, const char* device,
                     uint32_t* sequenceNumber) override;
  void writePartition(uint32_t partitionId, const void* data, uint32_t size, uint8_t softCopy, const char* device,
                      uint32_t* sequenceNumber) override;
  void deletePartition(uint32_t partitionId, const char* device, uint32_t* sequenceNumber) override;
  std::string getModuleRev(const char* component) override;
  void checkInitializationStatus(const char* component) override;
  double getTemperature(const char* sensorName, int32_t argument) override;
  double getModulePowerConsumption() override;
  int32_t getModulePartNumber(const char* component, int32_t which) override;
  std::string getModuleAssemblyNumber(const char* component) override;
  void resetDevice() override;
  std::vector<std::string> getAvailablePorts() override;
  std::vector<rfplat_ConnectedDeviceInfo> getConnectedDevices() override;
  void selfTest() override;
  void selfTest(const char* component) override;
  int32_t getDriverInterfaceVersion() override;
  int32_t getSiloVariant(const char* component) override;
  void reserveDeviceForFirmwareUpdate() override;
  void unreserveDeviceAfterFirmwareUpdate() override;
  std::string getDriverAttribute(const char* component, uint32_t attribute) override;

 protected:
  rfplat::RFPlatInterface* baseband_;
  rfplat::RFPlatInterface* loIf_;
  // Which module owns each component that has a temperature sensor.
  std::map<std::string, rfplat::RFPlatInterface*> components_;
};

}  // namespace ZavennaV1HAL
