// The device list and its devices over the simulated driver, the query-library stand-in and the
// alias stack in the simulated root: refresh and generations, the resolver, the device-number
// cache through a short traditional session, aliases and their conflicts, listeners on both
// managers, sessions by revision, and the framework's slot order.
#include "fpga/plugin/DeviceList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "fpga/aliases/AliasSupport.h"
#include "fpga/aliases/PluginAliasStack.h"
#include "fpga/device/AttributeHandler.h"
#include "fpga/device/FpgaSessionSupport.h"
#include "fpga/discovery/DiscoverySupport.h"
#include "fpga/session/FpgaSession.h"
#include "fpga/session/FpgaSessionTraditional.h"
#include "kxzel/FpgaSessionTraditional.h"
#include "platform/error/ApalStatus.h"
#include "platform/error/Exception.h"

namespace {

using kxaliastest::aliasBecomes;
using kxaliastest::eventually;
using kxaliastest::kAliasDir;
using kxaliastest::kTokenA;
using kxaliastest::kTokenB;

using kxfpgatest::slotOf;

// A class that adds one virtual after the interface: its slot is the interface's slot count.
template <class I>
struct OneMore : I {
  virtual void extra() {}
};

TEST(DeviceListSlots, FrameworkOrderWithDestructorsLast) {
  using L = kxzel::IDeviceList;
  EXPECT_EQ(slotOf(&L::reserved0), 0u);
  EXPECT_EQ(slotOf(&L::hasChanged), 1u);
  EXPECT_EQ(slotOf(&L::refresh), 2u);
  EXPECT_EQ(slotOf(&L::getCount), 3u);
  EXPECT_EQ(slotOf(&L::getDevice), 4u);
  EXPECT_EQ(slotOf(&L::release), 5u);
  EXPECT_EQ(slotOf(&L::addChangeListener), 6u);
  EXPECT_EQ(slotOf(&L::removeChangeListener), 7u);
  EXPECT_EQ(slotOf(&OneMore<L>::extra), 10u);

  using D = kxzel::IDevice;
  EXPECT_EQ(slotOf(&D::reserved0), 0u);
  EXPECT_EQ(slotOf(&D::getPersistentToken), 1u);
  EXPECT_EQ(slotOf(&D::getAddressWord), 2u);
  EXPECT_EQ(slotOf(&D::setDeviceNumber), 3u);
  EXPECT_EQ(slotOf(&D::getDeviceNumber), 4u);
  EXPECT_EQ(slotOf(&D::reserved5), 5u);
  EXPECT_EQ(slotOf(&D::getDefaultName), 6u);
  EXPECT_EQ(slotOf(&D::getAlias), 7u);
  EXPECT_EQ(slotOf(&D::setAlias), 8u);
  EXPECT_EQ(slotOf(&D::createFpgaSession), 9u);
  EXPECT_EQ(slotOf(&OneMore<D>::extra), 12u);

  using H = kxzel::IChangeNotificationHandler;
  EXPECT_EQ(slotOf(&H::notify), 0u);
  EXPECT_EQ(slotOf(&OneMore<H>::extra), 3u);
}

TEST(DeviceListTokens, OnlyAsciiLettersFoldAndLengthsMustMatch) {
  struct Case {
    const char* token;
    bool match;
  };
  const Case cases[] = {
      {"Model=KX PXIe-7402;Chassis=1;Slot=2", true},
      {"model=kx pxie-7402;chassis=1;slot=2", true},
      {"MODEL=KX PXIE-7402;CHASSIS=1;SLOT=2", true},
      {"Model=KX PXIe-7402;Chassis=1;Slot=", false},
      {"Model=KX PXIe-7402;Chassis=1;Slot=22", false},
      {"Model=KX PXIe-7402;Chassis=1;Slot=3", false},
      {"Model=KX PXIe-7402:Chassis=1;Slot=2", false},  // ';' and ':' are not letters
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(kxzel::tokensMatch(kTokenA, c.token), c.match) << c.token;
  EXPECT_TRUE(kxzel::tokensMatch("Model=\xC3\xA9", "model=\xC3\xA9"));
  EXPECT_FALSE(kxzel::tokensMatch("Model=\xC3\xA9", "model=\xC3\x89"));  // no folding beyond A-Z
}

// Stores the device number as the driver would; reads may be made to fail.
class NumberAttributes : public kxzel::IAttributeHandler {
 public:
  uint32_t getU32Attribute(uint32_t id, bool* handled) override {
    *handled = id == 1 && !failReads;
    return *handled ? number : 0xFFFFFFFFu;
  }
  void getStringAttribute(uint32_t, char*, uint32_t, int32_t*, bool* handled) override { *handled = false; }
  void setU32Attribute(uint32_t id, uint32_t value, bool* handled) override {
    *handled = id == 1 && !failWrites;
    if (*handled) number = value;
  }
  void setStringAttribute(uint32_t, const char*, bool* handled) override { *handled = false; }

  uint32_t number = 7;
  bool failReads = false;
  bool failWrites = false;
};

// Counts the traditional sessions it opens (real ones, over NumberAttributes); may refuse.
class CountingFactory : public kxzel::ISessionFactory {
 public:
  kxzel::user::Session* openSession(const std::shared_ptr<kxzel::DeviceInfo>&, const char*, const char*,
                                    uint32_t) override {
    kxzel::throwError(-63193);
  }
  kxzel::IFpgaSessionTraditional* openTraditionalSession(const std::shared_ptr<kxzel::DeviceInfo>& device) override {
    ++opened;
    if (refuse) kxzel::throwError(-52006);
    return kxzel::FpgaSessionTraditional::create(device, this, attributes, nullptr);
  }

  std::shared_ptr<NumberAttributes> attributes = std::make_shared<NumberAttributes>();
  int opened = 0;
  bool refuse = false;
};

class CountingListener : public kxzel::IChangeNotificationHandler {
 public:
  void notify() override { ++count; }
  std::atomic<int> count{0};
};

// Two placed devices, the manager, the alias stack and a list over them.
class DeviceListFixture : public kxfpgatest::DiscoveryFixture {
 protected:
  void SetUp() override {
    DiscoveryFixture::SetUp();
    kxfpgatest::SimFpgaProperties second;
    second.bus = 4;
    second.slotPath = "0000:00:1c.0/0000:04:00.0";
    kxfpgatest::addFpgaDevice(sim_, "dev0");
    kxfpgatest::addFpgaDevice(sim_, "dev1", second);
    kxqpxisim::addDevice(3, 0, 0, 1, 2);
    kxqpxisim::addDevice(4, 0, 0, 1, 3);
    sim_.makeDirectories(kAliasDir);
    kxfpgatest::startPxiManager(0, library_, manager_);
    aliases_ = std::make_unique<kxzel::PluginAliasStack>(
        *manager_, &atomiczelhal::PciModelNameIdentifierCodegen::instance(), library_.get());
    list_ = std::make_unique<kxzel::DeviceList>(manager_.get(), &factory_, &aliases_->aliasManager());
  }
  void TearDown() override {
    list_.reset();
    aliases_.reset();
    manager_.reset();
    library_.reset();
    DiscoveryFixture::TearDown();
  }

  kxzel::IDevice& device(uint32_t index) {
    nKXAPALS100::tStatus status;
    kxzel::IDevice* found = list_->getDevice(index, 0, status);
    EXPECT_EQ(status.code, 0);
    return *found;
  }

  CountingFactory factory_;
  std::unique_ptr<kxzel::QPxiLibrary> library_;
  std::unique_ptr<kxzel::PxiDeviceManager> manager_;
  std::unique_ptr<kxzel::PluginAliasStack> aliases_;
  std::unique_ptr<kxzel::DeviceList> list_;
};

TEST_F(DeviceListFixture, NewListIsEmptyAndChangedUntilRefreshed) {
  EXPECT_EQ(list_->reserved0(), 0);
  EXPECT_EQ(list_->getCount(), 0u);
  EXPECT_TRUE(list_->hasChanged());
  nKXAPALS100::tStatus status;
  EXPECT_EQ(list_->getDevice(0, 0, status), nullptr);
  EXPECT_EQ(status.code, -52005);
  EXPECT_EQ(status.line, 62u);

  nKXAPALS100::tStatus fresh;
  list_->refresh(fresh);
  EXPECT_EQ(fresh.code, 0);
  ASSERT_EQ(list_->getCount(), 2u);
  EXPECT_FALSE(list_->hasChanged());
  kxzel::IDevice& first = device(0);
  EXPECT_STREQ(first.getPersistentToken(), kTokenA.c_str());
  EXPECT_STREQ(first.getDefaultName(), "PXI1Slot2");
  EXPECT_EQ(first.getAddressWord(), 0x1003FF00u);
  EXPECT_EQ(first.reserved0(), 0);
  EXPECT_EQ(first.reserved5(), 1);
  EXPECT_STREQ(device(1).getPersistentToken(), kTokenB.c_str());

  // The manager updates its map: the list is stale until its next refresh.
  kxfpgatest::SimFpgaProperties third;
  third.bus = 5;
  third.slotPath = "0000:00:1c.0/0000:05:00.0";
  kxfpgatest::addFpgaDevice(sim_, "dev2", third);
  manager_->refresh();
  EXPECT_TRUE(list_->hasChanged());
  list_->refresh(fresh);
  EXPECT_EQ(list_->getCount(), 3u);
  EXPECT_FALSE(list_->hasChanged());
}

TEST_F(DeviceListFixture, GetDeviceRefusesFlagsAndKeepsEarlierErrors) {
  nKXAPALS100::tStatus status;
  list_->refresh(status);
  struct Case {
    uint32_t index;
    int32_t flag;
    int64_t earlier;
    bool found;
    int64_t code;
    uint64_t line;
  };
  const Case cases[] = {
      {1, 0, 0, true, 0, 0},
      {2, 0, 0, false, -52005, 62},
      {0, 1, 0, false, -63193, 64},
      {0, -1, 0, false, -63193, 64},
      {0, 0, -1, true, -1, 0},    // the device is still given; the error stays
      {5, 0, -1, false, -1, 0},   // a code never replaces an error
  };
  for (const Case& c : cases) {
    nKXAPALS100::tStatus s;
    if (c.earlier != 0) s.code = c.earlier;
    kxzel::IDevice* found = list_->getDevice(c.index, c.flag, s);
    EXPECT_EQ(found != nullptr, c.found) << c.index << "/" << c.flag;
    EXPECT_EQ(s.code, c.code) << c.index << "/" << c.flag;
    EXPECT_EQ(s.line, c.line) << c.index << "/" << c.flag;
  }
}

TEST_F(DeviceListFixture, ResolverFindsTheFirstDeviceRegardlessOfLetterCase) {
  nKXAPALS100::tStatus status;
  list_->refresh(status);
  kxzel::IDeviceResolver& resolver = list_->resolver();
  EXPECT_EQ(resolver.resolve("model=kx pxie-7402;chassis=1;slot=2"), &device(0));
  EXPECT_EQ(resolver.resolve("MODEL=KX PXIE-7402;CHASSIS=1;SLOT=3"), &device(1));
  EXPECT_EQ(resolver.resolve("Model=KX PXIe-7402;Chassis=1;Slot=4"), nullptr);
  EXPECT_EQ(resolver.resolve(nullptr), nullptr);
}

TEST_F(DeviceListFixture, DeviceNumberIsCachedAndRetriedAfterAFailedRead) {
  nKXAPALS100::tStatus status;
  list_->refresh(status);
  kxzel::IDevice& first = device(0);

  EXPECT_EQ(first.getDeviceNumber(), 7u);
  EXPECT_EQ(first.getDeviceNumber(), 7u);
  EXPECT_EQ(factory_.opened, 1);  // the second answer came from the cache

  // Another list's device reads afresh; a failed read is not cached.
  kxzel::IDevice& second = device(1);
  factory_.attributes->failReads = true;
  EXPECT_EQ(second.getDeviceNumber(), 0xFFFFFFFFu);
  factory_.attributes->failReads = false;
  EXPECT_EQ(second.getDeviceNumber(), 7u);
  EXPECT_EQ(factory_.opened, 3);

  // A refused session: no status reaches the caller, and the next call tries again.
  list_->refresh(status);
  factory_.refuse = true;
  EXPECT_EQ(device(0).getDeviceNumber(), 0xFFFFFFFFu);
  factory_.refuse = false;
  EXPECT_EQ(device(0).getDeviceNumber(), 7u);
  EXPECT_EQ(factory_.opened, 5);
}

TEST_F(DeviceListFixture, SetDeviceNumberCachesOnlyWhatWasStored) {
  nKXAPALS100::tStatus status;
  list_->refresh(status);
  kxzel::IDevice& first = device(0);

  first.setDeviceNumber(12, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(factory_.attributes->number, 12u);
  EXPECT_EQ(first.getDeviceNumber(), 12u);
  EXPECT_EQ(factory_.opened, 1);

  // Refused by the device: the error is reported and the cache keeps the stored number.
  factory_.attributes->failWrites = true;
  first.setDeviceNumber(13, status);
  EXPECT_LT(status.code, 0);
  EXPECT_EQ(first.getDeviceNumber(), 12u);

  // A session that cannot be opened: its code through the ladder.
  factory_.attributes->failWrites = false;
  factory_.refuse = true;
  nKXAPALS100::tStatus refused;
  first.setDeviceNumber(14, refused);
  EXPECT_EQ(refused.code, -52006);

  // An earlier error: nothing is opened.
  const int opened = factory_.opened;
  nKXAPALS100::tStatus earlier;
  earlier.code = -1;
  first.setDeviceNumber(15, earlier);
  EXPECT_EQ(factory_.opened, opened);
  EXPECT_EQ(earlier.code, -1);
}

TEST_F(DeviceListFixture, AliasesConflictUnlessMovedOnRequest) {
  nKXAPALS100::tStatus status;
  list_->refresh(status);
  kxzel::IDevice& first = device(0);
  kxzel::IDevice& second = device(1);
  EXPECT_STREQ(first.getAlias(), "");

  first.setAlias("bench", 0, nullptr, status);
  ASSERT_EQ(status.code, 0);
  EXPECT_TRUE(aliasBecomes(first, "bench"));

  // Mode 0: refused with the holder named; nothing stored.
  kxzel::IDevice* conflicting = &first;
  nKXAPALS100::tStatus refused;
  second.setAlias("bench", 0, &conflicting, refused);
  EXPECT_EQ(refused.code, -52013);
  EXPECT_EQ(refused.line, 121u);
  EXPECT_EQ(conflicting, &first);
  EXPECT_TRUE(aliasBecomes(second, ""));
  EXPECT_TRUE(aliasBecomes(first, "bench"));

  // Mode 1: the alias moves; the holder is still reported, without an error.
  conflicting = nullptr;
  second.setAlias("bench", 1, &conflicting, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(conflicting, &first);
  EXPECT_TRUE(aliasBecomes(second, "bench"));
  EXPECT_TRUE(aliasBecomes(first, ""));

  // Bad input: NULL alias clears *conflicting and reports -52005; an invalid alias keeps
  // the old one; an earlier error stores nothing.
  conflicting = &first;
  nKXAPALS100::tStatus bad;
  second.setAlias(nullptr, 0, &conflicting, bad);
  EXPECT_EQ(bad.code, -52005);
  EXPECT_EQ(bad.line, 105u);
  EXPECT_EQ(conflicting, nullptr);
  nKXAPALS100::tStatus invalid;
  second.setAlias("not valid!", 0, nullptr, invalid);
  EXPECT_EQ(invalid.code, kxzel::kErrorInvalidAlias);
  EXPECT_TRUE(aliasBecomes(second, "bench"));
  nKXAPALS100::tStatus earlier;
  earlier.code = -1;
  first.setAlias("other", 0, nullptr, earlier);
  EXPECT_TRUE(aliasBecomes(first, ""));
}

TEST_F(DeviceListFixture, SessionsForRevisionsUpToSix) {
  nKXAPALS100::tStatus status;
  list_->refresh(status);
  for (uint32_t revision : {0u, 6u}) {
    nKXAPALS100::tStatus s;
    kxzel::IFpgaSession240* session = device(0).createFpgaSession(revision, s);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(s.code, 0);
    session->destroy();
  }
  for (uint32_t revision : {7u, 0xFFFFFFFFu}) {
    nKXAPALS100::tStatus s;
    EXPECT_EQ(device(0).createFpgaSession(revision, s), nullptr);
    EXPECT_EQ(s.code, -63193);
  }
  nKXAPALS100::tStatus earlier;
  earlier.code = -1;
  EXPECT_EQ(device(0).createFpgaSession(0, earlier), nullptr);

  // The session keeps the device's description: it outlives the list.
  kxzel::IFpgaSession240* session = device(0).createFpgaSession(1, status);
  list_.reset();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->getRevision(), 6u);
  session->destroy();
}

TEST_F(DeviceListFixture, ListenersHearDeviceAndAliasChangesUntilRemoved) {
  CountingListener listener;
  nKXAPALS100::tStatus status;
  list_->addChangeListener(nullptr, status);
  EXPECT_EQ(status.code, -52005);
  EXPECT_EQ(status.line, 84u);
  nKXAPALS100::tStatus earlier;
  earlier.code = -1;
  list_->addChangeListener(&listener, earlier);
  manager_->refresh();
  EXPECT_EQ(listener.count.load(), 0);  // not registered over an error

  nKXAPALS100::tStatus fresh;
  list_->addChangeListener(&listener, fresh);
  ASSERT_EQ(fresh.code, 0);
  manager_->refresh();
  EXPECT_EQ(listener.count.load(), 1);  // the device manager, on this thread

  list_->refresh(fresh);
  device(0).setAlias("renamed", 0, nullptr, fresh);
  ASSERT_EQ(fresh.code, 0);
  EXPECT_TRUE(eventually([&] { return listener.count.load() >= 2; }));  // the alias file's watcher

  list_->removeChangeListener(&listener);
  list_->removeChangeListener(nullptr);
  const int heard = listener.count.load();
  manager_->refresh();
  device(0).setAlias("again", 0, nullptr, fresh);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(listener.count.load(), heard);
}

}  // namespace
