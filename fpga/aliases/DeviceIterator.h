// Walking the driver's device interfaces of one class for the configuration loads, and the
// text under which each device's entry is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vrkhal {
namespace nKXAPAL000 {
class tDeviceInterfaceIterator;
}
}  // namespace vrkhal

namespace kxjsonconfig {

// The walk over the driver's device interfaces. In the implementation shown, the string getters
// and the path, name and token getters throw on a fatal platform status.
class DeviceIteratorInterface {
 public:
  virtual ~DeviceIteratorInterface() = default;
  virtual void getBusPropertyString(const char* name, std::string& out) = 0;
  // Reads the value into *out and returns whether the status was non-fatal.
  virtual bool getBusPropertyU32(const char* name, uint32_t* out) = 0;
  virtual void getDevicePropertyString(const char* name, std::string& out) = 0;
  virtual bool getDevicePropertyU32(const char* name, uint32_t* out) = 0;
  virtual std::string getInterfacePath() = 0;
  virtual std::string getPersistentToken() = 0;
  virtual std::string getDeviceName() = 0;
  virtual void next() = 0;
  virtual bool isEnd() = 0;
};

// Each call makes a fresh iterator. SynchronizedConfiguration::reload takes ownership of it in a
// unique_ptr.
class DeviceIteratorFactoryInterface {
 public:
  virtual ~DeviceIteratorFactoryInterface() = default;
  virtual DeviceIteratorInterface* createIterator() = 0;
};

namespace internal {

// Token policy of the bus iterator: the PCI identity and slot path.
struct APALPersistentTokenPCI {};

template <class TokenPolicy>
class APALDeviceIteratorWithBusToken : public DeviceIteratorInterface {
 public:
  explicit APALDeviceIteratorWithBusToken(const char* interfaceClass);
  ~APALDeviceIteratorWithBusToken() override;
  APALDeviceIteratorWithBusToken(const APALDeviceIteratorWithBusToken&) = delete;
  APALDeviceIteratorWithBusToken& operator=(const APALDeviceIteratorWithBusToken&) = delete;

  void getBusPropertyString(const char* name, std::string& out) override;
  bool getBusPropertyU32(const char* name, uint32_t* out) override;
  void getDevicePropertyString(const char* name, std::string& out) override;
  bool getDevicePropertyU32(const char* name, uint32_t* out) override;
  std::string getInterfacePath() override;
  std::string getPersistentToken() override;
  std::string getDeviceName() override;
  void next() override;
  bool isEnd() override;

 private:
  // Set only after the platform iterator's construction reported no fatal status.
  std::unique_ptr<vrkhal::nKXAPAL000::tDeviceInterfaceIterator> iterator_;
};

using APALDeviceIteratorPCI = APALDeviceIteratorWithBusToken<APALPersistentTokenPCI>;

template <class Iterator>
class APALDeviceIteratorFactoryForBus : public DeviceIteratorFactoryInterface {
 public:
  // Keeps only the pointer, so the class-name string must outlive the factory and its iterators.
  explicit APALDeviceIteratorFactoryForBus(const char* interfaceClass) : interfaceClass_(interfaceClass) {}
  APALDeviceIteratorFactoryForBus(const APALDeviceIteratorFactoryForBus&) = delete;
  APALDeviceIteratorFactoryForBus& operator=(const APALDeviceIteratorFactoryForBus&) = delete;
  DeviceIteratorInterface* createIterator() override;

 protected:
  // Passed unchanged to each iterator created by createIterator.
  const char* interfaceClass_;
};

// Definitions and instantiations are in DeviceIterator.cpp.
extern template class APALDeviceIteratorWithBusToken<APALPersistentTokenPCI>;
extern template class APALDeviceIteratorFactoryForBus<APALDeviceIteratorPCI>;

}  // namespace internal
}  // namespace kxjsonconfig
