// setAlias through the alias manager over the alias file with 10 and 1,000 entries (every call
// writes: the alias alternates), beside the reference of the same run: cJSON parsing and
// printing the same document plus a bare write and fsync of its size. Goal: setAlias costs at
// most 3 x the reference.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "RatioReporter.h"
#include "fpga/aliases/AliasManager.h"
#include "fpga/aliases/ConfigurationChangeWatcher.h"
#include "fpga/aliases/PersistentTokenGenerator.h"
#include "fpga/aliases/SynchronizedConfiguration.h"
#include "fpga/discovery/DeviceManager.h"
#include "fpga/discovery/DiscoverySupport.h"
#include "fpga/discovery/QPxiLibrary.h"
#include "platform/base/LockableFile.h"

namespace {

constexpr const char* kDir = "/var/local/quorvex/MQT/KX-7402/zel";
constexpr const char* kFile = "/var/local/quorvex/MQT/KX-7402/zel/mqtzel.config";
// BM_SetAlias gives the device this token, and documentWith writes an entry under the same text,
// so the device being renamed already has an entry in the file.
const std::string kToken = "Model=KX PXIe-7402;Chassis=1;Slot=2";

// The document as the system writes it: the present device and entries - 1 absent ones.
std::string documentWith(int64_t entries) {
  kxjsonlh::JsonPtr document(cJSON_CreateObject());
  cJSON_AddNumberToObject(document.get(), "version", 1);
  cJSON_AddNumberToObject(document.get(), "oldest_compatible_version", 1);
  cJSON* devices = cJSON_AddObjectToObject(document.get(), "devices");
  // Starting at 1 adds entries - 1 absent devices: with Arg(10), i runs from 1 to 9, and the
  // present device makes 10 entries. An argument of 1 or less adds only the present device.
  for (int64_t i = 1; i < entries; ++i) {
    cJSON* device = cJSON_AddObjectToObject(
        devices, ("Model=KX PXIe-7402;PCISlotPath=0000:" + std::to_string(i)).c_str());
    cJSON_AddStringToObject(device, "alias", ("dev" + std::to_string(i)).c_str());
  }
  // The present device is added last, with an empty alias.
  cJSON_AddStringToObject(cJSON_AddObjectToObject(devices, kToken.c_str()), "alias", "");
  return kxjsonlh::printFormatted(document.get());
}

void BM_SetAlias(benchmark::State& state) {
  kxsim::SimDriver sim;
  if (!kxsim::interposerReached()) {
    state.SkipWithError("the simulated driver is not reached");
    return;
  }
  // The simulated PXI library is reset here and again after the alias stack is gone, so the 10 and
  // 1000 runs each set it up the same way.
  kxqpxisim::reset();
  kxfpgatest::addFpgaDevice(sim, "dev0");
  kxqpxisim::addDevice(3, 0, 0, 1, 2);
  sim.makeDirectories(kDir);
  // Each run rewrites the file with its own entry count, so neither run sees the document the
  // other left.
  sim.writeFile(kFile, documentWith(state.range(0)));

  kxerr_Status status = kxerr::freshStatus();
  kxzel::QPxiLibrary library(status);
  kxzel::PxiDeviceManager manager(kxzel::kFpgaInterfaceClass);
  auto* identifier = &atomiczelhal::PciModelNameIdentifierCodegen::instance();
  manager.setPxiFields(identifier, &library);
  manager.refresh();
  {
    // The stack without its directory poller: only this benchmark's own calls touch the file.
    kxzel::AliasFactoryNone factory;
    kxjsonconfig::LockableFile file(kFile, true, "kx7402hal");
    kxzel::PersistentTokenGeneratorPxi generator(identifier, &library);
    kxzel::DeviceIteratorFactoryCustomPersistentToken iterators(kxzel::kFpgaInterfaceClass, &generator);
    kxjsonconfig::AliasAttributeProvider provider(factory);
    kxjsonconfig::SynchronizedConfiguration configuration(file, &iterators, &provider);
    kxzel::ConfigurationChangeWatcher watcher(configuration);
    kxzel::AliasStorageJsonconfig storage(file, configuration, iterators, provider, watcher);
    kxzel::AliasConflicterAliasesInStorage stored;
    kxzel::AliasConflicterCommon conflicter(stored, manager);
    kxzel::AliasManagerCommon aliases(storage, conflicter);
    kxzel::DeviceInfo device;
    device.persistentToken = kToken;
    device.defaultName = "PXI1Slot2";
    std::string conflicting;
    bool flip = false;
    for (auto _ : state) {
      // The alias alternates, so no two calls in a row ask for the same one.
      aliases.setAlias(device, (flip = !flip) ? "benchA" : "benchB", 0, conflicting);
      // conflicting is never cleared, so once a call reports a conflict, every later iteration
      // repeats the error.
      if (!conflicting.empty()) state.SkipWithError("unexpected conflict");
    }
  }
  // This runs after the block closes, so the whole alias stack is destroyed before the reset.
  kxqpxisim::reset();
}
BENCHMARK(BM_SetAlias)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Reference(benchmark::State& state) {
  // The document matches what BM_SetAlias writes for the same argument, so the two runs are
  // compared over equal sizes.
  const std::string text = documentWith(state.range(0));
  char path[] = "/tmp/kx_alias_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  for (auto _ : state) {
    kxjsonlh::JsonPtr document(cJSON_Parse(text.c_str()));
    char* printed = cJSON_Print(document.get());
    benchmark::DoNotOptimize(printed);
    cJSON_free(printed);
    // Writing at offset 0 replaces the same bytes each iteration, so the file never grows. A short
    // write or a failed fsync marks the run as failed.
    if (pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) || fsync(fd) != 0)
      state.SkipWithError("write failed");
  }
  close(fd);
  unlink(path);
}
BENCHMARK(BM_Reference)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Every other run is divided by each of these two references, so BM_SetAlias/10 over
  // BM_Reference/10 is the figure the goal of 3 reads. Cross pairs, such as 1000 over 10, are
  // printed too.
  return kxbench::runWithRatios(argc, argv, {"BM_Reference/10", "BM_Reference/1000"});
}
