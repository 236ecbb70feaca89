// The RF platform session of the module over the simulated driver: text forms, sensors,
// component naming, serial numbers, firmware, self-test, the part list and the open path.
#include <cmath>
#include <set>

#include "RFPlatTestSupport.h"
#include "module/rfplat/TemperatureSensors.h"
#include "platform/error/Trace.h"

namespace {

using rfptest::codeOf;
using rfptest::part;

// Every session test opens its session through the fixture's open(), so the model's parts, sensors
// and revisions must be set before open() wherever they shape the part list.
class RFPlatSession : public rfptest::RFPlatFixture {};

// Revisions 0 to 9 print as a digit and 10 to 35 as one letter; from 36 two letters count on in
// base 26, so 36 is "AA", 62 is "BA" and 711, which is 36 + 26·26 − 1, is "ZZ". 0xFFFFFFFF prints
// as "".
TEST(RFPlatTexts, RevisionLettersVersionsAndSerialNumbers) {
  struct Revision {
    uint32_t code;
    const char* text;
  };
  for (const Revision& r :
       {Revision{0xFFFFFFFFu, ""}, Revision{0, "0"}, Revision{9, "9"}, Revision{10, "A"}, Revision{35, "Z"},
        Revision{36, "AA"}, Revision{61, "AZ"}, Revision{62, "BA"}, Revision{711, "ZZ"}}) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(rfplat::moduleRevisionToString(r.code), r.text);
  }
  // 712 is one past "ZZ", and 0xFFFFFFFE is not the empty-text value, so both are refused with
  // -52003.
  EXPECT_EQ(codeOf([] { rfplat::moduleRevisionToString(712); }), -52003);
  EXPECT_EQ(codeOf([] { rfplat::moduleRevisionToString(0xFFFFFFFEu); }), -52003);

  struct Version {
    uint32_t major, minor, update, phase, build;
    const char* text;
  };
  for (const Version& v : {Version{1, 2, 3, 2, 45, "1.2.3b45"}, Version{5, 0, 0, 0, 7, "5.0.0d7"},
                           Version{0, 0, 0, 1, 0, "0.0.0a0"}, Version{20, 15, 15, 3, 16383, "20.15.15f16383"},
                           Version{255, 1, 0, 3, 1, "255.1.0f1"}}) {
    // Fields pack as 8 bits of major from bit 24, 4 of minor from 20, 4 of update from 16, 2 of
    // phase from 14 and 14 of build. 1.2.3b45 packs to 0x0123802D, and the rows show phases 0, 1,
    // 2 and 3 printing as d, a, b and f.
    const uint32_t packed = (v.major << 24) | (v.minor << 20) | (v.update << 16) | (v.phase << 14) | v.build;
    EXPECT_EQ(rfplat::versionToString(packed), v.text);
  }
  // A packed value of zero means no version and prints as an empty text, not "0.0.0d0".
  EXPECT_EQ(rfplat::versionToString(0), "");

  // Serial numbers print in upper-case hexadecimal with no leading zeros, and zero still prints as
  // a single "0".
  EXPECT_EQ(rfplat::serialNumberToString(0x1A), "1A");
  EXPECT_EQ(rfplat::serialNumberToString(0xABCDEF0123456789ull), "ABCDEF0123456789");
  EXPECT_EQ(rfplat::serialNumberToString(0), "0");
}

// Null, "" and "module" all mean index 0, and the rfN and rmmN names share an index.
TEST(RFPlatTexts, ModuleIndexTable) {
  struct Row {
    const char* name;
    uint32_t index;
  };
  for (const Row& r : {Row{nullptr, 0}, Row{"", 0}, Row{"module", 0}, Row{"basecard", 1},
                       Row{"daughtercard", 2}, Row{"rf0", 3}, Row{"rmm0", 3}, Row{"rf1", 4}, Row{"rmm1", 4},
                       Row{"rf0switch0", 5}, Row{"rf0switch1", 6}, Row{"rf1switch0", 7}, Row{"rf1switch1", 8},
                       Row{"dotRevision", 9}, Row{"auxSwitch_daughtercard", 10}}) {
    SCOPED_TRACE(r.name != nullptr ? r.name : "NULL");
    EXPECT_EQ(rfplat::moduleIndexFromName(r.name), r.index);
  }
  // Lookups are exact and case-sensitive: a capital letter, an unknown part or a trailing space is
  // refused with -52005.
  for (const char* bad : {"Module", "if", "rf2", "rf0 "})
    EXPECT_EQ(codeOf([&] { rfplat::moduleIndexFromName(bad); }), -52005);
}

