// The RF, LO, base-card and IQ configuration proxies over the module stand-ins built without
// IQConfigV1_getADCSamples (baseband) and LOConfigV1_setSettling (LO/IF stub): argument widths
// at the library boundary, the locals the proxies return, their error styles, and the
// factory's choice between them and the null objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "system/SystemTestSupport.h"
#include "system/proxies/BasecardConfigHALProxy.h"
#include "system/proxies/DeviceHALProxy.h"
#include "system/proxies/IQConfigHALProxy.h"
#include "system/proxies/LOConfigHALProxy.h"
#include "system/proxies/RFConfigHALProxy.h"

using rfvrkresources::ResourceFactory;
using systest::contains;
using systest::thrownDetail;

namespace {

class ConfigProxies : public ::testing::Test {
 protected:
  void SetUp() override {
    baseband_ = ResourceFactory::getHALResources("libkx6906hal.so");
    loIf_ = ResourceFactory::getHALResources("libkx7402hal.so");
    bb_ = std::make_unique<kxmodsim::Control>("libkx6906hal.so");
    if_ = std::make_unique<kxmodsim::Control>("libkx7402hal.so");
    bb_->reset();
    if_->reset();
    // Both device proxies use "{}" as the resource and "ai/0" as the device context. getContext on
    // them supplies the context that each configuration proxy opens with.
    bbDevice_ = std::make_unique<devicehal::DeviceHALProxy>(&baseband_->device.table, "{}", "ai/0");
    ifDevice_ = std::make_unique<devicehal::DeviceHALProxy>(&loIf_->device.table, "{}", "ai/0");
  }
  // The one call of `function` journalled since the last clear.
  static kxmodsim_Call only(const kxmodsim::Control& lib, const char* function) {
    auto calls = lib.callsNamed(function);
    // Exactly one call is expected. If there was none, an empty call is returned, so widths()
    // prints nothing and the comparison fails with the function named, instead of indexing an
    // empty vector.
    EXPECT_EQ(calls.size(), 1u) << function;
    return calls.empty() ? kxmodsim_Call{} : calls.back();
  }
  // Each argument after the handle as "<kind><width>:<value>".
  static std::string widths(const kxmodsim_Call& c, uint32_t count) {
    std::string t;
    // Argument 0 is the handle and is skipped. The loop stops at count or at the journalled
    // argument count, whichever comes first.
    for (uint32_t i = 1; i <= count && i < c.argCount; ++i) {
      // Signed arguments are printed through int64_t, so -2 reads "-2" rather than a large
      // unsigned number.
      const std::string value = c.args[i].kind == kKxmodsimSigned ? std::to_string(static_cast<int64_t>(c.args[i].value))
                                                                   : std::to_string(c.args[i].value);
      // Each argument is printed as kind letter, width in bytes and value. For example, a uint32_t
      // 7 prints as "u4:7" and a null pointer as "p8:0".
      t += (i > 1 ? " " : "") + std::string(1, c.args[i].kind) + std::to_string(c.args[i].width) + ":" + value;
    }
    return t;
  }

