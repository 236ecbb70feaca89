// The module list-mode session over the simulated driver's list-mode model and the FPGA
// stand-in's FIFO: the ticket and snooping state machine, deployment into the FIFO and
// replay on initiate, the blocks the driver receives, and the session without list mode.
#include <functional>
#include <optional>

#include "ListModeTestSupport.h"

namespace {

using lmtest::codeOf;
using lmtest::fieldAt;
using lmtest::kEmptyList;
using lmtest::kNotPresent;
using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint64_t>;

class ListModeSession : public lmtest::ListModeFixture {};

// Builds a recorded list word with the method in the top byte and the value in the low 56 bits;
// word(6, 5) is 0x0600000000000005.
uint64_t word(uint8_t method, uint64_t value) { return (uint64_t{method} << 56) | value; }

TEST_F(ListModeSession, ConstructionReadsTraitsAndPreparesTheFifo) {
  // The model supplies the traits word and the presence value, and the session built on them
  // reports itself present with the same word.
  model_.setTraits(0xA1B2C3D4E5F60708ull, 3);
  auto* s = makeSession();
  EXPECT_TRUE(s->isPresent());
  EXPECT_EQ(s->getTraitsWord(), 0xA1B2C3D4E5F60708ull);
  // Construction sets FIFO properties 7 and 2 to 1.
  EXPECT_EQ(kxfpgasim::fifoProperty(fpga_, fifo_, 7), std::optional<uint64_t>(1));
  EXPECT_EQ(kxfpgasim::fifoProperty(fpga_, fifo_, 2), std::optional<uint64_t>(1));

  // A refused traits request builds nothing and leaves the FIFO alone.
  sim_.injectDriverCode(0x52, 0, -1074097800);
  // With the traits request failing, building a second session reports -1074097800, and no FIFO
  // property is set.
  EXPECT_EQ(codeOf([&] { listmodehal::ListModeHALSession again(face(), fifo()); }), -1074097800);
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_SetFifoPropertyI32"), 0u);
}

// One session walked through the ticket, snooping and deployment states.
TEST_F(ListModeSession, StateMachine) {
  auto* s = makeSession();
  // Each step has a label, one call, the code codeOf must report, and an optional key/text pair
  // that must appear in the detail.
  struct Step {
    const char* what;
    std::function<void()> call;
    int32_t code;
    const char* member;  // "key":"text" expected in the detail, or nullptr
  };
  // Returns a step call that checks the next number createConfigurationList hands out.
  auto expectTicket = [&](uint32_t expected) {
    return [s, expected] { EXPECT_EQ(s->createConfigurationList(), expected); };
  };
  // A new ticket number is one more than the largest existing ticket. After ticket 1 is deleted
  // only 0 remains, so the next is 1; after 0 is deleted only that 1 remains, so the next is 2.
  const Step steps[] = {
      {"initiate before any deployment", [&] { s->initiate(); }, kEmptyList, "\"initiate\":\"No list deployed!\""},
      {"first ticket", expectTicket(0), 0, nullptr},
      {"second ticket", expectTicket(1), 0, nullptr},
      {"event on a ticket not snooped", [&] { s->generateListEvent(0, 1); }, -52005,
       "\"_verifyTicketIsActive\":\"This ticket is not currently active!\""},
      {"event on a missing ticket", [&] { s->generateListEvent(7, 1); }, -52006,
       "\"_getListData\":\"Specified list does not exist.\""},
      {"snoop a missing ticket", [&] { s->startCommitSnooping(7); }, -52006, nullptr},
      {"snoop ticket 0", [&] { s->startCommitSnooping(0); }, 0, nullptr},
      {"snoop another ticket", [&] { s->startCommitSnooping(1); }, -52005,
       "\"startCommitSnooping\":\"A ticket is already active!\""},
      {"snoop the same ticket again", [&] { s->startCommitSnooping(0); }, -52005, nullptr},
      {"step on the other ticket", [&] { s->setListStepUnderCompile(1, 5); }, -52005, nullptr},
      {"step", [&] { s->setListStepUnderCompile(0, 5); }, 0, nullptr},
      {"commit", [&] { s->commit(); }, 0, nullptr},
      {"event", [&] { s->generateListEvent(0, 3); }, 0, nullptr},
      {"wait for trigger", [&] { s->waitForListTrigger(0, 4); }, 0, nullptr},
      {"ready for trigger", [&] { s->readyForListTrigger(0, 0xF5); }, 0, nullptr},
      {"delete the snooped ticket", [&] { s->deleteConfigurationList(0); }, -52031,
       "\"deleteConfigurationList\":\"Cannot delete ticket as it is currently being snooped!\""},
      {"deploy an empty list", [&] { s->deployList(1); }, kEmptyList,
       "\"deployList\":\"Attempting to deploy an empty list!\""},
      {"stop the ticket not snooped", [&] { s->stopCommitSnooping(1); }, -52005, nullptr},
      {"stop", [&] { s->stopCommitSnooping(0); }, 0, nullptr},
      {"stop again", [&] { s->stopCommitSnooping(0); }, -52005, nullptr},
      {"deploy", [&] { s->deployList(0); }, 0, nullptr},
      {"initiate", [&] { s->initiate(); }, 0, nullptr},
      {"initiate again replays", [&] { s->initiate(); }, 0, nullptr},
      {"abort", [&] { s->abort(); }, 0, nullptr},
      {"delete ticket 1", [&] { s->deleteConfigurationList(1); }, 0, nullptr},
      {"largest + 1 gives 1 again", expectTicket(1), 0, nullptr},
      {"delete the deployed ticket", [&] { s->deleteConfigurationList(0); }, 0, nullptr},
      {"initiate after that", [&] { s->initiate(); }, kEmptyList, "\"initiate\":\"No list deployed!\""},
      {"next after 1", expectTicket(2), 0, nullptr},
      {"abort with nothing running", [&] { s->abort(); }, 0, nullptr},
  };
  // These are the words stored for ticket 0 when snooping stops, in call order: step 5 as method
  // 6, the commit as 4, event 3 as 17, wait 4 as 16 and ready 0xF5 as 18.
  const Words recorded = {word(6, 5), word(4, 0), word(17, 3), word(16, 4), word(18, 0xF5)};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::string detail;
    EXPECT_EQ(codeOf(step.call, &detail), step.code);
    if (step.member != nullptr) {
      EXPECT_NE(detail.find(step.member), std::string::npos) << detail;
    }
    // Right after the successful stop, ticket 0 must already hold the captured list.
    if (std::string(step.what) == "stop") {
      uint64_t n = 0;
      s->debugGetConfigurationList(0, nullptr, &n);
      Words list(n);
      s->debugGetConfigurationList(0, list.data(), &n);
      EXPECT_EQ(list, recorded);
    }
  }
  // The FIFO got the list once per initiate; the engine was started twice and stopped.
  Words twice = recorded;
  twice.insert(twice.end(), recorded.begin(), recorded.end());
  EXPECT_EQ(received(), twice);
  EXPECT_EQ(model_.initiateCount(), 2u);
  EXPECT_FALSE(model_.running());
}