// The table holds 143 rows but only 99 distinct ids, so several names alias one sensor.
TEST(RFPlatSensors, TableHasDistinctNamesAndCoversTheIds) {
  size_t count = 0;
  const rfplat::SensorRow* rows = rfplat::sensorRows(&count);
  ASSERT_EQ(count, 143u);
  EXPECT_EQ(rfplat::sensorIdTable().size(), 143u);
  std::set<int32_t> ids;
  for (size_t i = 0; i < count; ++i) ids.insert(rows[i].id);
  // Ids 18 and 19 are absent from the named table; they are reached only through the rf0 and rf1
  // names of certain parts.
  for (int32_t id = 1; id <= 101; ++id) EXPECT_EQ(ids.count(id), (id == 18 || id == 19) ? 0u : 1u) << id;
  EXPECT_EQ(ids.size(), 99u);
}

// convertQuotient is raw / divisor. convertScaledOffset is raw · 1005.025 / 65536 / divisor −
// argument · 0.849, so 65536 with divisor 1 and argument 1000 gives 1005.025 − 849. A zero divisor
// gives 0 in both.
TEST(RFPlatSensors, Conversions) {
  struct Row {
    kx7402hal::SensorConversion convert;
    int32_t raw, divisor;
    uint32_t argument;
    double expected;
  };
  const Row rows[] = {
      {&kx7402hal::convertQuotient, -125, 10, 7, -12.5},
      {&kx7402hal::convertQuotient, 5, 0, 0, 0.0},
      {&kx7402hal::convertScaledOffset, 65536, 1, 0, 1005.025},
      {&kx7402hal::convertScaledOffset, 65536, 1, 1000, 1005.025 - 849.0},
      {&kx7402hal::convertScaledOffset, 65536, 0, 3, 0.0},
      {&kx7402hal::convertScaledOffset, -65536, 2, 0, -502.5125},
      // The argument is unsigned: -1 from the caller is 4294967295.
      {&kx7402hal::convertScaledOffset, 0, 1, 0xFFFFFFFFu, -4294967295.0 * 0.849},
  };
  for (const Row& r : rows) EXPECT_NEAR(r.convert(r.raw, r.divisor, r.argument), r.expected, 1e-9);
  // One raw step is 1005.025 / 65536, checked for exact equality rather than within a tolerance.
  EXPECT_EQ(kx7402hal::convertScaledOffset(1, 1, 0), 0.015335464477539062);
}

// Each name should send method 2 with the sensor id at offset 0 and the caller's argument at
// offset 4.
TEST_F(RFPlatSession, TemperaturesByNameReachTheirSensorIds) {
  auto& s = open();
  struct Row {
    const char* name;
    uint32_t id;
  };
  for (const Row& r : {Row{"rfIn", 1}, Row{"rxLo", 1}, Row{"rfOut", 2}, Row{"txLo", 2}, Row{"rmm0Lo", 48},
                       Row{"rf0Lo", 48}, Row{"rfdbTx1Amp", 99}, Row{"rmm1RfSenB", 101}, Row{"fpga", 4}}) {
    SCOPED_TRACE(r.name);
    model_.setSensor(r.id, -125, 10);
    sim_.clearCalls();
    EXPECT_DOUBLE_EQ(s.getTemperature(r.name, 3), -12.5);
    const auto calls = sim_.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().method, 2);
    EXPECT_EQ(rfptest::fieldAt<uint32_t>(calls.back().input, 0), r.id);
    EXPECT_EQ(rfptest::fieldAt<uint32_t>(calls.back().input, 4), 3u);
  }
  model_.setSensor(4, 7, 0);
  EXPECT_EQ(s.getTemperature("fpga", 0), 0.0);
  sim_.clearCalls();
  // A wrong-case name is refused with -52005 and a null name with -52003, both before any method 2
  // call, as the zero count on the next check shows.
  EXPECT_EQ(codeOf([&] { s.getTemperature("RFIN", 0); }), -52005);
  EXPECT_EQ(codeOf([&] { s.getTemperature(nullptr, 0); }), -52003);
  EXPECT_EQ(countOf(2), 0u);
  model_.setSensor(4, 1, 1);
  sim_.injectDriverCode(rfptest::kRfPlatform, 2, -77);
  // An error code injected into method 2 is handed back unchanged.
  EXPECT_EQ(codeOf([&] { s.getTemperature("fpga", 0); }), -77);
}

