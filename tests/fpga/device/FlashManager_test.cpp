// The flash manager over the simulated device's flash: what reaches the driver and the codes
// that come back.
#include "fpga/device/FlashManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fpga/device/FpgaSessionSupport.h"

namespace {

using kxfpgatest::codeOf;
using kxfpgatest::detailOf;

// The flash manager is built over the proxy that the base SetUp opens. If the base SetUp fails
// fatally, ASSERT_NO_FATAL_FAILURE returns early, flash_ stays null, and the test body is skipped.
class FlashManagerTest : public kxfpgatest::FpgaDeviceFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FpgaDeviceFixture::SetUp());
    flash_ = std::make_unique<kxzel::FlashManager>(proxy_);
  }

  std::unique_ptr<kxzel::FlashManager> flash_;
};

TEST_F(FlashManagerTest, ImageWordAndCommandReachTheDevice) {
  const std::vector<uint8_t> image = {9, 8, 7, 6, 5};
  // The text argument does not appear in the recorded input, which holds only the address and
  // count read below.
  flash_->writeImage(image, "not sent");
  EXPECT_EQ(model_.flashImage(), image);
  auto calls = callsOf(50);
  ASSERT_EQ(calls.size(), 1u);
  uint64_t address = 0;
  uint32_t count = 0;
  // Method 50's input holds a 64-bit address in bytes 0 to 7 and a 32-bit count in bytes 8 to 11.
  // memcpy reads them without alignment demands. Here the address equals image.data() and the
  // count is 5.
  std::memcpy(&address, calls[0].input.data(), sizeof address);
  std::memcpy(&count, calls[0].input.data() + 8, sizeof count);
  EXPECT_EQ(address, reinterpret_cast<uintptr_t>(image.data()));
  EXPECT_EQ(count, 5u);

  // An empty image: a null address and a count of 0.
  flash_->writeImage({}, "");
  calls = callsOf(50);
  ASSERT_EQ(calls.size(), 2u);
  std::memcpy(&address, calls[1].input.data(), sizeof address);
  std::memcpy(&count, calls[1].input.data() + 8, sizeof count);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(model_.flashImage().empty());

  // The word round-trips through the model in both directions, and each command increments the
  // model's count.
  flash_->setFlashWord(0xC0DE);
  EXPECT_EQ(model_.flashWord(), 0xC0DEu);
  model_.setFlashWord(0xBEEF);
  EXPECT_EQ(flash_->getFlashWord(), 0xBEEFu);
  flash_->runFlashCommand();
  flash_->runFlashCommand();
  EXPECT_EQ(model_.flashCommands(), 2u);
  sim_.clearCalls();
  // The capabilities, 7, are answered with no driver call at all.
  EXPECT_EQ(flash_->getCapabilities(), 7u);
  EXPECT_EQ(sim_.callCount(), 0u);
}

TEST_F(FlashManagerTest, DeviceCodes) {
  struct Case {
    const char* name;
    uint8_t method;
    int32_t deviceCode;
    std::function<void(kxzel::FlashManager&)> call;
    int32_t thrown;
    bool withDetail;  // the driver call's location travels with the code
  };
  // When reading the word, -63170 and -63171 both become -63193 with no detail. Any other code,
  // and every failure of the three writing calls, passes through unchanged with the call's
  // location attached.
  const std::vector<Case> cases = {
      {"word read, no word", 52, -63170, [](auto& f) { f.getFlashWord(); }, -63193, false},
      {"word read, no word (other code)", 52, -63171, [](auto& f) { f.getFlashWord(); }, -63193, false},
      {"word read, another failure", 52, -63172, [](auto& f) { f.getFlashWord(); }, -63172, false},
      {"image", 50, -63170, [](auto& f) { f.writeImage({1}, ""); }, -63170, true},
      {"word write", 51, -63171, [](auto& f) { f.setFlashWord(1); }, -63171, true},
      {"command", 53, -63170, [](auto& f) { f.runFlashCommand(); }, -63170, true},
  };
  for (const Case& c : cases) {
    model_.setFlashCode(c.method, c.deviceCode);
    // Each case runs twice with the device code still set, once for the code and once for the
    // detail.
    EXPECT_EQ(codeOf([&] { c.call(*flash_); }), c.thrown) << c.name;
    EXPECT_EQ(detailOf([&] { c.call(*flash_); }).empty(), !c.withDetail) << c.name;
    // Resetting the code lets the next case start from a succeeding device.
    model_.setFlashCode(c.method, 0);
  }
  // Failed commands and word writes leave the model's count and word untouched.
  EXPECT_EQ(model_.flashCommands(), 0u);
  EXPECT_EQ(model_.flashWord(), 0u);
}

// A failing flash call on a clean-up path while another exception unwinds returns quietly:
// a second exception would end the process.
struct FlashOnUnwind {
  kxzel::FlashManager& flash;
  ~FlashOnUnwind() {
    flash.setFlashWord(1);
    flash.runFlashCommand();
    flash.writeImage({1}, "");
  }
};

TEST_F(FlashManagerTest, QuietWhileAnotherExceptionUnwinds) {
  // All three writing methods fail. The destructor then runs during the unwinding of "first", and
  // EXPECT_THROW sees that original exception arrive.
  for (uint8_t method : {50, 51, 53}) model_.setFlashCode(method, -63170);
  EXPECT_THROW(
      {
        FlashOnUnwind guard{*flash_};
        throw std::runtime_error("first");
      },
      std::runtime_error);
}

}  // namespace