TEST_F(ListModeSession, DeployWritesTheWholeListOnceAndFailuresKeepTheDeployment) {
  auto* s = makeSession();
  const uint32_t a = s->createConfigurationList();
  const Words list = {1, 2, 3};
  s->debugSetConfigurationList(a, list.data(), list.size());
  kxfpgasim::clearCalls();
  // Deploy is a stop, a configure with the list length 3, and one write; there is no start, so
  // nothing reaches the FPGA yet.
  ASSERT_EQ(codeOf([&] { s->deployList(a); }), 0);
  std::vector<std::string> fifoCalls;
  for (auto& c : kxfpgasim::calls()) fifoCalls.push_back(c.function);
  EXPECT_EQ(fifoCalls, (std::vector<std::string>{"KxFpgaDll_StopFifo", "KxFpgaDll_ConfigureFifo2",
                                                 "KxFpgaDll_WriteFifoU64"}));
  EXPECT_EQ(kxfpgasim::calls("KxFpgaDll_ConfigureFifo2")[0].args[2], 3u);
  EXPECT_TRUE(received().empty());  // the FIFO stays stopped until initiate

  // The FIFO does not take the depth: refused after the configuration, deployment kept.
  const uint32_t b = s->createConfigurationList();
  const Words other = {7, 8, 9, 10};
  s->debugSetConfigurationList(b, other.data(), other.size());
  // Granting depth 5 for a 4-word list makes deploy fail with -52003 after the configure, while
  // the earlier deployment of a stays in place.
  kxfpgasim::setActualDepth(fifo_, 5);
  std::string detail;
  EXPECT_EQ(codeOf([&] { s->deployList(b); }, &detail), -52003);
  EXPECT_NE(detail.find("\"deployList\":\"actualFifoDepth != requested size .. not supported!\""),
            std::string::npos);
  // Depth 0 lifts the override, so the next configure grants exactly the depth asked for.
  kxfpgasim::setActualDepth(fifo_, 0);
  ASSERT_EQ(codeOf([&] { s->deployList(a); }), 0);
  ASSERT_EQ(codeOf([&] { s->initiate(); }), 0);
  EXPECT_EQ(received(), list);

  // A FIFO that cannot hand over the whole list (the deployed list shrank meanwhile).
  const Words shorter = {1, 2};
  s->debugSetConfigurationList(a, shorter.data(), shorter.size());
  sim_.clearCalls();
  // Initiate fails with -52003 before any driver method is sent, so the engine is never started.
  EXPECT_EQ(codeOf([&] { s->initiate(); }, &detail), -52003);
  EXPECT_NE(detail.find("\"initiate\":\"Could not acquire all elements!\""), std::string::npos);
  EXPECT_TRUE(methods().empty());  // the engine is not started

  // An empty list fails before the FIFO is touched.
  const uint32_t c = s->createConfigurationList();
  kxfpgasim::clearCalls();
  // An empty list is refused before any FIFO call is made.
  EXPECT_EQ(codeOf([&] { s->deployList(c); }), kEmptyList);
  EXPECT_TRUE(kxfpgasim::calls().empty());
}