// The sensor behind "rf0" or "rf1" depends on the pid of the RF part at that index. 0x7A52 and
// 0x7A5D use ids 18 and 19 with the scaled-offset conversion; 0x7AB4 uses ids 46 and 47 with the
// quotient, so 31 / 2 gives 15.5 and the argument 9 has no effect.
TEST_F(RFPlatSession, ModuleSensorsFollowTheRfParts) {
  struct Case {
    uint64_t pid;
    uint8_t index;
    const char* name;
    uint32_t id;
    int32_t raw, divisor, argument;
    double expected;
  };
  const Case cases[] = {
      {0x7A52, 0, "rf0", 18, 65536, 1, 0, 1005.025}, {0x7A5D, 0, "rf0", 18, 65536, 1, 1000, 1005.025 - 849.0},
      {0x7A52, 1, "rf1", 19, 65536, 0, 0, 0.0},      {0x7AB4, 1, "rf1", 47, 31, 2, 9, 15.5},
      {0x7AB4, 0, "rf0", 46, 31, 0, 9, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pid);
    model_.setParts({part(0x7A37, 0, 1, 0x7A37, 0), part(c.pid, c.index, 0, 0x7A37, 0)});
    model_.setSensor(c.id, c.raw, c.divisor);
    auto& s = open();
    EXPECT_NEAR(s.getTemperature(c.name, c.argument), c.expected, 1e-9);
    EXPECT_EQ(rfptest::fieldAt<uint32_t>(sim_.calls().back().input, 0), c.id);
  }
  // "rf1" of a 0x7AB4 part reads what the base name "rf1PnC" reads.
  model_.setParts({part(0x7A37, 0, 1, 0x7A37, 0), part(0x7AB4, 1, 0, 0x7A37, 0)});
  auto& s = open();
  // Both names must reach the same sensor, so the two reads agree.
  EXPECT_DOUBLE_EQ(s.getTemperature("rf1PnC", 9), s.getTemperature("rf1", 9));

  model_.setParts({part(0x7A37, 0, 1, 0x7A37, 0)});
  model_.setSensor(4, 40, 1);
  auto& plain = open();
  // Without an RF part "rf0" names nothing, while a sensor that does not depend on a part, such as
  // "fpga", still converts (40 / 1 = 40).
  EXPECT_EQ(codeOf([&] { plain.getTemperature("rf0", 0); }), -52005);
  EXPECT_DOUBLE_EQ(plain.getTemperature("fpga", 0), 40.0);
}

