// Route settings over the routing-control library stand-in: what prepare and commit ask of
// the library, in which order, and how failures leave the routes.
#include "module/routing/RouteSetting.h"

#include <gtest/gtest.h>

#include <memory>

#include "RoutingTestSupport.h"
#include "module/routing/RoCoSession.h"

namespace {

using routingtest::catchError;
using routingtest::logOf;

class RouteSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kxrocosim::reset();
    roco_ = std::make_unique<rocout::RoCoSession>();
    ASSERT_EQ(roco_->loadStatus().code, 0);
    setting_ = std::make_unique<rocout::RouteSetting>(*roco_, "Dev1/ai/0");
  }

  // apply runs the full cycle: stage the source and the destination list, prepareCommit tears down
  // what is no longer wanted, and commit makes what is missing. Tests that look between the two
  // steps call them one by one.
  void apply(const char* source, const char* destinations) {
    setting_->setSource(source);
    setting_->setDestinations(destinations);
    setting_->prepareCommit();
    setting_->commit();
  }

  int32_t stateOf(uint32_t id) {
    for (const auto& route : kxrocosim::routes())
      if (route.id == id) return route.state;
    return 0;  // destroyed
  }

  std::unique_ptr<rocout::RoCoSession> roco_;
  std::unique_ptr<rocout::RouteSetting> setting_;
};

TEST_F(RouteSettingTest, CommitCalculatesProgrammedRoutesInKeyOrder) {
  apply("PFI0", "b,A");
  // Destinations are calculated in folded-key order, A before b. Each route gets a fresh attribute
  // handle set to target state 2 before its calculation. createSession waits for the first
  // calculateRoute.
  EXPECT_EQ(kxrocosim::callLog(), (std::vector<std::string>{
                                      "RouteAttributes_new -> a1",
                                      "RouteAttributes_setCalculationTargetState a1 2",
                                      "createSession -> s1",
                                      "calculateRoute s1 /Dev1/ai/0/PFI0 /Dev1/ai/0/A a1 -> 1",
                                      "RouteAttributes_new -> a2",
                                      "RouteAttributes_setCalculationTargetState a2 2",
                                      "calculateRoute s1 /Dev1/ai/0/PFI0 /Dev1/ai/0/b a2 -> 2",
                                  }));
  EXPECT_EQ(stateOf(1), 3);
  EXPECT_EQ(stateOf(2), 3);
  EXPECT_EQ(setting_->committedSource(), "/Dev1/ai/0/PFI0");

  // Applying the same pattern again asks nothing of the library, nor does a change of case.
  kxrocosim::clearLog();
  apply("PFI0", "A,b");
  apply("pfi0", "a,B");
  EXPECT_TRUE(kxrocosim::callLog().empty());
}

TEST_F(RouteSettingTest, DestinationChangesTearDownOnlyWhatIsNoLongerWanted) {
  apply("PFI0", "a,b");
  kxrocosim::clearLog();
  apply("PFI0", "b,c");
  // Only a, which left the list, is unprogrammed and unreserved, and its terminal is reset. b is
  // untouched. c is calculated anew, and with no reserveRoute or programRoute in the log, the
  // calculation alone brings it to state 3.
  EXPECT_EQ(logOf({"unprogramRoute", "unreserveRoute", "resetTerminal", "calculateRoute", "reserveRoute",
                   "programRoute"}),
            (std::vector<std::string>{
                "unprogramRoute s1 1",
                "unreserveRoute s1 1",
                "resetTerminal s1 /Dev1/ai/0/a default",
                "calculateRoute s1 /Dev1/ai/0/PFI0 /Dev1/ai/0/c a3 -> 3",
            }));
  EXPECT_EQ(stateOf(1), 1);  // torn down, kept calculated
  EXPECT_EQ(stateOf(2), 3);
  EXPECT_EQ(stateOf(3), 3);
}

TEST_F(RouteSettingTest, ReturningToASourceReprogramsItsCachedRoutes) {
  apply("A", "x");
  apply("B", "x");
  EXPECT_EQ(stateOf(1), 1);
  kxrocosim::clearLog();
  apply("A", "x");
  // Switching back to A unprograms B's route 2 and brings A's cached route 1 back with
  // reserveRoute and programRoute, without a new calculateRoute.
  EXPECT_EQ(logOf({"unprogramRoute", "unreserveRoute", "resetTerminal", "calculateRoute", "reserveRoute",
                   "programRoute"}),
            (std::vector<std::string>{
                "unprogramRoute s1 2",
                "unreserveRoute s1 2",
                "resetTerminal s1 /Dev1/ai/0/x default",
                "reserveRoute s1 1",
                "programRoute s1 1",
            }));
  EXPECT_EQ(stateOf(1), 3);
  EXPECT_EQ(stateOf(2), 1);
}

TEST_F(RouteSettingTest, EmptySourceTearsDownAndCommitsNothing) {
  apply("A", "x,y");
  kxrocosim::clearLog();
  setting_->setSource("  ");
  setting_->prepareCommit();
  // A blank source makes prepareCommit tear down both of A's routes. commit then has nothing to
  // make, and the committed source stays A's.
  EXPECT_EQ(kxrocosim::callCount("unprogramRoute"), 2u);
  kxrocosim::clearLog();
  setting_->commit();
  EXPECT_TRUE(kxrocosim::callLog().empty());
  EXPECT_EQ(setting_->committedSource(), "/Dev1/ai/0/A");
  EXPECT_EQ(stateOf(1), 1);
  EXPECT_EQ(stateOf(2), 1);
}

