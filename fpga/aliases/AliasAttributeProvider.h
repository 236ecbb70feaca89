// Gives every present device an "alias" member, so that the file lists each device once seen.
#pragma once

#include <string>

#include "fpga/aliases/Configuration.h"

namespace kxjsonconfig {

class AliasFactoryInterface {
 public:
  virtual ~AliasFactoryInterface() = default;
  virtual std::string createAlias(DeviceIteratorInterface* iterator, ConfigurationData& data) = 0;
};

class AliasAttributeProvider : public AttributeProviderInterface {
 public:
  explicit AliasAttributeProvider(AliasFactoryInterface& factory) : factory_(factory) {}
  AliasAttributeProvider(const AliasAttributeProvider&) = delete;
  AliasAttributeProvider& operator=(const AliasAttributeProvider&) = delete;

  void provideAttributes(DeviceIteratorInterface* iterator, ConfigurationData& data, cJSON* persistent,
                         cJSON* runtime) override {
    (void)runtime;
    // Devices that are not present keep what the file holds.
    if (iterator == nullptr || cJSON_GetObjectItem(persistent, "alias") != nullptr) return;
    kxjsonlh::addItemToObject(persistent, "alias",
                              kxjsonlh::createStringFromStd(factory_.createAlias(iterator, data)));
  }

 private:
  AliasFactoryInterface& factory_;
};

}  // namespace kxjsonconfig