// A name is built from pid, index and parent. The module is "", an RF part is "rf" plus its index,
// and a switch adds "switch" plus its index to its parent's name. An unknown pid or parent pid is
// refused.
TEST_F(RFPlatSession, ComponentNames) {
  auto& s = open();
  struct Row {
    uint64_t pid;
    uint8_t index;
    uint64_t parentPid;
    uint8_t parentIndex;
    const char* name;  // NULL: refused
  };
  for (const Row& r : {Row{0x7A53, 1, 0x7A5D, 0, "rf0switch1"}, Row{0x7A52, 0, 0x7A00, 0, "rf0"},
                       Row{0x7A37, 0, 0x7A37, 0, ""}, Row{0x7A5D, 1, 0x7A37, 0, "rf1"},
                       Row{0x7A53, 0, 0x7A5D, 1, "rf1switch0"}, Row{0x7AB4, 12, 0x7AA5, 0, "rf12"},
                       Row{0x7A53, 2, 0x7A53, 2, "switch2switch2"}, Row{0x1234, 0, 0x7A37, 0, nullptr},
                       Row{0x7A52, 0, 0x1234, 0, nullptr}, Row{0, 0, 0, 0, nullptr}}) {
    rfplat::ModuleDescriptor d{};
    d.pid = r.pid;
    d.index = r.index;
    d.parentPid = r.parentPid;
    d.parentIndex = r.parentIndex;
    if (r.name != nullptr) {
      EXPECT_EQ(s.getComponentNameForDescriptor(d), r.name);
    } else {
      EXPECT_EQ(codeOf([&] { s.getComponentNameForDescriptor(d); }), -52005) << r.pid;
    }
  }
  // Null, "" and "module" select firmware target 0, "internal8245" selects 1, and matching is
  // case-sensitive.
  EXPECT_EQ(s.getComponentIndex(nullptr), 0u);
  EXPECT_EQ(s.getComponentIndex(""), 0u);
  EXPECT_EQ(s.getComponentIndex("module"), 0u);
  EXPECT_EQ(s.getComponentIndex("internal8245"), 1u);
  EXPECT_EQ(codeOf([&] { s.getComponentIndex("MODULE"); }), -52005);

  // Byte order, the module first; connected devices carry every part.
  EXPECT_EQ(s.getFlashDevices(), (std::vector<std::string>{"", "rf0"}));
  // Flash devices are only the parts with hasFlash set, while connected devices list every part in
  // the same order with its descriptor fields.
  const auto devices = s.getConnectedDevices();
  std::vector<std::string> names;
  for (const auto& d : devices) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"", "rf0", "rf0switch0", "rf0switch1", "rf1"}));
  EXPECT_EQ(devices[2].pid, 0x7A53u);
  EXPECT_EQ(devices[2].parentPid, 0x7A5Du);
  EXPECT_EQ(devices[3].index, 1u);
  EXPECT_EQ(devices[1].hasFlash, 1u);
  // The part list is read as one count call and one records call, then cached, so the later
  // getFlashDevices adds no method 14 call.
  EXPECT_EQ(countOf(14), 2u);  // the list is read once: count, then records
  s.getFlashDevices();
  EXPECT_EQ(countOf(14), 2u);
}

// A session built straight on a proxy, named "rmm0", knows only its default descriptor, so it
// lists just that name even when the driver reports no parts.
TEST_F(RFPlatSession, BaseSessionNamesOnlyTheDefaultPartAndFallsBackToRmm0) {
  model_.setParts({});
  auto proxy = std::make_shared<vrkhal::tInterfaceProxy_rfplat>();
  nKXAPALS100::tStatus status;
  proxy->open(path_.c_str(), status);
  ASSERT_EQ(status.code, 0);
  // The proxy is opened before it is handed over, and open() must succeed, since the session is
  // given an already-open transport.
  rfplat::RFPlatSession base(std::shared_ptr<vrkhal::iInterfaceProxy_rfplat>(std::move(proxy)), "rmm0");
  EXPECT_EQ(base.getFlashDevices(), std::vector<std::string>{"rmm0"});
  // "rf0..." resolves to "rmm0": the default part reaches the driver (which does not know it).
  sim_.clearCalls();
  // Both names resolve to the default descriptor, which the driver does not know, so the driver's
  // unknown-part code comes back. The byte at offset 9 of the request carries that descriptor's
  // hasFlash.
  for (const char* name : {"rf0", "rf0switch1"}) {
    EXPECT_EQ(codeOf([&] { base.getSerialNumber(nullptr, name); }), kxsim::kSimRfUnknown);
    EXPECT_EQ(rfptest::fieldAt<uint8_t>(sim_.calls().back().input, 9), 1u);  // hasFlash of the default
  }
  // "rf1" does not resolve to the default part and is refused before the driver, which leaves the
  // method 0 count at two.
  EXPECT_EQ(codeOf([&] { base.getSerialNumber(nullptr, "rf1"); }), -52005);
  EXPECT_EQ(countOf(0), 2u);
  EXPECT_EQ(base.getComponentIndex("rmm0"), 0u);
  EXPECT_EQ(codeOf([&] { base.getComponentIndex("internal8245"); }), -52005);
  // A descriptor that differs from the default only in hasFlash is still refused, so the whole
  // descriptor must match.
  rfplat::ModuleDescriptor other = rfplat::defaultDescriptor();
  other.hasFlash = 0;
  EXPECT_EQ(codeOf([&] { base.getComponentNameForDescriptor(other); }), -52005);
  // The module session cannot name a pid-0 part: a driver listing nothing fails.
  auto& s = open();
  // The module session cannot name a pid-0 part, so a driver that lists no parts makes
  // getFlashDevices fail.
  EXPECT_EQ(codeOf([&] { s.getFlashDevices(); }), -52005);
}

