// The FPGA-device framework's road through the deliverable loaded by name, over the simulated
// module with two devices: start, device lists, aliases, device numbers, a versioned session
// from a bitfile file with its registers, FIFO, interrupt and peer-to-peer endpoint, the
// traditional session's handshake and open command, listeners told on the observer thread,
// and the end, after which no thread of the plug-in is left; and a host that forks meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/BitfileFixture.h"
#include "fpga/plugin/PluginSupport.h"
#include "kxzel/FpgaSession.h"
#include "kxzel/FpgaSessionTraditional.h"
#include "platform/base/ChildExitSupport.h"
#include "platform/error/ApalStatus.h"
#include "standins/p2p/P2PControl.h"

namespace {

using kxaliastest::aliasBecomes;
using kxaliastest::eventually;
using kxaliastest::kTokenA;
using kxaliastest::kTokenB;
using Status = nKXAPALS100::tStatus;

constexpr uint32_t kRegister = 0x100;  // "Count"
constexpr uint32_t kToHost = 1;        // U16, target to host
constexpr uint32_t kPeer = 2;
constexpr const char* kSignature = "0123456789abcdef0011223344556677";

// Remembers the threads it was told on.
class RecordingListener : public kxzel::IChangeNotificationHandler {
 public:
  void notify() override {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.push_back(std::this_thread::get_id());
  }
  std::vector<std::thread::id> threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread::id> threads_;
};

class PluginHarness : public kxplugintest::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    kxp2psim::reset();
    // The bitfile as a file, with the module's compilation results.
    const std::string vrk = "KxVrk_60565a69600149069007a119fa3bc8eb";
    const kxfpgatest::BitfileText text = kxfpgatest::BitfileText().set(
        "targetData", "<TargetSpecificData><" + vrk +
                          "><version>0</version><MinModuleRev>3</MinModuleRev><DesiredModuleRev>5</DesiredModuleRev>"
                          "<MinDriverInterfaceVersion>1</MinDriverInterfaceVersion>"
                          "<DesiredDriverInterfaceVersion>2</DesiredDriverInterfaceVersion></" +
                          vrk + "></TargetSpecificData>");
    bitfileText_ = text.text();
    bitfilePath_ = sim_.root() + "/module.bitfile";
    std::ofstream(bitfilePath_) << bitfileText_;
    const auto probe = std::make_shared<kxzel::Bitfile>(bitfileText_.c_str(), false, true);
    for (const std::string& path : devicePaths_) {
      model_.setControlRegister(path, probe->getBaseAddress() + static_cast<uint32_t>(probe->getViControlOffset()));
      model_.setInterruptStatusRegister(
          path, probe->getBaseAddress() + static_cast<uint32_t>(probe->getInterruptStatusOffset()));
    }
  }

  std::vector<kxsim::CallRecord> calls(uint8_t method) const {
    std::vector<kxsim::CallRecord> out;
    for (const kxsim::CallRecord& call : sim_.calls())
      if (call.interfaceId == 0x83 && call.method == method) out.push_back(call);
    return out;
  }

  std::string bitfileText_;
  std::string bitfilePath_;
};

