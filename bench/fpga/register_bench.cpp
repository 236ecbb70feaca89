// readU32 and writeU32 through the versioned session over the simulated device, beside the
// simulated driver's own cost for the same request (a prepared request block straight to the
// device file) and a bare ioctl on /dev/null, interleaved in one run. Goal: the session adds
// at most 100 ns per call over the driver's own cost and allocates nothing. readU32 and the
// driver's own call also run from 1, 2 and 4 threads on one device, side by side: the reader
// side of the gate takes no shared lock, so from 4 threads readU32 stays within 1.35 x the
// driver's own call.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AllocCounter.h"
#include "BenchReferences.h"
#include "RatioReporter.h"
#include "fpga/bitfile/BitfileFixture.h"
#include "fpga/device/AttributeHandler.h"
#include "fpga/device/Fpga.h"
#include "fpga/device/IoAccessor.h"
#include "fpga/device/PersonalityConfigurer.h"
#include "fpga/device/TargetClassChecker.h"
#include "fpga/session/FpgaSession.h"
#include "fpga/session/Session.h"
#include "fpga/session/SessionFactory.h"
#include "platform/base/ZelText.h"
#include "platform/driver/AutoOpenCloseInterfaceProxy.h"
#include "platform/driver/MethodTable.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimFpgaDevice.h"

namespace {

using kxbench::nsPerCall;
using Status = nKXAPALS100::tStatus;
using Zel = kxzel::AutoOpenCloseInterfaceProxy<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

constexpr const char* kSignature = "0123456789abcdef0011223344556677";
constexpr uint32_t kAsText = 0x40000000u;
constexpr uint32_t kRegister = 0x100;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "register_bench: %s\n", what);
  std::exit(1);
}

// The target class the bitfile asks for; nothing else is asked on the measured path.
class Attributes : public kxzel::IAttributeHandler {
 public:
  uint32_t getU32Attribute(uint32_t, bool* handled) override {
    *handled = false;
    return 0xFFFFFFFFu;
  }
  void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length, bool* handled) override {
    *handled = id == kxzel::kAttributeTargetClasses;
    if (*handled) kxzel::copyStringToBuffer("PXIe-KX7402", buffer, size, length);
  }
  void setU32Attribute(uint32_t, uint32_t, bool* handled) override { *handled = false; }
  void setStringAttribute(uint32_t, const char*, bool* handled) override { *handled = false; }
};

class Configurer : public kxzel::IPersonalityConfigurer {
 public:
  void configure(bool* downloaded) override { *downloaded = false; }
};

class Factory : public kxzel::ISessionFactory {
 public:
  Factory(std::shared_ptr<Zel> proxy, std::shared_ptr<kxzel::user::Fpga> fpga)
      : proxy_(std::move(proxy)), fpga_(std::move(fpga)) {}
  kxzel::user::Session* openSession(const std::shared_ptr<kxzel::DeviceInfo>&, const char* text,
                                    const char* signature, uint32_t attribute) override {
    return new kxzel::user::Session(fpga_, proxy_, configurer_, checker_, attributes_,
                                    std::make_shared<kxzel::user::IoAccessorIoctl>(proxy_),
                                    std::make_shared<kxzel::Bitfile>(text, false, true), signature, attribute);
  }
  kxzel::IFpgaSessionTraditional* openTraditionalSession(const std::shared_ptr<kxzel::DeviceInfo>&) override {
    return nullptr;
  }

 private:
  std::shared_ptr<Zel> proxy_;
  std::shared_ptr<kxzel::user::Fpga> fpga_;
  std::shared_ptr<Attributes> attributes_ = std::make_shared<Attributes>();
  std::shared_ptr<Configurer> configurer_ = std::make_shared<Configurer>();
  std::shared_ptr<kxzel::TargetClassCheckerDefault> checker_ =
      std::make_shared<kxzel::TargetClassCheckerDefault>(attributes_);
};

struct Rig {
  kxsim::SimDriver sim;
  kxsim::SimFpgaDevice model{sim};
  std::string path;
  std::unique_ptr<Factory> factory;
  kxzel::IFpgaSession240* session = nullptr;
  kxbench::DriverReferences refs;
  uint32_t readRequest = 0;
  uint32_t writeRequest = 0;
  Status status;

  Rig() {
    if (!kxsim::interposerReached()) fail("the simulated driver is not reached");
    kxsim::registerDriverTables();
    path = sim.addSimulatedInterface("dev0", "varn_atomiczelddkmqt", "0", kxsim::kSimFpgaDeviceFileSize);
    sim.setLogging(false);
    auto proxy = Zel::create(path);
    auto fpga = std::make_shared<kxzel::user::Fpga>(proxy, std::make_unique<kxzel::FifoFactory>(proxy));
    const auto probe = std::make_shared<kxzel::Bitfile>(kxfpgatest::BitfileText().text().c_str(), false, true);
    model.setControlRegister(path, probe->getBaseAddress() + static_cast<uint32_t>(probe->getViControlOffset()));
    factory = std::make_unique<Factory>(proxy, fpga);
    session = new kxzel::FpgaSession(nullptr, factory.get());
    Status opened;
    session->open(kxfpgatest::BitfileText().text().c_str(), kSignature, kAsText, opened);
    if (opened.code != 0) fail("the session does not open");
    model.setRegister(path, kRegister, 0x1234);
    refs.open(path);
    readRequest = vrkhal::findDriverMethod(0x83, 22)->request;
    writeRequest = vrkhal::findDriverMethod(0x83, 23)->request;
  }
  ~Rig() { session->destroy(); }

