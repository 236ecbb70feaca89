// The query-library client over the stand-in: binding, sessions and items, handle ownership,
// item lists and the library's own failures reaching the caller unchanged.
#include "fpga/discovery/QPxiLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/error/Exception.h"
#include "standins/qpxi/QPxiControl.h"

namespace {

using kxqpxi::PciAddress;

// What a call threw: the exception's code and JSON detail, or code 0 and empty detail when the
// call returned.
struct Failure {
  int32_t code = 0;
  std::string json;
};

// Copies the code and detail out of the caught exception, so a test can check the detail after the
// exception is gone; a null json becomes an empty string.
template <class F>
Failure failureOf(F&& call) {
  try {
    call();
  } catch (const kxerr::ExceptionBase& error) {
    return Failure{error.status.code, error.status.json != nullptr ? error.status.json : ""};
  }
  return Failure();
}

class QPxiLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { kxqpxisim::reset(); }
  void TearDown() override {
    kxerr::releaseStatus(status_);
    kxqpxisim::reset();
  }

  kxerr_Status status_ = kxerr::freshStatus();
};

// Each bound entry point must equal what dlsym gives for the same name; RTLD_NOLOAD returns a
// handle only for a library already loaded, so a non-null handle shows the binding loaded it.
TEST_F(QPxiLibraryTest, BindsEverySeventeenNamesInOrder) {
  kxqpxi::DynamicQPXILibrary library(status_);
  EXPECT_EQ(status_.code, 0);
  ASSERT_TRUE(library.isLoaded());
  void* self = dlopen("libkxqpxi.so.1", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(self, nullptr);
  for (size_t i = 0; i < kxqpxi::kEntryPointCount; ++i) {
    EXPECT_EQ(library.entryPoint(i), dlsym(self, kxqpxi::kEntryPointNames[i])) << kxqpxi::kEntryPointNames[i];
  }
  // Drops the reference that the dlopen above took.
  dlclose(self);
  EXPECT_STREQ(kxqpxi::kEntryPointNames[0], "kxqpxi_openPXISession");
  EXPECT_STREQ(kxqpxi::kEntryPointNames[16], "kxqpxi_cancelWaitForInvalidation");
}

// A caller status that already holds a failure code leaves every entry point unbound.
TEST_F(QPxiLibraryTest, AFailedCallerStatusBindsNothing) {
  status_.code = -1;
  kxzel::QPxiLibrary library(status_);
  EXPECT_FALSE(library.isLoaded());
  EXPECT_FALSE(library.isAvailable());
  for (size_t i = 0; i < kxqpxi::kEntryPointCount; ++i) EXPECT_EQ(library.entryPoint(i), nullptr);
}

// The asserts below show this device at bus 5, chassis 1, slot 2, with 0x55 as its slot's
// attribute 8197.
TEST_F(QPxiLibraryTest, DevicePlacementAddressAndSlot) {
  kxqpxisim::addDevice(5, 0, 0, 1, 2, 0x55);
  kxzel::QPxiLibrary library(status_);
  ASSERT_TRUE(library.isAvailable());
  {
    kxqpxi::Session session(0, &library);
    EXPECT_EQ(kxqpxisim::kit().calls("kxqpxi_openPXISession").at(0).args, std::vector<uint64_t>{0});
    EXPECT_NE(session.getU32Attribute(kxqpxi::kSessionValid), 0u);
    kxqpxi::Device device = session.openDeviceByAddr(PciAddress{0, 5, 0, 0});
    EXPECT_EQ(device.getU32Attribute(kxqpxi::kDeviceChassisNumber), 1u);
    EXPECT_EQ(device.getU32Attribute(kxqpxi::kDeviceSlotNumber), 2u);

    // Clears the log so that only the attribute queries made by getAddress are counted.
    kxqpxisim::kit().clearCalls();
    const PciAddress address = device.getAddress();
    EXPECT_EQ(address.domain, 0u);
    EXPECT_EQ(address.bus, 5u);
    EXPECT_EQ(address.device, 0u);
    EXPECT_EQ(address.function, 0u);
    std::vector<uint64_t> asked;
    for (const auto& call : kxqpxisim::kit().calls("kxqpxi_getU32Attribute"))
      asked.push_back(call.args.at(1));
    // getAddress reads three U32 attributes of the device, in this order, and builds the address
    // from them.
    EXPECT_EQ(asked, (std::vector<uint64_t>{0x3002, 0x3001, 0x3000}));

    EXPECT_EQ(device.openContainingSlot().getU32Attribute(kxqpxi::kSlotAttribute8197), 0x55u);
    EXPECT_EQ(device.openContainingChassis().getU32Attribute(kxqpxi::kDeviceChassisNumber), 1u);
    EXPECT_STREQ(device.getStringAttribute(1), "PXI1");
  }
  // Every handle given out was closed again.
  EXPECT_EQ(kxqpxisim::liveHandles(), 0u);
}

TEST_F(QPxiLibraryTest, FailuresCarryTheLibrarysCodeAndDetail) {
  kxzel::QPxiLibrary library(status_);
  // Only the next open is made to fail, with -17 and this detail; the session opened afterwards
  // succeeds.
  kxqpxisim::kit().program("kxqpxi_openPXISession", -17, 1, "{\"qpxi\":{\"why\":\"down\"}}");
  const Failure refused = failureOf([&] { kxqpxi::Session session(0, &library); });
  EXPECT_EQ(refused.code, -17);
  EXPECT_NE(refused.json.find("{\"qpxi\":{\"why\":\"down\"}}"), std::string::npos);
  EXPECT_EQ(kxqpxisim::closeCount(), 0u);  // no session exists: nothing to close

  kxqpxi::Session session(0, &library);
  // An address in no slot: the library's own code.
  EXPECT_EQ(failureOf([&] {
              session.openDeviceByAddr(PciAddress{0, 9, 9, 9});
            }).code,
            kxqpxisim::kDeviceNotFound);
  EXPECT_EQ(failureOf([&] { session.getU32Attribute(77); }).code, kxqpxisim::kUnknownAttribute);
}

TEST_F(QPxiLibraryTest, CopiesDuplicateAndEveryDestructionCloses) {
  kxzel::QPxiLibrary library(status_);
  {
    // Copying an item with handle 0 duplicates nothing, and the copy keeps handle 0.
    kxqpxi::Item none(&library, 0);
    kxqpxi::Item copy(none);
    EXPECT_EQ(copy.handle(), 0u);
    EXPECT_EQ(kxqpxisim::duplicateCount(), 0u);
  }
  // A zero handle is still closed, once per object.
  const auto closes = kxqpxisim::kit().calls("kxqpxi_close");
  // Two closes: one each for `none` and `copy`.
  ASSERT_EQ(closes.size(), 2u);
  EXPECT_EQ(closes[0].args.at(0), 0u);

  kxqpxi::Session session(0, &library);
  {
    // Copying a live session duplicates its handle, and the copy's destructor closes only its own
    // duplicate, which leaves one live handle.
    kxqpxi::Session copy(session);
    EXPECT_NE(copy.handle(), session.handle());
    EXPECT_EQ(kxqpxisim::duplicateCount(), 1u);
  }
  EXPECT_EQ(kxqpxisim::liveHandles(), 1u);
}

// Buses 3 and 4 share chassis 1 slot 2 and bus 5 sits in slot 4: one chassis, two slots, holding 2
// and 1 devices.
TEST_F(QPxiLibraryTest, ItemListsWalkTheContainersAndDestroyThem) {
  kxqpxisim::addDevice(3, 0, 0, 1, 2);
  kxqpxisim::addDevice(4, 0, 0, 1, 2);
  kxqpxisim::addDevice(5, 0, 0, 1, 4);
  kxzel::QPxiLibrary library(status_);
  {
    kxqpxi::Session session(0, &library);
    auto chassis = session.getChassis();
    ASSERT_EQ(chassis.size(), 1u);
    auto slots = chassis.front().getSlots();
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots.front().getDevices().size(), 2u);
    EXPECT_EQ(slots.back().getDevices().size(), 1u);
    EXPECT_TRUE(chassis.front().getTriggerBridges().empty());
  }
  // Every container the lists fetched was destroyed again.
  EXPECT_EQ(kxqpxisim::kit().callCount("kxqpxi_getItemContainer"),
            kxqpxisim::kit().callCount("kxqpxi_destroyItemContainer"));
  EXPECT_EQ(kxqpxisim::liveHandles(), 0u);
}

TEST_F(QPxiLibraryTest, AFailingListCleansUpBeforeItThrows) {
  kxqpxisim::addDevice(3, 0, 0, 1, 2);
  kxqpxisim::addDevice(4, 0, 0, 1, 2);
  kxzel::QPxiLibrary library(status_);
  kxqpxi::Session session(0, &library);
  kxqpxi::Slot slot = session.openDeviceByAddr(PciAddress{0, 3, 0, 0}).openContainingSlot();
  const size_t before = kxqpxisim::liveHandles();
  // The first item comes, the second fails.
  kxqpxisim::kit().queue("kxqpxi_ItemIterator_nextItem", 0, 1);
  kxqpxisim::kit().queue("kxqpxi_ItemIterator_nextItem", -31, 1);
  // getDevices throws the iterator's code, but only after closing the item it already got and
  // destroying its container.
  EXPECT_EQ(failureOf([&] { slot.getDevices(); }).code, -31);
  EXPECT_EQ(kxqpxisim::liveHandles(), before);
  EXPECT_EQ(kxqpxisim::kit().callCount("kxqpxi_destroyItemContainer"), 1u);
}

}  // namespace
