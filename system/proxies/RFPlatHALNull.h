// The RF platform of a factory that loads nothing, or of a missing daughtercard: empty
// texts and lists, plausible fixed readings, every action accepted.
#pragma once

#include "families/rfplat/RFPlatInterface.h"

namespace rfplat {

// Every method returns an empty text or list, zero or a fixed reading and does nothing else; only
// getPartitionList writes through a pointer.
class RFPlatHALNull final : public RFPlatInterface {
 public:
  std::string getSerialNumber(const void*, const char*) override { return {}; }
  std::string getFirmwareRev(const char*, const char*) override { return {}; }
  void programFirmwareRevisions(const char*, const char*, uint32_t, uint32_t) override {}
  std::string getOldestCompatibleFirmwareRev(const char*, const char*) override { return {}; }
  std::vector<std::string> getFlashDevices() override { return {}; }
  // The three outputs are left as the caller set them, so a caller that reads them must give them
  // values first.
  void getFlashDeviceInfo(int32_t*, int32_t*, int32_t*, const char*) override {}
  // count is set to 0 so a caller iterating the ids sees none; partitionIds is untouched, and
  // count is dereferenced, so it must not be null.
  void getPartitionList(uint32_t*, uint32_t* count, const char*) override { *count = 0; }
  void readPartitionTable(void*, uint32_t, uint8_t, const char*) override {}
  void readPartition(uint32_t, void*, uint32_t*, const char*, uint32_t*) override {}
  void writePartition(uint32_t, const void*, uint32_t, uint8_t, const char*, uint32_t*) override {}
  void deletePartition(uint32_t, const char*, uint32_t*) override {}
  std::string getModuleRev(const char*) override { return {}; }
  void checkInitializationStatus(const char*) override {}
  // Fixed non-zero values whatever the sensor or argument: 35.0 here and 42.0 for power just
  // below.
  double getTemperature(const char*, int32_t) override { return 35.0; }
  double getModulePowerConsumption() override { return 42.0; }
  int32_t getModulePartNumber(const char*, int32_t) override { return 0; }
  std::string getModuleAssemblyNumber(const char*) override { return {}; }
  void resetDevice() override {}
  std::vector<std::string> getAvailablePorts() override { return {}; }
  std::vector<rfplat_ConnectedDeviceInfo> getConnectedDevices() override { return {}; }
  void selfTest() override {}
  void selfTest(const char*) override {}
  // Version, silo variant and part number all come back as 0.
  int32_t getDriverInterfaceVersion() override { return 0; }
  int32_t getSiloVariant(const char*) override { return 0; }
  void reserveDeviceForFirmwareUpdate() override {}
  void unreserveDeviceAfterFirmwareUpdate() override {}
  std::string getDriverAttribute(const char*, uint32_t) override { return {}; }
};

}  // namespace rfplat
