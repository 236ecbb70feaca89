// The trigger, timer, data-path, user- and waveform-generation proxies over the baseband
// stand-in, their null objects, the factory getters that choose between them, and the three
// catch ladders of the exported wrappers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "BasebandProxyFixture.h"
#include "system/SystemTestSupport.h"
#include "system/exports/SystemExportWrapper.h"
#include "system/proxies/DataPathHALProxy.h"
#include "system/proxies/DeviceHALProxy.h"
#include "system/proxies/TimerHALProxy.h"
#include "system/proxies/TrigHALProxy.h"
#include "system/proxies/UserGenHALProxy.h"
#include "system/proxies/WGenHALProxy.h"

using rfvrkresources::ResourceFactory;
using systest::contains;
using systest::tableWithout;
using systest::thrownDetail;

namespace {

class FamilyProxies : public systest::BasebandProxyFixture {};

// A library without one entry: that operation alone fails, with its own site; without the
// open or close entry no object is made and the library is not asked to open.
TEST_F(FamilyProxies, MissingEntriesFailOnlyTheirOperation) {
  using TrigTable = trighaldynlib::TrigHAL;
  // A table like the bound trigger table but without the software-trigger entry. The proxy is
  // still built over it.
  auto noTrigger = tableWithout(resources_->trig.table, TrigTable::k_trig_sendSoftwareTrigger);
  trighal::TrigHALProxy trig(noTrigger.get(), "{}", context(10));
  // The missing entry shows up only when it is used, as -52006 with a resource-not-found site in
  // TrigHALProxy.
  EXPECT_TRUE(contains(thrownDetail(-52006, [&] { trig.sendSoftwareTrigger(1); }),
                       systest::siteText("kxapalerr_resourceNotFound", "TrigHALProxy", 146)));
  // The other trigger entries keep working.
  EXPECT_NO_THROW(trig.programTriggerDelay(1, 2));

  using DataTable = datapathhaldynlib::DataPathHAL;
  auto noWait = tableWithout(resources_->datapath.table, DataTable::k_datapath_waitForDone,
                             DataTable::k_datapath_sendMessages);
  datapathhal::DataPathHALProxy dataPath(noWait.get(), "{}", context(0));
  thrownDetail(-52006, [&] { dataPath.waitForDone(); });
  thrownDetail(-52006, [&] { dataPath.sendMessages(nullptr, 0x100000000ull); });
  EXPECT_TRUE(dataPath.isDone());

  using WGenTable = wgenhaldynlib::WGenHAL;
  // Each row builds a proxy over a table without its open or close entry; the constructor must
  // throw -52006 before asking the library to open.
  struct Row {
    const char* what;
    std::function<void()> make;
    const char* open;
  } rows[] = {
      {"wgen without close",
       [&] {
         auto t = tableWithout(resources_->wgen.table, WGenTable::k_wgen_close);
         wgenhal::WGenHALProxy p(t.get(), "{}", context(15));
       },
       "wgen_open"},
      {"timer without open",
       [&] {
         auto t = tableWithout(resources_->timer.table, timerhaldynlib::TimerHAL::k_timer_open);
         timerhal::TimerHALProxy p(t.get(), "{}", context(23));
       },
       "timer_open"},
      {"usergen without close",
       [&] {
         auto t = tableWithout(resources_->usergen.table, usergenhaldynlib::UserGenHAL::k_usergen_close);
         usergenhal::UserGenHALProxy p(t.get(), "{}", context(21));
       },
       "usergen_open"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The thrown detail carries the site the test expects, and the library's open count stays
    // zero.
    EXPECT_TRUE(contains(thrownDetail(-52006, row.make), "\"line\":17"));
    EXPECT_EQ(sim_->callsOf(row.open), 0u);
  }
}

// Operations whose entry stands elsewhere in the name list reach the right function, and the
// values the proxies make of what the library writes (or does not write).
TEST_F(FamilyProxies, EntriesValuesAndConversions) {
  datapathhal::DataPathHALProxy dataPath(&resources_->datapath.table, "{}", context(0));
  sim_->clearJournal();
  dataPath.programEqBypass(true);
  dataPath.programDSPIgnoreOverflow(false);
  // True crosses as 1 and false as 0, and each operation reaches its own function once.
  ASSERT_EQ(sim_->callsNamed("datapath_programEqBypass").size(), 1u);
  EXPECT_EQ(sim_->callsNamed("datapath_programEqBypass")[0].args[1].value, 1u);
  EXPECT_EQ(sim_->callsNamed("datapath_programDSPIgnoreOverflow")[0].args[1].value, 0u);
  // The count must fit the library's 32 bits; the bound test comes first.
  dataPath.sendMessages(nullptr, 0xFFFFFFFFull);
  EXPECT_EQ(sim_->callsNamed("datapath_sendMessages").at(0).args[2].value, 0xFFFFFFFFu);
  // 0x100000000 is refused with -52005 before the library is called, so the call count stays at 1.
  thrownDetail(-52005, [&] { dataPath.sendMessages(nullptr, 0x100000000ull); });
  EXPECT_EQ(sim_->callsOf("datapath_sendMessages"), 1u);
  EXPECT_TRUE(dataPath.isDone()) << "nothing written: done";
  const uint8_t zero = 0;
  sim_->setOutput("datapath_isDone", 1, &zero, 1);
  // An explicit 0 written by the library reads as not done.
  EXPECT_FALSE(dataPath.isDone());
  // An unwritten double reads as 0.0.
  EXPECT_EQ(dataPath.computeReferenceSampleTimestamp(1, 2, 3.0), 0.0);
  const double written = 1.5;
  sim_->setOutput("datapath_computeReferenceTriggerCorrection", 4, &written, sizeof written);
  // A positive return of 2 is a warning: the written 1.5 is still returned.
  sim_->program("datapath_computeReferenceTriggerCorrection", 2, 0, 1, nullptr, nullptr);
  EXPECT_EQ(dataPath.computeReferenceTriggerCorrection(1, 2, 1, 0.5, 0.25), 1.5) << "a warning keeps the value";
  // A failing computation of the settings is an error, never a value it did not set.
  EXPECT_EQ(dataPath.computeTriggerTimestampsSettings(nullptr, nullptr), nullptr);
  sim_->program("datapath_computeTriggerTimestampsSettings", -3, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(contains(thrownDetail(-3, [&] { dataPath.computeTriggerTimestampsSettings(nullptr, nullptr); }),
                       "\"file\":\"DataPathHALProxy\""));

  trighal::TrigHALProxy trig(&resources_->trig.table, "{}", context(10));
  // An unwritten trigger ID reads as 0.
  EXPECT_EQ(trig.getTriggerID(5), 0);
  EXPECT_EQ(trig.computeHoldoffSettings(nullptr, nullptr), nullptr);
  sim_->program("trig_computeHoldoffSettings", -4, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(contains(thrownDetail(-4, [&] { trig.computeHoldoffSettings(nullptr, nullptr); }),
                       "\"error_constant\":\"retCode\""));

  usergenhal::UserGenHALProxy usergen(&resources_->usergen.table, "{}", context(21));
  const int32_t one = 1;
  // Both flags written as 1 come back as true.
  sim_->setOutput("usergen_checkGenerationStatus", 1, &one, 4);
  sim_->setOutput("usergen_checkGenerationStatus", 2, &one, 4);
  bool underflow = false, done = false;
  usergen.checkGenerationStatus(&underflow, &done);
  EXPECT_TRUE(underflow && done);

  timerhal::TimerHALProxy timer(&resources_->timer.table, "{}", context(23));
  // Unwritten traits read as false.
  EXPECT_FALSE(timer.getTraits());
  sim_->program("timer_sendMessage", -5, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(contains(thrownDetail(-5, [&] { timer.sendMessage(1); }),
                       systest::siteText("retCode", "TimerHALProxy", 66)));

  // Slots 19 to 29 of generation call entries in another order.
  wgenhal::WGenHALProxy wgen(&resources_->wgen.table, "{}", context(15));
  sim_->clearJournal();
  const int32_t two = 2;
  // A streaming flag written as 2 reads as true.
  sim_->setOutput("wgen_isStreamingWaveform", 2, &two, 4);
  EXPECT_TRUE(wgen.isStreamingWaveform(""));
  wgen.deployHostDMABufferSettings(nullptr);
  wgen.commitHostDMABufferSettings();
  wgen.writeArbWaveformDouble("w", 1, nullptr, nullptr, 2, 0.5);
  wgen.setArbWaveformNextWritePosition("w", 3, 4);
  wgen.getNumberOfScripts();
  const std::vector<std::string> expected = {"wgen_isStreamingWaveform", "wgen_deployHostDMABufferSettings",
                                             "wgen_commitHostDMABufferSettings", "wgen_writeArbWaveformDouble",
                                             "wgen_setArbWaveformNextWritePosition", "wgen_getNumberOfScripts"};
  std::vector<std::string> functions;
  // Keeps the text before '(' on each journal line, so the comparison checks only which functions
  // were called and in what order.
  for (const std::string& line : sim_->lines()) functions.push_back(line.substr(0, line.find('(')));
  EXPECT_EQ(functions, expected);
  // An empty name reaches the library as an empty string, not as a null pointer.
  EXPECT_EQ(sim_->callsNamed("wgen_isStreamingWaveform")[0].args[1].text, std::string());
  sim_->program("wgen_initiate", -52031, 0, 1, nullptr, "{\"module\":1}");
  // The module's detail text is thrown exactly as given.
  EXPECT_EQ(thrownDetail(-52031, [&] { wgen.initiate(); }), "{\"module\":1}");
}

// The null objects of these families, as the factory hands them out.
TEST(FamilyNullObjects, AnswerFixedValues) {
  trighal::TrigHALNull trig;
  timerhal::TimerHALNull timer;
  usergenhal::UserGenHALNull usergen;
  datapathhal::DataPathHALNull dataPath;
  wgenhal::WGenHALNull wgen;
  rfvrkresources::WGenHALNotPresent absent;
  // underflow starts true and done false, so the null object's writes, false and true, can be
  // seen.
  bool underflow = true, done = false;
  usergen.checkGenerationStatus(&underflow, &done);
  // group keeps 7, showing that the null object writes nothing for the group delay.
  uint32_t minimum = 7, maximum = 7, group = 7;
  dataPath.readDataDelayRange(&minimum, &maximum);
  dataPath.readDSPGroupDelay(&group);
  // Every value is converted to double so one table can hold flags, counts and sizes.
  struct Row {
    const char* what;
    double got;
    double want;
  } rows[] = {
      {"trigger ID", static_cast<double>(trig.getTriggerID(9)), 0},
      {"holdoff", trig.computeHoldoffSettings(nullptr, nullptr) == nullptr ? 0.0 : 1.0, 0},
      {"timer traits", timer.getTraits() ? 1.0 : 0.0, 1},
      {"usergen underflow", underflow ? 1.0 : 0.0, 0},
      {"usergen done", done ? 1.0 : 0.0, 1},
      {"data delay minimum", static_cast<double>(minimum), 0},
      {"data delay maximum", static_cast<double>(maximum), 4095},
      {"group delay untouched", static_cast<double>(group), 7},
      {"settings", dataPath.computeTriggerTimestampsSettings(nullptr, nullptr) == nullptr ? 0.0 : 1.0, 0},
      {"relative T0", dataPath.computeRelativeToFirstRecordT0(1, nullptr, nullptr, 2, 3, 4), 0},
      {"data path done", dataPath.isDone() ? 1.0 : 0.0, 1},
      {"waveform size", static_cast<double>(wgen.getMaximumWaveformSizeInSamples()), 536870912},
      {"waveforms", static_cast<double>(wgen.getMaximumNumberOfWaveforms()), 67108864},
      {"not present: waveforms", static_cast<double>(absent.getMaximumNumberOfWaveforms()), 67108864},
      {"generation done", wgen.isGenerationDone() && wgen.checkGenerationStatus() ? 1.0 : 0.0, 1},
      {"streaming", wgen.isStreamingWaveform("x") ? 1.0 : 0.0, 0},
      {"space", static_cast<double>(wgen.readStreamingWaveformSpaceAvailableInSamples()), 2048},
      {"scripts", static_cast<double>(wgen.getNumberOfScripts()), 1},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want) << row.what;
  // The traits record byte for byte: fixed values, or all zero; padding left alone.
  const unsigned char fixed[48] = {0, 8, 0x00, 0x02, 0xEE, 0xEE, 0xEE, 0xEE, 0, 0, 0, 0x80, 0, 0, 0, 0,
                                   0x00, 0x18, 0, 0, 0x05, 0x02, 32, 0xEE, 0, 0, 0, 0, 0x81, 0x1F, 0xF8, 0x01,
                                   16, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  wgen_Traits traits;
  // Filled with 0xEE; the fixed table expects 0xEE in bytes 4 to 7 and byte 23, so those padding
  // bytes must stay unwritten.
  memset(&traits, 0xEE, sizeof traits);
  wgen.getTraits(&traits, true);
  EXPECT_EQ(memcmp(&traits, fixed, sizeof fixed), 0);
  memset(&traits, 0xEE, sizeof traits);
  absent.getTraits(&traits, true);
  unsigned char zero[48] = {};
  // The not-present record is all zero except the same padding bytes, which keep 0xEE.
  memset(zero + 4, 0xEE, 4);
  zero[23] = 0xEE;
  EXPECT_EQ(memcmp(&traits, zero, sizeof zero), 0);
}

// The factory's choice: null objects when simulated, its own null trigger for a missing
// daughtercard, the not-present generator for a context of 0.
TEST_F(FamilyProxies, FactoryChoosesBetweenProxiesAndNullObjects) {
  ResourceFactory::Config simulated;
  simulated.simulated = true;
  // A simulated factory hands out a null object for every family.
  ResourceFactory sim(simulated);
  EXPECT_NE(dynamic_cast<trighal::TrigHALNull*>(sim.getTrigHAL()), nullptr);
  EXPECT_NE(dynamic_cast<timerhal::TimerHALNull*>(sim.getTimerHAL()), nullptr);
  EXPECT_NE(dynamic_cast<usergenhal::UserGenHALNull*>(sim.getUserGenHAL()), nullptr);
  EXPECT_NE(dynamic_cast<datapathhal::DataPathHALNull*>(sim.getDataPathHAL()), nullptr);
  EXPECT_EQ(typeid(*sim.getWGenHAL()), typeid(wgenhal::WGenHALNull));
  // The daughtercard trigger is a separate null object from the main one.
  EXPECT_NE(sim.getDaughtercardTrigHAL(), sim.getTrigHAL()) << "a separate null trigger";

  ResourceFactory::Config real;
  real.libraryFileName = "libkx6906hal.so";
  real.resourceName = "{\"r\":1}";
  real.deviceContext = "ai/0";
  // An empty daughtercard revision means no card: the main trigger is a proxy and the daughtercard
  // trigger is a null object.
  sim_->setText("rfplat_getModuleRev", "daughtercard", "");
  // Context 0 for 15 makes the factory hand out the not-present generator without asking the
  // library to open.
  sim_->setContext(15, 0, nullptr);
  {
    ResourceFactory noCard(real);
    trighal::TrigHALInterface* trig = noCard.getTrigHAL();
    EXPECT_NE(dynamic_cast<trighal::TrigHALProxy*>(trig), nullptr);
    EXPECT_NE(dynamic_cast<trighal::TrigHALNull*>(noCard.getDaughtercardTrigHAL()), nullptr);
    // A repeated getter returns the object it cached.
    EXPECT_EQ(noCard.getTrigHAL(), trig);
    EXPECT_EQ(typeid(*noCard.getWGenHAL()), typeid(rfvrkresources::WGenHALNotPresent));
    EXPECT_EQ(sim_->callsOf("wgen_open"), 0u);
  }
  // Revision "B" means a card is present, and the daughtercard trigger is then the main trigger
  // object.
  sim_->setText("rfplat_getModuleRev", "daughtercard", "B");
  // A calibration session gets the null generator instead of a proxy.
  real.isCalSession = true;
  ResourceFactory withCard(real);
  EXPECT_EQ(withCard.getDaughtercardTrigHAL(), withCard.getTrigHAL());
  EXPECT_EQ(typeid(*withCard.getWGenHAL()), typeid(wgenhal::WGenHALNull));
  // A failing family open stores nothing: the next request opens again.
  sim_->program("datapath_open", -8, 0, 1, nullptr, nullptr);
  thrownDetail(-8, [&] { withCard.getDataPathHAL(); });
  EXPECT_NE(withCard.getDataPathHAL(), nullptr);
  // The failed open and the retry each called the library, so the failure was not cached.
  EXPECT_EQ(sim_->callsOf("datapath_open"), 2u);
}

// The three ladders side by side: return code, system-owned code, caller's status.
TEST(FamilyLadders, ExceptionsBecomeCodesByStyle) {
  // Throws a kxerr::Exception that carries a fresh status set to the given code.
  auto raise = [](int32_t code) {
    kxerr_Status s = kxerr::freshStatus();
    s.code = code;
    throw kxerr::Exception(static_cast<kxerr_Status&&>(s));
  };
  // The three columns are the expected results of returnCode, systemCode and withStatus for the
  // same body.
  struct Row {
    const char* what;
    std::function<void()> body;
    int32_t returnCode, systemCode, status;
  } rows[] = {
      {"kxerr error", [&] { raise(-52031); }, -52031, -52031, -52031},
      {"kxerr warning", [&] { raise(12); }, 12, 12, 12},
      {"memory exhaustion", [] { throw std::bad_alloc(); }, -52000, -52003, -52000},
      {"other standard exception", [] { throw std::runtime_error("x"); }, -52003, -52003, -52003},
      {"anything else", [] { throw 5; }, -52003, -52003, -52003},
      {"success", [] {}, 0, 0, 0},
  };
  // Errors and warnings pass through unchanged in all three styles. Memory exhaustion gives
  // -52000, except in the system-owned style, which gives -52003. Every other exception gives
  // -52003.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(kxhalutil::returnCode(row.body), row.returnCode);
    EXPECT_EQ(kxsysexport::systemCode(row.body), row.systemCode);
    kxerr_Status status = kxerr::freshStatus();
    kxhalutil::withStatus(&status, row.body);
    EXPECT_EQ(status.code, row.status);
    kxerr::releaseStatus(status);
    // An earlier error wins over memory exhaustion in the caller's status.
    status = kxerr::freshStatus();
    // The seeded -52006 survives every row, including success, warnings and memory exhaustion.
    status.code = -52006;
    kxhalutil::withStatus(&status, row.body);
    EXPECT_EQ(status.code, -52006);
    kxerr::releaseStatus(status);
  }
}

}  // namespace