TEST_F(RFPlatSession, PartListFaultsOfTheDriver) {
  auto& s = open();
  // The second count differs from the first: nothing cached, asked again next time.
  model_.overrideModuleCount(4, true);
  // The second count reply is 4 instead of 5, so the list is refused with -52003 and nothing is
  // cached; the next call asks the driver again.
  EXPECT_EQ(codeOf([&] { s.getFlashDevices(); }), -52003);
  model_.overrideModuleCount(5, true);
  EXPECT_EQ(s.getFlashDevices().size(), 2u);

  // A count beyond any module is refused before anything is allocated or read.
  model_.overrideModuleCount(0x08000001u);
  auto& big = open();
  EXPECT_EQ(codeOf([&] { big.getFlashDevices(); }), -52019);
  // Only method 14 was called: the oversized count is refused before any records are requested.
  EXPECT_EQ(methods(), std::vector<uint8_t>{14});

  // A part whose parent is not listed.
  model_.setParts({part(0x7A37, 0, 1, 0x7A37, 0), part(0x7A53, 0, 0, 0x7A5D, 0)});
  model_.overrideModuleCount(2, true);
  auto& orphan = open();
  // The switch's parent pid 0x7A5D is not among the listed parts, so naming fails with -52006.
  EXPECT_EQ(codeOf([&] { orphan.getFlashDevices(); }), -52006);

  sim_.injectDriverCode(rfptest::kRfPlatform, 14, -99);
  auto& failing = open();
  EXPECT_EQ(codeOf([&] { failing.getFlashDevices(); }), -99);
}

// An empty name, null and "if" all mean the module, whose serial number has no prefix. An RF
// part's text comes from method 20 followed by its hexadecimal serial number.
TEST_F(RFPlatSession, SerialNumbers) {
  auto& s = open();
  EXPECT_EQ(s.getSerialNumber(nullptr, ""), "1A2B");
  EXPECT_EQ(s.getSerialNumber(nullptr, nullptr), "1A2B");
  EXPECT_EQ(s.getSerialNumber(nullptr, "if"), "1A2B");
  EXPECT_EQ(countOf(20), 0u);  // the module's own serial number has no prefix
  EXPECT_EQ(s.getSerialNumber(nullptr, "rf0"), "RF001A");
  EXPECT_EQ(s.getSerialNumber(nullptr, "rf1"), "0");  // no prefix: bare hexadecimal
  int dummy = 0;
  // Only a null first argument is accepted, and "module" is refused here even though other calls
  // accept it.
  EXPECT_EQ(codeOf([&] { s.getSerialNumber(&dummy, ""); }), -52005);
  EXPECT_EQ(codeOf([&] { s.getSerialNumber(nullptr, "module"); }), -52005);

  // A serial number with eight hexadecimal digits follows the same prefix, giving "RF12345678".
  auto parts = rfptest::typicalModule();
  parts[1].serialNumber = 0x12345678;
  model_.setParts(parts);
  auto& eight = open();
  EXPECT_EQ(eight.getSerialNumber(nullptr, "rf0"), "RF12345678");
}

