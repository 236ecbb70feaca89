// The routing-control library absent (KXTEST_MISSING 0), present without its first entry
// point (1), or without one in the middle that the HAL never calls (2). Construction
// succeeds; the failure is reported by the first use and by every use after it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RoutingTestSupport.h"
#include "module/routing/RoCoSession.h"
#include "module/routing/RoutingHALSession.h"
#include "platform/error/Exception.h"

#ifndef KXTEST_MISSING
#error "KXTEST_MISSING selects the library variant"
#endif

namespace {

#if KXTEST_MISSING == 0
constexpr const char* kNamed = "libkxrocoapi.so.1";
#elif KXTEST_MISSING == 1
constexpr const char* kNamed = "kxrocoapi_createSession";
#else
constexpr const char* kNamed = "kxrocoapi_showRoute";
#endif

using routingtest::catchError;

TEST(RoCoMissing, LoadFailureIsKeptAndReportedAtEachUse) {
  rocout::RoCoSession roco;
  const kxerr_Status& load = roco.loadStatus();
  ASSERT_EQ(load.code, kxapalerr_invalidParameter);
  ASSERT_NE(load.json, nullptr);
  const std::string detail = load.json;
  EXPECT_NE(detail.find(kNamed), std::string::npos) << detail;
  EXPECT_NE(detail.find("kxdynlib_debug"), std::string::npos) << detail;

  for (int round = 0; round < 2; ++round) {
    const auto route = catchError([&] { roco.calculateRoute("/D/a", "/D/b", nullptr); });
    EXPECT_EQ(route.code, kxapalerr_invalidParameter);
    EXPECT_EQ(route.json, detail);
    EXPECT_EQ(catchError([&] { roco.initiateDeviceReset("Dev1"); }).json, detail);
  }
  EXPECT_EQ(roco.loadStatus().code, kxapalerr_invalidParameter);

  // Entries without a library session check only their own binding.
  const auto attributes = catchError([&] {
    void* handle = roco.RouteAttributes_new();
    roco.RouteAttributes_destroy(handle);
  });
#if KXTEST_MISSING == 0
  EXPECT_EQ(attributes.code, kxapalerr_invalidParameter);
  EXPECT_EQ(attributes.json, detail);
#else
  EXPECT_EQ(attributes.code, 0);
#endif
  roco.TerminalContainer_destroy(nullptr);  // harmless whatever is missing
}

TEST(RoCoMissing, RoutingSessionReportsTheLoadErrorNotTheBenignCode) {
  routinghal::RoutingHALSession session("Dev1", "/ai/0", std::make_unique<rocout::RoCoSession>());
  EXPECT_STREQ(session.getTerminalName(1), "/Dev1/ai/0/StartTrigger");
  EXPECT_NO_THROW(session.sendMessage(routinghal::kMessageApply));  // nothing staged, nothing called

  const auto reset = catchError([&] { session.sendMessage(routinghal::kMessageReset); });
  EXPECT_EQ(reset.code, kxapalerr_invalidParameter);
  EXPECT_NE(reset.json.find(kNamed), std::string::npos);

  session.deployImportSignal(1, "PFI0");
  EXPECT_EQ(catchError([&] { session.sendMessage(routinghal::kMessageApply); }).code,
            kxapalerr_invalidParameter);
}

}  // namespace
