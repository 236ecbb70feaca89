#include "fpga/aliases/PluginAliasStack.h"

#include "platform/paths/StandardPaths.h"

namespace kxzel {

namespace {

// The alias file is shared by all users (created 0666) in a watched folder: what sits at its
// path is outside input, so it must be a regular file of a sane size. Its read records carry
// this library's component, its write records the platform's.
kxjsonconfig::LockableFileKind aliasFileKind() {
  kxjsonconfig::LockableFileKind kind;
  kind.readComponent = KXHAL_COMPONENT;
  kind.writeComponent = KXAPAL_COMPONENT;
  kind.regularFileOnly = true;
  kind.maxSize = 16u * 1024 * 1024;
  return kind;
}

}  // namespace

std::string aliasDirectory() {
  kxsysq::SysqWrapper paths;
  return paths.getCommonAppDataDir() + "/MQT/" + "KX-7402" + "/zel";
}

PluginAliasStack::PluginAliasStack(IDeviceDiscoverer& manager, IPciModelNameIdentifier* identifier,
                                   QPxiLibrary* library, const std::string& directory)
    : file_((directory + "/mqtzel.config").c_str(), true, aliasFileKind()),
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
