// RFConfigV1_setGains through the system HAL with 1, 16 and 256 records split three ways (IQ
// front end, base card, LO/IF module), beside the three stand-in calls made directly with
// lists split beforehand (journal off); and the Setting-UID lookups alone, with the heap
// allocations they make per iteration. Goals: the export <= 2x the direct calls at 256
// records; the lookups allocate nothing.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "BasecardConfigV1.h"
#include "RFConfigV1.h"
#include "RatioReporter.h"
#include "device.h"
#include "standins/modulehal/ModuleHalControl.h"
#include "system/binding/IQConfigV1Api.h"
#include "system/sessions/SettingUIDTargets.h"

namespace {

// Any setup failure ends the whole process with exit status 1 before a benchmark runs, printing
// the reason after the file's prefix.
[[noreturn]] void fail(const char* why) {
  fprintf(stderr, "config_bench: %s\n", why);
  exit(1);
}

// Resolves name in library and casts it to F; a missing export ends the run, with the symbol name
// as the message.
template <class F>
F lookUp(void* library, const char* name) {
  F f = reinterpret_cast<F>(dlsym(library, name));
  if (f == nullptr) fail(name);
  return f;
}

// A family session opened straight on a module stand-in.
void* openDirect(void* library, const char* family, uint32_t kind) {
  auto open = lookUp<decltype(&::device_open)>(library, "device_open");
  auto context = lookUp<decltype(&::device_getContext)>(library, "device_getContext");
  // The family's open export is named by appending "_open", e.g. "IQConfigV1" gives
  // "IQConfigV1_open"; all three families are called through the RFConfigV1_open signature.
  auto familyOpen = lookUp<decltype(&::RFConfigV1_open)>(library, (std::string(family) + "_open").c_str());
  void* device = nullptr;
  void* c = nullptr;
  void* session = nullptr;
  // The || chain stops at the first nonzero return, and any failure exits naming the family, so a
  // returned session is always open.
  if (open("{\"direct\":1}", "ai/0", &device) != 0 || context(device, kind, 0, &c) != 0 ||
      familyOpen("{\"direct\":1}", c, &session) != 0)
    fail(family);
  return session;
}

// The caller's list: records of the three owners in turn; and the same split by owner.
struct Lists {
  std::vector<SettingEntry> all, iq, card, loIf;
  // Record i goes to an owner by i % 3: 0 to loIf with {1,120,0}, 1 to iq with {1,3,0}, 2 to card
  // with {1,26,0}. For n = 16 that gives loIf 6 records (0, 3, …, 15) and iq and card 5 each; for
  // n = 1 only loIf gets a record.
  explicit Lists(size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const SettingEntry e = i % 3 == 0   ? SettingEntry{uint32_t(i), {1, 120, 0}}
                             : i % 3 == 1 ? SettingEntry{uint32_t(i), {1, 3, 0}}
                                          : SettingEntry{uint32_t(i), {1, 26, 0}};
      all.push_back(e);
      (i % 3 == 0 ? loIf : i % 3 == 1 ? iq : card).push_back(e);
    }
  }
};

struct Rig {
  // Members are initialized in declaration order, so both libraries are loaded RTLD_GLOBAL before
  // the constructor body checks them.
  void* baseband = dlopen(KXBENCH_BASEBAND, RTLD_NOW | RTLD_GLOBAL);
  void* loIfLib = dlopen(KXBENCH_LOIF_STUB, RTLD_NOW | RTLD_GLOBAL);
  decltype(&::RFConfigV1_setGains) systemSetGains = nullptr;
  void* rf = nullptr;
  decltype(&::IQConfigV1_setGains) iqSetGains = nullptr;
  decltype(&::BasecardConfigV1_setGains) cardSetGains = nullptr;
  decltype(&::RFConfigV1_setGains) loIfSetGains = nullptr;
  void* iq = nullptr;
  void* card = nullptr;
  void* loIf = nullptr;

