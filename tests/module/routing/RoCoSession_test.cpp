// The routing-control session over the complete library stand-in: library sessions made on
// first need, the two-step device reset, status handling and the terminal containers.
#include "module/routing/RoCoSession.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "RoutingTestSupport.h"

namespace {

using routingtest::catchError;

class RoCoSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { kxrocosim::reset(); }
};

TEST_F(RoCoSessionTest, BindsEverythingAndCallsNothingUntilUsed) {
  {
    rocout::RoCoSession roco;
    EXPECT_EQ(roco.loadStatus().code, 0);
    EXPECT_EQ(roco.loadStatus().json, nullptr);
  }
  // Constructing and destroying a session leaves the log empty: binding the library's entry points
  // reaches none of the logged functions, and no library session is made until an operation needs
  // one.
  EXPECT_TRUE(kxrocosim::callLog().empty());
}

TEST_F(RoCoSessionTest, MainSessionIsMadeOnceAndDestroyedAtTheEnd) {
  {
    rocout::RoCoSession roco;
    const uint32_t id = roco.calculateRoute("/D/a", "/D/b", nullptr);
    roco.reserveRoute(id);
    roco.resetTerminal("/D/PFI0", "default");
  }
  // One library session, s1, serves every route and terminal operation. The first call makes it,
  // and it is destroyed only when roco goes out of scope.
  EXPECT_EQ(kxrocosim::callLog(), (std::vector<std::string>{
                                      "createSession -> s1",
                                      "calculateRoute s1 /D/a /D/b null -> 1",
                                      "reserveRoute s1 1",
                                      "resetTerminal s1 /D/PFI0 default",
                                      "destroySession s1",
                                  }));
  EXPECT_EQ(kxrocosim::openSessions(), 0u);
}

TEST_F(RoCoSessionTest, ResetSessionsAreSeparateFromTheMainSession) {
  {
    rocout::RoCoSession roco;
    roco.resetTerminal("/D/PFI0", "default");
    roco.completeDeviceReset("Dev1");
    roco.initiateDeviceReset("Dev1");
    roco.completeDeviceReset("Dev1");
    roco.initiateDeviceReset("Dev1");
    roco.completeDeviceReset("Dev1");
  }
  // The log shows the reset sessions apart from s1. A completeDeviceReset without a preceding
  // initiate gets a session of its own (s2). An initiateDeviceReset opens the session that the
  // next completeDeviceReset uses (s3, s4). A reset session is destroyed only when the next reset
  // session is made (s2 before s3, s3 before s4). The last one (s4) is destroyed after the main
  // session when roco is destroyed.
  EXPECT_EQ(kxrocosim::callLog(), (std::vector<std::string>{
                                      "createSession -> s1",
                                      "resetTerminal s1 /D/PFI0 default",
                                      "createSession -> s2",
                                      "completeDeviceReset s2 Dev1",
                                      "destroySession s2",
                                      "createSession -> s3",
                                      "initiateDeviceReset s3 Dev1",
                                      "completeDeviceReset s3 Dev1",
                                      "destroySession s3",
                                      "createSession -> s4",
                                      "initiateDeviceReset s4 Dev1",
                                      "completeDeviceReset s4 Dev1",
                                      "destroySession s1",
                                      "destroySession s4",
                                  }));
}

// The stand-in's reset makes the numbers a test sees independent of what the tests before it
// in the same process left behind.
TEST_F(RoCoSessionTest, StandInResetStartsAfresh) {
  {
    rocout::RoCoSession earlier;
    // A reserved route and route attributes left behind.
    earlier.reserveRoute(earlier.calculateRoute("/D/a", "/D/b", earlier.RouteAttributes_new()));
  }
  kxrocosim::reset();
  EXPECT_TRUE(kxrocosim::routes().empty());
  EXPECT_EQ(kxrocosim::openAttributes(), 0u);
  rocout::RoCoSession roco;
  void* attributes = roco.RouteAttributes_new();
  EXPECT_EQ(roco.calculateRoute("/D/a", "/D/c", attributes), 1u);
  roco.RouteAttributes_destroy(attributes);
  // RouteAttributes_new is logged before createSession because attribute handles need no library
  // session. Only the route calculation makes s1.
  EXPECT_EQ(kxrocosim::callLog(), (std::vector<std::string>{
                                      "RouteAttributes_new -> a1",
                                      "createSession -> s1",
                                      "calculateRoute s1 /D/a /D/c a1 -> 1",
                                      "RouteAttributes_destroy a1",
                                  }));
}

