// The whole alias machinery of the plug-in in one aggregate: built once at the first
// initialisation, torn down in reverse order at the last finalisation.
#pragma once

#include <string>

#include "fpga/aliases/AliasAttributeProvider.h"
#include "fpga/aliases/AliasConflicter.h"
#include "fpga/aliases/AliasManager.h"
#include "fpga/aliases/AliasStorage.h"
#include "fpga/aliases/ConfigurationChangeWatcher.h"
#include "fpga/aliases/DirectoryPoller.h"
#include "fpga/aliases/PersistentTokenGenerator.h"
#include "fpga/aliases/SynchronizedConfiguration.h"
#include "platform/base/LockableFile.h"

namespace kxzel {

// "<common application data>/MQT/KX-7402/zel"; nothing creates it.
std::string aliasDirectory();

class PluginAliasStack {
 public:
  PluginAliasStack(IDeviceDiscoverer& manager, IPciModelNameIdentifier* identifier, QPxiLibrary* library,
                   const std::string& directory = aliasDirectory());
  PluginAliasStack(const PluginAliasStack&) = delete;
  PluginAliasStack& operator=(const PluginAliasStack&) = delete;

  AliasManagerCommon& aliasManager() { return manager_; }
  kxjsonconfig::SynchronizedConfiguration& configuration() { return configuration_; }

 private:
  AliasFactoryNone aliasFactory_;
  kxjsonconfig::LockableFile file_;
  PersistentTokenGeneratorPxi tokenGenerator_;
  DeviceIteratorFactoryCustomPersistentToken iteratorFactory_;
  kxjsonconfig::AliasAttributeProvider provider_;
  kxjsonconfig::SynchronizedConfiguration configuration_;
  ConfigurationChangeWatcher watcher_;
  kxjsonconfig::DirectoryPoller poller_;
  AliasStorageJsonconfig storage_;
  AliasConflicterAliasesInStorage storedConflicter_;
  AliasConflicterCommon conflicter_;
  AliasManagerCommon manager_;
};

}  // namespace kxzel
