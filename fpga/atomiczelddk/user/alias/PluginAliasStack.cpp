/*
 * Builds the alias stack of the plug-in and the directory it lives in. The constructor wires the
 * shared file, the token generator, the iterator factory, the attribute provider, the synchronized
 * configuration, its watcher and poller, the storage, the conflicters and the manager. Each takes
 * references to members built before it.
 */
#include "fpga/atomiczelddk/user/alias/PluginAliasStack.h"

#include "platform/paths/StandardPaths.h"

namespace kxzel {

// Appends fixed subfolders to the platform's common application-data directory. Nothing here
// creates them.
std::string aliasDirectory() {
  kxsysq::SysqWrapper paths;
  return paths.getCommonAppDataDir() + "/MQT/" + "KX-7402" + "/zel";
}

// The configuration's constructor loads the file at once, and the watcher and poller start their
// threads here, so they see the members set up before them.
PluginAliasStack::PluginAliasStack(IDeviceDiscoverer& manager, IPciModelNameIdentifier* identifier,
                                   QPxiLibrary* library, const std::string& directory)
    : file_((directory + "/mqtzel.config").c_str(), true, KXHAL_COMPONENT),
      tokenGenerator_(identifier, library),
      iteratorFactory_(kFpgaInterfaceClass, &tokenGenerator_),
      provider_(aliasFactory_),
      configuration_(file_, &iteratorFactory_, &provider_),
      watcher_(configuration_),
      poller_(configuration_, directory.c_str()),
      storage_(file_, configuration_, iteratorFactory_, provider_, watcher_),
      conflicter_(storedConflicter_, manager),
      manager_(storage_, conflicter_) {}

}  // namespace kxzel
