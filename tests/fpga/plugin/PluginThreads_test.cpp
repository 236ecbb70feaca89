// First initialisations from several threads at once: the one-time part runs once, every
// call counts, and the matching finalisations end the plug-in.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fpga/plugin/PluginSupport.h"

namespace {

class PluginThreads : public kxplugintest::PluginFixture {};

TEST_F(PluginThreads, ConcurrentFirstInitialisationsCountOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<int32_t> codes(kThreads, 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (!go.load()) std::this_thread::yield();
      codes[i] = plugin_.kxzel_initializePlugin();
    });
  }
  while (ready.load() < kThreads) std::this_thread::yield();
  go = true;
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(codes[i], 0) << i;

  // One set of objects, counted kThreads times.
  for (int i = 0; i < kThreads - 1; ++i) {
    EXPECT_EQ(plugin_.kxzel_finalizePlugin(), 0);
    EXPECT_EQ(probeList(), 0) << i;
  }
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), 0);
  EXPECT_EQ(probeList(), -52003);
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), -52003);
  EXPECT_EQ(kxplugintest::threadCount(), baseThreads_);
}

}  // namespace
