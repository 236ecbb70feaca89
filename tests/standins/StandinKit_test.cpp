/*
 * Tests the Kit that decides each logged call's result and keeps the call log. A call opened with
 * kit.call(name, args, texts) can ask failed(), code() and detail() for a programmed result and is
 * logged once, when finish() is called or when the call object goes away. Results are set by
 * program, which replaces, or queue, which appends, each optionally counted and optionally matched
 * against a call's texts; take() consumes one without a call. calls(), callCount, clearCalls,
 * setLogging and reset read and control the log and state of one kit, and the last test runs calls
 * from several threads.
 */
#include "standins/common/StandinKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using kxstandin::Call;
using kxstandin::kEveryCall;
using kxstandin::Kit;

// What the library returns from `n` calls of "f" whose own work ends with `own`, done as a
// stand-in does it: a programmed error skips the work.
std::vector<int32_t> returns(Kit& kit, int n, int32_t own) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) {
    auto call = kit.call("f");
    // As a library would: with a programmed error the work is skipped and finish() returns it;
    // otherwise finish(own) returns own if own is an error, else a programmed warning, else own.
    out.push_back(call.failed() ? call.finish() : call.finish(own));
  }
  return out;
}

TEST(StandinKit, ProgrammedResultsAreTakenByCountAndKind) {
  struct Case {
    const char* name;
    std::function<void(Kit&)> program;
    int32_t own;
    std::vector<int32_t> expected;
  };
  // Example: program("f", -5, 2) with own 0 gives -5, -5, 0, two counted errors and then the
  // call's own result.
  const Case cases[] = {
      {"nothing programmed: the call's own result", [](Kit&) {}, -7, {-7, -7}},
      {"an error stays for every call", [](Kit& k) { k.program("f", -5); }, 0, {-5, -5, -5}},
      {"an error wins over the call's own", [](Kit& k) { k.program("f", -5); }, -7, {-5}},
      {"a counted error, then the call's own", [](Kit& k) { k.program("f", -5, 2); }, 0, {-5, -5, 0}},
      {"a warning after the call did its work", [](Kit& k) { k.program("f", 3, 1); }, 0, {3, 0}},
      {"the call's own error wins over a warning", [](Kit& k) { k.program("f", 3); }, -7, {-7}},
      {"another function's result is not taken", [](Kit& k) { k.program("g", -5); }, 0, {0}},
      {"programming again replaces",
       [](Kit& k) {
         k.program("f", -5, 1);
         // The second program replaces the first entirely, so its count of 2 governs.
         k.program("f", -6, 2);
       },
       0,
       {-6, -6, 0}},
      {"queued results are taken in turn",
       [](Kit& k) {
         k.queue("f", -5, 1);
         k.queue("f", -6, 1);
       },
       0,
       {-5, -6, 0}},
      {"a result for every call shadows what is queued after it",
       [](Kit& k) {
         // An uncounted entry never runs out, so the -6 queued behind it is never reached.
         k.queue("f", -5);
         k.queue("f", -6, 1);
       },
       0,
       {-5, -5}},
      {"zero times programs nothing and keeps what was there",
       [](Kit& k) {
         k.program("f", -5, 1);
         // A count of zero adds nothing and leaves the earlier -5 in place.
         k.program("f", -6, 0);
       },
       0,
       {-5, 0}},
      {"clearResults forgets them",
       [](Kit& k) {
         k.program("f", -5);
         k.clearResults();
       },
       0,
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kit kit;
    c.program(kit);
    // The log must record each call's final result, the same value finish returned.
    EXPECT_EQ(returns(kit, static_cast<int>(c.expected.size()), c.own), c.expected);
    const std::vector<Call> log = kit.calls();
    ASSERT_EQ(log.size(), c.expected.size());
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].result, c.expected[i]) << "logged result " << i;
  }
}

TEST(StandinKit, MatchedResultsApplyOnlyToCallsWithThatText) {
  Kit kit;
  // Matched on text "b" for every call; the counted -6 has no match text and is taken by the first
  // call with texts {"a"}.
  kit.program("f", -5, kEveryCall, "{\"why\":1}", std::string("b"));
  kit.program("f", -6, 1);  // any call; kept apart from the matched one
  EXPECT_EQ(kit.call("f", {}, {"a"}).finish(), -6);
  EXPECT_EQ(kit.call("f", {}, {"a"}).finish(), 0);
  auto matched = kit.call("f", {}, {"a", "b"});
  EXPECT_EQ(matched.code(), -5);
  EXPECT_EQ(matched.detail(), "{\"why\":1}");
  // take consumes without making a call; "c" matches no entry, and the unmatched -6 is already
  // used up.
  EXPECT_FALSE(kit.take("f", {"c"}));
  EXPECT_FALSE(kit.take("f"));

  // A programmed 0 is still a programmed result (a library may report a detail with it).
  kit.program("g", 0, 1, "detail");
  const auto zero = kit.take("g");
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->code, 0);
  EXPECT_EQ(zero->detail, "detail");
  EXPECT_FALSE(kit.take("g"));
}

