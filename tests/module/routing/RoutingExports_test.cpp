// The routinghal_ exports of the deliverable loaded by name, over a routing session built
// here and passed as the handle (the module's hooks hand the context through).
#include <memory>
#include <string>

#include "RoutingTestSupport.h"
#include "module/ModuleTestSupport.h"
#include "module/routing/RoutingHALSession.h"
#include "routinghal.h"

namespace {

// Seven routinghal_ exports are listed for KXMODTEST_EXPORTS, which fills this struct's members
// from the loaded deliverable.
struct Exports {
#define RTEST_ALL(X)                                                             \
  X(routinghal_open)                                                             \
  X(routinghal_close) X(routinghal_sendMessage) X(routinghal_deployImportSignal) \
      X(routinghal_deployExportSignal) X(routinghal_deployInternalSignal) X(routinghal_getTerminalName)
  KXMODTEST_EXPORTS(RTEST_ALL)
};

// A status record of the caller, freed at the end.
struct CallerStatus : kxerr_Status {
  CallerStatus() : kxerr_Status(kxerr::freshStatus()) {}
  ~CallerStatus() { kxerr::releaseStatus(*this); }
  std::string text() const { return json != nullptr ? json : ""; }
};

class RoutingExportsTest : public ::testing::Test {
 protected:
  // The simulated routing library is reset first, so call failures set by one test do not reach
  // the next.
  void SetUp() override {
    kxrocosim::reset();
    session_ = std::make_unique<routinghal::RoutingHALSession>("Dev1", "/ai/0",
                                                               std::make_unique<rocout::RoCoSession>());
    ASSERT_NO_FATAL_FAILURE(kxmodtest::loadDeliverable(lib_, x_));
  }
  void TearDown() override {
    session_.reset();
    if (lib_ != nullptr) dlclose(lib_);
  }
  // The session is passed as its RoutingHALInterface base converted to void*. With several bases,
  // that address can differ from the session's own.
  void* handle() { return static_cast<routinghal::RoutingHALInterface*>(session_.get()); }

  std::unique_ptr<routinghal::RoutingHALSession> session_;
  void* lib_ = nullptr;
  Exports x_;
};

TEST_F(RoutingExportsTest, OpenHandsTheContextBack) {
  CallerStatus status;
  void* opened = nullptr;
  x_.routinghal_open("Dev1", handle(), &opened, &status);
  EXPECT_EQ(status.code, 0);
  // Open returns the context it was given, so every later export works on this same session.
  EXPECT_EQ(opened, handle());
  x_.routinghal_open("Dev1", handle(), &opened, &status);  // *sessionOut must be NULL on entry
  EXPECT_EQ(status.code, kxapalerr_invalidParameter);
  x_.routinghal_close(opened);  // the device session keeps it
  // Terminal 1's name combines the device "Dev1", the prefix "/ai/0" and the terminal's own name.
  EXPECT_STREQ(session_->getTerminalName(1), "/Dev1/ai/0/StartTrigger");
}

TEST_F(RoutingExportsTest, ArgumentChecksAndNullStatus) {
  x_.routinghal_deployInternalSignal(handle(), "a", "b", nullptr);  // nothing at all
  EXPECT_EQ(session_->internalSettingCount(), 0u);

  CallerStatus noDestination;
  // A missing destination is refused before anything is stored, so the internal setting count
  // stays at 0.
  x_.routinghal_deployInternalSignal(handle(), "a", nullptr, &noDestination);
  EXPECT_EQ(noDestination.code, kxapalerr_invalidParameter);
  EXPECT_EQ(session_->internalSettingCount(), 0u);

  CallerStatus noSource;
  x_.routinghal_deployImportSignal(handle(), 1, nullptr, &noSource);
  EXPECT_EQ(noSource.code, kxapalerr_invalidParameter);

  CallerStatus noHandle;
  // A null handle is refused with invalidParameter rather than being dereferenced.
  x_.routinghal_sendMessage(nullptr, routinghal::kMessageApply, &noHandle);
  EXPECT_EQ(noHandle.code, kxapalerr_invalidParameter);

  CallerStatus ok;
  x_.routinghal_deployInternalSignal(handle(), "a", "b", &ok);
  x_.routinghal_deployExportSignal(handle(), 1, "PFI0,PFI1", &ok);
  EXPECT_EQ(ok.code, 0);
  // Only the internal deploy adds to internalSettingCount. The export deploy with the
  // comma-separated list "PFI0,PFI1" also succeeds, yet leaves the count at 1.
  EXPECT_EQ(session_->internalSettingCount(), 1u);
}

TEST_F(RoutingExportsTest, TerminalNamesAndFailuresInTheStatus) {
  CallerStatus status;
  // The export returns the session's own pointer. With a null status it returns null, and id 43 is
  // refused with a detail keyed "terminal".
  EXPECT_EQ(x_.routinghal_getTerminalName(handle(), 1, &status), session_->getTerminalName(1));
  EXPECT_EQ(x_.routinghal_getTerminalName(handle(), 1, nullptr), nullptr);
  EXPECT_EQ(x_.routinghal_getTerminalName(handle(), 43, &status), nullptr);
  EXPECT_EQ(status.code, kxapalerr_invalidParameter);
  EXPECT_NE(status.text().find("\"terminal\":\"invalid terminal ID\""), std::string::npos) << status.text();

  CallerStatus message;
  x_.routinghal_sendMessage(handle(), 5, &message);
  EXPECT_NE(message.text().find("\"message\":\"invalid message value\""), std::string::npos);

  // A library failure crosses with the library's own detail; -89130 in a reset does not.
  CallerStatus reset;
  // The reset call fails with kBenignResetCode, which the export maps to success.
  kxrocosim::failCall("initiateDeviceReset", routinghal::kBenignResetCode);
  x_.routinghal_sendMessage(handle(), routinghal::kMessageReset, &reset);
  EXPECT_EQ(reset.code, 0);
  CallerStatus apply;
  // The import deploy is only queued; calculateRoute runs on apply, so its failure and the
  // library's exact detail text arrive in the apply status.
  kxrocosim::failCall("calculateRoute", -89160, "", 1, "{\"roco\":\"no path\"}");
  x_.routinghal_deployImportSignal(handle(), 1, "PFI0", &apply);
  x_.routinghal_sendMessage(handle(), routinghal::kMessageApply, &apply);
  EXPECT_EQ(apply.code, -89160);
  EXPECT_EQ(apply.text(), "{\"roco\":\"no path\"}");
}

}  // namespace
