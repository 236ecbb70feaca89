// The RF platform family as the exported rfplat_ functions see it: identity, state and flash
// of one module. Every implementation keeps this slot order; operations report failure by
// throwing kxerr::Exception.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "families/rfplat/FlashInterface.h"
#include "rfplat.h"

namespace rfplat {

class RFPlatInterface : public FlashInterface {
 public:
  ~RFPlatInterface() override = default;

  // descriptor must be NULL.
  virtual std::string getSerialNumber(const void* descriptor, const char* component) = 0;
  virtual std::string getFirmwareRev(const char* firmwareTarget, const char* component) = 0;
  virtual void programFirmwareRevisions(const char* firmwareTarget, const char* component, uint32_t first,
                                        uint32_t second) = 0;
  virtual std::string getOldestCompatibleFirmwareRev(const char* firmwareTarget, const char* component) = 0;
  virtual std::vector<std::string> getFlashDevices() = 0;
  virtual void getFlashDeviceInfo(int32_t* first, int32_t* second, int32_t* third, const char* component) = 0;
  void getPartitionList(uint32_t* partitionIds, uint32_t* count, const char* device) override = 0;
  virtual void readPartitionTable(void* buffer, uint32_t size, uint8_t option, const char* component) = 0;
  void readPartition(uint32_t partitionId, void* buffer, uint32_t* size, const char* device,
                     uint32_t* sequenceNumber) override = 0;
  void writePartition(uint32_t partitionId, const void* data, uint32_t size, uint8_t softCopy,
                      const char* device, uint32_t* sequenceNumber) override = 0;
  void deletePartition(uint32_t partitionId, const char* device, uint32_t* sequenceNumber) override = 0;
  virtual std::string getModuleRev(const char* component) = 0;
  virtual void checkInitializationStatus(const char* component) = 0;
  virtual double getTemperature(const char* sensorName, int32_t argument) = 0;
  virtual double getModulePowerConsumption() = 0;
  virtual int32_t getModulePartNumber(const char* component, int32_t which) = 0;
  virtual std::string getModuleAssemblyNumber(const char* component) = 0;
  virtual void resetDevice() = 0;
  virtual std::vector<std::string> getAvailablePorts() = 0;
  virtual std::vector<rfplat_ConnectedDeviceInfo> getConnectedDevices() = 0;
  virtual void selfTest() = 0;
  virtual void selfTest(const char* component) = 0;
  virtual int32_t getDriverInterfaceVersion() = 0;
  virtual int32_t getSiloVariant(const char* component) = 0;
  virtual void reserveDeviceForFirmwareUpdate() = 0;
  virtual void unreserveDeviceAfterFirmwareUpdate() = 0;
  virtual std::string getDriverAttribute(const char* component, uint32_t attribute) = 0;
};

// The open hook of the family: each deliverable defines its own. The caller owns the
// session and deletes it through the interface.
RFPlatInterface* createInstance(const char* resource, const char* options);

}  // namespace rfplat
