// The list-mode composite over journalling doubles of both modules' list-mode and routing
// objects; the external LO through the driver stand-in.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ExternalLoSupport.h"
#include "SystemTestSupport.h"
#include "families/routing/RoutingHALInterface.h"
#include "system/composition/CompositeListModeHALSession.h"

namespace {

using Lines = std::vector<std::string>;
using listmodehal::CompositeListModeHALSession;
using systest::FakeRouting;
using listmodehal::ListModeHALInterface;

// Code the composite throws when it refuses an operation, a second scheme, mismatched member
// tickets, or a message with no scheme recorded; the tests match it against the thrown detail.
constexpr int32_t kSoftwareFault = -1074097800;

// Lets a double fail an operation by throwing the chosen code through the error library, so the
// composite sees an exception in the middle of a fan-out rather than a return value.
[[noreturn]] void memberFails(int32_t code) {
  kxerr::throwAtSite(code, KXERR_SITE("member", kxapalerr_invalidParameter));
}

// One module's list mode: every call is journalled as "<name>.<operation> <args>"; answers
// and failures are set per operation.
class FakeListMode : public ListModeHALInterface {
 public:
  // The journal is held by reference and shared with the fixture, the other list-mode double and
  // both routers, so one list records the interleaved order of calls across the two modules.
  FakeListMode(std::string name, Lines& journal) : name_(std::move(name)), journal_(journal) {}

  // An operation listed here is journalled first and then throws its code, so the journal shows
  // the failing call as well as every call before it.
  std::map<std::string, int32_t> failing;  // operation -> code
  bool present = true, done = true, underflow = false;
  // Answers are returned exactly as set; the step and iteration defaults are the values the engine
  // test expects back from the baseband.
  uint64_t traits = 0x10, step = 7, iteration = 3;
  // What createConfigurationList hands back; the composite compares the members' tickets.
  uint32_t ticket = 1;
  // The list content that debugGetConfigurationList copies out.
  std::vector<uint64_t> words;

  void initiate() override { note("initiate"); }
  void abort() override { note("abort"); }
  // The comma operator journals the read, and may throw, before the answer is returned, so a
  // failing read never yields a value.
  uint64_t readStepInProgress() override { return note("readStepInProgress"), step; }
  uint64_t readIterationInProgress() override { return note("readIterationInProgress"), iteration; }
  bool readListIsDone() override { return note("readListIsDone"), done; }
  bool readIsFifoUnderflow() override { return note("readIsFifoUnderflow"), underflow; }
  void readDeviceStatus(uint32_t*, uint64_t*, uint64_t*) override { note("readDeviceStatus"); }
  bool isPresent() override { return note("isPresent"), present; }
  uint64_t getTraitsWord() override { return note("getTraitsWord"), traits; }
  void deployListSettings(const listmodehal::ListModeSettings*) override { note("deployListSettings"); }
  void commit() override { note("commit"); }
  uint32_t createConfigurationList() override { return note("createConfigurationList"), ticket; }
  void startCommitSnooping(uint32_t t) override { note("startCommitSnooping", t); }
  void generateListEvent(uint32_t t, uint8_t id) override { note("generateListEvent", t, id); }
  void waitForListTrigger(uint32_t t, uint8_t id) override { note("waitForListTrigger", t, id); }
  void readyForListTrigger(uint32_t t, uint8_t id) override { note("readyForListTrigger", t, id); }
  void setListStepUnderCompile(uint32_t t, uint64_t s) override { note("setListStepUnderCompile", t, s); }
  void stopCommitSnooping(uint32_t t) override { note("stopCommitSnooping", t); }
  void deployList(uint32_t t) override { note("deployList", t); }
  void deleteConfigurationList(uint32_t t) override { note("deleteConfigurationList", t); }
  // A null buffer is a size query and is journalled as "debugGet size" with the caller's count.
  // Otherwise at most *count words are copied. Either way *count becomes the full list length; for
  // words {1,2,3} and count 0 it comes back as 3.
  void debugGetConfigurationList(uint32_t, uint64_t* out, uint64_t* count) override {
    note(out == nullptr ? "debugGet size" : "debugGet words", *count);
    if (out != nullptr) std::copy(words.begin(), words.begin() + std::min<uint64_t>(*count, words.size()), out);
    *count = words.size();
  }
  void debugSetConfigurationList(uint32_t, const uint64_t*, uint64_t) override { note("debugSet"); }
  void deployCompositeListModeScheme(const int32_t*) override { note("deployCompositeListModeScheme"); }
  void sendMessage(uint32_t, uint32_t) override { note("sendMessage"); }
  void sendExternalDeviceListCompileControlMessage(int32_t) override { note("sendExternalControl"); }

