// What the FPGA-object, host-memory and session suites share: doubles of the device's
// attribute handler and personality configurer, the dispatch slot of a virtual member, and a
// fixture with one simulated device file (long enough for the host-memory regions), its open
// proxy and its FPGA object.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/BitfileFixture.h"
#include "fpga/device/AttributeHandler.h"
#include "fpga/device/Fpga.h"
#include "fpga/device/IoAccessor.h"
#include "fpga/device/PersonalityConfigurer.h"
#include "fpga/device/TargetClassChecker.h"
#include "fpga/fifo/FifoTestSupport.h"
#include "fpga/session/Session.h"
#include "platform/base/ZelText.h"
#include "platform/driver/AutoOpenCloseInterfaceProxy.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimFpgaDevice.h"

namespace kxfpgatest {

using Zel = kxzel::AutoOpenCloseInterfaceProxy<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

constexpr const char* kSignature = "0123456789abcdef0011223344556677";

// Answers the attributes it was given; everything else is not handled.
class FakeAttributes : public kxzel::IAttributeHandler {
 public:
  uint32_t getU32Attribute(uint32_t id, bool* handled) override {
    const auto found = numbers.find(id);
    *handled = found != numbers.end();
    return *handled ? found->second : 0xFFFFFFFFu;
  }
  void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length, bool* handled) override {
    *handled = false;
    ++stringReads;
    const auto found = texts.find(id);
    if (found == texts.end()) return;
    kxzel::copyStringToBuffer(found->second.c_str(), buffer, size, length);
    *handled = true;
  }
  void setU32Attribute(uint32_t, uint32_t, bool* handled) override { *handled = false; }
  void setStringAttribute(uint32_t, const char*, bool* handled) override { *handled = false; }

  std::map<uint32_t, uint32_t> numbers;
  std::map<uint32_t, std::string> texts{{kxzel::kAttributeTargetClasses, "PXIe-KX7402"}};
  int stringReads = 0;
};

// Answers `downloaded`; marks the close record unless told not to; may refuse.
class FakeConfigurer : public kxzel::IPersonalityConfigurer {
 public:
  void configure(bool* downloaded) override {
    ++calls;
    if (failWith != 0) kxzel::throwError(failWith);
    *downloaded = answerDownloaded;
  }
  void configureForSession(kxzel::user::SessionCloseRecord& record, bool* downloaded) override {
    if (markConfigured) {
      IPersonalityConfigurer::configureForSession(record, downloaded);
    } else {
      configure(downloaded);
    }
  }
  bool answerDownloaded = false;
  bool markConfigured = true;
  int32_t failWith = 0;
  int calls = 0;
};

using kxfifotest::codeOf;
using kxfifotest::detailOf;

inline std::shared_ptr<kxzel::Bitfile> makeBitfile(const BitfileText& text = BitfileText()) {
  return std::make_shared<kxzel::Bitfile>(text.text().c_str(), false, true);
}

// Slots as pointers to virtual members give them: 1 + the byte offset in the class's table.
template <class F>
size_t slotOf(F pmf) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adjustment;
  } raw;
  static_assert(sizeof pmf == sizeof raw, "pointer to member layout");
  std::memcpy(&raw, &pmf, sizeof raw);
  EXPECT_EQ(raw.ptr & 1u, 1u) << "not virtual";
  return (raw.ptr - 1) / sizeof(void*);
}

// Driver calls of one 0x83 method in the log, in order.
inline std::vector<kxsim::CallRecord> driverCallsOf(const kxsim::SimDriver& sim, uint8_t method) {
  std::vector<kxsim::CallRecord> out;
  for (const kxsim::CallRecord& call : sim.calls()) {
    if (call.interfaceId == 0x83 && call.method == method) out.push_back(call);
  }
  return out;
}

// One simulated device file and its open proxy.
class FpgaDeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    path_ = sim_.addSimulatedInterface("dev0", "varn_atomiczelddkmqt", "0", kxsim::kSimFpgaDeviceFileSize);
    proxy_ = Zel::create(path_);
  }

  std::vector<kxsim::CallRecord> callsOf(uint8_t method) const { return driverCallsOf(sim_, method); }

  kxsim::SimDriver sim_;
  kxsim::SimFpgaDevice model_{sim_};
  std::string path_;
  std::shared_ptr<Zel> proxy_;
};

// The device's FPGA object too, with the bitfile's control and interrupt-status registers.
class FpgaFixture : public FpgaDeviceFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FpgaDeviceFixture::SetUp());
    fpga_ = std::make_shared<kxzel::user::Fpga>(proxy_, std::make_unique<kxzel::FifoFactory>(proxy_));
    const std::shared_ptr<kxzel::Bitfile> probe = bitfile();
    control_ = probe->getBaseAddress() + static_cast<uint32_t>(probe->getViControlOffset());
    interruptStatus_ = probe->getBaseAddress() + static_cast<uint32_t>(probe->getInterruptStatusOffset());
    model_.setControlRegister(path_, control_);
    model_.setInterruptStatusRegister(path_, interruptStatus_);
  }

  static std::shared_ptr<kxzel::Bitfile> bitfile(const BitfileText& text = BitfileText()) { return makeBitfile(text); }

  std::unique_ptr<kxzel::user::Session> open(const std::shared_ptr<kxzel::Bitfile>& file, uint32_t flags = 0,
                                             const char* signature = kSignature) {
    return std::make_unique<kxzel::user::Session>(fpga_, proxy_, configurer_, checker_, attributes_,
                                                  std::make_shared<kxzel::user::IoAccessorIoctl>(proxy_), file,
                                                  signature, flags);
  }

  std::shared_ptr<kxzel::user::Fpga> fpga_;
  std::shared_ptr<FakeAttributes> attributes_ = std::make_shared<FakeAttributes>();
  std::shared_ptr<FakeConfigurer> configurer_ = std::make_shared<FakeConfigurer>();
  std::shared_ptr<kxzel::TargetClassCheckerDefault> checker_ =
      std::make_shared<kxzel::TargetClassCheckerDefault>(attributes_);
  uint32_t control_ = 0;
  uint32_t interruptStatus_ = 0;
};

}  // namespace kxfpgatest