// The first argument picks the firmware target ("" or "module" is 0, "internal8245" is 1) and the
// second picks the part.
TEST_F(RFPlatSession, FirmwareRevisionsAndProgramming) {
  const uint32_t v123b45 = (1u << 24) | (2u << 20) | (3u << 16) | (2u << 14) | 45u;
  model_.setFirmware(0x7A37, 0, 0, v123b45, 0);
  model_.setFirmware(0x7A5D, 0, 1, 0, v123b45);
  auto& s = open();
  EXPECT_EQ(s.getFirmwareRev("", ""), "1.2.3b45");
  // An oldest-compatible revision of 0 prints as "".
  EXPECT_EQ(s.getOldestCompatibleFirmwareRev("module", nullptr), "");
  EXPECT_EQ(s.getOldestCompatibleFirmwareRev("internal8245", "rf0"), "1.2.3b45");
  EXPECT_EQ(codeOf([&] { s.getFirmwareRev("MODULE", ""); }), -52005);
  EXPECT_EQ(codeOf([&] { s.getFirmwareRev("", "rf9"); }), -52005);

  s.programFirmwareRevisions("", "if", 11, 12);
  uint32_t current = 0, oldest = 0;
  model_.firmware(0x7A37, 0, 0, current, oldest);
  EXPECT_EQ(current, 11u);
  EXPECT_EQ(oldest, 12u);
  s.programFirmwareRevisions("internal8245", "rf0", 21, 22);
  model_.firmware(0x7A5D, 0, 1, current, oldest);
  EXPECT_EQ(current, 21u);
  // The target is checked before the part: nothing reaches the driver.
  sim_.clearCalls();
  // The unknown target "x" is refused before the part name is looked up, so method 19 is never
  // called.
  EXPECT_EQ(codeOf([&] { s.programFirmwareRevisions("x", "nothing", 1, 2); }), -52005);
  EXPECT_EQ(countOf(19), 0u);
}

// The model's revision slots follow the module index table: 0 is the module, 3 is rf0 and 9 is the
// dot revision.
TEST_F(RFPlatSession, ModuleRevisionAndAssemblyNumber) {
  model_.setModuleRevision(0, 1);
  model_.setModuleRevision(9, 123);
  model_.setModuleRevision(3, 11);
  auto& s = open();
  // Module revision 1 with dot revision 123 gives "1.123"; "rf0" with 11 gives "B" and reads no
  // dot revision.
  EXPECT_EQ(s.getModuleRev("module"), "1.123");
  EXPECT_EQ(s.getModuleRev("rf0"), "B");
  EXPECT_EQ(countOf(1), 3u);  // no dot revision read for "rf0"
  model_.setModuleRevision(9, 99);
  model_.setModuleRevision(0, 11);
  // With module revision 11 the text is "B", and dot revision 99 does not appear.
  EXPECT_EQ(s.getModuleRev(nullptr), "B");
  model_.setModuleRevision(9, 500, 3);  // a warning: the dot revision is dropped
  EXPECT_EQ(s.getModuleRev(""), "B");
  // A warning or an error on the dot revision read only drops it; the call still returns the
  // module revision.
  model_.setModuleRevision(9, 500, -5);  // an error never fails the call
  EXPECT_EQ(s.getModuleRev(""), "B");
  model_.setModuleRevision(0, 712);
  // 712 is beyond "ZZ" and fails as moduleRevisionToString does.
  EXPECT_EQ(codeOf([&] { s.getModuleRev(""); }), -52003);

  model_.setModuleInfo(3, 512, 1);
  // 512 is the part number, "B" is rf0's revision 11 and "01" is the build option 1 in two digits.
  EXPECT_EQ(s.getModuleAssemblyNumber("rf0"), "512B-01L");
  EXPECT_EQ(s.getModulePartNumber("rmm0", 0), 512);
  EXPECT_EQ(s.getModulePartNumber("rf0", 1), 1);
  sim_.clearCalls();
  EXPECT_EQ(codeOf([&] { s.getModulePartNumber("rf0", 2); }), -52005);
  EXPECT_EQ(codeOf([&] { s.getModulePartNumber("bogus", 0); }), -52005);
  EXPECT_EQ(codeOf([&] { s.getModuleAssemblyNumber("bogus"); }), -52005);
  // Bad field indexes and bad names are refused before any driver call.
  EXPECT_TRUE(methods().empty());
}

