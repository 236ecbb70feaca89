// The device list handed to the framework and its devices: a snapshot of the device manager's
// devices, their aliases through the alias manager, their device numbers through a short
// traditional session, and FPGA sessions over them. The list borrows the manager, the session
// factory and the alias manager from the plug-in; it owns only its devices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fpga/aliases/AliasManager.h"
#include "fpga/discovery/DeviceManager.h"
#include "fpga/session/SessionFactory.h"
#include "kxzel/DeviceList.h"

namespace kxzel {

using FpgaDeviceManager = IDeviceManager<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

class IDeviceResolver {
 public:
  virtual ~IDeviceResolver() = default;
  // The first device whose token equals `token`, A-Z compared without case; NULL if none.
  virtual IDevice* resolve(const char* token) = 0;
};

// Persistent tokens compare equal when they differ only in the case of A-Z.
bool tokensMatch(const std::string& a, const char* b);

class Device : public IDevice {
 public:
  static constexpr uint32_t kUnknownNumber = 0xFFFFFFFFu;
  // The attribute of the traditional session that holds the device number.
  static constexpr uint32_t kDeviceNumberAttribute = 1;

  Device(std::shared_ptr<DeviceInfo> info, ISessionFactory* sessionFactory, IAliasManager* aliasManager,
         IDeviceResolver* resolver);
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  int32_t reserved0() override { return 0; }
  const char* getPersistentToken() override { return info_->persistentToken.c_str(); }
  uint32_t getAddressWord() override { return info_->addressWord; }
  void setDeviceNumber(uint32_t number, nKXAPALS100::tStatus& status) override;
  uint32_t getDeviceNumber() override;
  int32_t reserved5() override { return 1; }
  const char* getDefaultName() override { return info_->defaultName.c_str(); }
  const char* getAlias() override;
  void setAlias(const char* alias, uint32_t mode, IDevice** conflicting, nKXAPALS100::tStatus& status) override;
  IFpgaSession240* createFpgaSession(uint32_t revision, nKXAPALS100::tStatus& status) override;
  ~Device() override = default;

  const DeviceInfo& info() const { return *info_; }

 private:
  std::shared_ptr<DeviceInfo> info_;
  ISessionFactory* sessionFactory_;
  IAliasManager* aliasManager_;
  IDeviceResolver* resolver_;
  uint32_t deviceNumber_ = kUnknownNumber;
  std::string alias_;
};

class DeviceList : public IDeviceList {
 public:
  class DeviceResolver : public IDeviceResolver {
   public:
    explicit DeviceResolver(std::vector<std::unique_ptr<Device>>& devices) : devices_(devices) {}
    IDevice* resolve(const char* token) override;

   private:
    std::vector<std::unique_ptr<Device>>& devices_;
  };

  DeviceList(FpgaDeviceManager* deviceManager, ISessionFactory* sessionFactory, IAliasManager* aliasManager);
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  int32_t reserved0() override { return 0; }
  bool hasChanged() override { return deviceManager_->hasChanged(generation_); }
  void refresh(nKXAPALS100::tStatus& status) override;
  uint32_t getCount() override { return static_cast<uint32_t>(devices_.size()); }
  IDevice* getDevice(uint32_t index, int32_t flag, nKXAPALS100::tStatus& status) override;
  void release() override { delete this; }
  void addChangeListener(IChangeNotificationHandler* listener, nKXAPALS100::tStatus& status) override;
  void removeChangeListener(IChangeNotificationHandler* listener) override;
  ~DeviceList() override = default;

  IDeviceResolver& resolver() { return resolver_; }

 private:
  FpgaDeviceManager* deviceManager_;
  uint64_t generation_ = ~uint64_t{0};
  ISessionFactory* sessionFactory_;
  IAliasManager* aliasManager_;
  std::vector<std::unique_ptr<Device>> devices_;
  DeviceResolver resolver_{devices_};
};

}  // namespace kxzel