  std::shared_ptr<ResourceFactory::HALResources> baseband_, loIf_;
  std::unique_ptr<kxmodsim::Control> bb_, if_;
  std::unique_ptr<devicehal::DeviceHALProxy> bbDevice_, ifDevice_;
};

// Each row: one proxy operation, the function it reaches and its arguments after the handle.
TEST_F(ConfigProxies, ArgumentsKeepTheirWidths) {
  // Each proxy opens over one library's table with its family's context kind: IQ with 20 on the
  // baseband, and LO 1, RF 8 and base card 7 on the LO/IF library.
  IQConfigV1::IQConfigHALProxy iq(&baseband_->IQConfigV1.table, "{}", bbDevice_->getContext(20, 0));
  LOConfigV1::LOConfigHALProxy lo(&loIf_->LOConfigV1.table, "{}", ifDevice_->getContext(1, 0));
  RFConfigV1::RFConfigHALProxy rf(&loIf_->RFConfigV1.table, "{}", ifDevice_->getContext(8, 0));
  BasecardConfigV1::BasecardConfigHALProxy card(&loIf_->BasecardConfigV1.table, "{}", ifDevice_->getContext(7, 0));
  // 0x123456789 does not fit in 32 bits. Wherever it appears as u8:4886718345, the argument
  // crossed at full 64-bit width, and a narrowed argument would print a different number.
  const uint64_t big = 0x123456789ull;
  // A pointer with its high bits set, expected as p8:18364758544493064720, shows that the context
  // pointer crosses at full width.
  CheckStatusContext* const context = reinterpret_cast<CheckStatusContext*>(0xFEDCBA9876543210ull);
  struct Row {
    const kxmodsim::Control* lib;
    const char* function;
    std::function<void()> call;
    uint32_t count;
    const char* expected;
  } rows[] = {
      {bb_.get(), "IQConfigV1_setSettlingAfterIODelta",
       [&] { iq.setSettlingAfterIODelta(big, 2, 3, 0xFFFFFFFF, 0xFF, 0x80, 1); }, 7,
       "u8:4886718345 u8:2 u8:3 u4:4294967295 u1:255 u1:128 u1:1"},
      {bb_.get(), "IQConfigV1_setCommonModeIQ", [&] { iq.setCommonModeIQ(big, 7); }, 2, "u8:4886718345 u4:7"},
      {bb_.get(), "IQConfigV1_setSynthConfiguration", [&] { iq.setSynthConfiguration(big, 1, 2); }, 3,
       "u8:4886718345 u8:1 u4:2"},
      {bb_.get(), "IQConfigV1_checkStatus", [&] { iq.checkStatus(1, 2, 3, big); }, 4, "u8:1 u4:2 u4:3 u8:4886718345"},
      {bb_.get(), "IQConfigV1_waitUntilSettled", [&] { iq.waitUntilSettled(0xFE, 9); }, 2, "u1:254 u4:9"},
      {bb_.get(), "IQConfigV1_setSwitches", [&] { iq.setSwitches(nullptr, 0); }, 2, "p8:0 u4:0"},
      {if_.get(), "RFConfigV1_isSettled", [&] { rf.isSettled(255, nullptr); }, 2, "u1:255 p8:0"},
      {if_.get(), "RFConfigV1_checkStatusWithContext",
       [&] { rf.checkStatusWithContext(nullptr, 1, -2, nullptr, 24, context); }, 6,
       "p8:0 u4:1 i4:-2 p8:0 u4:24 p8:18364758544493064720"},
      {if_.get(), "LOConfigV1_waitUntilSettled", [&] { lo.waitUntilSettled(0x81, 70000); }, 2, "u1:129 u4:70000"},
      {if_.get(), "LOConfigV1_checkStatusWithContext",
       [&] { lo.checkStatusWithContext(nullptr, 3, 1, nullptr, 72, context); }, 6,
       "p8:0 u4:3 i4:1 p8:0 u4:72 p8:18364758544493064720"},
      {if_.get(), "LOConfigV1_setSettlingAfterLock", [&] { lo.setSettlingAfterLock(nullptr, 4); }, 2, "p8:0 u4:4"},
      {if_.get(), "BasecardConfigV1_setReferenceClockOutputEnable",
       [&] { card.setReferenceClockOutputEnable(1, 2, 7); }, 3, "u4:1 u4:2 u1:1"},
  };
  // Both journals are cleared before each row, so only() finds exactly the one call that the row
  // made.
  for (const Row& row : rows) {
    bb_->clearJournal();
    if_->clearJournal();
    row.call();
    EXPECT_EQ(widths(only(*row.lib, row.function), row.count), row.expected) << row.function;
  }
}

// What the LO proxy returns of what the library writes, or does not write, and its copy of the
// enable target.
TEST_F(ConfigProxies, LOProxyReturnsItsOwnLocals) {
  LOConfigV1::LOConfigHALProxy lo(&loIf_->LOConfigV1.table, "{}", ifDevice_->getContext(1, 0));
  // Before any output is programmed, the proxy returns its own initialised locals: false for both
  // switch calls and 0 for the session.
  EXPECT_FALSE(lo.reserveSwitch(1, 2));
  EXPECT_FALSE(lo.releaseSwitch(1, 2));
  EXPECT_EQ(lo.getLOControlViSession(), 0);
  const bool yes = true;
  const int32_t vi = 42;
  if_->setOutput("LOConfigV1_reserveSwitch", 3, &yes, 1);
  if_->setOutput("LOConfigV1_getLOControlViSession", 1, &vi, 4);
  // A positive return of 3 counts as a warning, not an error. The proxy still returns the 42 that
  // the library wrote.
  if_->program("LOConfigV1_getLOControlViSession", 3, 0, 1, nullptr, nullptr);
  if_->clearJournal();
  EXPECT_TRUE(lo.reserveSwitch(1, 200));
  // The second switch argument 200 reaches the library unchanged as args[2].
  EXPECT_EQ(only(*if_, "LOConfigV1_reserveSwitch").args[2].value, 200u);
  EXPECT_EQ(lo.getLOControlViSession(), 42) << "a warning keeps the answer";
  // The library gets a copy of the target: what it writes there stays with the proxy.
  const SampleTarget scribble{0xFFFF, 0xFF};
  // The library overwrites its argument 1 with 0xFFFF, 0xFF. The caller's target must keep group 3
  // afterwards, because the library works on a copy.
  if_->setOutput("LOConfigV1_setEnable", 1, &scribble, sizeof scribble);
  SampleTarget target{3, 4};
  lo.setEnable(target, 1);
  EXPECT_EQ(target.group, 3);
  // Built without LOConfigV1_setSettling: that operation alone fails, with its own site.
  EXPECT_TRUE(contains(thrownDetail(-52006, [&] { lo.setSettling(1, 2.0); }),
                       "\"error_constant\":\"kxapalerr_resourceNotFound\",\"file\":\"LOConfigHALProxy\""));
  EXPECT_NO_THROW(lo.setGains(nullptr, 0));
  if_->program("LOConfigV1_setGains", -7, 0, 1, nullptr, nullptr);
  // A failing return from the library becomes an exception with that same code, and its detail
  // names retCode as the error constant.
  EXPECT_TRUE(contains(thrownDetail(-7, [&] { lo.setGains(nullptr, 0); }), "\"error_constant\":\"retCode\""));
}

// The RF proxy's fixed sites; the IQ proxy's bare codes.
TEST_F(ConfigProxies, ErrorStyles) {
  RFConfigV1::RFConfigHALProxy rf(&loIf_->RFConfigV1.table, "{}", ifDevice_->getContext(8, 0));
  if_->program("RFConfigV1_setGains", -3, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(contains(thrownDetail(-3, [&] { rf.setGains(nullptr, 0); }),
                       "\"error_constant\":\"retCode\",\"file\":\"RFConfigHALProxy\",\"line\":110"));
  // A positive return of 4 from the wait does not throw.
  if_->program("RFConfigV1_waitUntilSettled", 4, 0, 1, nullptr, nullptr);
  EXPECT_NO_THROW(rf.waitUntilSettled(1, 1));
  auto noIO = systest::tableWithout(loIf_->RFConfigV1.table, RFConfighaldynlib::RFConfigHAL::k_RFConfigV1_setSettlingAfterIO);
  RFConfigV1::RFConfigHALProxy partial(noIO.get(), "{}", ifDevice_->getContext(8, 0));
  EXPECT_TRUE(contains(thrownDetail(-52006, [&] { partial.setSettlingAfterIO(nullptr, 0); }),
                       systest::siteText("kxapalerr_resourceNotFound", "RFConfigHALProxy", 192)));
  EXPECT_NO_THROW(partial.setSettlingAfterLock(nullptr, 0));

  // Builds a fresh IQ proxy on each call, so the open and close counts can be checked on their
  // own.
  auto open = [&] {
    return std::make_unique<IQConfigV1::IQConfigHALProxy>(&baseband_->IQConfigV1.table, "{}",
                                                          bbDevice_->getContext(20, 0));
  };
  {
    auto iq = open();
    bb_->program("IQConfigV1_setGains", -1, 0, 1, nullptr, nullptr);
    // IQ proxy failures throw the bare code, -1 here, with an empty detail.
    EXPECT_EQ(thrownDetail(-1, [&] { iq->setGains(nullptr, 0); }), "") << "no detail at all";
    // A positive return of 1 is not an error for the IQ proxy either.
    bb_->program("IQConfigV1_setGains", 1, 0, 1, nullptr, nullptr);
    EXPECT_NO_THROW(iq->setGains(nullptr, 0));
    // Built without IQConfigV1_getADCSamples: that operation alone fails.
    EXPECT_TRUE(contains(thrownDetail(-52006, [&] { iq->getADCSamples(1, 2, 3); }), "\"file\":\"IQConfigHALProxy\""));
    bool settled = false;
    EXPECT_NO_THROW(iq->isSettled(1, &settled));
    EXPECT_NO_THROW(iq->waitUntilSettled(1, 1));
  }
  // Leaving the block destroys the proxy, which closes its IQ session once.
  EXPECT_EQ(bb_->callsOf("IQConfigV1_close"), 1u);
  bb_->program("IQConfigV1_open", -9, 0, 1, nullptr, nullptr);
  // A failing IQConfigV1_open throws -9 with no detail. The close count stays at 1, so a session
  // that never opened is not closed.
  EXPECT_EQ(thrownDetail(-9, [&] { open(); }), "");
  EXPECT_EQ(bb_->callsOf("IQConfigV1_close"), 1u) << "nothing opened, nothing closed";
}

// Null objects when simulated or without daughtercard, with the null flags; proxies otherwise.
TEST_F(ConfigProxies, FactoryChoosesByDaughtercard) {
  ResourceFactory::Config simulated;
  simulated.simulated = true;
  ResourceFactory sim(simulated);
  // Before any getter is asked, isRFConfigNull still reads false. The flag becomes true only when
  // getRFConfigHAL hands out a null object.
  EXPECT_FALSE(sim.isRFConfigNull()) << "nothing asked yet";
  EXPECT_EQ(typeid(*sim.getRFConfigHAL()), typeid(RFConfigV1::RFConfigHALNull));
  EXPECT_EQ(typeid(*sim.getBasecardConfigHAL()), typeid(BasecardConfigV1::BasecardConfigHALNull));
  EXPECT_EQ(typeid(*sim.getIQConfigHAL()), typeid(IQConfigV1::IQConfigHALNull));
  EXPECT_TRUE(sim.isRFConfigNull());

  ResourceFactory::Config real;
  real.libraryFileName = "libkx6906hal.so";
  real.resourceName = "{\"r\":1}";
  real.deviceContext = "ai/0";
  // An empty daughtercard text from the module revision makes this factory pick null objects for
  // LO, second LO, RF and IQ.
  bb_->setText("rfplat_getModuleRev", "daughtercard", "");
  {
    ResourceFactory noCard(real);
    EXPECT_EQ(typeid(*noCard.getLOConfigHAL()), typeid(LOConfigV1::LOConfigHALNull));
    EXPECT_EQ(typeid(*noCard.getSecondLOConfigHAL()), typeid(LOConfigV1::LOConfigHALNull));
    EXPECT_EQ(typeid(*noCard.getRFConfigHAL()), typeid(RFConfigV1::RFConfigHALNull));
    EXPECT_EQ(typeid(*noCard.getIQConfigHAL()), typeid(IQConfigV1::IQConfigHALNull));
    EXPECT_TRUE(noCard.isLOConfigNull() && noCard.isSecondLOConfigNull() && noCard.isRFConfigNull());
    // The base card still gets a real proxy without a daughtercard.
    EXPECT_EQ(typeid(*noCard.getBasecardConfigHAL()), typeid(BasecardConfigV1::BasecardConfigHALProxy));
    // None of the IQ, RF or LO sessions is opened for the null objects.
    EXPECT_EQ(bb_->callsOf("IQConfigV1_open") + bb_->callsOf("RFConfigV1_open") + bb_->callsOf("LOConfigV1_open"), 0u);
  }
  // With daughtercard "B", real proxies are built.
  bb_->setText("rfplat_getModuleRev", "daughtercard", "B");
  ResourceFactory withCard(real);
  IQConfigV1::IQConfigHALInterface* iq = withCard.getIQConfigHAL();
  EXPECT_EQ(typeid(*iq), typeid(IQConfigV1::IQConfigHALProxy));
  // Asking a second time returns the same IQ object, not a new session.
  EXPECT_EQ(withCard.getIQConfigHAL(), iq);
  EXPECT_EQ(typeid(*withCard.getRFConfigHAL()), typeid(RFConfigV1::RFConfigHALProxy));
  // The second LO is a session of its own over the same bindings.
  LOConfigV1::LOConfigHALInterface* first = withCard.getLOConfigHAL();
  // The second LO is a different object from the first.
  EXPECT_NE(withCard.getSecondLOConfigHAL(), first);
  EXPECT_FALSE(withCard.isLOConfigNull() || withCard.isSecondLOConfigNull() || withCard.isRFConfigNull());
  auto opens = bb_->callsNamed("LOConfigV1_open");
  ASSERT_EQ(opens.size(), 2u);
  // The first LO opens with context (1, 0), the second with (29, 0), and IQ with (20, 0).
  EXPECT_EQ(opens[0].args[1].value, reinterpret_cast<uintptr_t>(bb_->context(1, 0)));
  EXPECT_EQ(opens[1].args[1].value, reinterpret_cast<uintptr_t>(bb_->context(29, 0)));
  EXPECT_EQ(bb_->callsNamed("IQConfigV1_open").at(0).args[1].value, reinterpret_cast<uintptr_t>(bb_->context(20, 0)));
}

}  // namespace
