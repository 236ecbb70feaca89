// Two threads opening devices of different UIDs: the opens run one after the other.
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

}  // namespace