TEST_F(RFPlatSession, AttributesPowerVersionsResetAndInitialization) {
  auto& s = open();
  // Attribute 1 of index 4 ("rmm1") is decoded as a packed version: major 2, minor 1, update 0,
  // phase 3 ("f"), build 9.
  model_.setDriverAttribute(4, 1, (2u << 24) | (1u << 20) | (3u << 14) | 9u);
  EXPECT_EQ(s.getDriverAttribute("rmm1", 1), "2.1.0f9");
  // An attribute value of zero prints as "", as versionToString(0) does.
  EXPECT_EQ(s.getDriverAttribute("rmm1", 0), "");
  sim_.clearCalls();
  EXPECT_EQ(codeOf([&] { s.getDriverAttribute("bogus", 2); }), -52005);
  EXPECT_TRUE(methods().empty());

  model_.setPowerConsumption(12345);
  // The driver's value is divided by 1000, so 12345 becomes 12.345.
  EXPECT_DOUBLE_EQ(s.getModulePowerConsumption(), 12.345);
  model_.setDriverInterfaceVersion(7);
  EXPECT_EQ(s.getDriverInterfaceVersion(), 7);
  EXPECT_EQ(s.getSiloVariant("rf0"), 0);
  EXPECT_TRUE(s.getAvailablePorts().empty());
  s.resetDevice();
  EXPECT_EQ(model_.resetCount(), 1u);
  model_.setInitializationCode(2, -61);
  // Index 2 ("daughtercard") reports -61 from the model, and that code is thrown; null checks the
  // module, which has no error set.
  EXPECT_EQ(codeOf([&] { s.checkInitializationStatus("daughtercard"); }), -61);
  s.checkInitializationStatus(nullptr);
}

TEST_F(RFPlatSession, FirmwareUpdateReservation) {
  auto& s = open();
  // Unreserving before any reservation fails without a method 22 call.
  EXPECT_EQ(codeOf([&] { s.unreserveDeviceAfterFirmwareUpdate(); }), -1074098122);
  s.reserveDeviceForFirmwareUpdate();
  EXPECT_TRUE(model_.reservedForFirmwareUpdate());
  // A second reservation is refused before the driver, so method 21 ran only once.
  EXPECT_EQ(codeOf([&] { s.reserveDeviceForFirmwareUpdate(); }), -1074097852);
  EXPECT_EQ(countOf(21), 1u);
  sim_.injectDriverCode(rfptest::kRfPlatform, 22, -8);
  // A failed unreserve leaves the reservation in place, so the following call succeeds and method
  // 22 ends up called twice.
  EXPECT_EQ(codeOf([&] { s.unreserveDeviceAfterFirmwareUpdate(); }), -8);  // still reserved
  s.unreserveDeviceAfterFirmwareUpdate();
  EXPECT_FALSE(model_.reservedForFirmwareUpdate());
  EXPECT_EQ(countOf(22), 2u);
}

// Trace lines are collected here while kxapal_traceSink points at captureTrace.
std::vector<std::string> gTraceLines;
void captureTrace(const char* text) { gTraceLines.push_back(text); }

// Self-test calls method 15 for the named part and its switches, and checks the switch count
// against the part's build option.
TEST_F(RFPlatSession, SelfTestChecksSwitchAccessoriesAgainstTheBuildOption) {
  gTraceLines.clear();
  kxapal_traceSink = &captureTrace;
  auto& s = open();
  // Build option 22 on rf0 matches its two switches: three method 15 calls and no trace.
  model_.setModuleInfo(3, 100, 22);
  s.selfTest("rf0");
  EXPECT_EQ(countOf(15), 3u);  // the RF part and its two switches
  EXPECT_TRUE(gTraceLines.empty());

  // Build option 21 gives -52018, with detail naming the part and the proxy status, plus one trace
  // line about the mismatch.
  model_.setModuleInfo(3, 100, 21);
  std::string detail;
  EXPECT_EQ(codeOf([&] { s.selfTest("rf0"); }, &detail), -52018);
  EXPECT_NE(detail.find("mxlator_kx7402HAL"), std::string::npos) << detail;
  EXPECT_NE(detail.find("\"value\":\"rf0\""), std::string::npos) << detail;
  EXPECT_NE(detail.find("proxyStatus.getCode()"), std::string::npos) << detail;
  ASSERT_EQ(gTraceLines.size(), 1u);
  EXPECT_NE(gTraceLines[0].find("3904 count not equal to 8263 Build Option Number"), std::string::npos);

  // Build option 13 is not expected at all and fails with -52003, the option in the detail.
  model_.setModuleInfo(3, 100, 13);
  EXPECT_EQ(codeOf([&] { s.selfTest("rf0"); }, &detail), -52003);
  EXPECT_NE(detail.find("BuildOption"), std::string::npos) << detail;
  EXPECT_NE(detail.find("13"), std::string::npos) << detail;
  EXPECT_NE(detail.find("Unexpected build option"), std::string::npos) << detail;
  // The sink is put back to stderr so later tests do not write into gTraceLines.
  kxapal_traceSink = &kxapal_traceSinkStderr;

  sim_.clearCalls();
  // "if" tests only the module, and "rf1", which has no switches, adds one call.
  s.selfTest("if");
  EXPECT_EQ(countOf(15), 1u);
  s.selfTest("rf1");
  EXPECT_EQ(countOf(15), 2u);
}

