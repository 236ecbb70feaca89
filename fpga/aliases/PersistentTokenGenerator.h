// Tokens of the alias file computed as the device manager computes them, and the iterator
// and factory that hand them out to the configuration loads.
#pragma once

#include <string>

#include "fpga/aliases/DeviceIterator.h"
#include "fpga/discovery/DeviceInfo.h"

namespace kxzel {

class QPxiLibrary;

// Reads the properties of the iterator's current device and returns that device's token.
class IPersistentTokenGenerator {
 public:
  virtual ~IPersistentTokenGenerator() = default;
  virtual std::string generateToken(kxjsonconfig::DeviceIteratorInterface& iterator) = 0;
};

class PersistentTokenGeneratorPci : public IPersistentTokenGenerator {
 public:
  // The identifier is not owned and must outlive the generator.
  explicit PersistentTokenGeneratorPci(IPciModelNameIdentifier* identifier) : identifier_(identifier) {}
  std::string generateToken(kxjsonconfig::DeviceIteratorInterface& iterator) override;

 private:
  IPciModelNameIdentifier* identifier_;
};

class PersistentTokenGeneratorPxi : public IPersistentTokenGenerator {
 public:
  // library may be null, and tryPxiToken then returns false.
  PersistentTokenGeneratorPxi(IPciModelNameIdentifier* identifier, QPxiLibrary* library)
      : identifier_(identifier), library_(library) {}
  std::string generateToken(kxjsonconfig::DeviceIteratorInterface& iterator) override;
  // Writes token only when it returns true; otherwise token is left as it was.
  bool tryPxiToken(kxjsonconfig::DeviceIteratorInterface& iterator, std::string& token);

 private:
  IPciModelNameIdentifier* identifier_;
  QPxiLibrary* library_;
};

// Overrides only the token. All other property reads come from the platform-backed base.
class DeviceIteratorCustomPersistentToken : public kxjsonconfig::internal::APALDeviceIteratorPCI {
 public:
  DeviceIteratorCustomPersistentToken(const char* interfaceClass, IPersistentTokenGenerator* generator)
      : kxjsonconfig::internal::APALDeviceIteratorPCI(interfaceClass), generator_(generator) {}
  std::string getPersistentToken() override;

 private:
  // Not owned; shared by all iterators made by one factory.
  IPersistentTokenGenerator* generator_;
};

// Reuses the base factory's stored interface class, but createIterator returns the custom-token
// iterator.
class DeviceIteratorFactoryCustomPersistentToken
    : public kxjsonconfig::internal::APALDeviceIteratorFactoryForBus<
          kxjsonconfig::internal::APALDeviceIteratorPCI> {
 public:
  DeviceIteratorFactoryCustomPersistentToken(const char* interfaceClass, IPersistentTokenGenerator* generator)
      : APALDeviceIteratorFactoryForBus(interfaceClass), generator_(generator) {}
  kxjsonconfig::DeviceIteratorInterface* createIterator() override;

 private:
  IPersistentTokenGenerator* generator_;
};

}  // namespace kxzel