TEST_F(RoCoSessionTest, LibraryFailuresCarryTheLibrarysCodeAndDetail) {
  rocout::RoCoSession roco;
  kxrocosim::failCall("resetTerminal", -89210, "", 1, "{\"roco\":{\"terminal\":\"/D/PFI0\"}}");
  const auto error = catchError([&] { roco.resetTerminal("/D/PFI0", "default"); });
  // The thrown error carries the library's negative code and its JSON detail unchanged.
  EXPECT_EQ(error.code, -89210);
  EXPECT_EQ(error.json, "{\"roco\":{\"terminal\":\"/D/PFI0\"}}");

  // Warnings are ignored.
  kxrocosim::failCall("resetTerminal", 89211);
  // The positive code counts as a warning, so the call returns normally.
  EXPECT_NO_THROW(roco.resetTerminal("/D/PFI0", "default"));
  kxrocosim::failCall("RouteAttributes_setCalculationTargetState", -89212);
  void* attributes = roco.RouteAttributes_new();
  // Attribute calls check their status the same way: a negative code from a setter throws,
  // although the setter uses no library session.
  EXPECT_EQ(catchError([&] { roco.RouteAttributes_setCalculationTargetState(attributes, 2); }).code, -89212);
  roco.RouteAttributes_destroy(attributes);
}

TEST_F(RoCoSessionTest, FailedSessionCreationIsRetriedByTheNextOperation) {
  rocout::RoCoSession roco;
  kxrocosim::failCall("createSession", -89220);
  // The failed createSession leaves no session behind, so calculateRoute is never reached for this
  // call.
  EXPECT_EQ(catchError([&] { roco.calculateRoute("/D/a", "/D/b", nullptr); }).code, -89220);
  EXPECT_EQ(kxrocosim::callCount("calculateRoute"), 0u);
  // The next operation tries createSession again instead of keeping the earlier failure; the count
  // of 2 below shows this.
  EXPECT_EQ(roco.calculateRoute("/D/a", "/D/b", nullptr), 1u);
  EXPECT_EQ(kxrocosim::callCount("createSession"), 2u);
}

// A route operation from a destructor that runs while another exception unwinds.
struct DestroysRouteOnExit {
  rocout::RoCoSession& roco;
  ~DestroysRouteOnExit() { roco.destroyRoute(4242); }  // unknown route: the library fails
};

TEST_F(RoCoSessionTest, FailureDuringUnwindingIsDropped) {
  rocout::RoCoSession roco;
  EXPECT_THROW(
      {
        DestroysRouteOnExit guard{roco};
        throw std::runtime_error("first failure");
      },
      std::runtime_error);
  // EXPECT_THROW sees the runtime_error, not the library's error. The destroyRoute failure raised
  // while that exception unwinds is dropped, and the count of 1 shows the call was still made.
  EXPECT_EQ(kxrocosim::callCount("destroyRoute"), 1u);
  // Outside unwinding the same failure is thrown.
  EXPECT_EQ(catchError([&] { roco.destroyRoute(4242); }).code, kxrocosim::kRouteNotFound);
}

TEST_F(RoCoSessionTest, TerminalContainerListsTheDevicesTerminals) {
  kxrocosim::setTerminals("Dev1", {"PFI0", "StartTrigger"});
  rocout::RoCoSession roco;
  std::vector<std::string> names;
  {
    // The guard fetches the device's terminals once, through
    // getTerminalNamesAndAttributesForDevice on the main session, with the extra names passed
    // along. It releases the container when it leaves scope.
    rocout::TerminalContainerGuard container(roco, "Dev1", {"extra"});
    void* iterator = roco.TerminalContainer_begin(container.container());
    // The walk goes begin, isEnd, next over the container, and each TerminalEntry reads the name
    // at the current iterator.
    while (!roco.TerminalIterator_isEnd(container.container(), iterator)) {
      names.push_back(rocout::TerminalEntry(roco, container.container(), iterator).getName());
      roco.TerminalIterator_next(&iterator);
    }
    EXPECT_EQ(kxrocosim::openContainers(), 1u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"PFI0", "StartTrigger"}));
  // openContainers drops to 0 only after the guard's scope ends, so releasing the container is
  // left to the guard.
  EXPECT_EQ(kxrocosim::openContainers(), 0u);
  EXPECT_EQ(kxrocosim::callCount("getTerminalNamesAndAttributesForDevice"), 1u);
  EXPECT_EQ(routingtest::logOf({"getTerminalNamesAndAttributesForDevice"}).front(),
            "getTerminalNamesAndAttributesForDevice s1 Dev1 extra");
}

}  // namespace