TEST_F(PluginHarness, TheFrameworksRoadThroughThePlugin) {
  ASSERT_EQ(plugin_.kxzel_initializePlugin(), 0);
  ASSERT_EQ(plugin_.kxzel_initializePlugin(), 0);
  ASSERT_GE(kxplugintest::threadCount(), baseThreads_ + 3);

  // Two lists, each its own snapshot.
  kxzel::IDeviceList* list = nullptr;
  kxzel::IDeviceList* other = nullptr;
  ASSERT_EQ(plugin_.kxzel_getPluginInterface(0, &list), 0);
  ASSERT_EQ(plugin_.kxzel_getPluginInterface(0, &other), 0);
  Status status;
  EXPECT_TRUE(list->hasChanged());
  list->refresh(status);
  other->refresh(status);
  ASSERT_EQ(status.code, 0);
  ASSERT_EQ(list->getCount(), 2u);
  EXPECT_FALSE(list->hasChanged());
  kxzel::IDevice* a = list->getDevice(0, 0, status);
  kxzel::IDevice* b = list->getDevice(1, 0, status);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->getPersistentToken(), kTokenA);
  EXPECT_EQ(b->getPersistentToken(), kTokenB);
  EXPECT_STREQ(a->getDefaultName(), "PXI1Slot2");
  EXPECT_STREQ(b->getDefaultName(), "PXI1Slot3");
  EXPECT_EQ(a->getAddressWord(), 0x1003FF00u);
  EXPECT_EQ(b->getAddressWord(), 0x1004FF00u);

  // Aliases: set, refused while held, moved on request; the other list sees the file.
  a->setAlias("rx", 0, nullptr, status);
  ASSERT_EQ(status.code, 0);
  kxzel::IDevice* holder = nullptr;
  Status conflict;
  b->setAlias("rx", 0, &holder, conflict);
  EXPECT_EQ(conflict.code, -52013);
  EXPECT_EQ(holder, a);
  b->setAlias("rx", 1, &holder, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(aliasBecomes(*b, "rx"));
  EXPECT_TRUE(aliasBecomes(*a, ""));
  EXPECT_TRUE(aliasBecomes(*other->getDevice(1, 0, status), "rx"));

  // The device number lives in the driver, read back through another list's device.
  a->setDeviceNumber(17, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_EQ(other->getDevice(0, 0, status)->getDeviceNumber(), 17u);

  // A versioned session from the bitfile file: downloaded with the module's revision words.
  sim_.clearCalls();
  kxzel::IFpgaSession240* session = a->createFpgaSession(6, status);
  ASSERT_NE(session, nullptr);
  session->open(bitfilePath_.c_str(), kSignature, 0, status);
  ASSERT_EQ(status.code, 0) << status.file << ":" << status.line;
  const auto downloads = calls(10);
  ASSERT_EQ(downloads.size(), 1u);
  uint64_t moduleWord = 0;
  std::memcpy(&moduleWord, downloads[0].input.data() + 44, sizeof moduleWord);
  EXPECT_EQ(moduleWord, 0x0000000300000005ull);

  // Registers.
  session->writeU32(kRegister, 0xA5A5F00D, false, status);
  EXPECT_EQ(model_.getRegister(devicePaths_[0], kRegister), 0xA5A5F00Du);
  model_.setRegister(devicePaths_[0], kRegister, 1234);
  EXPECT_EQ(session->readU32(kRegister, false, status), 1234u);

  // FIFO data from the device.
  session->configureFifo(kToHost, 1024, nullptr, status);
  session->startFifo(kToHost, status);
  ASSERT_EQ(status.code, 0);
  const auto configures = calls(46);
  ASSERT_FALSE(configures.empty());
  kxsim::SimFifoKey key{devicePaths_[0], 0, kToHost};
  std::memcpy(&key.owner, configures.back().input.data(), sizeof key.owner);
  ASSERT_EQ(model_.produce(key, 8, 2), 8u);
  uint16_t data[8] = {};
  bool timedOut = true;
  size_t remaining = 99;
  session->readFifoU16(kToHost, data, 8, 1000, &timedOut, &remaining, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(timedOut);
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(data[i], i);

  // An interrupt.
  std::thread device([&] {
    while (model_.waitingNow(devicePaths_[0]) == 0) std::this_thread::yield();
    model_.raiseInterrupts(devicePaths_[0], 0x4);
  });
  EXPECT_EQ(session->waitOnIrqs(0x4, 0xFFFFFFFFu, &timedOut, status) & 0x4u, 0x4u);
  device.join();
  EXPECT_FALSE(timedOut);
  session->acknowledgeIrqs(0x4, status);
  EXPECT_EQ(status.code, 0);

  // The peer channel's endpoint, registered with the streaming library, answers through the driver.
  int32_t endpoint = -1;
  session->getPeerToPeerFifoEndpoint(kPeer, &endpoint, status);
  EXPECT_EQ(status.code, 0);
  ASSERT_EQ(kxp2psim::registeredIds().size(), 1u);
  EXPECT_EQ(endpoint, static_cast<int32_t>(kxp2psim::registeredIds()[0]));
  uint32_t answer = 0;
  EXPECT_EQ(kxp2psim::callQuery(kxp2psim::registeredIds()[0], &answer), 0);
  EXPECT_FALSE(calls(60).empty());
  session->destroy();

  // The traditional session on the second device: the handshake, then the open command.
  kxzel::IFpgaSession240* carrier = b->createFpgaSession(0, status);
  ASSERT_NE(carrier, nullptr);
  Status traditionalStatus;
  kxzel::IFpgaSessionTraditional* traditional = carrier->openTraditionalSession(0, traditionalStatus);
  ASSERT_NE(traditional, nullptr) << traditionalStatus.code << " " << traditionalStatus.line;
  Status stored;
  traditional->setStringAttribute(14, bitfileText_.c_str(), stored);
  EXPECT_EQ(stored.code, 0);
  {
    char text[16];
    int32_t length = 0;
    Status s1, s2, s3, s4, s5;
    traditional->getStringAttribute(6, text, sizeof text, &length, s1);
    traditional->setU32Attribute(23, 2, s2);
    traditional->getStringAttribute(1, text, sizeof text, &length, s3);
    traditional->getU32Attribute(':', s4);
    EXPECT_EQ(traditional->getU32Attribute('0', s5), 0u);
    EXPECT_EQ(s5.code, 0);
  }
  sim_.clearCalls();
  Status opened;
  traditional->setU32Attribute(23, 4, opened);
  EXPECT_EQ(opened.code, 0) << opened.line;
  EXPECT_EQ(calls(10).size(), 1u);  // the personality went down
  traditional->destroy();
  carrier->destroy();

  // A listener hears the device nodes come and go on the observer thread.
  RecordingListener listener;
  list->addChangeListener(&listener, status);
  ASSERT_EQ(status.code, 0);
  sim_.createDeviceNode("dev5\\varn_atomiczelddkmqt\\0");
  ASSERT_TRUE(eventually([&] { return !listener.threads().empty(); }));
  const size_t afterCreate = listener.threads().size();
  sim_.removeDeviceNode("dev5\\varn_atomiczelddkmqt\\0");
  ASSERT_TRUE(eventually([&] { return listener.threads().size() > afterCreate; }));
  for (std::thread::id id : listener.threads()) EXPECT_NE(id, std::this_thread::get_id());
  list->removeChangeListener(&listener);

  list->release();
  other->release();
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), 0);
  EXPECT_GE(kxplugintest::threadCount(), baseThreads_ + 3);  // one user is left
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), 0);
  EXPECT_EQ(kxplugintest::threadCount(), baseThreads_);
}

