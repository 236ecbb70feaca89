// A composite reservation of 64 policies through the system HAL's reservation_reserve beside
// the two member reservations made directly on the module-HAL stand-ins (journal off), each
// member's idle release included on both sides. Goal: the export <= 3x the direct calls.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "device.h"
#include "reservation.h"
#include "standins/modulehal/ModuleHalControl.h"

namespace {

// Used both as the number of policies each member registers and as the composite's length.
constexpr uint32_t kPolicies = 64;

// Prints the reason and exits with status 1, so setup never continues half-built.
[[noreturn]] void fail(const char* why) {
  fprintf(stderr, "reservation_bench: %s\n", why);
  exit(1);
}

// A symbol that dlsym cannot find ends the run, naming the symbol.
template <class F>
F lookUp(void* library, const char* name) {
  F f = reinterpret_cast<F>(dlsym(library, name));
  if (f == nullptr) fail(name);
  return f;
}

// One module stand-in reached directly: its device, a reservation session, its policies.
struct Member {
  decltype(&::reservation_reserve) reserve = nullptr;
  decltype(&::reservation_releaseIdleResources) releaseIdle = nullptr;
  void* session = nullptr;
  std::vector<uint32_t> ids;

  // Registers policies "policy0" to "policy63" on the library with IDs firstID + i (firstID 100
  // gives 100–163), keeps those IDs for reserve, then opens a reservation session of its own.
  Member(void* library, uint32_t firstID) {
    // Control is given the library's file path as found by dladdr, not the bare name.
    kxmodsim::Control sim(dlinfoName(library).c_str());
    sim.setJournal(0);
    for (uint32_t i = 0; i < kPolicies; ++i) {
      sim.addPolicy(("policy" + std::to_string(i)).c_str(), firstID + i, nullptr, 0);
      ids.push_back(firstID + i);
    }
    auto open = lookUp<decltype(&::device_open)>(library, "device_open");
    auto context = lookUp<decltype(&::device_getContext)>(library, "device_getContext");
    auto reservationOpen = lookUp<decltype(&::reservation_open)>(library, "reservation_open");
    reserve = lookUp<decltype(reserve)>(library, "reservation_reserve");
    releaseIdle = lookUp<decltype(releaseIdle)>(library, "reservation_releaseIdleResources");
    void* device = nullptr;
    void* reservationContext = nullptr;
    // The || chain stops at the first nonzero return; any failure ends the run.
    if (open("{\"direct\":1}", "ai/0", &device) != 0 || context(device, 28, 0, &reservationContext) != 0 ||
        reservationOpen("{\"direct\":1}", reservationContext, &session) != 0)
      fail("direct member open");
  }
  // Finds the loaded object's path by looking up kxmodsim_reset inside it and asking dladdr which
  // file holds that address.
  static std::string dlinfoName(void* library) {
    Dl_info info{};
    if (dladdr(dlsym(library, "kxmodsim_reset"), &info) == 0) fail("dladdr");
    return info.dli_fname;
  }
};

struct Rig {
  // Declared before left and right, so both libraries are open when the members are constructed.
  void* baseband = dlopen(KXBENCH_BASEBAND, RTLD_NOW | RTLD_GLOBAL);
  void* loIf = dlopen(KXBENCH_LOIF_STUB, RTLD_NOW | RTLD_GLOBAL);
  // left owns IDs 100–163 and right 200–263, so the two ranges never overlap.
  Member left{baseband, 100};
  Member right{loIf, 200};
  decltype(&::reservation_reserve) reserve = nullptr;
  void* handle = nullptr;
  std::vector<uint32_t> composite;

  Rig() {
    // Opened after both members have registered their policies.
    void* system = dlopen("libkx6917hal.so", RTLD_NOW | RTLD_LOCAL);
    if (system == nullptr) fail(dlerror());
    auto open = lookUp<decltype(&::device_open)>(system, "device_open");
    auto context = lookUp<decltype(&::device_getContext)>(system, "device_getContext");
    auto reservationOpen = lookUp<decltype(&::reservation_open)>(system, "reservation_open");
    auto find = lookUp<decltype(&::reservation_findReservationPolicyID)>(system, "reservation_findReservationPolicyID");
    reserve = lookUp<decltype(reserve)>(system, "reservation_reserve");
    const std::string descriptor = "{\"sessionUID\":\"bench\",\"bb\":{\"resourceName\":\"BB\"}}";
    void* device = nullptr;
    void* reservationContext = nullptr;
    if (open(descriptor.c_str(), "ai/0", &device) != 0 || context(device, 28, 0, &reservationContext) != 0 ||
        reservationOpen(descriptor.c_str(), reservationContext, &handle) != 0)
      fail("system open");
    // Each composite ID is the system's answer for the shared name "policy" + i; any name it
    // cannot find ends the run.
    for (uint32_t i = 0; i < kPolicies; ++i) {
      const std::string name = "policy" + std::to_string(i);
      uint32_t id = 0;
      if (find(handle, name.c_str(), name.size(), &id) != 0) fail("composite policy");
      composite.push_back(id);
    }
  }
};

Rig& rig() {
  static Rig r;
  return r;
}

void BM_CompositeReserve64(benchmark::State& state) {
  Rig& r = rig();
  // Output buffers are allocated once and reused, so allocation is not timed.
  std::vector<uint32_t> dirty(kPolicies);
  uint64_t errorInfo = 0;
  for (auto _ : state) {
    if (r.reserve(r.handle, kPolicies, r.composite.data(), dirty.data(), &errorInfo) != 0)
      state.SkipWithError("reserve failed");
  }
}
BENCHMARK(BM_CompositeReserve64);

void BM_MemberReservesDirect(benchmark::State& state) {
  Rig& r = rig();
  std::vector<uint32_t> dirty(kPolicies);
  uint64_t errorInfo = 0;
  for (auto _ : state) {
    // The idle releases run before the reserves in every iteration and are timed with them.
    r.left.releaseIdle(r.left.session);
    r.right.releaseIdle(r.right.session);
    // Both members write into the same dirty buffer; only the return codes are kept, unchecked.
    benchmark::DoNotOptimize(r.left.reserve(r.left.session, kPolicies, r.left.ids.data(), dirty.data(), &errorInfo));
    benchmark::DoNotOptimize(
        r.right.reserve(r.right.session, kPolicies, r.right.ids.data(), dirty.data(), &errorInfo));
  }
}
BENCHMARK(BM_MemberReservesDirect);

}  // namespace

// The direct member reserves are the reference for the composite reserve.
int main(int argc, char** argv) { return kxbench::runWithRatios(argc, argv, {"BM_MemberReservesDirect"}); }
