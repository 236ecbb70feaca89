// listmode_deployList of 1 Mi words through the exports of the deliverable loaded by name,
// beside a memcpy of the same 8 MiB and the FPGA library stand-in's own write of those
// words, measured in one run. Deploying costs one copy into the FIFO: the HAL's share is
// what the export costs beyond the stand-in's write.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "listmode.h"
#include "module/listmode/ListModeHALSession.h"
#include "module/fpga/FifoFpgaHw.h"
#include "module/fpga/KxFpgaApi.h"
#include "platform/driver/InterfaceProxy_kx7402k.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimReservationListMode.h"
#include "standins/kxfpga/KxFpgaControl.h"

namespace {

// 1 Mi words of 8 bytes each make the 8 MiB that every benchmark here reports through
// SetBytesProcessed.
constexpr size_t kWords = size_t{1} << 20;

// Exits with status 1 instead of aborting; when called from the Rig constructor, the static Rig is
// not yet built, so its destructor does not run.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "listmode_bench: %s\n", what);
  std::exit(1);
}

// Set up once and shared by all three benchmarks; members are built in declaration order, so the
// simulated driver exists before the list-mode model and the proxy.
struct Rig {
  kxsim::SimDriver sim;
  kxsim::SimListMode model{sim};
  std::shared_ptr<vrkhal::tInterfaceProxy_kx7402k> proxy = std::make_shared<vrkhal::tInterfaceProxy_kx7402k>();
  std::unique_ptr<listmodehal::ListModeHALSession> session;
  uint32_t fpga = 0;
  uint32_t fifo = 0;
  uint32_t ticket = 0;
  void* lib = nullptr;
  decltype(&::listmode_deployList) deployList = nullptr;
  std::vector<uint64_t> words = std::vector<uint64_t>(kWords);

  Rig() {
    if (!kxsim::interposerReached()) fail("the simulated driver is not reached");
    kxsim::registerDriverTables();
    sim.setLogging(false);
    kxfpgasim::reset();
    // Driver tables are registered before the interface is added, and the proxy must open it
    // before the session is built on it.
    const std::string path = sim.addSimulatedInterface("dev0", "varn_kx7402k", "0");
    nKXAPALS100::tStatus status;
    proxy->open(path.c_str(), status);
    if (status.code != 0) fail("proxy open failed");
    kxfpgasim::addFifo("list mode.gen.fifo 0");
    if (KxFpgaDll_Open("/bitfiles/module.kxbit", nullptr, "", 0, &fpga) != 0) fail("FPGA open failed");
    if (KxFpgaDll_FindFifoPrivate(fpga, "list mode.gen.fifo 0", 0, &fifo) != 0) fail("no list FIFO");
    session = std::make_unique<listmodehal::ListModeHALSession>(
        proxy, std::make_unique<kxisl::FifoFpgaHw<unsigned long>>(fpga, fifo));
    // Each word is derived from its index, so the words differ; word 0 stays 0.
    for (size_t i = 0; i < kWords; ++i) words[i] = i * 0x9E3779B97F4A7C15ull;
    // The ticket names the configuration list that each deploy sends; it is filled with all kWords
    // words before any benchmark runs.
    ticket = session->createConfigurationList();
    session->debugSetConfigurationList(ticket, words.data(), words.size());
    lib = dlopen("libkx7402hal.so", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) fail(dlerror());
    deployList = reinterpret_cast<decltype(deployList)>(dlsym(lib, "listmode_deployList"));
    if (deployList == nullptr) fail("listmode_deployList missing");
  }
  // The session is released before the library is unloaded.
  ~Rig() {
    session.reset();
    dlclose(lib);
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_DeployList1Mi(benchmark::State& state) {
  Rig& r = rig();
  // The session is cast to ListModeHALInterface* before becoming void*, so the handle points at
  // that base subobject.
  void* handle = static_cast<listmodehal::ListModeHALInterface*>(r.session.get());
  for (auto _ : state) {
    if (r.deployList(handle, r.ticket) != 0) state.SkipWithError("deploy failed");
    kxfpgasim::clearCalls();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWords * 8);
}
BENCHMARK(BM_DeployList1Mi)->Unit(benchmark::kMicrosecond);

// Reference: the stand-in's own stop, configure and write of the same words.
void BM_StandInWrite1Mi(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) {
    size_t depth = 0;
    size_t remaining = 0;
    KxFpgaDll_StopFifo(r.fpga, r.fifo);
    // The FIFO is stopped and configured to a depth of kWords before each write.
    KxFpgaDll_ConfigureFifo2(r.fpga, r.fifo, kWords, &depth);
    if (KxFpgaDll_WriteFifoU64(r.fpga, r.fifo, r.words.data(), kWords, 0, &remaining) != 0)
      state.SkipWithError("write failed");
    kxfpgasim::clearCalls();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWords * 8);
}
BENCHMARK(BM_StandInWrite1Mi)->Unit(benchmark::kMicrosecond);

// Reference: memcpy of the same bytes.
void BM_Memcpy8MiB(benchmark::State& state) {
  Rig& r = rig();
  std::vector<uint64_t> destination(kWords);
  for (auto _ : state) {
    std::memcpy(destination.data(), r.words.data(), kWords * 8);
    // These two calls keep the compiler from dropping the copy as unused.
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWords * 8);
}
BENCHMARK(BM_Memcpy8MiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
