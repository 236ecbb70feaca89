// Every method of every driver interface: the request number and the block sizes that the
// module proxy (and the stand-alone proxies) send, against the driver's method tables.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ProxyTestSupport.h"

namespace {

// One expected outcome per generated method: the method name joins a row to its invoker, and the
// three numbers are what the proxy must hand to its transport (the request number and the input
// and output block sizes in bytes).
struct Golden {
  const char* name;
  uint32_t request;
  uint32_t inputSize;
  uint32_t outputSize;
};

// clang-format off
const Golden kRfPlatform[] = {
  {"rfplat_getSerialNumber", 0x00204200, 40, 16},
  {"rfplat_getModuleRevision", 0x00204201, 8, 8},
  {"rfplat_getTemperature", 0x00204202, 12, 12},
  {"rfplat_getFlashDeviceInfo", 0xC0204203, 40, 16},
  {"rfplat_readPartitionTable", 0xC0204204, 56, 4},
  {"rfplat_readPartition", 0xC0204205, 64, 12},
  {"rfplat_writePartition", 0xC0204206, 64, 8},
  {"rfplat_deletePartition", 0xC0204207, 48, 8},
  {"rfplat_getModulePowerConsumption", 0x00204208, 4, 8},
  {"rfplat_checkInitializationStatus", 0x00204209, 8, 4},
  {"rfplat_method10", 0x0020420A, 16, 8},
  {"rfplat_getModuleInfoValue", 0x0020420B, 12, 8},
  {"rfplat_resetDevice", 0x0020420C, 4, 4},
  {"rfplat_method13", 0x0020420D, 16, 8},
  {"rfplat_getModuleList", 0x0020420E, 16, 8},
  {"rfplat_selfTest", 0x0020420F, 40, 4},
  {"rfplat_getPartitionList", 0x00204210, 56, 8},
  {"rfplat_method17", 0x00204211, 8, 4},
  {"rfplat_getFirmwareRevision", 0x00204212, 48, 12},
  {"rfplat_programFirmwareRevisions", 0x00204213, 56, 4},
  {"rfplat_getSerialNumberString", 0x00204214, 40, 16},
  {"rfplat_reserveDeviceForFirmwareUpdate", 0x00204215, 4, 4},
  {"rfplat_unreserveDeviceAfterFirmwareUpdate", 0x00204216, 4, 4},
  {"rfplat_method23", 0x00204217, 16, 8},
  {"rfplat_method24", 0x00204218, 16, 8},
  {"rfplat_getDriverAttribute", 0x0020421A, 12, 8},
  {"rfplat_getDriverInterfaceVersion", 0x0020421B, 4, 8},
  {"rfplat_getSiloVariant", 0x0020421C, 40, 8},
};

// Request numbers run 0xC0205701 to 0xC0205715 with no gap, so the 21 rows match the 21 in the
// count checked at the end.
const Golden kRfConfig[] = {
  {"RFConfigV1_sendMessage", 0xC0205701, 32, 4},
  {"RFConfigV1_setSwitches", 0xC0205702, 16, 4},
  {"RFConfigV1_setFilters", 0xC0205703, 16, 4},
  {"RFConfigV1_setGains", 0xC0205704, 16, 4},
  {"RFConfigV1_setMixerConfiguration", 0xC0205705, 40, 4},
  {"RFConfigV1_setCommonModeDACs", 0xC0205706, 16, 4},
  {"RFConfigV1_setCommonModeAuxSetting", 0xC0205707, 24, 4},
  {"RFConfigV1_setCalSynthConfiguration", 0xC0205708, 24, 4},
  {"RFConfigV1_setSettlingAfterIO", 0xC0205709, 24, 4},
  {"RFConfigV1_setSettlingAfterLock", 0xC020570A, 24, 4},
  {"RFConfigV1_isSettled", 0xC020570B, 24, 4},
  {"RFConfigV1_setSettledInterruptEnable", 0xC020570C, 16, 4},
  {"RFConfigV1_checkStatus", 0xC020570D, 40, 4},
  {"RFConfigV1_setPowerProtectionConfiguration", 0xC020570E, 16, 4},
  {"RFConfigV1_open", 0xC020570F, 8, 4},
  {"RFConfigV1_queryDriverSettleWait", 0xC0205710, 12, 8},
  {"RFConfigV1_waitUntilSettled", 0xC0205711, 20, 4},
  {"RFConfigV1_checkStatusWithContext", 0xC0205712, 56, 4},
  {"RFConfigV1_readPowerMeterValue", 0xC0205713, 24, 4},
  {"RFConfigV1_getSamples", 0xC0205714, 32, 4},
  {"RFConfigV1_setReservableSwitches", 0xC0205715, 24, 4},
};

// Numbers 0x07 and 0x08 are absent from this family, and the lookup test below expects
// findDriverMethod(0x56, 7) to be null.
const Golden kLoConfig[] = {
  {"LOConfigV1_sendMessage", 0xC0205601, 32, 4},
  {"LOConfigV1_setSynthConfiguration", 0xC0205602, 32, 4},
  {"LOConfigV1_setSynthOutputEnable", 0xC0205603, 16, 4},
  {"LOConfigV1_setSwitches", 0xC0205604, 16, 4},
  {"LOConfigV1_setFilters", 0xC0205605, 16, 4},
  {"LOConfigV1_setGains", 0xC0205606, 16, 4},
  {"LOConfigV1_setSettlingAfterIO", 0xC0205609, 16, 4},
  {"LOConfigV1_setSettlingAfterLock", 0xC020560A, 16, 4},
  {"LOConfigV1_isSettled", 0xC020560B, 24, 4},
  {"LOConfigV1_setSettledInterruptEnable", 0xC020560C, 16, 4},
  {"LOConfigV1_readSynthSelfCalResult", 0xC020560D, 24, 4},
  {"LOConfigV1_setEnable", 0xC020560E, 16, 4},
  {"LOConfigV1_readPowerMeterValue", 0xC020560F, 24, 4},
  {"LOConfigV1_checkStatus", 0xC0205610, 40, 4},
  {"LOConfigV1_open", 0xC0205611, 8, 4},
  {"LOConfigV1_queryDriverSettleWait", 0xC0205612, 12, 8},
  {"LOConfigV1_waitUntilSettled", 0xC0205613, 20, 4},
  {"LOConfigV1_checkStatusWithContext", 0xC0205614, 56, 4},
  {"LOConfigV1_reserveSwitch", 0xC0205615, 16, 8},
  {"LOConfigV1_releaseSwitch", 0xC0205616, 16, 8},
  {"LOConfigV1_setReservableFilters", 0xC0205617, 24, 4},
  {"LOConfigV1_setReservableSwitches", 0xC0205618, 24, 4},
};

const Golden kBasecard[] = {
  {"BasecardConfigV1_sendMessage", 0xC0204001, 32, 4},
  {"BasecardConfigV1_setReferenceClockSource", 0xC0204002, 24, 4},
  {"BasecardConfigV1_setReferenceClockOutputEnable", 0xC0204003, 16, 4},
  {"BasecardConfigV1_checkStatus", 0xC0204004, 32, 4},
  {"BasecardConfigV1_pollMessageState", 0xC0204005, 12, 8},
  {"BasecardConfigV1_setGains", 0xC0204006, 16, 4},
  {"BasecardConfigV1_setAdcFullScale", 0xC0204007, 16, 4},
  {"BasecardConfigV1_setAdcInputBufferCurrents", 0xC0204008, 16, 4},
  {"BasecardConfigV1_setSettlingAfterIO", 0xC0204009, 16, 4},
};

const Golden kSettings[] = {
  {"settingsHal_deploy", 0xC0205B00, 16, 4},
  {"settingsHal_sendMessage", 0xC0205B01, 48, 4},
};

// Numbers 0x02 and 0x03 are skipped here, matching the null lookup of findDriverMethod(0x5C, 2)
// below.
const Golden kLoBlock[] = {
  {"varnLo_sendMessage", 0xC0205C00, 24, 4},
  {"varnLo_deploy", 0xC0205C01, 16, 4},
  {"varnLo_checkStatus", 0xC0205C04, 40, 4},
  {"varnLo_checkStatusWithContext", 0xC0205C05, 56, 4},
  {"varnLo_waitUntilSettled", 0xC0205C06, 24, 8},
};

// listmode_getTraits is the row the last test looks up as (0x52, 0): its 32-byte output block
// keeps the code at offset 24, not in the last four bytes.
const Golden kListMode[] = {
  {"listmode_getTraits", 0x00205200, 4, 32},
  {"listmode_initiate", 0x00205201, 4, 4},
  {"listmode_abort", 0x00205202, 4, 4},
  {"listmode_setParticipants", 0x00205203, 16, 4},
  {"listmode_commit", 0x00205204, 4, 4},
  {"listmode_startCommitSnooping", 0x00205205, 4, 4},
  {"listmode_setListStepUnderCompile", 0x00205206, 16, 4},
  {"listmode_stopCommitSnooping", 0x00205207, 4, 4},
  {"listmode_getSnoopedCommitCount", 0x00205208, 4, 8},
  {"listmode_readSnoopedCommits", 0x00205209, 16, 4},
  {"listmode_deployListSettings", 0x0020520A, 24, 4},
  {"listmode_readStepInProgress", 0x0020520B, 4, 16},
  {"listmode_readIterationInProgress", 0x0020520C, 4, 16},
  {"listmode_readListIsDone", 0x0020520D, 4, 8},
  {"listmode_readIsFifoUnderflow", 0x0020520E, 4, 8},
  {"listmode_readDeviceStatus", 0x0020520F, 4, 32},
  {"listmode_waitForListTrigger", 0x00205210, 8, 4},
  {"listmode_generateListEvent", 0x00205211, 8, 4},
  {"listmode_readyForListTrigger", 0x00205212, 8, 4},
};

const Golden kReservation[] = {
  {"reservation_findReservationPolicyIDDescriptor", 0x00205500, 24, 8},
  {"reservation_findReservationClientIDDescriptor", 0x00205501, 24, 8},
  {"reservation_findReservationPolicyID", 0x00205502, 24, 8},
  {"reservation_findDeviceActivityContextID", 0x00205503, 24, 8},
  {"reservation_getReservationClientID", 0x00205504, 8, 8},
  {"reservation_getNumOfReservableChildIDs", 0x00205505, 12, 8},
  {"reservation_findReservableChildIDs", 0x00205506, 24, 8},
  {"reservation_reserve", 0x00205507, 40, 12},
  {"reservation_release", 0x00205508, 24, 4},
  {"reservation_deferReleaseUntilIdle", 0x00205509, 24, 4},
  {"reservation_registerClient", 0x0020550A, 16, 4},
  {"reservation_setReservationCache", 0x0020550B, 24, 4},
  {"reservation_reserveCache", 0x0020550C, 4, 16},
  {"reservation_releaseCache", 0x0020550D, 4, 4},
  {"reservation_deferReleaseCacheUntilIdle", 0x0020550E, 8, 4},
  {"reservation_registerExistingClient", 0x0020550F, 24, 4},
  {"reservation_setIsListModeActive", 0x00205510, 8, 4},
  {"reservation_releaseIdleResources", 0x00205511, 4, 4},
};

// Number 0x09 is absent, matching the null lookup of findDriverMethod(0x80, 9) below.
const Golden kRouting[] = {
  {"routing_method0", 0x00208000, 4, 8},
  {"routing_calculateRoute", 0x00208001, 56, 12},
  {"routing_destroyRoute", 0x00208002, 8, 4},
  {"routing_reserveRoute", 0x00208003, 24, 8},
  {"routing_programRoute", 0x00208004, 8, 4},
  {"routing_unreserveRoute", 0x00208005, 8, 4},
  {"routing_unprogramRoute", 0x00208006, 8, 4},
  {"routing_getRouteTerminalPath", 0x00208007, 24, 8},
  {"routing_getTopographyName", 0x00208008, 16, 4},
  {"routing_resetTerminal", 0x0020800A, 12, 4},
  {"routing_calculateResetTerminal", 0x0020800B, 24, 8},
};

// Numbers 0x06 and 0x07 are absent, matching the null lookup of findDriverMethod(0x81, 6) below.
const Golden kArm[] = {
  {"arm_method0", 0x00208100, 32, 4},
  {"arm_method1", 0x00208101, 24, 8},
  {"arm_method2", 0x00208102, 32, 4},
  {"arm_method3", 0x00208103, 24, 4},
  {"arm_method4", 0x00208104, 4, 16},
  {"arm_method5", 0x00208105, 16, 4},
  {"arm_method8", 0x00208108, 24, 4},
  {"arm_method9", 0x00208109, 32, 4},
  {"arm_method10", 0x0020810A, 24, 8},
  {"arm_method11", 0x0020810B, 48, 4},
  {"arm_method12", 0x0020810C, 40, 16},
  {"arm_method13", 0x0020810D, 48, 4},
  {"arm_method14", 0x0020810E, 40, 16},
  {"arm_method15", 0x0020810F, 40, 4},
  {"arm_method16", 0x00208110, 40, 4},
  {"arm_method17", 0x00208111, 48, 8},
  {"arm_method18", 0x00208112, 4, 16},
  {"arm_method19", 0x00208113, 16, 4},
};

// Here the top bits of the request differ by direction (0x80 for the reads and session calls, 0x40
// for blockWrite), unlike the 0x00 and 0xC0 prefixes of the tables above.
const Golden kVisaPxi[] = {
  {"visapxipluginapalcodegen_openSession", 0x80208500, 4, 4},
  {"visapxipluginapalcodegen_getSpaceInfo", 0x80208501, 8, 32},
  {"visapxipluginapalcodegen_blockRead", 0x80208502, 48, 4},
  {"visapxipluginapalcodegen_blockWrite", 0x40208503, 48, 4},
  {"visapxipluginapalcodegen_closeSession", 0x80208504, 4, 4},
};

// FPGA device (0x83), by sub-interface, with the line reported with the driver's code (0:
// the method reports nothing).
struct GoldenLine {
  // Used both by checkInterface, which matches rows by name, and by checkLines, which matches them
  // by position.
  const char* name;
  uint32_t request;
  uint32_t inputSize;
  uint32_t outputSize;
  // Zero means a failing call leaves the status untouched; any other value is expected in
  // status.line after a driver error.
  uint32_t line;
};

// transferBuffers (0x4020830A) is the method the lookup test fetches as (0x83, 10) and whose
// 72-byte input holds three counted buffers.
const GoldenLine kZelAttribute[] = {
  {"attribute_getAttribute", 0x80208300, 8, 8, 96},
  {"attribute_setAttribute", 0x40208301, 12, 4, 125},
  {"attribute_readFlag", 0x80208302, 4, 8, 152},
  {"attribute_transferBuffers", 0x4020830A, 72, 8, 68},
};
const GoldenLine kZelConfiguration[] = {
  {"configuration_releaseSession", 0x4020830B, 16, 0, 0},
  {"configuration_download", 0x4020830C, 16, 4, 200},
  {"configuration_prepareControl", 0x4020830D, 4, 4, 225},
  {"configuration_reset", 0x4020830E, 4, 4, 250},
  {"configuration_abort", 0x4020830F, 4, 4, 275},
  {"configuration_mapBuffer", 0x40208310, 48, 4, 306},
};
// io_readValue is the only row of this device with a 0x00 direction prefix.
const GoldenLine kZelIo[] = {
  {"io_readBlock", 0x80208314, 32, 4, 336},
  {"io_writeBlock", 0x40208315, 32, 4, 366},
  {"io_read32", 0x80208316, 8, 8, 394},
  {"io_write32", 0x40208317, 12, 4, 423},
  {"io_readValue", 0x00208318, 4, 8, 450},
};
// irq_waitOnIrqs returns a 12-byte block, so the scripted code in checkLines lands at offset 8.
const GoldenLine kZelIrq[] = {
  {"irq_reserveIrqContext", 0x4020831E, 4, 4, 477},
  {"irq_unreserveIrqContext", 0x4020831F, 4, 4, 502},
  {"irq_waitOnIrqs", 0x40208320, 12, 12, 532},
};
const GoldenLine kZelFifo[] = {
  {"fifo_clearConfiguration", 0x40208328, 16, 4, 561},
  {"fifo_start", 0x40208329, 16, 4, 588},
  {"fifo_stop", 0x4020832A, 16, 4, 615},
  {"fifo_acquireElements", 0x4020832B, 32, 16, 647},
  {"fifo_releaseElements", 0x4020832C, 32, 4, 677},
  {"fifo_unconfigure", 0x4020832D, 16, 4, 704},
  {"fifo_configure", 0x4020832E, 56, 4, 732},
};
// Rows 0x32 to 0x35, found through the flash invoker list by name in checkInterface and by
// position in checkLines.
const GoldenLine kZelFlash[] = {
  {"flash_sendBuffer", 0x40208332, 16, 4, 759},
  {"flash_sendValue", 0x40208333, 8, 4, 785},
  {"flash_readValue", 0x80208334, 4, 8, 812},
  {"flash_trigger", 0x40208335, 4, 4, 839},
};
// A single method: the p2p invoker list must have exactly one entry.
const GoldenLine kZelP2p[] = {
  {"p2p_queryValue", 0x8020833C, 8, 8, 867},
};
// clang-format on

// Calls every generated method once on a recording proxy and compares each request with
// the golden row of the same name; every golden row must be reached exactly once.
template <class P, class Row, size_t N>
void checkInterface(const std::vector<kxtest::Invoker<P>>& invokers, const Row (&golden)[N]) {
  // Name-to-row index: if two rows shared a name, the later one would replace the earlier and the
  // size check below could not catch it.
  std::map<std::string, const Row*> rows;
  for (const Row& g : golden) rows[g.name] = &g;
  // ASSERT returns from this void helper, so a count mismatch stops the remaining checks for this
  // table only.
  ASSERT_EQ(invokers.size(), N) << "methods generated vs golden rows";
  for (const auto& inv : invokers) {
    SCOPED_TRACE(inv.name);
    // A second invoker with the same name fails here too, because its row was already erased on
    // the first match.
    auto it = rows.find(inv.name);
    ASSERT_NE(it, rows.end()) << "no golden row";
    // A fresh recording proxy per method guarantees that `sent` holds only this call's request.
    kxtest::RecordingProxy<P> proxy;
    nKXAPALS100::tStatus status;
    // Every argument is zero or null (see ProxyTestSupport.h), so only the request number and
    // block sizes, not their contents, are compared.
    inv.invoke(proxy, status);
    // Exactly one transport call per method; a proxy that retried or split a request would fail
    // here.
    ASSERT_EQ(proxy.sent.size(), 1u);
    EXPECT_EQ(proxy.sent[0].request, it->second->request);
    EXPECT_EQ(proxy.sent[0].input.size(), it->second->inputSize);
    EXPECT_EQ(proxy.sent[0].outputSize, it->second->outputSize);
    // The lookup the simulated driver checks blocks with agrees.
    const vrkhal::tDriverMethodInfo* info = vrkhal::findDriverMethodByRequest(it->second->request);
    // The driver-side table must know this request number as well, not just the proxy.
    ASSERT_NE(info, nullptr);
    // The table entry found by request number must carry the same method name, so two tables
    // cannot disagree on which method a number means.
    EXPECT_STREQ(info->name, inv.name);
    EXPECT_EQ(info->inputSize, it->second->inputSize);
    EXPECT_EQ(info->outputSize, it->second->outputSize);
    // Erasing marks the row as reached; with the count already equal, an empty map at the end
    // shows every row was matched once.
    rows.erase(it);
  }
  EXPECT_TRUE(rows.empty());
}

using Module = vrkhal::tInterfaceProxy_kx7402k;

// Each family is driven through the same combined module proxy type; the invoker list decides
// which of its methods are called.
TEST(GoldenRequests, RfPlatform) { checkInterface(kxtest::invokers_rfplat<Module>(), kRfPlatform); }
TEST(GoldenRequests, RfConfiguration) { checkInterface(kxtest::invokers_RFConfigV1<Module>(), kRfConfig); }
TEST(GoldenRequests, LoConfiguration) { checkInterface(kxtest::invokers_LOConfigV1<Module>(), kLoConfig); }
TEST(GoldenRequests, BasecardConfiguration) {
  checkInterface(kxtest::invokers_BasecardConfigV1<Module>(), kBasecard);
}
TEST(GoldenRequests, Settings) { checkInterface(kxtest::invokers_settingsHal<Module>(), kSettings); }
TEST(GoldenRequests, LoBlock) { checkInterface(kxtest::invokers_varnLo<Module>(), kLoBlock); }
TEST(GoldenRequests, ListMode) { checkInterface(kxtest::invokers_listmode<Module>(), kListMode); }
TEST(GoldenRequests, Reservation) { checkInterface(kxtest::invokers_reservation<Module>(), kReservation); }
TEST(GoldenRequests, Routing) { checkInterface(kxtest::invokers_routing<Module>(), kRouting); }
TEST(GoldenRequests, Arm) { checkInterface(kxtest::invokers_arm<Module>(), kArm); }
TEST(GoldenRequests, VisaPxi) {
  checkInterface(kxtest::invokers_visapxipluginapalcodegen<Module>(), kVisaPxi);
}

// The stand-alone proxies send exactly what the module proxy sends.
TEST(GoldenRequests, StandaloneProxies) {
  // Only the three families that have stand-alone proxies are checked again, against the same
  // tables.
  checkInterface(kxtest::invokers_rfplat<vrkhal::tInterfaceProxy_rfplat>(), kRfPlatform);
  checkInterface(kxtest::invokers_routing<vrkhal::tInterfaceProxy_routing>(), kRouting);
  checkInterface(
      kxtest::invokers_visapxipluginapalcodegen<vrkhal::tInterfaceProxy_visapxipluginapalcodegen>(),
      kVisaPxi);
}

using Zel = vrkhal::tInterfaceProxy_atomiczelddkmqt;

// Sizes and requests only; the lines in these rows are checked separately in FpgaDeviceLines.
TEST(GoldenRequests, FpgaDevice) {
  checkInterface(kxtest::invokers_atomiczelddk_attribute<Zel>(), kZelAttribute);
  checkInterface(kxtest::invokers_atomiczelddk_configuration<Zel>(), kZelConfiguration);
  checkInterface(kxtest::invokers_atomiczelddk_io<Zel>(), kZelIo);
  checkInterface(kxtest::invokers_atomiczelddk_irq<Zel>(), kZelIrq);
  checkInterface(kxtest::invokers_atomiczelddk_fifo<Zel>(), kZelFifo);
  checkInterface(kxtest::invokers_atomiczelddk_flash<Zel>(), kZelFlash);
  checkInterface(kxtest::invokers_atomiczelddk_p2p<Zel>(), kZelP2p);
}

// A driver error comes back with the generated header's name and the method's line; the
// session release reports nothing.
template <size_t N>
void checkLines(const std::vector<kxtest::Invoker<Zel>>& invokers, const GoldenLine (&golden)[N]) {
  ASSERT_EQ(invokers.size(), N);
  for (size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(golden[i].name);
    ASSERT_STREQ(invokers[i].name, golden[i].name);
    kxtest::RecordingProxy<Zel> proxy;
    // Puts the code into the last four bytes of the scripted reply, e.g. an output size of 8 gives
    // offset 4 and an 8-byte reply; rows with output size 0 are skipped, since size minus 4 would
    // wrap around.
    if (golden[i].outputSize > 0) kxtest::putU32(proxy.reply, golden[i].outputSize - 4, 0xBFFA9178u);
    nKXAPALS100::tStatus status;
    invokers[i].invoke(proxy, status);
    // With no output block there is no code to report, so the status must stay at code 0 with an
    // empty file.
    if (golden[i].line == 0) {
      EXPECT_EQ(status.code, 0);
      EXPECT_STREQ(status.file, "");
      continue;
    }
    // This is 0xBFFA9178, the value written into the reply above, read as a signed 32-bit number.
    EXPECT_EQ(status.code, -1074097800);
    EXPECT_STREQ(status.component, "kx7402hal");
    EXPECT_STREQ(status.file, "tInterfaceProxy_atomiczelddkmqt");
    // Each method reports its own line, so a failing code in one method can be told apart from
    // another's.
    EXPECT_EQ(status.line, golden[i].line);
  }
}

TEST(GoldenRequests, FpgaDeviceLines) {
  // The same tables as FpgaDevice, now with scripted failures instead of recorded sizes.
  checkLines(kxtest::invokers_atomiczelddk_attribute<Zel>(), kZelAttribute);
  checkLines(kxtest::invokers_atomiczelddk_configuration<Zel>(), kZelConfiguration);
  checkLines(kxtest::invokers_atomiczelddk_io<Zel>(), kZelIo);
  checkLines(kxtest::invokers_atomiczelddk_irq<Zel>(), kZelIrq);
  checkLines(kxtest::invokers_atomiczelddk_fifo<Zel>(), kZelFifo);
  checkLines(kxtest::invokers_atomiczelddk_flash<Zel>(), kZelFlash);
  checkLines(kxtest::invokers_atomiczelddk_p2p<Zel>(), kZelP2p);
}

// Checks the driver-side method table as a whole: its size, where status and code sit, and the
// gaps in numbering.
TEST(GoldenRequests, LookupCoversExactlyTheTables) {
  // Filled by allDriverMethods with the number of entries behind the returned pointer.
  size_t count = 0;
  const vrkhal::tDriverMethodInfo* all = vrkhal::allDriverMethods(&count);
  // One term per golden table in file order; the last, 30, is the seven FPGA device sub-tables
  // together (4+6+5+3+7+4+1), for 188 in all.
  EXPECT_EQ(count, 28u + 21u + 22u + 9u + 2u + 5u + 19u + 18u + 11u + 18u + 5u + 30u);
  for (size_t i = 0; i < count; ++i) {
    const auto& m = all[i];
    SCOPED_TRACE(m.name);
    // Methods without a status field, such as the session release, have nothing to line up and are
    // skipped.
    if (m.statusOffset == vrkhal::kNoField) continue;
    // The status is always the last input field and the code the last output field of every method
    // that has a status.
    EXPECT_EQ(m.inputFields[m.inputFieldCount - 1].offset, m.statusOffset);
    EXPECT_EQ(m.outputFields[m.outputFieldCount - 1].offset, m.codeOffset);
  }
  // The FPGA device's session release alone carries neither status nor output block.
  const vrkhal::tDriverMethodInfo* release = vrkhal::findDriverMethod(0x83, 11);
  // (0x83, 11) is configuration_releaseSession, request 0x4020830B.
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->codeOffset, vrkhal::kNoField);
  EXPECT_EQ(release->outputFieldCount, 0u);
  // The two input fields are what its 16-byte input block holds.
  EXPECT_EQ(release->inputFieldCount, 2u);
  // Method 10's three buffers are counted byte buffers, so the simulated driver logs them.
  const vrkhal::tDriverMethodInfo* transfer = vrkhal::findDriverMethod(0x83, 10);
  // (0x83, 10) is attribute_transferBuffers, request 0x4020830A.
  ASSERT_NE(transfer, nullptr);
  for (uint32_t f = 0; f < 3; ++f) {
    EXPECT_EQ(transfer->inputFields[2 * f].kind, vrkhal::tDriverFieldKind::address);
    // Buffer f sits at field 2*f, with its byte count at offset 16*f+8: 8, 24 and 40 for f = 0, 1,
    // 2, inside the 72-byte input block.
    EXPECT_EQ(transfer->inputFields[2 * f].countOffset, 16 * f + 8);
    EXPECT_EQ(transfer->inputFields[2 * f].elementSize, 1u);
  }
  // Methods this driver version lacks.
  EXPECT_EQ(vrkhal::findDriverMethod(0x42, 25), nullptr);
  // Each null lookup is a number missing from its golden table: 0x42/0x19 between 0x18 and 0x1A,
  // 0x80/9, 0x56/7, 0x5C/2, 0x81/6, and 0x83/3 and 0x83/25 between the FPGA sub-interfaces.
  EXPECT_EQ(vrkhal::findDriverMethod(0x80, 9), nullptr);
  EXPECT_EQ(vrkhal::findDriverMethod(0x56, 7), nullptr);
  EXPECT_EQ(vrkhal::findDriverMethod(0x5C, 2), nullptr);
  EXPECT_EQ(vrkhal::findDriverMethod(0x81, 6), nullptr);
  EXPECT_EQ(vrkhal::findDriverMethod(0x83, 3), nullptr);
  EXPECT_EQ(vrkhal::findDriverMethod(0x83, 25), nullptr);
  // A request whose direction differs from the table's names no method.
  EXPECT_EQ(vrkhal::findDriverMethodByRequest(0x00205704), nullptr);
  // The code is not always the last four bytes of the output block.
  const vrkhal::tDriverMethodInfo* traits = vrkhal::findDriverMethod(0x52, 0);
  ASSERT_NE(traits, nullptr);
  // 24 of 32, so code offsets are not derived as outputSize minus 4 by the proxy or by this test.
  EXPECT_EQ(traits->codeOffset, 24u);
  EXPECT_EQ(traits->outputSize, 32u);
}

}  // namespace