// Armed before any test loads the deliverable, so that a forked child's check runs after the
// library's exit work whichever test runs first.
[[maybe_unused]] const bool childExitCheckArmed = (kxtest::armChildExitCheck(), true);

// A host may fork after it has started the plug-in and opened a session. The child has none of
// the parent's threads (the self-calibration worker, the observer, the alias threads) but
// inherits the objects that serve them and the parent's device files: its exit must neither
// wait for those threads nor send the driver anything, and the parent must carry on as before.
TEST_F(PluginHarness, ForkedChildExitLeavesThePluginAndSessionAlone) {
  ASSERT_EQ(plugin_.kxzel_initializePlugin(), 0);
  kxzel::IDeviceList* list = nullptr;
  ASSERT_EQ(plugin_.kxzel_getPluginInterface(0, &list), 0);
  Status status;
  list->refresh(status);
  ASSERT_EQ(list->getCount(), 2u);
  kxzel::IDevice* device = list->getDevice(0, 0, status);
  ASSERT_NE(device, nullptr);
  kxzel::IFpgaSession240* session = device->createFpgaSession(6, status);
  ASSERT_NE(session, nullptr);
  session->open(bitfilePath_.c_str(), kSignature, 0, status);
  ASSERT_EQ(status.code, 0) << status.file << ":" << status.line;
  model_.setRegister(devicePaths_[0], kRegister, 1234);
  ASSERT_EQ(session->readU32(kRegister, false, status), 1234u);
  ASSERT_EQ(status.code, 0);
  const int threads = kxplugintest::threadCount();

  kxtest::expectForkedChildExitsCleanly([this] {
    constexpr int kDriverRequestAtExit = 41;
    const size_t before = sim_.callCount();
    kxtest::childExitCheck() = [this, before] {
      const std::vector<kxsim::CallRecord> calls = sim_.calls();
      if (calls.size() == before) return 0;
      for (size_t i = before; i < calls.size(); ++i)
        std::fprintf(stderr, "driver request at exit: interface %u method %u\n", unsigned{calls[i].interfaceId},
                     unsigned{calls[i].method});
      return kDriverRequestAtExit;
    };
    return 0;
  });

  // The parent's threads, session and plug-in are untouched.
  EXPECT_EQ(kxplugintest::threadCount(), threads);
  model_.setRegister(devicePaths_[0], kRegister, 5678);
  EXPECT_EQ(session->readU32(kRegister, false, status), 5678u);
  EXPECT_EQ(status.code, 0);
  session->close(0, status);  // and frees it
  EXPECT_EQ(status.code, 0);
  list->release();
  EXPECT_EQ(plugin_.kxzel_finalizePlugin(), 0);
  EXPECT_EQ(kxplugintest::threadCountOnceSettledAt(baseThreads_), baseThreads_);
}

}  // namespace
