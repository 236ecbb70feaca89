// The device attribute handlers over the simulated driver's published properties, its 0x83
// attribute calls and the query-library stand-in; the owner tables.
#include "fpga/discovery/AttributeHandlers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "fpga/bitfile/OwnerCodes.h"
#include "fpga/discovery/DeviceManager.h"
#include "fpga/discovery/DiscoverySupport.h"
#include "platform/driver/AutoOpenCloseInterfaceProxy.h"
#include "platform/error/Exception.h"

namespace {

using kxfpgatest::discoveryCodeOf;
using Zel = kxzel::AutoOpenCloseInterfaceProxy<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

class AttributeHandlersTest : public kxfpgatest::DiscoveryFixture {
 protected:
  std::shared_ptr<kxzel::IAttributeHandler> build(const kxfpgatest::SimFpgaProperties& p = {},
                                                  bool placed = true) {
    device_.interfacePath = kxfpgatest::addFpgaDevice(sim_, "dev0", p);
    device_.interfaceClass = kxzel::kFpgaInterfaceClass;
    if (placed) kxqpxisim::addDevice(p.bus, p.device, p.function, 1, 2, 0x77);
    proxy_ = Zel::create(device_.interfacePath);
    return kxzel::makeAttributeHandler(device_, proxy_, library_.get());
  }

  static std::string text(kxzel::IAttributeHandler& h, uint32_t id, bool* handled) {
    // The zeroed buffer makes a handled call that writes nothing come back as an empty string, as
    // for id 77.
    char buffer[256] = {};
    int32_t length = -1;
    h.getStringAttribute(id, buffer, sizeof buffer, &length, handled);
    return buffer;
  }

