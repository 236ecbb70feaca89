// What the plug-in entry-point suites share: the deliverable loaded by name as the FPGA-device
// framework loads it, its three entry points, the simulated module with two placed FPGA
// devices and the alias folder, and the process's thread count.
#pragma once

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "fpga/aliases/AliasSupport.h"
#include "fpga/discovery/DiscoverySupport.h"
#include "kxzel/DeviceList.h"
#include "module/ModuleTestSupport.h"

namespace kxplugintest {

#define KXPLUGINTEST_EXPORTS(X) \
  X(kxzel_initializePlugin)     \
  X(kxzel_getPluginInterface)   \
  X(kxzel_finalizePlugin)

struct PluginExports {
  KXMODTEST_EXPORTS(KXPLUGINTEST_EXPORTS)
};

// Threads of this process, from /proc/self/task (not a redirected folder).
inline int threadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

// A joined thread can stay listed for a moment after the join returns (the kernel clears its
// id before the thread is reaped), so a count taken right after a join waits for it to settle.
inline int threadCountOnceSettledAt(int expected) {
  int count = threadCount();
  for (int i = 0; i < 500 && count != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = threadCount();
  }
  return count;
}

// Second device: bus 4, chassis 1 slot 3.
inline kxfpgatest::SimFpgaProperties secondDevice() {
  kxfpgatest::SimFpgaProperties p;
  p.bus = 4;
  p.slotPath = "0000:00:1c.0/0000:04:00.0";
  return p;
}

class PluginFixture : public kxfpgatest::DiscoveryFixture {
 protected:
  void SetUp() override {
    DiscoveryFixture::SetUp();
    devicePaths_[0] = kxfpgatest::addFpgaDevice(sim_, "dev0");
    devicePaths_[1] = kxfpgatest::addFpgaDevice(sim_, "dev1", secondDevice());
    kxqpxisim::addDevice(3, 0, 0, 1, 2);
    kxqpxisim::addDevice(4, 0, 0, 1, 3);
    // The observer watches "/dev/kx": it exists before the plug-in starts.
    sim_.createDeviceDirectory();
    if (withAliasFolder_) sim_.makeDirectories(kxaliastest::kAliasDir);
    // Loaded once per process and never unloaded, as the framework does.
    kxmodtest::loadDeliverable(lib_, plugin_);
    // After the load: the library's own start-up may run threads of its own.
    baseThreads_ = threadCount();
  }

  // 0 when a device list can be had (the plug-in's objects are published); the list is released.
  int32_t probeList() {
    kxzel::IDeviceList* list = nullptr;
    const int32_t code = plugin_.kxzel_getPluginInterface(0, &list);
    if (list != nullptr) list->release();
    return code;
  }

  bool withAliasFolder_ = true;
  std::string devicePaths_[2];
  int baseThreads_ = 0;
  void* lib_ = nullptr;
  PluginExports plugin_;
};

}  // namespace kxplugintest