TEST_F(ListModeSession, StopSnoopingReplacesTheListWithWhatWasCaptured) {
  auto* s = makeSession();
  const uint32_t t = s->createConfigurationList();
  const Words old = {0xAA, 0xBB};
  s->debugSetConfigurationList(t, old.data(), old.size());
  uint64_t n = 0;

  // Nothing captured: the list is emptied without asking for the words.
  s->startCommitSnooping(t);
  s->stopCommitSnooping(t);
  // With nothing captured, start and stop send only methods 5, 7 and 8, and no read of the words
  // follows.
  EXPECT_EQ(methods(), (std::vector<uint8_t>{5, 7, 8}));
  s->debugGetConfigurationList(t, nullptr, &n);
  EXPECT_EQ(n, 0u);

  // Words captured elsewhere arrive in order.
  s->startCommitSnooping(t);
  model_.snoop({11, 12, 13});
  s->stopCommitSnooping(t);
  Words got(3);
  n = 3;
  s->debugGetConfigurationList(t, got.data(), &n);
  EXPECT_EQ(got, (Words{11, 12, 13}));
  const auto read = sim_.calls().back();
  // The last driver call reads the captured words, and its input carries the count 3 at byte
  // offset 8.
  EXPECT_EQ(read.request, 0x00205209u);
  EXPECT_EQ(fieldAt<uint32_t>(read.input, 8), 3u);

  // A failed read of the words keeps the previous list; snooping is over all the same.
  s->startCommitSnooping(t);
  model_.snoop({21});
  // This failure hits the read of the captured words: the list keeps 11, 12 and 13, yet snooping
  // has ended, since the next start succeeds.
  sim_.injectDriverCode(0x52, 9, -1074097800);
  EXPECT_EQ(codeOf([&] { s->stopCommitSnooping(t); }), -1074097800);
  n = 3;
  s->debugGetConfigurationList(t, got.data(), &n);
  EXPECT_EQ(got, (Words{11, 12, 13}));
  EXPECT_EQ(codeOf([&] { s->startCommitSnooping(t); }), 0);

  // A failed driver stop leaves snooping on.
  sim_.injectDriverCode(0x52, 7, -1074097800);
  // When the driver stop fails, snooping stays on, so a new start is refused with -52005.
  EXPECT_EQ(codeOf([&] { s->stopCommitSnooping(t); }), -1074097800);
  EXPECT_EQ(codeOf([&] { s->startCommitSnooping(t); }), -52005);
}

