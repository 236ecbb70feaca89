// The RF platform family of a loaded HAL library. Text results come through a fixed
// 128-byte buffer or a size query, lists through a count query; the "2" entries are used
// where the library exports them.
#pragma once

#include "families/rfplat/RFPlatInterface.h"
#include "system/binding/BindingTables.h"

namespace rfplat {

class RFPlatProxy final : public RFPlatInterface {
 public:
  // rfplat_open(resourceName, context); throws what the open reports.
  RFPlatProxy(rfplatdynlib::RFPlatInterface* table, const char* resourceName, void* context);
  ~RFPlatProxy() override;
  RFPlatProxy(const RFPlatProxy&) = delete;
  RFPlatProxy& operator=(const RFPlatProxy&) = delete;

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

  // Fixed text buffer, name buffers (with the length stated to the library), attempts at
  // the connected-device list.
  static constexpr int32_t kFixedBufferSize = 128;
  static constexpr uint32_t kNameBufferSize = 129;
  static constexpr uint32_t kNameMaxLength = 128;
  static constexpr int kConnectedDeviceAttempts = 100;

 private:
  rfplatdynlib::RFPlatInterface* bindingTable_;
  void* sessionHandle_ = nullptr;
};

}  // namespace rfplat