  // Declared before library_ because members are initialised in declaration order, and library_ is
  // built from this status.
  kxerr_Status libraryStatus_ = kxerr::freshStatus();
  std::unique_ptr<kxzel::QPxiLibrary> library_ = std::make_unique<kxzel::QPxiLibrary>(libraryStatus_);
  kxzel::DeviceInfo device_;
  std::shared_ptr<Zel> proxy_;
};

TEST_F(AttributeHandlersTest, NumbersAnswerInHandlerOrder) {
  // These driver attributes are the values that ids 48 and 1 must read back, which shows that
  // those ids go to the driver.
  model_.setAttribute(1, 0);
  model_.setAttribute(48, 0x48);
  kxfpgatest::SimFpgaProperties p;
  p.numaNode = -1;
  auto h = build(p);
  struct Case {
    uint32_t id;
    bool handled;
    uint32_t value;
  };
  const Case cases[] = {
      {4, true, 0x01A2B3C4},  {73, true, 1},          {74, true, 1},          {91, true, 0},
      {92, true, 0xFFFFFFFF}, {2, true, 0x7A37},      {3, true, 0x1E5B},      {10, true, 3},
      {11, true, 0},          {12, true, 0},          {27, true, 1},          {28, true, 2},
      {30, true, 0x77},       {80, true, 0xFFFFFFFF}, {6, true, 0},           {75, true, 0},
      {81, true, 0},          {14, true, 0x1800E70F}, {15, true, 0x0200C000}, {16, true, 0},
      {36, true, 1},          {58, true, 1},          {79, true, 1},          {82, true, 1},
      {48, true, 0x48},       {1, true, 0},           {84, true, 0},          {99, false, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    // handled starts as the opposite of the expected flag, so a handler that never touches it
    // fails the check.
    bool handled = !c.handled;
    EXPECT_EQ(h->getU32Attribute(c.id, &handled), c.value) << "id " << c.id;
    EXPECT_EQ(handled, c.handled) << "id " << c.id;
  }
}

TEST_F(AttributeHandlersTest, TextsAnswerInHandlerOrder) {
  model_.setAttribute(1, 0);
  // The owner code is stored as the driver's unsigned word; text id 1 turns it back into the text
  // the owner table gives for -61200.
  model_.setAttribute(84, static_cast<uint32_t>(-61200));
  auto h = build();
  struct Case {
    uint32_t id;
    bool handled;
    const char* text;
  };
  const Case cases[] = {
      {0, true, "KX PXIe-7402"},
      {6, true, "PXIe-KX7402"},
      {18, true, "01A2B3C4"},
      {19, true, "B"},
      {9, true, ""},
      {5, true, "PXI1"},
      {2, true, "ZEL0"},
      {4, true, "0x7A37"},
      {1, true, "other;FpgaQolCApi\n"},
      {77, false, ""},
  };
  for (const Case& c : cases) {
    bool handled = !c.handled;
    EXPECT_EQ(text(*h, c.id, &handled), c.text) << "id " << c.id;
    EXPECT_EQ(handled, c.handled) << "id " << c.id;
  }
  // The caller's buffer must hold the text and its NUL.
  char small[4];
  bool handled = false;
  EXPECT_EQ(discoveryCodeOf([&] { h->getStringAttribute(0, small, sizeof small, nullptr, &handled); }),
            -63080);
}

TEST_F(AttributeHandlersTest, OwnerTextGoesToTheDriverAndBack) {
  auto h = build();
  struct Case {
    const char* written;
    int32_t code;
    const char* readBack;
  };
  // Each written text becomes the code kept in driver attribute 84, and the read-back is that
  // code's table text. "ZEL Device Setup" and "configuration" share one code, and an unknown text
  // falls to -61141, which reads as "other".
  const Case cases[] = {
      {"emulation", -61204, "emulation\n"},
      {"other;ZEL Device Setup", -61252, "other;configuration\n"},
      {"nobody", -61141, "other\n"},
  };
  for (const Case& c : cases) {
    bool handled = false;
    h->setStringAttribute(1, c.written, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(static_cast<int32_t>(model_.attribute(84)), c.code) << c.written;
    EXPECT_EQ(text(*h, 1, &handled), c.readBack);
  }
}

TEST_F(AttributeHandlersTest, LegacySettings) {
  auto h = build();
  bool handled = false;
  // These legacy ids accept any value and report it as handled.
  for (uint32_t id : {17u, 23u, 35u, 37u, 38u, 39u, 45u}) {
    h->setU32Attribute(id, 5, &handled);
    EXPECT_TRUE(handled) << id;
  }
  h->setU32Attribute(16, 1, &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(h->getU32Attribute(16, &handled), 1u);
  // Id 16 takes only the value 1. Writing 2 throws -63197 and leaves the stored 1 in place.
  EXPECT_EQ(discoveryCodeOf([&] { h->setU32Attribute(16, 2, &handled); }), -63197);
  EXPECT_EQ(h->getU32Attribute(16, &handled), 1u);
  // Ids the legacy numbering leaves alone, and the device number that lives in the driver.
  h->setU32Attribute(44, 1, &handled);
  EXPECT_FALSE(handled);
  // Id 1 is passed through to driver attribute 1, as the following check shows.
  h->setU32Attribute(1, 7, &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(model_.attribute(1), 7u);
  h->setStringAttribute(3, "anything", &handled);
  EXPECT_TRUE(handled);
}

TEST_F(AttributeHandlersTest, DriverFailuresOtherThanUnknownAreThrown) {
  auto h = build();
  // A failing code programmed for the 0x83 driver call is thrown to the caller unchanged.
  sim_.injectDriverCode(0x83, 0, -52008);
  bool handled = false;
  EXPECT_EQ(discoveryCodeOf([&] { h->getU32Attribute(48, &handled); }), -52008);
  // -63196 from the driver means "not this handler".
  sim_.injectDriverCode(0x83, 0, -63196);
  // In that case the handler returns 0xFFFFFFFF and leaves handled false, so the caller can try
  // another handler.
  EXPECT_EQ(h->getU32Attribute(48, &handled), 0xFFFFFFFFu);
  EXPECT_FALSE(handled);
}

TEST_F(AttributeHandlersTest, WithoutTheQueryLibraryPxiAnswersEmpty) {
  kxerr_Status failed = kxerr::freshStatus();
  failed.code = -52005;
  // The library is replaced before build runs, so the handler gets a library whose binding failed
  // with -52005.
  library_ = std::make_unique<kxzel::QPxiLibrary>(failed);
  auto h = build();
  bool handled = false;
  for (uint32_t id : {27u, 28u, 30u}) {
    EXPECT_EQ(h->getU32Attribute(id, &handled), 0xFFFFFFFFu) << id;
    // The PXI ids are still handled, but they answer 0xFFFFFFFF and text id 5 answers empty.
    EXPECT_TRUE(handled);
  }
  EXPECT_EQ(text(*h, 5, &handled), "");
  EXPECT_TRUE(handled);
}

TEST_F(AttributeHandlersTest, PxiReplacesAnInvalidatedSession) {
  auto h = build();
  bool handled = false;
  EXPECT_EQ(h->getU32Attribute(28, &handled), 2u);
  const uint32_t opens = kxqpxisim::openCount();
  EXPECT_EQ(h->getU32Attribute(28, &handled), 2u);
  // The second read reuses the session the first one opened, so the open count does not change.
  EXPECT_EQ(kxqpxisim::openCount(), opens);
  kxqpxisim::invalidateSessions();
  EXPECT_EQ(h->getU32Attribute(27, &handled), 1u);
  EXPECT_EQ(kxqpxisim::openCount(), opens + 1);
  h.reset();
  // Destroying the handler releases every library handle it held.
  EXPECT_EQ(kxqpxisim::liveHandles(), 0u);
}

TEST_F(AttributeHandlersTest, SerialNumbersReadAsHex) {
  struct Case {
    const char* serial;
    uint32_t value;
    bool invalid;
    bool outOfRange;
  };
  const Case cases[] = {
      {"01A2B3C4", 0x01A2B3C4, false, false},
      {"  0x1fz", 0x1F, false, false},
      {"123456789", 0x23456789, false, false},  // beyond 32 bits: taken modulo 2^32
      {"xyz", 0, true, false},
      {"1234567890ABCDEF01", 0, false, true},
  };
  // Each case sets the serial property and then builds its own handler, so the value read is the
  // one just written.
  auto h = build();
  for (const Case& c : cases) {
    kxfpgatest::setTextProperty(sim_, "dev0", "serialNumber", c.serial);
    auto fresh = kxzel::makeAttributeHandler(device_, proxy_, library_.get());
    bool handled = false;
    if (c.invalid) {
      EXPECT_THROW(fresh->getU32Attribute(4, &handled), std::invalid_argument) << c.serial;
    } else if (c.outOfRange) {
      EXPECT_THROW(fresh->getU32Attribute(4, &handled), std::out_of_range) << c.serial;
    } else {
      EXPECT_EQ(fresh->getU32Attribute(4, &handled), c.value) << c.serial;
    }
  }
}

TEST_F(AttributeHandlersTest, MissingPropertiesAndUnknownDevices) {
  auto h = build();
  bool handled = false;
  // The default properties give hardware revision "B".
  EXPECT_EQ(text(*h, 19, &handled), "B");
  // Without a hardware revision the handler still builds; its text is empty.
  kxfpgatest::SimFpgaProperties p;
  p.hardwareRevision.clear();
  const kxzel::DeviceInfo bare{"", "", 0, kxfpgatest::addFpgaDevice(sim_, "dev1", p),
                               kxzel::kFpgaInterfaceClass};
  auto withoutRevision = kxzel::makeAttributeHandler(bare, proxy_, library_.get());
  handled = false;
  EXPECT_EQ(text(*withoutRevision, 19, &handled), "");
  EXPECT_TRUE(handled);

  // Empty or absent texts the handler cannot do without.
  struct Case {
    const char* property;
    bool removed;
  };
  const Case cases[] = {{"serialNumber", false}, {"zelProductName", true}, {"zelFpgaTargetClass", false}};
  // Starts at 2 because dev0 and dev1 are already registered.
  int n = 2;
  for (const Case& c : cases) {
    const std::string dev = "dev" + std::to_string(n++);
    const kxzel::DeviceInfo info{"", "", 0, kxfpgatest::addFpgaDevice(sim_, dev), kxzel::kFpgaInterfaceClass};
    // A removed property deletes the file from the simulated proc tree, while the other cases
    // write an empty value. Building a handler fails with -63196 either way.
    if (c.removed) {
      ASSERT_EQ(::unlink(sim_.hostPath("/proc/driver/kx/" + dev + "/deviceProperties/" + c.property).c_str()),
                0);
    } else {
      sim_.setDeviceProperty(dev, c.property, "", 0);
    }
    EXPECT_EQ(discoveryCodeOf([&] { kxzel::makeAttributeHandler(info, proxy_, library_.get()); }), -63196)
        << c.property;
  }
  // An interface path with no simulated device behind it fails with -63036 instead.
  const kxzel::DeviceInfo gone{"", "", 0, "/dev/kx/nothing", kxzel::kFpgaInterfaceClass};
  EXPECT_EQ(discoveryCodeOf([&] { kxzel::makeAttributeHandler(gone, proxy_, library_.get()); }), -63036);
}

TEST(OwnerTables, TextsAndCodes) {
  const std::string setup =
      "other;The chassis is in Vorta Interface programming mode. In order to run FPGA designs, you must go "
      "to the "
      "chassis properties page, select FPGA programming mode, and deploy settings";
  struct Case {
    std::string text;
    int32_t code;
    std::string back;
  };
  const Case cases[] = {
      {"FPGAQol", -61202, "FPGAQol\n"},
      {"interactive", -61203, "interactive\n"},
      {"emulation", -61204, "emulation\n"},
      {"other;FpgaQolCApi", -61200, "other;FpgaQolCApi\n"},
      {setup, -61201, setup + "\n"},
      {"other;configuration", -61252, "other;configuration\n"},
      {"other;ZEL Device Setup", -61252, "other;configuration\n"},
      {"other;FpgaQolCApiGenericError", -63199, "other;FpgaQolCApiGenericError\n"},
      {"Emulation", -61141, "other\n"},
      {"emulation\n", -61141, "other\n"},
  };
  for (const Case& c : cases) {
    // The second check runs a round trip: text to code, then code back to its canonical text with
    // a trailing newline.
    EXPECT_EQ(kxzel::ownerCodeFromText(c.text.c_str()), c.code) << c.text;
    EXPECT_EQ(kxzel::ownerTextFromCode(kxzel::ownerCodeFromText(c.text.c_str())), c.back) << c.text;
  }
  // Code 0 has no entry of its own and reads as "other".
  EXPECT_EQ(kxzel::ownerTextFromCode(0), "other\n");
  // The driver status 0x14000000 maps to the same code as the configuration owner.
  EXPECT_EQ(kxzel::ownerStatusToCode(0x14000000u), -61252);
}

}  // namespace
