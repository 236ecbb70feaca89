// The module HAL's RF platform session: every answer comes from the driver's RF platform
// interface. Parts of the module are addressed by component name; the names come from a
// cache of the driver's part list, read once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "families/rfplat/RFPlatInterface.h"
#include "platform/driver/DriverRecords.h"
#include "platform/driver/InterfaceProxies.h"
#include "platform/error/Status.h"

namespace rfplat {

// {pid 0, index 0, hasFlash 1, parent 0/0}: what a part-less driver stands for.
ModuleDescriptor defaultDescriptor();
bool isDefaultDescriptor(const ModuleDescriptor& d);

// The driver's module index of a component name (NULL, "" and "module" are 0); -52005
// for a name outside the fixed table.
uint32_t moduleIndexFromName(const char* name);
// "" for 0xFFFFFFFF, a digit, one letter (A..Z) or two letters (AA..ZZ); -52003 above 711.
std::string moduleRevisionToString(uint32_t code);
// major.minor.update, phase letter (d, a, b, f) and build number; "" for 0.
std::string versionToString(uint32_t version);
// Upper-case hexadecimal without prefix or leading zeros.
std::string serialNumberToString(uint64_t serial);

class RFPlatSession : public RFPlatInterface {
 public:
  using ModuleMap = std::unordered_map<std::string, ModuleDescriptor>;

  // Takes the proxy over (the source is left empty).
  RFPlatSession(std::shared_ptr<vrkhal::iInterfaceProxy_rfplat>&& proxy, const std::string& sessionName);
  ~RFPlatSession() override;
  RFPlatSession(const RFPlatSession&) = delete;
  RFPlatSession& operator=(const RFPlatSession&) = delete;

  std::string getSerialNumber(const void* descriptor, const char* component) override;
  std::string getFirmwareRev(const char* firmwareTarget, const char* component) override;
  void programFirmwareRevisions(const char* firmwareTarget, const char* component, uint32_t first,
                                uint32_t second) override;
  std::string getOldestCompatibleFirmwareRev(const char* firmwareTarget, const char* component) override;
  std::vector<std::string> getFlashDevices() override;
  void getFlashDeviceInfo(int32_t* first, int32_t* second, int32_t* third, const char* component) override;
  void getPartitionList(uint32_t* partitionIds, uint32_t* count, const char* component) override;
  void readPartitionTable(void* buffer, uint32_t size, uint8_t option, const char* component) override;
  void readPartition(uint32_t partitionId, void* buffer, uint32_t* size, const char* component,
                     uint32_t* sequenceNumber) override;
  void writePartition(uint32_t partitionId, const void* data, uint32_t size, uint8_t softCopy,
                      const char* component, uint32_t* sequenceNumber) override;
  void deletePartition(uint32_t partitionId, const char* component, uint32_t* sequenceNumber) override;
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

  virtual std::string getComponentNameForDescriptor(const ModuleDescriptor& descriptor);
  virtual uint32_t getComponentIndex(const char* name);

  // Most parts a driver may list; a larger count is refused before anything is allocated.
  static constexpr uint32_t kMaxModuleCount = 4096;

 protected:
  vrkhal::iInterfaceProxy_rfplat& proxy() { return *proxy_; }
  const std::string& sessionName() const { return sessionName_; }
  // The component cache, filled on first use.
  const ModuleMap& getModules();
  // The part of a component (NULL: the session name); "rf0..." falls back to "rmm0".
  const ModuleDescriptor& findModule(const char* component);
  // The driver's temperature reading: raw and divisor, divisor preset to 1.
  void readSensor(uint32_t sensorId, int32_t argument, int32_t& raw, int32_t& divisor);

 private:
  const ModuleDescriptor& findFlashModule(const char* component, const kxerr_SourceLocation* noFlashSite);
  void firmwareRevisions(const char* firmwareTarget, const char* component, uint32_t& current,
                         uint32_t& oldest);

  std::shared_ptr<vrkhal::iInterfaceProxy_rfplat> proxy_;
  std::string sessionName_;
  ModuleMap modules_;
  std::atomic<bool> reservedForFirmwareUpdate_{false};
};

}  // namespace rfplat