TEST(StandinKit, LogsCallsWithTheirArgumentsInTheOrderTheyReturn) {
  Kit kit;
  int target = 0;
  {
    // addr and bits store a pointer and a double as uint64 arguments; text(nullptr) is logged as
    // "".
    auto slow = kit.call("wait", {7, kxstandin::addr(&target), kxstandin::bits(-2.5)},
                         {"t", kxstandin::text(nullptr)});
    // The temporary goes away at the end of this statement, so quick is logged before slow, giving
    // the log in return order.
    kit.call("quick", {1});  // not finished explicitly: logged when it goes, with result 0
    EXPECT_EQ(slow.finish(-3), -3);
    slow.finish(-4);  // a call is logged once
  }
  // record appends a finished call directly, taking no programmed result.
  kit.record(Call{"direct", {}, {"line"}, 9});

  const std::vector<Call> log = kit.calls();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].function, "quick");
  EXPECT_EQ(log[0].args, (std::vector<uint64_t>{1}));
  EXPECT_EQ(log[0].result, 0);
  EXPECT_EQ(log[1].function, "wait");
  ASSERT_EQ(log[1].args.size(), 3u);
  EXPECT_EQ(log[1].args[0], 7u);
  EXPECT_EQ(log[1].args[1], reinterpret_cast<uintptr_t>(&target));
  EXPECT_EQ(kxstandin::real(log[1].args[2]), -2.5);
  EXPECT_EQ(log[1].texts, (std::vector<std::string>{"t", ""}));
  EXPECT_EQ(log[1].result, -3);
  EXPECT_EQ(log[2].function, "direct");
  EXPECT_EQ(log[2].result, 9);

  EXPECT_EQ(kit.callCount("wait"), 1u);
  EXPECT_EQ(kit.callCount("nothing"), 0u);
  ASSERT_EQ(kit.calls("direct").size(), 1u);
  EXPECT_EQ(kit.calls("direct")[0].texts, (std::vector<std::string>{"line"}));

  kit.clearCalls();
  EXPECT_TRUE(kit.calls().empty());

  // With logging off calls still take their results, but leave no trace.
  kit.program("f", -5, 1);
  // With logging off the counted -5 is still consumed, so the next call returns 0.
  kit.setLogging(false);
  EXPECT_EQ(kit.call("f").finish(), -5);
  kit.setLogging(true);
  EXPECT_EQ(kit.call("f").finish(), 0);
  ASSERT_EQ(kit.calls().size(), 1u);
  EXPECT_EQ(kit.calls()[0].result, 0);
}

TEST(StandinKit, ResetReturnsToTheStateAtLoadAndTouchesNoOtherKit) {
  Kit kit;
  Kit other;
  other.program("f", -9);
  other.call("f");
  kit.program("f", -5);
  // reset must clear programmed and queued results, the log and the logging flag, while the other
  // kit keeps its own result and log.
  kit.queue("g", -6, 3);
  kit.call("f");
  kit.setLogging(false);

  kit.reset();
  EXPECT_FALSE(kit.take("f"));
  EXPECT_FALSE(kit.take("g"));
  EXPECT_TRUE(kit.calls().empty());
  kit.call("h");
  EXPECT_EQ(kit.callCount("h"), 1u) << "logging is on again";

  EXPECT_EQ(other.callCount("f"), 1u);
  EXPECT_EQ(other.call("f").finish(), -9);
}

TEST(StandinKit, CountedResultsAreHandedOutExactlyOnceAcrossThreads) {
  Kit kit;
  // 100 counted errors over 400 calls from 8 threads; each thread counts in its own slot, and the
  // total must be exactly 100, none lost and none handed out twice.
  kit.program("f", -5, 100);
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 50;
  std::vector<int> errors(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&kit, &errors, t] {
      for (int i = 0; i < kCallsEach; ++i)
        if (kit.call("f", {static_cast<uint64_t>(t)}).finish() == -5) ++errors[t];
    });
  }
  for (std::thread& t : threads) t.join();
  int total = 0;
  for (int e : errors) total += e;
  EXPECT_EQ(total, 100);
  EXPECT_EQ(kit.callCount("f"), static_cast<size_t>(kThreads * kCallsEach));
}

}  // namespace