  Rig() {
    if (baseband == nullptr || loIfLib == nullptr) fail(dlerror());
    for (const char* name : {"libkx6906hal.so", "libkx7402hal.so"}) {
      // Each temporary Control turns the journal off for its library and is destroyed at the end
      // of its loop pass.
      kxmodsim::Control sim(name);
      sim.setJournal(0);
    }
    // Each session gets its own device from openDirect; the kind numbers are passed as given.
    iq = openDirect(baseband, "IQConfigV1", 20);
    card = openDirect(baseband, "BasecardConfigV1", 7);
    loIf = openDirect(loIfLib, "RFConfigV1", 8);
    iqSetGains = lookUp<decltype(iqSetGains)>(baseband, "IQConfigV1_setGains");
    cardSetGains = lookUp<decltype(cardSetGains)>(baseband, "BasecardConfigV1_setGains");
    loIfSetGains = lookUp<decltype(loIfSetGains)>(loIfLib, "RFConfigV1_setGains");

    // The system library is loaded RTLD_LOCAL only after both global libraries are already in the
    // process.
    void* system = dlopen("libkx6917hal.so", RTLD_NOW | RTLD_LOCAL);
    if (system == nullptr) fail(dlerror());
    auto open = lookUp<decltype(&::device_open)>(system, "device_open");
    auto context = lookUp<decltype(&::device_getContext)>(system, "device_getContext");
    auto rfOpen = lookUp<decltype(&::RFConfigV1_open)>(system, "RFConfigV1_open");
    systemSetGains = lookUp<decltype(systemSetGains)>(system, "RFConfigV1_setGains");
    const std::string descriptor = "{\"sessionUID\":\"bench\",\"bb\":{\"resourceName\":\"BB\"}}";
    void* device = nullptr;
    void* c = nullptr;
    // The same short-circuit chain as openDirect, ending with rf as the system's RFConfigV1
    // session.
    if (open(descriptor.c_str(), "ai/0", &device) != 0 || context(device, 8, 0, &c) != 0 ||
        rfOpen(descriptor.c_str(), c, &rf) != 0)
      fail("system open");
  }
};

// Function-local static: the Rig is built once, on first use, and shared by every benchmark, so
// library loading and session opening stay outside all timed loops.
Rig& rig() {
  static Rig r;
  return r;
}

void BM_SystemSetGains(benchmark::State& state) {
  Rig& r = rig();
  // Lists are built before the loop, so splitting records is not timed.
  const Lists lists(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // A nonzero result marks the benchmark skipped instead of reporting a timing for failed calls.
    if (r.systemSetGains(r.rf, lists.all.data(), static_cast<uint32_t>(lists.all.size())) != 0)
      state.SkipWithError("setGains failed");
  }
}
BENCHMARK(BM_SystemSetGains)->Arg(1)->Arg(16)->Arg(256);

void BM_DirectSetGains(benchmark::State& state) {
  Rig& r = rig();
  const Lists lists(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // Empty lists are skipped: with one record only the loIf call runs. Results go to
    // DoNotOptimize and are not checked.
    if (!lists.iq.empty()) benchmark::DoNotOptimize(r.iqSetGains(r.iq, lists.iq.data(), uint32_t(lists.iq.size())));
    if (!lists.card.empty())
      benchmark::DoNotOptimize(r.cardSetGains(r.card, lists.card.data(), uint32_t(lists.card.size())));
    if (!lists.loIf.empty())
      benchmark::DoNotOptimize(r.loIfSetGains(r.loIf, lists.loIf.data(), uint32_t(lists.loIf.size())));
  }
}
BENCHMARK(BM_DirectSetGains)->Arg(1)->Arg(16)->Arg(256);

// The lookups of 256 records alone; allocations per iteration as a counter.
void BM_SettingUIDLookups256(benchmark::State& state) {
  // The allocation count is read after the lists are built, so their vectors are not charged to
  // the lookups.
  const Lists lists(256);
  const long before = kxbench::allocations();
  for (auto _ : state) {
    int32_t sum = 0;
    // Each record's uid is looked up and the targets summed, so no call can be discarded as
    // unused.
    for (const SettingEntry& e : lists.all) sum += ZavennaV1HAL::targetOf({e.uid.group, e.uid.id, e.uid.sub});
    benchmark::DoNotOptimize(sum);
  }
  // Allocations since before are reported per iteration under the counter name allocs/iter.
  kxbench::reportAllocationsPerCall(state, before, "allocs/iter");
}
BENCHMARK(BM_SettingUIDLookups256);

}  // namespace

int main(int argc, char** argv) {
  // The three direct sizes are the references for the matching system sizes.
  return kxbench::runWithRatios(argc, argv, {"BM_DirectSetGains/1", "BM_DirectSetGains/16", "BM_DirectSetGains/256"});
}
