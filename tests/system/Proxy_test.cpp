// The proxies over a loaded HAL library (the baseband stand-in): one pattern in three error
// styles, the device and reservation proxies, and the RF platform proxy's buffers and lists.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "system/proxies/DeviceHALProxy.h"
#include "system/proxies/ProxyPattern.h"
#include "system/proxies/RFPlatProxy.h"
#include "system/proxies/ReservationHALProxy.h"
#include "system/SystemTestSupport.h"

using rfvrkresources::ResourceFactory;
using systest::contains;
using systest::thrownDetail;

namespace {

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = ResourceFactory::getHALResources("libkx6906hal.so");
    sim_ = std::make_unique<kxmodsim::Control>();
    sim_->reset();
  }
  void TearDown() override {
    reservation_.reset();
    rfplat_.reset();
    device_.reset();
  }

  void openAll() {
    device_ = std::make_unique<devicehal::DeviceHALProxy>(&resources_->device.table, "{}", "ai/0");
    reservation_ = std::make_unique<reservationhal::ReservationHALProxy>(&resources_->reservation.table, "{}",
                                                                         device_->getContext(28, 0));
    rfplat_ = std::make_unique<rfplat::RFPlatProxy>(&resources_->rfplat.table, "{}", device_->getContext(11, 0));
  }

  std::shared_ptr<ResourceFactory::HALResources> resources_;
  std::unique_ptr<kxmodsim::Control> sim_;
  std::unique_ptr<devicehal::DeviceHALProxy> device_;
  std::unique_ptr<reservationhal::ReservationHALProxy> reservation_;
  std::unique_ptr<rfplat::RFPlatProxy> rfplat_;
};