TEST_F(ListModeSession, DebugReadCopiesOnlyWhatFits) {
  auto* s = makeSession();
  const uint32_t t = s->createConfigurationList();
  const Words list = {1, 2, 3};
  s->debugSetConfigurationList(t, list.data(), list.size());
  Words buffer(5, 0xEE);
  uint64_t count = 0;
  // A count of 0 acts as a size query even with a buffer: it sets count to 3 and copies nothing.
  ASSERT_EQ(codeOf([&] { s->debugGetConfigurationList(t, buffer.data(), &count); }), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffer[0], 0xEEu);

  count = 2;
  std::string detail;
  // A count of 2 is below 3, so the call returns -52019, raises count to 3 and leaves the buffer
  // untouched.
  EXPECT_EQ(codeOf([&] { s->debugGetConfigurationList(t, buffer.data(), &count); }, &detail), -52019);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffer[0], 0xEEu);
  EXPECT_NE(detail.find("\"debugGetConfigurationList\":\"destination buffer too small for list data!\""),
            std::string::npos);

  // A count of 5 is enough: three words are copied, count stays 5 and the rest of the buffer is
  // unchanged.
  count = 5;
  ASSERT_EQ(codeOf([&] { s->debugGetConfigurationList(t, buffer.data(), &count); }), 0);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(buffer, (Words{1, 2, 3, 0xEE, 0xEE}));
}