 private:
  // All-ones marks an argument as absent and leaves it out of the line. For example,
  // note("generateListEvent", 4, 1) on the baseband double writes "bb.generateListEvent 4 1".
  void note(const std::string& op, uint64_t a = ~0ull, uint64_t b = ~0ull) {
    std::string line = name_ + "." + op;
    if (a != ~0ull) line += " " + std::to_string(a);
    if (b != ~0ull) line += " " + std::to_string(b);
    journal_.push_back(line);
    auto it = failing.find(op);
    if (it != failing.end()) memberFails(it->second);
  }
  std::string name_;
  Lines& journal_;
};

// Builds composites over the baseband double first and the LO/IF double second, with routers R0
// and R1, all journalling into one list. The expected journals follow this member order.
class Composite : public ::testing::Test {
 protected:
  // The policy defaults to null. Without an external LO policy the compile-control messages reach
  // nobody.
  std::unique_ptr<CompositeListModeHALSession> make(kxWAVOi::t18ProxyPolicy* policy = nullptr) {
    return std::make_unique<CompositeListModeHALSession>(std::vector<ListModeHALInterface*>{&bb_, &lo_},
                                                         std::vector<routinghal::RoutingHALInterface*>{&r0_, &r1_},
                                                         policy);
  }
  // Records a scheme right after construction. Deploying a scheme again on the result is refused,
  // as RefusedOperations checks.
  std::unique_ptr<CompositeListModeHALSession> withScheme(int32_t scheme) {
    auto c = make();
    c->deployCompositeListModeScheme(&scheme);
    return c;
  }
  // Swaps the journal out, so each check sees only the calls made since the previous take and the
  // journal starts empty for the next step.
  Lines take() {
    Lines lines;
    lines.swap(journal_);
    return lines;
  }