// What each style makes of the library's report: errors thrown with the proxy's site (return
// code) or the library's own detail (status), warnings dropped.
TEST_F(ProxyTest, StylesTurnReportsIntoExceptionsOrNothing) {
  openAll();
  uint32_t clientID = 0;
  struct Row {
    const char* what;
    const char* function;
    int32_t code;
    std::function<void()> call;
    std::vector<std::string> detailHas;  // empty: nothing thrown
  } rows[] = {
      {"return code, error", "reservation_getReservationClientID", -52031,
       [&] { reservation_->getReservationClientID(&clientID); },
       {"\"error_constant\":\"retCode.code\"", "\"file\":\"ReservationHALProxy\"", "\"line\":75",
        "\"component\":\"internal_vrk_hal24u\""}},
      {"return code, warning", "reservation_getReservationClientID", 7,
       [&] { reservation_->getReservationClientID(&clientID); }, {}},
      {"return code, device", "device_getContext", -52008, [&] { device_->getContext(5, 0); },
       {"\"error_constant\":\"retCode\"", "\"file\":\"DeviceHALProxy\""}},
      {"return code, RF platform", "rfplat_getTemperature", -52007, [&] { rfplat_->getTemperature("t", 1); },
       {"\"error_constant\":\"retCode\"", "\"file\":\"RFPlatProxy\"", "\"line\":187"}},
      {"status, error", "rfplat_selfTest", -52005, [&] { rfplat_->selfTest("x"); },
       {"\"from\":\"library\""}},
      {"status, warning", "rfplat_selfTest", 9, [&] { rfplat_->selfTest("x"); }, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sim_->clearJournal();
    sim_->program(row.function, row.code, 0, 1, nullptr, "{\"from\":\"library\"}");
    if (row.detailHas.empty()) {
      EXPECT_NO_THROW(row.call());
    } else {
      const std::string detail = thrownDetail(row.code, row.call);
      for (const std::string& part : row.detailHas) EXPECT_TRUE(contains(detail, part)) << detail;
    }
    EXPECT_EQ(sim_->callsOf(row.function), 1u);
  }
}

// An entry the library does not export: -52006 on the operation's own site, the library is
// not called, the other operations work.
TEST_F(ProxyTest, UnboundEntryFailsAloneWithoutCallingTheLibrary) {
  device_ = std::make_unique<devicehal::DeviceHALProxy>(&resources_->device.table, "{}", "ai/0");
  auto table = systest::tableWithout(resources_->reservation.table,
                                     reservationhaldynlib::ReservationHAL::k_reservation_releaseIdleResources);
  reservationhal::ReservationHALProxy proxy(table.get(), "{}", device_->getContext(28, 0));
  const std::string detail = thrownDetail(-52006, [&] { proxy.releaseIdleResources(); });
  EXPECT_TRUE(contains(detail, "\"error_constant\":\"kxapalerr_resourceNotFound\"")) << detail;
  EXPECT_TRUE(contains(detail, "\"line\":181")) << detail;
  EXPECT_EQ(sim_->callsOf("reservation_releaseIdleResources"), 0u);
  EXPECT_NO_THROW(proxy.releaseCache());
}

// Open and close are required: without either nothing is opened.
TEST_F(ProxyTest, ProxyNeedsOpenAndClose) {
  using DeviceTable = devicehaldynlib::DeviceHAL;
  for (size_t missing : {DeviceTable::k_device_open, DeviceTable::k_device_close}) {
    SCOPED_TRACE(missing);
    auto table = systest::tableWithout(resources_->device.table, missing);
    thrownDetail(-52006, [&] { devicehal::DeviceHALProxy proxy(table.get(), "{}", "ai/0"); });
    EXPECT_EQ(sim_->callsOf("device_open"), 0u);
  }
  using RFPlatTable = rfplatdynlib::RFPlat;
  auto table = systest::tableWithout(resources_->rfplat.table, RFPlatTable::k_rfplat_close);
  const std::string detail = thrownDetail(-52006, [&] { rfplat::RFPlatProxy proxy(table.get(), "{}", nullptr); });
  EXPECT_TRUE(contains(detail, "\"line\":18")) << detail;
  EXPECT_EQ(sim_->callsOf("rfplat_open"), 0u);
}

// A warning from the open leaves a usable proxy; an error leaves none and closes nothing;
// the destructor closes once whatever the close reports.
TEST_F(ProxyTest, OpenOutcomesAndClose) {
  sim_->program("device_open", 3, 0, 1, nullptr, nullptr);
  {
    devicehal::DeviceHALProxy proxy(&resources_->device.table, "{}", "ai/0");
    sim_->setContext(7, 200, reinterpret_cast<void*>(0x1234));
    sim_->program("device_getContext", 4, 0, 1, nullptr, nullptr);
    EXPECT_EQ(proxy.getContext(7, 200), reinterpret_cast<void*>(0x1234));
    sim_->program("device_close", -52003, 0, 1, nullptr, nullptr);
  }
  EXPECT_EQ(sim_->callsOf("device_close"), 1u);
  auto index = sim_->callsNamed("device_getContext").at(0).args[2];
  EXPECT_EQ(index.width, 1);
  EXPECT_EQ(index.value, 200u);

  sim_->program("rfplat_open", -52008, 0, 1, nullptr, nullptr);
  const std::string detail =
      thrownDetail(-52008, [&] { rfplat::RFPlatProxy proxy(&resources_->rfplat.table, "{}", nullptr); });
  EXPECT_TRUE(contains(detail, "\"line\":22")) << detail;
  EXPECT_EQ(sim_->callsOf("rfplat_close"), 0u);
}

// The unwinding-aware status style drops an error while another exception is in flight.
TEST(ProxyPattern, UnwindingStatusDropsErrorsDuringUnwinding) {
  struct Closer {
    ~Closer() {
      kxerr_Status status = kxsysproxy::freshStatus();
      kxerr_setCode(&status, -52005);
      kxerr_setJson(&status, "{\"x\":1}");
      kxsysproxy::checkStatusUnlessUnwinding(status);
      EXPECT_EQ(status.json, nullptr);
    }
  };
  try {
    Closer closer;
    throw std::runtime_error("first");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  kxerr_Status status = kxsysproxy::freshStatus();
  kxerr_setCode(&status, -52005);
  EXPECT_THROW(kxsysproxy::checkStatusUnlessUnwinding(status), kxerr::Exception);
}

// Serial numbers: the newer entry gets the descriptor; without it only the module itself can
// be named, checked before the library is called.
TEST_F(ProxyTest, SerialNumberThroughEitherEntry) {
  openAll();
  // 128 characters and no NUL in the buffer: all of them.
  const std::string full(128, 'S');
  sim_->setOutput("rfplat_getSerialNumber2", 2, full.data(), 128);
  EXPECT_EQ(rfplat_->getSerialNumber(nullptr, "rf0"), full);
  EXPECT_STREQ(sim_->callsNamed("rfplat_getSerialNumber2").at(0).args[4].text, "rf0");
  sim_->setOutput("rfplat_getSerialNumber2", 2, nullptr, 0);
  sim_->setSerialNumber("12AB");
  EXPECT_EQ(rfplat_->getSerialNumber(nullptr, ""), "12AB");
  EXPECT_EQ(sim_->callsOf("rfplat_getSerialNumber2"), 2u);

  auto older = systest::tableWithout(resources_->rfplat.table, rfplatdynlib::RFPlat::k_rfplat_getSerialNumber2);
  rfplat::RFPlatProxy proxy(older.get(), "{}", device_->getContext(11, 0));
  sim_->clearJournal();
  EXPECT_EQ(proxy.getSerialNumber(nullptr, ""), "12AB");
  EXPECT_EQ(proxy.getSerialNumber(nullptr, nullptr), "12AB");
  const std::string detail = thrownDetail(-52005, [&] { proxy.getSerialNumber(nullptr, "rf0"); });
  EXPECT_TRUE(contains(detail, "\"line\":54,\"component\":\"internal_vrk_hal24u\",\"deviceDescriptor\":\"invalid device descriptor\""))
      << detail;
  EXPECT_EQ(sim_->callsOf("rfplat_getSerialNumber"), 2u);

  auto onlyNewer = systest::tableWithout(resources_->rfplat.table, rfplatdynlib::RFPlat::k_rfplat_getSerialNumber,
                                         rfplatdynlib::RFPlat::k_rfplat_getFirmwareRev);
  rfplat::RFPlatProxy newer(onlyNewer.get(), "{}", device_->getContext(11, 0));
  sim_->clearJournal();
  thrownDetail(-52006, [&] { newer.getSerialNumber(nullptr, ""); });
  thrownDetail(-52006, [&] { newer.getFirmwareRev("", ""); });
  EXPECT_EQ(sim_->callCount(), 0u);
}

// Size queries: the first call's size decides, a size of 0 makes no second call.
TEST_F(ProxyTest, SizeQueries) {
  openAll();
  sim_->setText("rfplat_getModuleRev", "daughtercard", "");
  EXPECT_EQ(rfplat_->getModuleRev("daughtercard"), "");  // size 1: second call, empty text
  EXPECT_EQ(sim_->callsOf("rfplat_getModuleRev"), 2u);
  sim_->setText("rfplat_getModuleRev", "bc0", "C");
  EXPECT_EQ(rfplat_->getModuleRev("bc0"), "C");

  const uint32_t zero = 0;
  sim_->clearJournal();
  sim_->setOutput("rfplat_getModuleAssemblyNumber", 3, &zero, sizeof zero);
  EXPECT_EQ(rfplat_->getModuleAssemblyNumber("bc0"), "");
  EXPECT_EQ(sim_->callsOf("rfplat_getModuleAssemblyNumber"), 1u);

  // Firmware revision: with the newer entry both calls go to it; without it a firmware
  // target is refused and the older entry serves the rest.
  sim_->setText("rfplat_getFirmwareRev2", nullptr, "2.0");
  EXPECT_EQ(rfplat_->getFirmwareRev("boot", "rf0"), "2.0");
  EXPECT_EQ(sim_->callsOf("rfplat_getFirmwareRev2"), 2u);
  auto older = systest::tableWithout(resources_->rfplat.table, rfplatdynlib::RFPlat::k_rfplat_getFirmwareRev2);
  rfplat::RFPlatProxy proxy(older.get(), "{}", device_->getContext(11, 0));
  sim_->setText("rfplat_getFirmwareRev", nullptr, "1.5");
  EXPECT_EQ(proxy.getFirmwareRev("", "rf0"), "1.5");
  const std::string detail = thrownDetail(-52005, [&] { proxy.getFirmwareRev("boot", "rf0"); });
  EXPECT_TRUE(contains(detail, "\"component\":\"internal_vrk_hal24u\",\"component\":\"invalid component\""))
      << detail;
}

// Name lists: count, then buffers of 129 bytes with 128 stated; no ports is a list, no flash
// device an error.
TEST_F(ProxyTest, NameLists) {
  openAll();
  const char* names[] = {"", "flashB", "f"};
  sim_->setFlashDevices(names, 3);
  EXPECT_EQ(rfplat_->getFlashDevices(), (std::vector<std::string>{"", "flashB", "f"}));
  auto calls = sim_->callsNamed("rfplat_getFlashDevices");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args[3].value, 0u);
  EXPECT_EQ(calls[1].args[3].value, 128u);
  sim_->setFlashDevices(names, 0);
  const std::string detail = thrownDetail(-52003, [&] { rfplat_->getFlashDevices(); });
  EXPECT_TRUE(contains(detail, "\"line\":412")) << detail;
  EXPECT_EQ(rfplat_->getAvailablePorts(), std::vector<std::string>{});
}

rfplat_ConnectedDeviceInfo record(uint64_t pid, uint8_t index, const char* name) {
  rfplat_ConnectedDeviceInfo r{};
  r.pid = pid;
  r.index = index;
  strncpy(r.name, name, sizeof r.name);
  return r;
}

// A list that changes between count and fill is asked again, up to 100 times; a failing
// count query throws at once.
TEST_F(ProxyTest, ConnectedDevicesRetryAFailedFill) {
  openAll();
  const rfplat_ConnectedDeviceInfo one[] = {record(0x7A5D, 0, "rf0")};
  const rfplat_ConnectedDeviceInfo two[] = {record(0x7A5D, 0, "rf0"), record(0x7A53, 1, "sw")};
  sim_->setConnectedDevices(one, 1);
  sim_->changeConnectedDevicesAfterCount(two, 2, 3);
  const auto got = rfplat_->getConnectedDevices();
  EXPECT_EQ(sim_->callsOf("rfplat_getConnectedDevices"), 8u);
  ASSERT_EQ(got.size(), 2u);  // the fourth count saw the list as it stayed
  EXPECT_EQ(std::string(got[1].name), "sw");

  sim_->setConnectedDevices(one, 1);
  sim_->changeConnectedDevicesAfterCount(two, 2, 100);
  sim_->clearJournal();
  thrownDetail(-52005, [&] { rfplat_->getConnectedDevices(); });
  EXPECT_EQ(sim_->callsOf("rfplat_getConnectedDevices"), 200u);

  sim_->clearJournal();
  sim_->program("rfplat_getConnectedDevices", -52008, 0, 1, "count", nullptr);
  thrownDetail(-52008, [&] { rfplat_->getConnectedDevices(); });
  EXPECT_EQ(sim_->callsOf("rfplat_getConnectedDevices"), 1u);
}

// selfTest() reaches the library with the empty text, not NULL.
TEST_F(ProxyTest, SelfTestWithoutComponentPassesEmptyText) {
  openAll();
  rfplat_->selfTest();
  auto calls = sim_->callsNamed("rfplat_selfTest");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].args[1].value, 0u);
  EXPECT_STREQ(calls[0].args[1].text, "");
}

}  // namespace