// When the module part fails, the detail names the module's device type, taken from its pid.
TEST_F(RFPlatSession, SelfTestFailureNamesTheDeviceType) {
  struct Case {
    uint64_t pid;
    const char* text;
  };
  for (const Case& c :
       {Case{0x7A00, "KX PXIe-7419"}, Case{0x7A37, "KX PXIe-7402"}, Case{0x7AA5, "KX PXIe-7436"}}) {
    auto parts = rfptest::typicalModule();
    // Children of the old module pid are moved to the new one so the part list still resolves.
    parts[0].pid = parts[0].parentPid = c.pid;
    for (auto& p : parts)
      if (p.parentPid == 0x7A37) p.parentPid = c.pid;
    parts[0].selfTestCode = -3001;
    model_.setParts(parts);
    model_.setModuleInfo(3, 100, 22);
    auto& s = open();
    std::string detail;
    EXPECT_EQ(codeOf([&] { s.selfTest(); }, &detail), -3001);
    EXPECT_NE(detail.find(std::string("\"value\":\"") + c.text + "\""), std::string::npos) << detail;
  }
  // Every part is tested when all pass; a failing switch names itself.
  auto parts = rfptest::typicalModule();
  model_.setParts(parts);
  auto& s = open();
  s.selfTest("");
  EXPECT_EQ(countOf(15), 5u);
  // Part 3 is rf0switch1; its failure code comes back with its own name in the detail.
  parts[3].selfTestCode = -4;
  model_.setParts(parts);
  std::string detail;
  EXPECT_EQ(codeOf([&] { s.selfTest("rf0switch1"); }, &detail), -4);
  EXPECT_NE(detail.find("\"value\":\"rf0switch1\""), std::string::npos) << detail;
}

// The resource can be a bare device path or a JSON object whose DeviceInterfacePath key holds the
// path, with other keys ignored.
TEST_F(RFPlatSession, OpenPathsAndTheirRefusals) {
  const std::string json = "{\"other\":1,\"DeviceInterfacePath\":\"" + rfptest::jsonEscaped(path_) + "\"}";
  for (const std::string& resource : {path_, json}) {
    std::unique_ptr<rfplat::RFPlatInterface> s(rfplat::createInstance(resource.c_str(), ""));
    EXPECT_EQ(s->getSerialNumber(nullptr, ""), "1A2B");
  }
  // A relative path, a non-string value, a different or lower-case key and a JSON array are all
  // refused with -52005.
  for (const char* bad :
       {"dev/kx/x", "{\"deviceInterfacePath\":5}", "{\"path\":\"/dev/kx/x\"}", "[\"/dev\"]"})
    EXPECT_EQ(codeOf([&] { delete rfplat::createInstance(bad, nullptr); }), -52005) << bad;
  EXPECT_EQ(codeOf([&] { delete rfplat::createInstance(nullptr, nullptr); }), -52005);
  // A null resource is refused, and the second argument accepts only null or "".
  EXPECT_EQ(codeOf([&] { delete rfplat::createInstance(path_.c_str(), "x"); }), -52005);
  // A path that cannot be opened reports the transport's failure.
  EXPECT_LT(codeOf([&] { delete rfplat::createInstance("/dev/kx/absent", nullptr); }), 0);
}

}  // namespace