TEST_F(ListModeSession, EngineReadsAndBlocksPassValuesThrough) {
  auto* s = makeSession();
  model_.setProgress(0x1122334455667788ull, 9, true, true);
  model_.setDeviceStatus(0xCAFE, 0x100000001ull, 0x200000002ull);
  EXPECT_EQ(s->readStepInProgress(), 0x1122334455667788ull);
  EXPECT_EQ(s->readIterationInProgress(), 9u);
  EXPECT_TRUE(s->readListIsDone());
  EXPECT_TRUE(s->readIsFifoUnderflow());
  uint32_t status = 0;
  uint64_t first = 0, second = 0;
  s->readDeviceStatus(&status, &first, &second);
  EXPECT_EQ(status, 0xCAFEu);
  EXPECT_EQ(first, 0x100000001ull);
  EXPECT_EQ(second, 0x200000002ull);

  const ListModeSettings settings = {0x0102030405060708ull, 0x1112131415161718ull};
  sim_.clearCalls();
  s->deployListSettings(&settings);
  const uint32_t t = s->createConfigurationList();
  s->startCommitSnooping(t);
  s->setListStepUnderCompile(t, 0xFFFFFFFFFFull);
  s->generateListEvent(t, 0xAB);
  const auto calls = sim_.calls();
  ASSERT_EQ(calls.size(), 4u);
  // The settings go out as both words in little-endian order, followed by eight zero bytes, 24
  // bytes in all.
  EXPECT_EQ(calls[0].request, 0x0020520Au);
  EXPECT_EQ(calls[0].input, (Bytes{8, 7, 6, 5, 4, 3, 2, 1, 0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,
                                   0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(model_.settings(), (Words{settings.first, settings.second}));
  EXPECT_EQ(calls[2].request, 0x00205206u);
  // The step value 0xFFFFFFFFFF is sent as a little-endian 64-bit word, followed by eight zero
  // bytes.
  EXPECT_EQ(calls[2].input, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(calls[3].request, 0x00205211u);
  // The event value 0xAB is sent as one little-endian 64-bit word.
  EXPECT_EQ(calls[3].input, (Bytes{0xAB, 0, 0, 0, 0, 0, 0, 0}));

  // The FIFO is stopped only after the engine stopped.
  kxfpgasim::clearCalls();
  // A failed engine stop makes abort end with that code before StopFifo is ever called.
  sim_.injectDriverCode(0x52, 2, -1074097800);
  EXPECT_EQ(codeOf([&] { s->abort(); }), -1074097800);
  EXPECT_EQ(kxfpgasim::callCount("KxFpgaDll_StopFifo"), 0u);
}

TEST_F(ListModeSession, WithoutListModeOnlyTheStatelessOperationsWork) {
  // A default-constructed session has no list mode and makes no driver call.
  listmodehal::ListModeHALSession s;
  const int32_t none = 0;
  const int32_t one = 1;
  uint64_t n = 0;
  uint32_t st = 0;
  const ListModeSettings settings{};
  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t code;
  };
  // Every list-mode operation fails with kNotPresent; the composite scheme accepts only a pointer
  // to 0, and both message sends succeed.
  const Case cases[] = {
      {"initiate", [&] { s.initiate(); }, kNotPresent},
      {"abort", [&] { s.abort(); }, kNotPresent},
      {"readStepInProgress", [&] { s.readStepInProgress(); }, kNotPresent},
      {"readIterationInProgress", [&] { s.readIterationInProgress(); }, kNotPresent},
      {"readListIsDone", [&] { s.readListIsDone(); }, kNotPresent},
      {"readIsFifoUnderflow", [&] { s.readIsFifoUnderflow(); }, kNotPresent},
      {"readDeviceStatus", [&] { s.readDeviceStatus(&st, &n, &n); }, kNotPresent},
      {"createConfigurationList", [&] { s.createConfigurationList(); }, kNotPresent},
      {"startCommitSnooping", [&] { s.startCommitSnooping(0); }, kNotPresent},
      {"generateListEvent", [&] { s.generateListEvent(0, 0); }, kNotPresent},
      {"waitForListTrigger", [&] { s.waitForListTrigger(0, 0); }, kNotPresent},
      {"readyForListTrigger", [&] { s.readyForListTrigger(0, 0); }, kNotPresent},
      {"setListStepUnderCompile", [&] { s.setListStepUnderCompile(0, 0); }, kNotPresent},
      {"stopCommitSnooping", [&] { s.stopCommitSnooping(0); }, kNotPresent},
      {"deployList", [&] { s.deployList(0); }, kNotPresent},
      {"commit", [&] { s.commit(); }, kNotPresent},
      {"deployListSettings", [&] { s.deployListSettings(&settings); }, kNotPresent},
      {"deleteConfigurationList", [&] { s.deleteConfigurationList(0); }, kNotPresent},
      {"debugGetConfigurationList", [&] { s.debugGetConfigurationList(0, nullptr, &n); }, kNotPresent},
      {"debugSetConfigurationList", [&] { s.debugSetConfigurationList(0, &n, 1); }, kNotPresent},
      {"scheme None", [&] { s.deployCompositeListModeScheme(&none); }, 0},
      {"scheme 1", [&] { s.deployCompositeListModeScheme(&one); }, -52002},
      {"scheme NULL", [&] { s.deployCompositeListModeScheme(nullptr); }, -52002},
      {"sendMessage", [&] { s.sendMessage(1, 2); }, 0},
      {"sendExternalDeviceListCompileControlMessage", [&] { s.sendExternalDeviceListCompileControlMessage(-1); },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string detail;
    EXPECT_EQ(codeOf(c.call, &detail), c.code);
    // Each kNotPresent failure must name _verifyIsPresent in its detail.
    if (c.code == kNotPresent) {
      EXPECT_NE(detail.find("\"_verifyIsPresent\":\"list mode subsystem is not present!\""), std::string::npos);
    }
  }
  EXPECT_FALSE(s.isPresent());
  EXPECT_EQ(s.getTraitsWord(), 0u);
  // None of the cases reached the driver.
  EXPECT_EQ(sim_.callCount(), 0u);
}

}  // namespace
