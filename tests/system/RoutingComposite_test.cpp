// The system's routing composite over journalling doubles of both modules' routing objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SystemTestSupport.h"
#include "system/composition/CompositeListModeRoutingHALSession.h"

namespace {

using Lines = std::vector<std::string>;
using systest::FakeRouting;

class RoutingComposite : public ::testing::Test {
 protected:
  Lines journal_;
  FakeRouting bb_{"bb", journal_}, lo_{"lo", journal_};
  routinghal::CompositeListModeRoutingHALSession composite_{{&bb_, &lo_}};
};

// Applying staged routes reaches the baseband first; a module that fails stops the round.
TEST_F(RoutingComposite, MessagesReachEveryModuleBasebandFirst) {
  composite_.sendMessage(2);
  composite_.sendMessage(3);
  EXPECT_EQ(journal_, (Lines{"bb.sendMessage 2", "lo.sendMessage 2", "bb.sendMessage 3", "lo.sendMessage 3"}));
  journal_.clear();
  bb_.failSend = -52031;
  systest::thrownDetail(-52031, [&] { composite_.sendMessage(2); });
  EXPECT_EQ(journal_, Lines{"bb.sendMessage 2"});
}

// Staging and names are the baseband's alone; routes inside the system are refused outright.
TEST_F(RoutingComposite, StagingAndNamesStayWithTheBaseband) {
  composite_.deployImportSignal(5, "PXI_Trig0");
  composite_.deployExportSignal(6, "PXI_Trig1");
  EXPECT_STREQ(composite_.getTerminalName(1), "bb/1");
  EXPECT_EQ(journal_, (Lines{"bb.import 5 PXI_Trig0", "bb.export 6 PXI_Trig1", "bb.name 1"}));
  journal_.clear();
  for (const char* source : {"bb/35", "lo/34", ""}) {
    const std::string detail = systest::thrownDetail(-52002, [&] { composite_.deployInternalSignal(source, "bb/33"); });
    EXPECT_TRUE(systest::contains(detail, "\"error_constant\":\"kxapalerr_featureUnsupported\",\"file\":"
                                          "\"CompositeListModeRoutingHALSession\",\"line\":43,\"component\":\"kx6917hal\""))
        << detail;
  }
  EXPECT_TRUE(journal_.empty());
}

}  // namespace
