// Two threads opening devices of different UIDs: the opens run one after the other; a process
// that exits while another thread is inside a device close.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "system/SystemExports.h"

namespace {

class OpenThreads : public systest::StandinSystem {};

TEST_F(OpenThreads, OpensOfDifferentUidsDoNotInterleave) {
  // The calls one open makes in the baseband module.
  void* device = nullptr;
  ASSERT_EQ(open(descriptor("probe"), "ai/0", &device), 0);
  const uint32_t perOpen = baseband_->callCount();
  close(device);
  for (int round = 0; round < 20; ++round) {
    baseband_->clearJournal();
    void* devices[2] = {nullptr, nullptr};
    int32_t codes[2] = {-1, -1};
    std::thread a([&] { codes[0] = x_.device_open(descriptor("A").c_str(), "ai/0", &devices[0]); });
    std::thread b([&] { codes[1] = x_.device_open(descriptor("B").c_str(), "ao/0", &devices[1]); });
    a.join();
    b.join();
    ASSERT_EQ(codes[0], 0);
    ASSERT_EQ(codes[1], 0);
    // Serialized: the second open's first call comes right after the first open's last.
    const auto lines = baseband_->lines();
    ASSERT_EQ(lines.size(), 2u * perOpen);
    EXPECT_EQ(lines[0].rfind("device_open(", 0), 0u);
    EXPECT_EQ(lines[perOpen].rfind("device_open(", 0), 0u) << round;
    x_.device_close(devices[0]);
    x_.device_close(devices[1]);
  }
}

// The child's main thread keeps a device open and exits while another thread, which has opened
// and closed a device of its own, keeps closing that stale handle: each close holds the registry
// while it looks, so the exit-time close of the open device mostly backs off, and the registry
// must still be there for the close in progress. The stale closes touch nothing but the
// registry, so what the module stand-ins' own exit does cannot blur the result.
[[noreturn]] void exitWhileAnotherThreadCloses(systest::SystemExports& x, const std::string& held,
                                               const std::string& own) {
  // Freed memory is overwritten, so that a read of it goes wrong in a build without sanitizer too.
  mallopt(M_PERTURB, 0xa5);
  void* device = nullptr;
  if (x.device_open(held.c_str(), "ai/0", &device) != 0) std::_Exit(2);
  std::atomic<int> closes{0};
  std::thread closer([&] {
    void* mine = nullptr;
    if (x.device_open(own.c_str(), "ao/0", &mine) != 0) std::_Exit(3);
    x.device_close(mine);
    // Released with each count: what this thread did to the module stand-ins happens before
    // their exit-time destruction.
    for (;;) {
      x.device_close(mine);
      closes.fetch_add(1, std::memory_order_release);
    }
  });
  while (closes.load(std::memory_order_acquire) < 10) std::this_thread::yield();
  std::exit(0);
}

TEST_F(OpenThreads, ExitWhileAnotherThreadClosesLeavesTheRegistryIntact) {
  for (int run = 0; run < 8; ++run) {
    EXPECT_EXIT(exitWhileAnotherThreadCloses(x_, descriptor("held"), descriptor("own")),
                ::testing::ExitedWithCode(0), "")
        << "run " << run;
  }
}

}  // namespace