  // The caller's status is reused (reset to 0): building one per call is the caller's cost.
  void sessionRead() {
    status.code = 0;
    benchmark::DoNotOptimize(session->readU32(kRegister, false, status));
  }
  void sessionWrite() {
    status.code = 0;
    session->writeU32(kRegister, 0x5678, false, status);
  }
  // The blocks the proxy sends for the same requests, without the HAL.
  void simRead() {
    uint32_t in[2] = {kRegister, 0};
    uint32_t out[2] = {0, 0};
    refs.simCall(readRequest, in, sizeof in, out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
  void simWrite() {
    uint32_t in[3] = {kRegister, 0x5678, 0};
    uint32_t out[1] = {0};
    refs.simCall(writeRequest, in, sizeof in, out, sizeof out);
    benchmark::DoNotOptimize(out);
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_SessionReadU32(benchmark::State& state) {
  Rig& r = rig();
  const long before = kxbench::allocations();
  for (auto _ : state) r.sessionRead();
  kxbench::reportAllocationsPerCall(state, before);
  if (r.status.code != 0) state.SkipWithError("readU32 failed");
}
BENCHMARK(BM_SessionReadU32);

void BM_SessionWriteU32(benchmark::State& state) {
  Rig& r = rig();
  const long before = kxbench::allocations();
  for (auto _ : state) r.sessionWrite();
  kxbench::reportAllocationsPerCall(state, before);
  if (r.status.code != 0) state.SkipWithError("writeU32 failed");
}
BENCHMARK(BM_SessionWriteU32);

void BM_SimDriverRead32(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.simRead();
}
BENCHMARK(BM_SimDriverRead32);

void BM_DevNullIoctl(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.refs.nullCall(r.readRequest, 8, 8);
}
BENCHMARK(BM_DevNullIoctl);

// Each operation interleaved with its references in batches, so they see the same machine state.
template <class Session, class Sim>
void interleaved(benchmark::State& state, Session&& viaSession, Sim&& viaSim, uint32_t request, uint32_t inSize,
                 uint32_t outSize) {
  Rig& r = rig();
  constexpr int kBatch = 2000;
  double hal = 0, sim = 0, floor = 0;
  long allocs = 0;
  for (auto _ : state) {
    const long before = kxbench::allocations();
    hal += nsPerCall(viaSession, kBatch);
    allocs += kxbench::allocations() - before;
    sim += nsPerCall(viaSim, kBatch);
    floor += nsPerCall([&] { r.refs.nullCall(request, inSize, outSize); }, kBatch);
  }
  const double n = static_cast<double>(state.iterations());
  hal /= n;
  sim /= n;
  floor /= n;
  state.counters["hal_ns"] = hal;
  state.counters["sim_ns"] = sim;
  state.counters["floor_ns"] = floor;
  state.counters["hal_added_ns"] = hal - sim;  // goal: at most 100
  state.counters["hal_over_sim"] = hal / sim;
  state.counters["hal_over_floor"] = hal / floor;
  if (kxbench::kCountingAllocations) state.counters["hal_allocs_per_call"] = allocs / (n * kBatch);
  if (r.status.code != 0) state.SkipWithError("the session call failed");
}

void BM_ReadU32VsReferences(benchmark::State& state) {
  Rig& r = rig();
  interleaved(
      state, [&] { r.sessionRead(); }, [&] { r.simRead(); }, r.readRequest, 8, 8);
}
BENCHMARK(BM_ReadU32VsReferences)->Iterations(200);

void BM_WriteU32VsReferences(benchmark::State& state) {
  Rig& r = rig();
  interleaved(
      state, [&] { r.sessionWrite(); }, [&] { r.simWrite(); }, r.writeRequest, 12, 4);
}
BENCHMARK(BM_WriteU32VsReferences)->Iterations(200);

// Each thread with its own status; every thread reads the same register of the one device.
void BM_SessionReadU32Threads(benchmark::State& state) {
  Rig& r = rig();
  Status status;
  for (auto _ : state) {
    status.code = 0;
    benchmark::DoNotOptimize(r.session->readU32(kRegister, false, status));
  }
  if (status.code != 0) state.SkipWithError("readU32 failed");
}

void BM_SimDriverRead32Threads(benchmark::State& state) {
  Rig& r = rig();
  for (auto _ : state) r.simRead();
}

// Registered in pairs by thread count, so each pair runs back to back.
BENCHMARK(BM_SessionReadU32Threads)->Threads(1)->UseRealTime();
BENCHMARK(BM_SimDriverRead32Threads)->Threads(1)->UseRealTime();
BENCHMARK(BM_SessionReadU32Threads)->Threads(2)->UseRealTime();
BENCHMARK(BM_SimDriverRead32Threads)->Threads(2)->UseRealTime();
BENCHMARK(BM_SessionReadU32Threads)->Threads(4)->UseRealTime();
BENCHMARK(BM_SimDriverRead32Threads)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return kxbench::runWithRatios(argc, argv, {"BM_SimDriverRead32", "BM_DevNullIoctl"},
                                {{"BM_SessionReadU32Threads", "BM_SimDriverRead32Threads"}});
}
