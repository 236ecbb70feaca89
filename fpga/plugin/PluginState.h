// The process-wide state behind the plug-in's entry points: a one-time initialisation that
// creates the plug-in mutex, a reference count under that mutex, and the four long-lived
// objects the first initialisation creates and the last finalisation destroys.
#pragma once

#include <atomic>
#include <cstdint>

#include "kxzel/DeviceList.h"
#include "platform/base/Sync.h"

namespace atomiczelhal {
class SessionFactoryMqt;
}
namespace vrkhal {
class tInterfaceProxy_atomiczelddkmqt;
}

namespace kxzel {

class QPxiLibrary;
class PluginAliasStack;
template <class Proxy>
class DeviceManagerPxiTemplate;
using PluginDeviceManager = DeviceManagerPxiTemplate<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

struct PluginOnce {
  std::atomic<int32_t> done{0};
  std::atomic<int32_t> busy{0};
  void (*initialize)(nKXAPALS100::tStatus& status) = nullptr;
  void (*finalize)() = nullptr;
  uint32_t backoffMilliseconds = 0;
};

extern PluginOnce pluginOnce;
// Created by the one-time initialisation; kept until process exit.
extern std::atomic<kxapal::Mutex*> pluginMutex;
// Successful initialisations not yet finalised; only under the plug-in mutex.
extern int32_t pluginReferenceCount;
// Published together by the first initialisation, cleared by the last finalisation.
extern std::atomic<QPxiLibrary*> pluginQPxiLibrary;
extern std::atomic<PluginDeviceManager*> pluginDeviceManager;
extern std::atomic<atomiczelhal::SessionFactoryMqt*> pluginSessionFactory;
extern std::atomic<PluginAliasStack*> pluginAliasStack;

// The entry points' work; each returns 0 or a negative code.
int32_t initializePlugin();
int32_t getPluginInterface(int32_t version, IDeviceList** out);
int32_t finalizePlugin();

}  // namespace kxzel
