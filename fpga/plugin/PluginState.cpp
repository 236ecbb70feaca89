#include "fpga/plugin/PluginState.h"

#include <errno.h>
#include <time.h>

#include <memory>

#include "fpga/aliases/PluginAliasStack.h"
#include "fpga/discovery/DeviceManager.h"
#include "fpga/discovery/QPxiLibrary.h"
#include "fpga/plugin/DeviceList.h"
#include "fpga/plugin/SessionFactoryMqt.h"
#include "fpga/session/CatchLadder.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"

namespace kxzel {

PluginOnce pluginOnce;
std::atomic<kxapal::Mutex*> pluginMutex{nullptr};
int32_t pluginReferenceCount = 0;
std::atomic<QPxiLibrary*> pluginQPxiLibrary{nullptr};
std::atomic<PluginDeviceManager*> pluginDeviceManager{nullptr};
std::atomic<atomiczelhal::SessionFactoryMqt*> pluginSessionFactory{nullptr};
std::atomic<PluginAliasStack*> pluginAliasStack{nullptr};

namespace {

// Where the plug-in's codes report, as the framework's tools know them.
constexpr const char* kPluginSource = "PluginMqt";
enum Line : uint32_t { kMutexLadder = 47, kListLadder = 78, kCreationLadder = 126 };

void setCode(nKXAPALS100::tStatus& status, int64_t code, uint32_t line) {
  status.setCode(code, KXHAL_COMPONENT, kPluginSource, line);
}

// The exception being handled, as a code in `status`; the first matching kind wins.
void catchLadder(nKXAPALS100::tStatus& status, uint32_t line) {
  catchToStatus(status, KXHAL_COMPONENT, kPluginSource, line);
}

int32_t resultOf(const nKXAPALS100::tStatus& status) { return static_cast<int32_t>(status.code); }

void createPluginMutex(nKXAPALS100::tStatus& status) {
  try {
    auto record = std::make_unique<kxapal::Mutex>();
    record->initialize(status, KXHAL_COMPONENT);
    if (status.isFatal()) {
      setCode(status, kxapalerr_softwareFaultAPALInternalUseOnly, kMutexLadder);
      return;
    }
    pluginMutex.store(record.release());
  } catch (...) {
    catchLadder(status, kMutexLadder);
  }
}

void destroyPluginMutex() {
  kxapal::Mutex* record = pluginMutex.exchange(nullptr);
  if (record == nullptr) return;
  if (record->isInitialized()) record->destroy();
  delete record;
}

void backOff(uint32_t milliseconds) {
  timespec wait{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>((uint64_t{milliseconds} * 1000000u) % 1000000000u)};
  timespec remaining{};
  while (nanosleep(&wait, &remaining) != 0 && errno == EINTR) wait = remaining;
}

// Runs `initialize` once per process; concurrent first callers wait for the one that runs it.
void initializeOnce(nKXAPALS100::tStatus& status) {
  int32_t done = 0;
  pluginOnce.done.compare_exchange_strong(done, done);
  if (done != 0) return;
  for (;;) {
    int32_t free = 0;
    if (pluginOnce.busy.compare_exchange_strong(free, 1)) break;
    backOff(pluginOnce.backoffMilliseconds);
  }
  if (pluginOnce.done.load() == 0) {
    nKXAPALS100::tStatus own;
    pluginOnce.initialize(own);
    if (own.isNotFatal()) pluginOnce.done.exchange(1);
    status = own;
  }
  pluginOnce.busy.exchange(0);
}

// Fills the once-record at load; its destructor is the exit hook, registered for this
// library, so it also runs when the library is unloaded.
struct PluginOnceHook {
  PluginOnceHook() {
    pluginOnce.done.store(0);
    pluginOnce.backoffMilliseconds = 1;
    pluginOnce.busy.store(0);
    pluginOnce.initialize = &createPluginMutex;
    pluginOnce.finalize = &destroyPluginMutex;
  }
  ~PluginOnceHook() {
    int32_t one = 1;
    // Objects of a plug-in that was never finalised stay as they are.
    if (pluginOnce.done.compare_exchange_strong(one, 0)) pluginOnce.finalize();
  }
};
PluginOnceHook pluginOnceHook;

void createObjects(nKXAPALS100::tStatus& status) {
  kxerr_Status boundary = kxerr::freshStatus();
  // Declared in creation order: a failure part-way destroys them in reverse.
  std::unique_ptr<QPxiLibrary> library;
  std::unique_ptr<PluginDeviceManager> manager;
  std::unique_ptr<atomiczelhal::SessionFactoryMqt> factory;
  std::unique_ptr<PluginAliasStack> aliases;
  try {
    // A library that cannot be loaded is no error: devices then carry PCI tokens.
    library = std::make_unique<QPxiLibrary>(boundary);
    manager = std::make_unique<PluginDeviceManager>(kFpgaInterfaceClass);
    manager->setPxiFields(&atomiczelhal::PciModelNameIdentifierCodegen::instance(), library.get());
    manager->openPxiSession();
    manager->refresh();
    manager->startObserver();
    factory = std::make_unique<atomiczelhal::SessionFactoryMqt>(manager.get(), library.get());
    aliases = std::make_unique<PluginAliasStack>(*manager, &atomiczelhal::PciModelNameIdentifierCodegen::instance(),
                                                 library.get());
  } catch (...) {
    catchLadder(status, kCreationLadder);
    kxerr::releaseStatus(boundary);
    return;
  }
  pluginQPxiLibrary.store(library.release());
  pluginDeviceManager.store(manager.release());
  pluginSessionFactory.store(factory.release());
  pluginAliasStack.store(aliases.release());
  kxerr::releaseStatus(boundary);
}

// Reverse order of creation; each pointer is cleared as its object goes, so that nothing
// can build a device list over freed objects.
void destroyObjects() {
  delete pluginAliasStack.exchange(nullptr);  // joins the poller, then the change watcher
  delete pluginSessionFactory.exchange(nullptr);
  delete pluginDeviceManager.exchange(nullptr);  // joins the observer
  delete pluginQPxiLibrary.exchange(nullptr);
}

}  // namespace

int32_t initializePlugin() {
  nKXAPALS100::tStatus status;
  initializeOnce(status);
  if (status.isFatal()) return resultOf(status);
  kxapal::Mutex* mutex = pluginMutex.load();
  if (mutex == nullptr) return kxapalerr_softwareFaultAPALInternalUseOnly;
  mutex->lock();
  if (pluginReferenceCount == 0) {
    createObjects(status);
    if (status.isFatal()) {
      mutex->unlock();
      return resultOf(status);
    }
  }
  ++pluginReferenceCount;
  mutex->unlock();
  return 0;
}

int32_t getPluginInterface(int32_t version, IDeviceList** out) {
  if (out == nullptr) return kxapalerr_invalidParameter;
  *out = nullptr;
  if (version != 0) return kxapalerr_invalidParameter;
  PluginDeviceManager* manager = pluginDeviceManager.load();
  atomiczelhal::SessionFactoryMqt* factory = pluginSessionFactory.load();
  PluginAliasStack* aliases = pluginAliasStack.load();
  if (manager == nullptr || factory == nullptr || aliases == nullptr) {
    return kxapalerr_softwareFaultAPALInternalUseOnly;
  }
  nKXAPALS100::tStatus status;
  try {
    *out = new DeviceList(manager, factory, &aliases->aliasManager());
  } catch (...) {
    catchLadder(status, kListLadder);
  }
  return resultOf(status);
}

int32_t finalizePlugin() {
  kxapal::Mutex* mutex = pluginMutex.load();
  if (mutex == nullptr) return kxapalerr_softwareFaultAPALInternalUseOnly;
  mutex->lock();
  if (pluginReferenceCount == 0) {
    // More finalisations than initialisations: nothing to end.
    mutex->unlock();
    return kxapalerr_softwareFaultAPALInternalUseOnly;
  }
  if (--pluginReferenceCount == 0) destroyObjects();
  mutex->unlock();
  return 0;
}

}  // namespace kxzel