TEST_F(RouteSettingTest, FailedUnprogramLeavesTheRouteProgrammedAndAlone) {
  apply("A", "x");
  kxrocosim::failCall("unprogramRoute", -89201);
  apply("B", "x");  // the failure is dropped; B's route is made all the same
  // With unprogramRoute failing, route 1 stays at state 3 and its terminal is not reset. The
  // second apply of B asks nothing, so the stuck route is not tried again.
  EXPECT_EQ(stateOf(1), 3);
  EXPECT_EQ(stateOf(2), 3);
  EXPECT_EQ(kxrocosim::callCount("resetTerminal"), 0u);

  kxrocosim::clearLog();
  apply("B", "x");
  EXPECT_TRUE(kxrocosim::callLog().empty());
  EXPECT_EQ(stateOf(1), 3);
}

TEST_F(RouteSettingTest, FailedReprogrammingIsCalculatedAnew) {
  apply("A", "x");
  apply("B", "x");
  kxrocosim::failCall("programRoute", -89202);
  kxrocosim::clearLog();
  apply("A", "x");
  // When reprogramming the cached route 1 fails, it is destroyed and A to x is calculated as route
  // 3. The setting then holds two routes, 2 for B and 3 for A.
  EXPECT_EQ(logOf({"reserveRoute", "programRoute", "destroyRoute", "calculateRoute"}),
            (std::vector<std::string>{
                "reserveRoute s1 1",
                "programRoute s1 1",
                "destroyRoute s1 1",
                "calculateRoute s1 /Dev1/ai/0/A /Dev1/ai/0/x a3 -> 3",
            }));
  EXPECT_EQ(stateOf(1), 0);
  EXPECT_EQ(stateOf(3), 3);
  EXPECT_EQ(setting_->routes().size(), 2u);
}

TEST_F(RouteSettingTest, FailedCalculationPropagatesAndKeepsTheCommittedSource) {
  // Only the calculation towards b fails. a comes first in key order and is made before it.
  kxrocosim::failCall("calculateRoute", -89200, "/Dev1/ai/0/b", 1, "{\"why\":\"no path\"}");
  setting_->setSource("A");
  setting_->setDestinations("a,b,c");
  setting_->prepareCommit();
  const auto error = catchError([&] { setting_->commit(); });
  EXPECT_EQ(error.code, -89200);
  EXPECT_EQ(error.json, "{\"why\":\"no path\"}");
  // committedSource changes only when a commit completes, so it stays empty after this failure.
  EXPECT_EQ(setting_->committedSource(), "");
  EXPECT_EQ(kxrocosim::routes().size(), 1u);  // a stays programmed, c was not attempted
  EXPECT_EQ(kxrocosim::callCount("calculateRoute"), 2u);
  EXPECT_EQ(kxrocosim::openAttributes(), 1u);  // the failed handle's attributes are gone

  // The retry calculates what is still missing.
  setting_->prepareCommit();
  setting_->commit();
  EXPECT_EQ(kxrocosim::routes().size(), 3u);
  EXPECT_EQ(setting_->committedSource(), "/Dev1/ai/0/A");
}

TEST_F(RouteSettingTest, DestroyingTheSettingReleasesEveryRoute) {
  apply("A", "x,y");
  apply("B", "x");
  EXPECT_EQ(kxrocosim::routes().size(), 3u);
  kxrocosim::clearLog();
  setting_.reset();
  // Destroying the setting destroys all three routes without unprogramming them first, including
  // A's two cached routes, and frees their attribute handles.
  EXPECT_EQ(kxrocosim::callCount("destroyRoute"), 3u);
  EXPECT_EQ(kxrocosim::callCount("unprogramRoute"), 0u);
  EXPECT_TRUE(kxrocosim::routes().empty());
  EXPECT_EQ(kxrocosim::openAttributes(), 0u);
}

TEST(RouteHandle, TargetsBelowProgrammedAndRelease) {
  kxrocosim::reset();
  rocout::RoCoSession roco;
  rocout::RouteHandle handle(roco);
  // A handle can stop at reserved: no programRoute follows. release destroys the route and clears
  // the state and the id, and a second release finds no route and calls nothing.
  handle.route("/D/a", "/D/b", rocout::RouteHandle::kReserved);
  EXPECT_EQ(handle.state(), rocout::RouteHandle::kReserved);
  EXPECT_EQ(logOf({"calculateRoute", "reserveRoute"}),
            (std::vector<std::string>{"calculateRoute s1 /D/a /D/b null -> 1", "reserveRoute s1 1"}));
  handle.release();
  EXPECT_EQ(handle.state(), rocout::RouteHandle::kNone);
  EXPECT_EQ(handle.routeId(), 0u);
  handle.release();  // nothing left to destroy
  EXPECT_EQ(kxrocosim::callCount("destroyRoute"), 1u);
}

}  // namespace