  Lines journal_;
  // Declared after journal_, so the list these doubles reference is constructed before they are.
  FakeListMode bb_{"bb", journal_}, lo_{"lo", journal_};
  FakeRouting r0_{"R0", journal_}, r1_{"R1", journal_};
};

// The LO/IF engine starts before the baseband's and stops after it; reads ask the baseband
// only or stop at the first deciding answer; a failing member ends a fan-out.
TEST_F(Composite, EngineOrderAndAggregation) {
  auto c = make();
  c->initiate();
  c->abort();
  EXPECT_EQ(take(), (Lines{"lo.initiate", "bb.initiate", "bb.abort", "lo.abort"}));
  // Step and iteration come from the baseband alone: the journal that follows holds no LO/IF read.
  EXPECT_EQ(c->readStepInProgress(), 7u);
  EXPECT_EQ(c->readIterationInProgress(), 3u);
  EXPECT_EQ(take(), (Lines{"bb.readStepInProgress", "bb.readIterationInProgress"}));

  // readListIsDone stops at the first member that is not done, and readIsFifoUnderflow stops at
  // the first member that reports underflow. Second row: the baseband's false ends the done check
  // at once, while the underflow check goes on to the LO/IF and gets true there.
  struct Case {
    bool bbAnswer, loAnswer, done, underflow;
    Lines asked;
  } cases[] = {
      {true, true, true, true, {"bb.readListIsDone", "lo.readListIsDone", "bb.readIsFifoUnderflow"}},
      {false, true, false, true,
       {"bb.readListIsDone", "bb.readIsFifoUnderflow", "lo.readIsFifoUnderflow"}},
      {true, false, false, true,
       {"bb.readListIsDone", "lo.readListIsDone", "bb.readIsFifoUnderflow"}},
  };
  for (const Case& k : cases) {
    bb_.done = bb_.underflow = k.bbAnswer;
    lo_.done = lo_.underflow = k.loAnswer;
    EXPECT_EQ(c->readListIsDone(), k.done);
    EXPECT_EQ(c->readIsFifoUnderflow(), k.underflow);
    EXPECT_EQ(take(), k.asked);
  }

  // A throwing member ends the fan-out. The baseband's failing abort keeps the LO/IF abort from
  // running, and the LO/IF's failing initiate keeps the baseband's from running, so only the two
  // failing calls are journalled.
  bb_.failing["abort"] = -50;
  systest::thrownDetail(-50, [&] { c->abort(); });
  lo_.failing["initiate"] = -51;
  systest::thrownDetail(-51, [&] { c->initiate(); });
  EXPECT_EQ(take(), (Lines{"bb.abort", "lo.initiate"}));

  // With no members the aggregates take their neutral values: done, no underflow, present, and the
  // largest signed 64-bit traits word.
  CompositeListModeHALSession empty({}, {}, nullptr);
  EXPECT_TRUE(empty.readListIsDone());
  EXPECT_FALSE(empty.readIsFifoUnderflow());
  EXPECT_TRUE(empty.isPresent());
  EXPECT_EQ(empty.getTraitsWord(), 0x7FFFFFFFFFFFFFFFull);
}

TEST_F(Composite, PresenceAndTraitsWord) {
  auto c = make();
  struct Case {
    uint64_t bb, lo, smallest;
  } cases[] = {{0x10, 0x08, 0x08}, {0x08, 0x10, 0x08}, {0x10, 0x8000000000000001ull, 0x8000000000000001ull}};
  for (const Case& k : cases) {
    bb_.traits = k.bb;
    lo_.traits = k.lo;
    EXPECT_EQ(c->getTraitsWord(), k.smallest) << k.bb << " " << k.lo;
  }
  take();
  // The first absent member ends the presence check, so the LO/IF double is never asked.
  bb_.present = false;
  EXPECT_FALSE(c->isPresent());
  EXPECT_EQ(take(), (Lines{"bb.isPresent"}));
}

// Operations the composite cannot serve, and a scheme given twice.
TEST_F(Composite, RefusedOperations) {
  // A scheme is recorded first, so that the two repeated deploys hit the second-scheme refusal.
  auto c = withScheme(2);
  struct Case {
    const char* what;
    int line;
    std::function<void()> call;
  } cases[] = {
      {"readDeviceStatus", 363, [&] { c->readDeviceStatus(nullptr, nullptr, nullptr); }},
      {"readyForListTrigger", 117, [&] { c->readyForListTrigger(1, 1); }},
      {"debugSetConfigurationList", 179, [&] { c->debugSetConfigurationList(1, nullptr, 0); }},
      {"second scheme, same value", 187, [&] { int32_t s = 2; c->deployCompositeListModeScheme(&s); }},
      {"second scheme, NULL", 187, [&] { c->deployCompositeListModeScheme(nullptr); }},
  };
  // Each refusal must throw the fault code with a detail naming the composite's file, the throwing
  // site and the component. Both repeated-scheme cases share one site.
  for (const Case& k : cases) {
    const std::string detail = systest::thrownDetail(kSoftwareFault, k.call);
    EXPECT_TRUE(systest::contains(detail, "\"file\":\"CompositeListModeHALSession\",\"line\":" +
                                              std::to_string(k.line) + ",\"component\":\"kx6917hal\""))
        << k.what << ": " << detail;
  }
  // Every refusal comes before any member is touched, so nothing is journalled.
  EXPECT_TRUE(take().empty());
}

// Equal tickets pass through as the composite's answer.
TEST_F(Composite, DifferentMemberTicketsFailAfterBothListsExist) {
  auto c = make();
  bb_.ticket = 4;
  lo_.ticket = 4;
  EXPECT_EQ(c->createConfigurationList(), 4u);
  take();
  lo_.ticket = 5;
  // When the LO/IF answers 5 after the baseband's 4, the composite throws only after both members
  // have created their list, so both calls are journalled.
  const std::string detail = systest::thrownDetail(kSoftwareFault, [&] { c->createConfigurationList(); });
  EXPECT_TRUE(systest::contains(detail, "\"line\":83")) << detail;
  EXPECT_EQ(take(), (Lines{"bb.createConfigurationList", "lo.createConfigurationList"}));
}

// The members refuse a second ticket first; the composite's own refusal comes only when
// they accept. Stopping turns snooping off after every member stopped.
TEST_F(Composite, Snooping) {
  auto c = make();
  c->startCommitSnooping(4);
  EXPECT_TRUE(c->snooping());
  // While a member refuses, the member's own code comes back and the detail lacks the composite's
  // "already active" text.
  bb_.failing["startCommitSnooping"] = -52005;
  EXPECT_EQ(systest::thrownDetail(-52005, [&] { c->startCommitSnooping(5); }).find("already active"),
            std::string::npos);
  bb_.failing.clear();
  // Once the members accept ticket 5, the composite's own refusal follows. The journal shows the
  // baseband asked twice for 5 (once failing, once accepting) and the LO/IF once.
  const std::string detail = systest::thrownDetail(-52005, [&] { c->startCommitSnooping(5); });
  EXPECT_TRUE(systest::contains(detail, "\"startCommitSnooping\":\"A ticket is already active!\"")) << detail;
  EXPECT_TRUE(systest::contains(detail, "\"line\":94")) << detail;
  EXPECT_EQ(take(), (Lines{"bb.startCommitSnooping 4", "lo.startCommitSnooping 4", "bb.startCommitSnooping 5",
                           "bb.startCommitSnooping 5", "lo.startCommitSnooping 5"}));

  // A member that fails to stop leaves the composite snooping; snooping clears only when every
  // member has stopped.
  lo_.failing["stopCommitSnooping"] = -7;
  systest::thrownDetail(-7, [&] { c->stopCommitSnooping(4); });
  EXPECT_TRUE(c->snooping());
  lo_.failing.clear();
  c->stopCommitSnooping(4);
  EXPECT_FALSE(c->snooping());

  // The plain fan-outs, in member order.
  take();
  c->setListStepUnderCompile(4, 2);
  c->deployList(4);
  c->commit();
  c->deployListSettings(nullptr);
  c->deleteConfigurationList(4);
  c->waitForListTrigger(4, 1);
  EXPECT_EQ(take(), (Lines{"bb.setListStepUnderCompile 4 2", "lo.setListStepUnderCompile 4 2", "bb.deployList 4",
                           "lo.deployList 4", "bb.commit", "lo.commit", "bb.deployListSettings",
                           "lo.deployListSettings", "bb.deleteConfigurationList 4", "lo.deleteConfigurationList 4",
                           "bb.waitForListTrigger 4 1", "lo.waitForListTrigger 4 1"}));
}

// sendMessage outside the routes: what each scheme's messages do, and when they do nothing.
TEST_F(Composite, SchemeMessages) {
  // Without a recorded scheme a message is refused. Scheme 0 ignores messages, and schemes 3 and
  // -2 are rejected. Under 1 and 2 a message is ignored when nothing is snooped, rejected for a
  // ticket other than the snooped 4, and otherwise mapped to member calls, some numbers mapping to
  // none. Example: scheme 2, message 6 gives the baseband's event, then the LO/IF's wait, then the
  // baseband's wait.
  struct Case {
    int32_t scheme;  // -1: none recorded
    bool snoop;
    uint32_t ticket, message;
    int32_t code;
    Lines calls;
  } cases[] = {
      {-1, true, 4, 1, kSoftwareFault, {}},
      {-1, false, 4, 0, kSoftwareFault, {}},
      {0, true, 4, 0, 0, {}},
      {0, true, 9, 6, 0, {}},
      {3, true, 4, 1, -52005, {}},
      {-2, true, 4, 1, -52005, {}},
      {1, false, 4, 1, 0, {}},
      {1, false, 9, 1, 0, {}},
      {1, true, 9, 1, -52005, {}},
      {1, true, 4, 1, 0, {"bb.readyForListTrigger 4 1", "bb.generateListEvent 4 1"}},
      {1, true, 4, 2, 0, {"bb.waitForListTrigger 4 1"}},
      {1, true, 4, 3, 0, {}},
      {2, true, 9, 3, -52005, {}},
      {2, true, 4, 3, 0, {"bb.generateListEvent 4 1"}},
      {2, true, 4, 4, 0, {"lo.generateListEvent 4 0", "bb.waitForListTrigger 4 1"}},
      {2, true, 4, 5, 0, {"lo.readyForListTrigger 4 0"}},
      {2, true, 4, 6, 0, {"bb.generateListEvent 4 1", "lo.waitForListTrigger 4 0", "bb.waitForListTrigger 4 1"}},
      {2, true, 4, 1, 0, {}},
      {2, true, 4, 2, 0, {}},
      {2, true, 4, 7, 0, {}},
  };
  for (const Case& k : cases) {
    auto c = k.scheme == -1 ? make() : withScheme(k.scheme);
    // Snooping starts on ticket 4, so the rows with ticket 9 exercise the not-snooped ticket.
    if (k.snoop) c->startCommitSnooping(4);
    take();
    SCOPED_TRACE("scheme " + std::to_string(k.scheme) + " message " + std::to_string(k.message) + " ticket " +
                 std::to_string(k.ticket));
    if (k.code == 0) {
      c->sendMessage(k.ticket, k.message);
    } else {
      const std::string detail = systest::thrownDetail(k.code, [&] { c->sendMessage(k.ticket, k.message); });
      // Picks the expected throwing site: the no-scheme refusal for the fault code, the ticket
      // check for ticket 9, or otherwise the refusal of an unsupported scheme.
      const char* line = k.code == kSoftwareFault ? "\"line\":196" : k.ticket == 9 ? "\"line\":431" : "\"line\":312";
      EXPECT_TRUE(systest::contains(detail, line)) << detail;
      if (k.ticket == 9) {
        EXPECT_TRUE(systest::contains(detail, "\"_throwIfTicketIsNotSnooped\":\"This ticket is not currently active!\""));
      }
    }
    EXPECT_EQ(take(), k.calls);
  }
}

TEST_F(Composite, RoutesBetweenTheModules) {
  // Scheme 1: names first, then the LO/IF step trigger from the baseband's list event and the
  // baseband's trigger from the LO/IF settled event.
  withScheme(1)->sendMessage(77, 0);
  EXPECT_EQ(take(), (Lines{"R0.name 35", "R0.name 33", "R1.name 34", "R1.name 33", "R1.name 32",
                           "R1.internal R0/35 -> R1/32", "R0.internal R1/34 -> R0/33"}));
  // Scheme 2 names and connects the same two routes in a different order, with R0 making both
  // internal connections.
  withScheme(2)->sendMessage(77, 0);
  EXPECT_EQ(take(), (Lines{"R1.name 32", "R0.name 35", "R0.internal R0/35 -> R1/32", "R0.name 33", "R1.name 34",
                           "R0.internal R1/34 -> R0/33"}));
  // Without an external LO the compile-control messages reach nobody and set nothing.
  auto c = withScheme(1);
  for (int32_t m : {3, 0, 1, 2, 4, 9}) c->sendExternalDeviceListCompileControlMessage(m);
  EXPECT_FALSE(c->externalLoListActive());
  // With no external LO list active, a list event fans out to both members and nothing extra is
  // armed.
  c->startCommitSnooping(4);
  c->generateListEvent(4, 0);
  EXPECT_EQ(take(), (Lines{"bb.startCommitSnooping 4", "lo.startCommitSnooping 4", "bb.generateListEvent 4 0",
                           "lo.generateListEvent 4 0"}));
}

// The debug list: each member's words and two separators; the size query, a short buffer.
TEST_F(Composite, DebugList) {
  auto c = make();
  bb_.words = {1, 2, 3};
  lo_.words = {4, 5};
  // All-ones is the separator the composite writes. Each member's words are followed by two of
  // them, giving 3+2+2+2 = 9 words.
  const uint64_t s = ~0ull;
  uint64_t count = 0;
  // Even the caller's size query makes the composite fetch each member's words: each member is
  // asked for its size, then for that many words.
  c->debugGetConfigurationList(4, nullptr, &count);
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(take(), (Lines{"bb.debugGet size 0", "bb.debugGet words 3", "lo.debugGet size 0", "lo.debugGet words 2"}));

  std::vector<uint64_t> words(12, 0xAA);
  count = 12;
  // With room enough, the words land in member order and the three slots past the list keep their
  // 0xAA.
  c->debugGetConfigurationList(4, words.data(), &count);
  EXPECT_EQ(count, 12u);
  EXPECT_EQ(words, (std::vector<uint64_t>{1, 2, 3, s, s, 4, 5, s, s, 0xAA, 0xAA, 0xAA}));

  std::vector<uint64_t> shortBuffer(8, 0xAA);
  count = 8;
  // Room for 8 of the 9 words makes the composite throw -52019. It writes nothing into the buffer
  // and reports the 9 words needed.
  const std::string detail =
      systest::thrownDetail(-52019, [&] { c->debugGetConfigurationList(4, shortBuffer.data(), &count); });
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(shortBuffer, std::vector<uint64_t>(8, 0xAA));
  EXPECT_TRUE(systest::contains(detail, "\"debugGetConfigurationList\":\"destination buffer too small for list data!\""))
      << detail;
  EXPECT_TRUE(systest::contains(detail, "\"line\":172")) << detail;
  // A zero count with a buffer reports the needed 9 without throwing.
  count = 0;
  c->debugGetConfigurationList(4, words.data(), &count);
  EXPECT_EQ(count, 9u);

  bb_.words.clear();
  lo_.words.clear();
  // With both members empty, the list is only the four separators.
  count = 4;
  c->debugGetConfigurationList(4, words.data(), &count);
  EXPECT_EQ(std::vector<uint64_t>(words.begin(), words.begin() + 4), std::vector<uint64_t>(4, s));
}

// With an external LO: the compile-control messages reach the policy, the routes of scheme 1
// during a compile set the LO's step trigger and export, and the LO/IF trigger is armed.
class CompositeWithLo : public extlotest::PolicyFixture {
 protected:
  Lines journal_;
  FakeListMode bb_{"bb", journal_}, lo_{"lo", journal_};
  FakeRouting r0_{"R0", journal_}, r1_{"R1", journal_};
  // Uses the fixture's external LO policy, so compile-control messages reach it and the routes of
  // scheme 1 can drive the simulated LO.
  std::unique_ptr<CompositeListModeHALSession> make(int32_t scheme) {
    auto c = std::make_unique<CompositeListModeHALSession>(std::vector<ListModeHALInterface*>{&bb_, &lo_},
                                                           std::vector<routinghal::RoutingHALInterface*>{&r0_, &r1_},
                                                           policy_.get());
    c->deployCompositeListModeScheme(&scheme);
    return c;
  }
};

TEST_F(CompositeWithLo, SchemeOneDuringACompile) {
  auto c = make(1);
  // No compile is running yet, so the route message sends nothing to the LO driver.
  c->sendMessage(4, 0);
  EXPECT_TRUE(extlotest::driverLog().empty());  // no compile running

  // Message 3 starts a compile. The next route message configures the LO's step trigger from R0/35
  // and writes R1/33 as a property.
  c->sendExternalDeviceListCompileControlMessage(3);
  EXPECT_TRUE(c->externalLoListActive());
  c->sendMessage(4, 0);
  EXPECT_EQ(extlotest::driverLog(), (Lines{"ConfigureDigitalEdgeConfigurationListStepTrigger", "set 1150129=\"R1/33\""}));
  const auto edge = kxwavosim::kit().calls("kxWAVO_ConfigureDigitalEdgeConfigurationListStepTrigger");
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0].texts.at(0), "R0/35");
  EXPECT_EQ(edge[0].args.at(1), 0u);

  // During the compile, a list event with id 0 also arms the LO/IF trigger with id 1 after both
  // members' events. Message 2 then waits on both members, where without an external LO only the
  // baseband waits.
  c->startCommitSnooping(4);
  journal_.clear();
  c->generateListEvent(4, 0);
  c->generateListEvent(4, 1);
  c->sendMessage(4, 2);
  EXPECT_EQ(journal_, (Lines{"bb.generateListEvent 4 0", "lo.generateListEvent 4 0", "lo.readyForListTrigger 4 1",
                             "bb.generateListEvent 4 1", "lo.generateListEvent 4 1", "bb.waitForListTrigger 4 1",
                             "lo.waitForListTrigger 4 1"}));

  // While the policy records steps its text write refuses, and the refusal reaches the caller.
  c->sendExternalDeviceListCompileControlMessage(0);
  systest::thrownDetail(-52002, [&] { c->sendMessage(4, 0); });
  // Messages 1 and then 2 end the compile. The policy keeps its internal list, and list events no
  // longer arm the extra trigger.
  c->sendExternalDeviceListCompileControlMessage(1);
  kxwavosim::kit().clearCalls();
  c->sendExternalDeviceListCompileControlMessage(2);
  EXPECT_FALSE(c->externalLoListActive());
  EXPECT_EQ(kxwavosim::lists().count("InternalListForAssociatedDevice"), 1u);
  journal_.clear();
  c->generateListEvent(4, 0);
  EXPECT_EQ(journal_, (Lines{"bb.generateListEvent 4 0", "lo.generateListEvent 4 0"}));

  // Message 4 leaves the simulated LO with no lists.
  c->sendExternalDeviceListCompileControlMessage(4);
  EXPECT_TRUE(kxwavosim::lists().empty());
}

// The extra trigger belongs to scheme 1 only.
TEST_F(CompositeWithLo, NoExtraTriggerWithoutSchemeOne) {
  // -1 leaves the scheme unrecorded. In neither case does an active compile add the trigger, and
  // message 2 ends the compile before the next round.
  for (int32_t scheme : {-1, 2}) {
    auto c = std::make_unique<CompositeListModeHALSession>(std::vector<ListModeHALInterface*>{&bb_, &lo_},
                                                           std::vector<routinghal::RoutingHALInterface*>{&r0_, &r1_},
                                                           policy_.get());
    if (scheme >= 0) c->deployCompositeListModeScheme(&scheme);
    c->sendExternalDeviceListCompileControlMessage(3);
    journal_.clear();
    c->generateListEvent(4, 0);
    EXPECT_EQ(journal_, (Lines{"bb.generateListEvent 4 0", "lo.generateListEvent 4 0"})) << scheme;
    c->sendExternalDeviceListCompileControlMessage(2);
  }
}

}  // namespace
