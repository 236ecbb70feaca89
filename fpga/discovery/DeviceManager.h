// The list of the module's FPGA devices of one interface class, kept by enumerating the
// driver's device interfaces, placed in PXI chassis by the query library when present, and
// the one driver proxy and FPGA object each device shares between its sessions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fpga/device/Fpga.h"
#include "fpga/discovery/DeviceInfo.h"
#include "fpga/discovery/DeviceNotificationObserver.h"
#include "fpga/discovery/QPxiLibrary.h"
#include "platform/base/Sync.h"
#include "platform/driver/AutoOpenCloseInterfaceProxy.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {

using DeviceInfoList = std::vector<std::shared_ptr<DeviceInfo>>;

class IDeviceDiscoverer {
 public:
  virtual ~IDeviceDiscoverer() = default;
  virtual bool hasChanged(uint64_t generation) = 0;
  virtual void getDevices(DeviceInfoList& devices, uint64_t& generation) = 0;
};

template <class Proxy>
class IDeviceManager : public IDeviceDiscoverer {
 public:
  using OpenProxy = std::shared_ptr<AutoOpenCloseInterfaceProxy<Proxy>>;
  using OpenDevice = std::pair<OpenProxy, std::shared_ptr<user::Fpga>>;

  virtual void addChangeListener(IChangeNotificationHandler* listener) = 0;
  virtual void removeChangeListener(IChangeNotificationHandler* listener) = 0;
  virtual OpenProxy openInterfaceProxy(const std::string& interfacePath) = 0;
  virtual OpenDevice openDevice(const std::string& interfacePath) = 0;
  virtual void refresh() = 0;
};

template <class Proxy>
class DeviceManagerTemplate : public IDeviceManager<Proxy>, public ICallbackVoid {
 public:
  using typename IDeviceManager<Proxy>::OpenProxy;
  using typename IDeviceManager<Proxy>::OpenDevice;

  struct DeviceEntry : DeviceInfo {
    std::weak_ptr<AutoOpenCloseInterfaceProxy<Proxy>> proxy;
    std::weak_ptr<user::Fpga> fpga;
  };
  using EntryList = std::vector<std::shared_ptr<DeviceEntry>>;

  // `name` is the interface class; it must outlive the manager.
  explicit DeviceManagerTemplate(const char* name);
  ~DeviceManagerTemplate() override;
  DeviceManagerTemplate(const DeviceManagerTemplate&) = delete;
  DeviceManagerTemplate& operator=(const DeviceManagerTemplate&) = delete;

  bool hasChanged(uint64_t generation) override;
  void getDevices(DeviceInfoList& devices, uint64_t& generation) override;
  void addChangeListener(IChangeNotificationHandler* listener) override;
  void removeChangeListener(IChangeNotificationHandler* listener) override;
  OpenProxy openInterfaceProxy(const std::string& interfacePath) override;
  OpenDevice openDevice(const std::string& interfacePath) override;
  void refresh() override;
  void call() override { refresh(); }

  // Starts watching the device nodes; every change then refreshes on the observer's thread.
  void startObserver() { observer_->start(this); }

 protected:
  virtual EntryList enumerateDevices() = 0;
  // Re-enumerates and merges the result into the map; listeners are not told.
  void updateMap();
  // The observer goes before everything else (it may be in a refresh).
  void stopObserver() { observer_.reset(); }

  const char* name_;
  std::map<std::string, std::shared_ptr<DeviceEntry>> devices_;
  kxapal::Mutex devicesMutex_;
  std::unique_ptr<DeviceNotificationObserver> observer_;
  ListenerList listeners_;
  kxapal::Mutex listenersMutex_;
  uint64_t generation_ = 0;
};

template <class Proxy>
class DeviceManagerPxiTemplate : public DeviceManagerTemplate<Proxy> {
 public:
  explicit DeviceManagerPxiTemplate(const char* name) : DeviceManagerTemplate<Proxy>(name) {}
  ~DeviceManagerPxiTemplate() override;

  // Set by the plug-in right after construction; neither is owned. Without a library (or
  // one that is not available) devices get their PCI tokens.
  void setPxiFields(IPciModelNameIdentifier* identifier, QPxiLibrary* library) {
    pciModelNameIdentifier_ = identifier;
    qpxiLibrary_ = library;
  }

  // Opened by the plug-in before the first refresh: a library that loads but refuses its
  // session fails the plug-in's start. Without an available library, nothing.
  void openPxiSession() {
    if (libraryAvailable()) pxiSession_ = std::make_unique<kxqpxi::Session>(0, qpxiLibrary_);
  }

  bool hasChanged(uint64_t generation) override;
  void getDevices(DeviceInfoList& devices, uint64_t& generation) override;

 protected:
  typename DeviceManagerTemplate<Proxy>::EntryList enumerateDevices() override;

 private:
  bool libraryAvailable() const { return qpxiLibrary_ != nullptr && qpxiLibrary_->isAvailable(); }
  // Under the map mutex: no session, or the library reports it invalid.
  bool sessionInvalid();
  bool pxiIdentity(uint32_t bus, uint32_t device, uint32_t function, const std::string& model,
                   std::string& token, std::string& defaultName);

  IPciModelNameIdentifier* pciModelNameIdentifier_ = &atomiczelhal::PciModelNameIdentifierCodegen::instance();
  QPxiLibrary* qpxiLibrary_ = nullptr;
  std::unique_ptr<kxqpxi::Session> pxiSession_;
};

using PxiDeviceManager = DeviceManagerPxiTemplate<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

// Code of an interface path the manager does not list.
constexpr int32_t kUnknownDevice = -52006;
// The FPGA-device interface class.
constexpr const char* kFpgaInterfaceClass = "varn_atomiczelddkmqt";

extern template class DeviceManagerTemplate<vrkhal::tInterfaceProxy_atomiczelddkmqt>;
extern template class DeviceManagerPxiTemplate<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

}  // namespace kxzel
