// The composite reservation session over two member sessions that journal every call: which
// member is asked, in what order, with which member IDs, and what the caller gets back.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "families/dataaccess/DataAccessErrors.h"
#include "platform/error/Exception.h"
#include "system/SystemTestSupport.h"
#include "system/composition/CompositeReservationSession.h"

using reservationhal::CompositeReservationSession;
using systest::contains;
using systest::thrownDetail;

namespace {

// kInvalid and kFault are the two codes the argument refusals below expect, one or the other per
// row.
constexpr int32_t kInvalid = -52005;
constexpr int32_t kFault = kxmxl::kErrorSoftwareFault;

// Formats member IDs as "[11,12]"; a count of 0 gives "[]", which is how journal entries such as
// "L:release[]" arise.
std::string ids(uint64_t count, const uint32_t* array) {
  std::string text = "[";
  for (uint64_t i = 0; i < count; ++i) text += (i != 0 ? "," : "") + std::to_string(array[i]);
  return text + "]";
}

// Throws a fresh status carrying only `code`; being noreturn lets callers such as policyID skip
// the assignment that follows a failed lookup.
[[noreturn]] void fail(int32_t code) {
  kxerr_Status status = kxerr::freshStatus();
  kxerr_setCode(&status, code);
  kxerr::throwStatus(status);
}

// A member session: policies and contexts by descriptor, children, programmed failures (with
// error information) and flags; every call goes into the shared journal as "L:op(args)".
class Member : public reservationhal::ReservationHALInterface {
 public:
  // Both fixture members push to the same journal by reference, so the journal records the order
  // in which the composite interleaves its calls to them.
  Member(const char* name, std::vector<std::string>& journal) : name_(name), journal_(journal) {}

  std::map<std::string, uint32_t> policies, contexts;
  // getNumOfReservableChildIDs reads this through operator[], so an ID with no entry gets an empty
  // list inserted and reports zero children.
  std::map<uint32_t, std::vector<uint32_t>> children;
  // A call as journalled -> its code; "reserve!" and "reserveCache!" fail after writing the
  // error information.
  std::map<std::string, int32_t> failures;
  // A call as journalled -> what it throws instead (a detailed error, a foreign exception).
  std::map<std::string, std::function<void()>> raises;
  // Both fields are copied to the caller's info pointer just before a programmed "reserve!" or
  // "reserveCache!" failure is thrown.
  uint64_t errorInfo = 0;                   // written when reserve or reserveCache fails
  // Positions past the end of this vector are written as 1, so an empty vector reports every
  // policy as dirty.
  std::vector<uint32_t> dirty;              // flags reserve writes, in order
  uint32_t cacheDirty = 1;

  // Always writes the single character 'p' and a size of 1, whatever the caller's buffer size.
  void findReservationPolicyIDDescriptor(uint32_t id, char* d, uint64_t* size) override {
    note("policyDescriptor(" + std::to_string(id) + ")");
    d[0] = 'p';
    *size = 1;
  }
  // Writes nothing to the buffer; only the journal shows that the member was asked.
  void findReservationClientIDDescriptor(uint32_t id, char*, uint64_t*) override {
    note("clientDescriptor(" + std::to_string(id) + ")");
  }
  // note runs first, so a failure programmed for "policyID(X)" fires before the lookup; an unknown
  // descriptor otherwise throws -52006.
  void findReservationPolicyID(const char* d, uint64_t n, uint32_t* id) override {
    note("policyID(" + std::string(d, n) + ")");
    auto it = policies.find(std::string(d, n));
    if (it == policies.end()) fail(-52006);
    *id = it->second;
  }
  // A null pointer is treated as the empty text, which the fixture maps to 100 and 200; any
  // unknown text makes at() throw std::out_of_range.
  void findDeviceActivityContextID(const char* d, uint64_t n, uint32_t* id) override {
    const std::string key = d == nullptr ? std::string() : std::string(d, n);
    note("contextID(" + key + ")");
    *id = contexts.at(key);
  }
  void getReservationClientID(uint32_t*) override { note("clientID"); }
  void getNumOfReservableChildIDs(uint32_t id, uint64_t* n) override {
    note("numChildren(" + std::to_string(id) + ")");
    *n = children[id].size();
  }
  // Copies at most *n children and leaves *n unchanged; the journal records the capacity the
  // composite passed in.
  void findReservableChildIDs(uint32_t id, uint64_t* n, uint32_t* out) override {
    note("children(" + std::to_string(id) + "," + std::to_string(*n) + ")");
    for (size_t i = 0; i < children[id].size() && i < *n; ++i) out[i] = children[id][i];
  }
  // The flags are written before the failure check, so the caller's array is filled even when this
  // call throws. "reserve!" never matches a journal entry, because note sees "reserve[...]", so
  // only this explicit check triggers it.
  void reserve(uint64_t n, const uint32_t* p, uint32_t* d, uint64_t* info) override {
    note("reserve" + ids(n, p));
    for (uint64_t i = 0; i < n; ++i) d[i] = i < dirty.size() ? dirty[i] : 1;
    if (failures.count("reserve!")) {
      *info = errorInfo;
      fail(failures["reserve!"]);
    }
  }
  void release(uint64_t n, const uint32_t* p) override { note("release" + ids(n, p)); }
  void deferReleaseUntilIdle(uint32_t c, uint64_t n, const uint32_t* p) override {
    note("defer(" + std::to_string(c) + ")" + ids(n, p));
  }
  void setReservationCache(uint64_t n, const uint32_t* p) override { note("setCache" + ids(n, p)); }
  // As with reserve, the flag is written before any programmed failure is thrown.
  void reserveCache(uint32_t* isDirty, uint64_t* info) override {
    note("reserveCache");
    *isDirty = cacheDirty;
    if (failures.count("reserveCache!")) {
      *info = errorInfo;
      fail(failures["reserveCache!"]);
    }
  }
  void releaseCache() override { note("releaseCache"); }
  void deferReleaseCacheUntilIdle(uint32_t c) override { note("deferCache(" + std::to_string(c) + ")"); }
  void setIsListModeActive(bool a) override { note(std::string("listMode(") + (a ? "1" : "0") + ")"); }
  void releaseIdleResources() override { note("idle"); }

 private:
  // Journals first, then throws a programmed code, then runs a programmed raise; a call listed in
  // both maps throws the code and never reaches the raise.
  void note(const std::string& call) {
    journal_.push_back(name_ + ":" + call);
    auto it = failures.find(call);
    if (it != failures.end()) fail(it->second);
    auto raised = raises.find(call);
    if (raised != raises.end()) raised->second();
  }
  std::string name_;
  std::vector<std::string>& journal_;
};

// A is known to both members (11 on the left, 21 on the right), B only to the left and C only to
// the right; the empty context text maps to 100 and 200.
class CompositeReservation : public ::testing::Test {
 protected:
  CompositeReservation() {
    // A: both modules; B: baseband only; C: LO/IF only.
    left.policies = {{"A", 11}, {"B", 12}};
    right.policies = {{"A", 21}, {"C", 23}};
    left.contexts = {{"ctx", 101}, {"", 100}};
    right.contexts = {{"ctx", 201}, {"", 200}};
  }
  // Returns the composite ID, which is not the member ID; tests later translate between the two
  // through the journal.
  uint32_t policy(const std::string& descriptor) {
    uint32_t id = 0;
    composite.findReservationPolicyID(descriptor.data(), descriptor.size(), &id);
    return id;
  }

  std::vector<std::string> journal;
  Member left{"L", journal};
  Member right{"R", journal};
  // The left member is the baseband side, because C is unknown to it. The value 77 is what
  // getReservationClientID hands back.
  CompositeReservationSession composite{&left, &right, 77};
};

// IDs are handed out in order of first request: A is 1, C is 2, B is 3. Asking for A again reaches
// no member, because the composite keeps the answer.
TEST_F(CompositeReservation, IDsAreCountedPerKindFromOneAndAskedOnce) {
  EXPECT_EQ(policy("A"), 1u);
  EXPECT_EQ(policy("C"), 2u);  // the baseband module does not know it: its part is 0
  EXPECT_EQ(policy("B"), 3u);
  journal.clear();
  EXPECT_EQ(policy("A"), 1u);
  EXPECT_TRUE(journal.empty());
  uint32_t context = 0;
  composite.findDeviceActivityContextID("ctx", 3, &context);
  // Contexts are counted separately from policies, so "ctx" starts again at 1 and the null text
  // then gets 2.
  EXPECT_EQ(context, 1u);  // contexts have their own count
  // A NULL text of length 0 is the empty text.
  composite.findDeviceActivityContextID(nullptr, 0, &context);
  EXPECT_EQ(context, 2u);
  uint32_t client = 0;
  composite.getReservationClientID(&client);
  EXPECT_EQ(client, 77u);
}

// Both members fail with different codes; the composite throws the left member's -52006, not the
// right member's -52031.
TEST_F(CompositeReservation, NeitherMemberKnowingAPolicyGivesTheBasebandAnswer) {
  left.failures["policyID(X)"] = -52006;
  right.failures["policyID(X)"] = -52031;
  thrownDetail(-52006, [&] { policy("X"); });
  // Nothing was handed out: the next ID is still 1.
  EXPECT_EQ(policy("A"), 1u);
}

// The copy of the baseband failure goes however the LO/IF member's call ends; whatever else
// that member throws reaches the caller unchanged (the leak check of the sanitized build sees
// any copy left behind).
TEST_F(CompositeReservation, ForeignExceptionAfterALeftFailureLeaksNothing) {
  // The left member raises a detailed error and the right member throws a foreign exception; the
  // foreign one must reach the caller as it is.
  left.raises["policyID(X)"] = [] { KXERR_RAISE("test", kxapalerr_resourceNotFound); };
  right.raises["policyID(X)"] = [] { throw std::bad_alloc(); };
  EXPECT_THROW(policy("X"), std::bad_alloc);
  right.raises["policyID(X)"] = [] { throw std::runtime_error("right"); };
  EXPECT_THROW(policy("X"), std::runtime_error);
  // Nothing was handed out.
  EXPECT_EQ(policy("A"), 1u);
}

// Reservations fan out in caller order and roll back across the members.
TEST_F(CompositeReservation, ReserveScenarios) {
  // Requested in this order, a=1, b=2, c=3. These values decide the low 32 bits of the expected
  // error info below.
  const uint32_t a = policy("A"), b = policy("B"), c = policy("C");
  struct Row {
    const char* what;
    std::vector<uint32_t> request;
    std::function<void()> arrange;
    int32_t code;  // 0: succeeds
    std::vector<std::string> calls;
    uint64_t errorInfo;  // what the caller reads afterwards
  } rows[] = {
      {"both parts and a left-only one", {a, b}, [] {}, 0,
       {"L:idle", "R:idle", "L:reserve[11,12]", "R:reserve[21]"}, 0},
      {"the right member refuses: the left member's share goes back, the policy is the composite one",
       {a, b},
       [&] {
         right.failures["reserve!"] = -52031;
         // The upper 32 bits pass through unchanged and the member ID in the lower bits becomes
         // the composite ID: (9<<32)|21 reaches the caller as (9<<32)|1, since A is 1.
         right.errorInfo = (uint64_t{9} << 32) | 21;
       },
       -52031,
       {"L:idle", "R:idle", "L:reserve[11,12]", "R:reserve[21]", "L:release[11,12]"},
       (uint64_t{9} << 32) | 1},
      {"a right-only policy refused: a release of nothing on the left", {c},
       [&] {
         right.failures["reserve!"] = -52031;
         right.errorInfo = (uint64_t{9} << 32) | 23;
       },
       -52031, {"L:idle", "R:idle", "R:reserve[23]", "L:release[]"}, (uint64_t{9} << 32) | 3},
      {"the left member refuses: the right member is not asked", {a},
       [&] {
         left.failures["reserve!"] = -52031;
         left.errorInfo = (uint64_t{5} << 32) | 12;
       },
       -52031, {"L:idle", "R:idle", "L:reserve[11]"}, (uint64_t{5} << 32) | 2},
      {"a refusal naming no policy passes unchanged", {a},
       [&] { right.failures["reserve!"] = -52006; }, -52006,
       {"L:idle", "R:idle", "L:reserve[11]", "R:reserve[21]", "L:release[11]"}, 0},
      {"an unknown composite ID: no member called but for the idle release", {a, 99}, [] {}, kFault,
       {"L:idle", "R:idle"}, 0},
  };
  // The rows share both members, so failures and error info are cleared before each row's arrange
  // runs; the journal is cleared after it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    left.failures.clear();
    right.failures.clear();
    left.errorInfo = right.errorInfo = 0;
    row.arrange();
    journal.clear();
    // The flags are prefilled with 7, so any flag the composite fails to write would show up.
    std::vector<uint32_t> dirty(row.request.size(), 7);
    uint64_t errorInfo = 0;
    if (row.code == 0) {
      composite.reserve(row.request.size(), row.request.data(), dirty.data(), &errorInfo);
    } else {
      thrownDetail(row.code, [&] { composite.reserve(row.request.size(), row.request.data(), dirty.data(), &errorInfo); });
    }
    EXPECT_EQ(journal, row.calls);
    EXPECT_EQ(errorInfo, row.errorInfo);
  }
}

// With request {a,b}, A's flag combines the left's first flag and the right's only flag, and B
// takes the left's second. In {1,5} with {0}, A gets 0 and B gets 5; in {1,1} with {3}, A takes
// the right's 3.
TEST_F(CompositeReservation, DirtyFlagIsZeroWhenAnyPartReportsZero) {
  const uint32_t a = policy("A"), b = policy("B");
  struct Row {
    std::vector<uint32_t> leftFlags, rightFlags;
    std::vector<uint32_t> expected;
  } rows[] = {{{1, 5}, {0}, {0, 5}}, {{0, 1}, {1}, {0, 1}}, {{1, 1}, {3}, {3, 1}}};
  for (const Row& row : rows) {
    left.dirty = row.leftFlags;
    right.dirty = row.rightFlags;
    const uint32_t request[] = {a, b};
    uint32_t dirty[2] = {9, 9};
    uint64_t info = 0;
    composite.reserve(2, request, dirty, &info);
    EXPECT_EQ(std::vector<uint32_t>(dirty, dirty + 2), row.expected);
  }
}

// Only a report of 0 changes the caller's flag: 0 stays 0 when both members report 1, and 1
// becomes 0 once the left reports 0.
TEST_F(CompositeReservation, ReserveCacheOnlyClearsTheCallersFlagAndRollsBack) {
  const uint32_t a = policy("A");
  uint64_t info = 0;
  uint32_t isDirty = 0;
  composite.reserveCache(&isDirty, &info);
  EXPECT_EQ(isDirty, 0u);  // both reported 1: the caller's value stays
  isDirty = 1;
  left.cacheDirty = 0;
  composite.reserveCache(&isDirty, &info);
  EXPECT_EQ(isDirty, 0u);

  left.cacheDirty = 1;
  // The right member's failure makes the composite release the left member's cache; the error
  // info's low bits are translated from 21 to a.
  right.failures["reserveCache!"] = -52031;
  right.errorInfo = (uint64_t{4} << 32) | 21;
  journal.clear();
  thrownDetail(-52031, [&] { composite.reserveCache(&isDirty, &info); });
  EXPECT_EQ(journal, (std::vector<std::string>{"L:idle", "R:idle", "L:reserveCache", "R:reserveCache",
                                               "L:releaseCache"}));
  EXPECT_EQ(info, (uint64_t{4} << 32) | a);
  // The holder is described by the member that named it, once.
  char text[8];
  uint64_t size = sizeof text;
  journal.clear();
  // Holder 4 came from the right member's error info, so only the right member is asked to
  // describe it. A second request throws kFault, so the holder can be described only once.
  composite.findReservationClientIDDescriptor(4, text, &size);
  EXPECT_EQ(journal, std::vector<std::string>{"R:clientDescriptor(4)"});
  EXPECT_TRUE(contains(thrownDetail(kFault, [&] { composite.findReservationClientIDDescriptor(4, text, &size); }),
                       "\"line\":56"));
}

// Context 1 stands for 101 on the left and 201 on the right, which is what the deferred calls
// receive.
TEST_F(CompositeReservation, FanOutsSplitByMember) {
  const uint32_t a = policy("A"), b = policy("B"), c = policy("C");
  uint32_t context = 0;
  composite.findDeviceActivityContextID("ctx", 3, &context);
  const uint32_t rightOnly[] = {c};
  const uint32_t mixed[] = {a, b, c};
  struct Row {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> calls;
  } rows[] = {
      {"release", [&] { composite.release(3, mixed); }, {"L:release[11,12]", "R:release[21,23]"}},
      {"release of nothing", [&] { composite.release(0, nullptr); }, {}},
      {"deferred release", [&] { composite.deferReleaseUntilIdle(context, 3, mixed); },
       {"L:defer(101)[11,12]", "R:defer(201)[21,23]"}},
      {"cache of right-only IDs empties the left cache", [&] { composite.setReservationCache(1, rightOnly); },
       {"L:setCache[]", "R:setCache[23]"}},
      {"cache of nothing leaves both caches", [&] { composite.setReservationCache(0, nullptr); }, {}},
      {"release cache", [&] { composite.releaseCache(); }, {"L:releaseCache", "R:releaseCache"}},
      {"deferred cache release", [&] { composite.deferReleaseCacheUntilIdle(context); },
       {"L:deferCache(101)", "R:deferCache(201)"}},
      {"list mode", [&] { composite.setIsListModeActive(true); }, {"L:listMode(1)", "R:listMode(1)"}},
      {"policy descriptor of a right-only ID", [&] {
         char text[4];
         uint64_t size = 4;
         composite.findReservationPolicyIDDescriptor(c, text, &size);
       }, {"R:policyDescriptor(23)"}},
  };
  // A mixed list is split by member, so {a,b,c} becomes left [11,12] and right [21,23]. A zero
  // count calls neither member. A right-only cache list still calls the left member with an empty
  // list.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    journal.clear();
    row.call();
    EXPECT_EQ(journal, row.calls);
  }
  // A left failure stops the fan-out before the right member.
  left.failures["releaseCache"] = -7;
  journal.clear();
  thrownDetail(-7, [&] { composite.releaseCache(); });
  EXPECT_EQ(journal, std::vector<std::string>{"L:releaseCache"});
}

TEST_F(CompositeReservation, ChildrenAreCompositeIDs) {
  const uint32_t a = policy("A"), b = policy("B"), c = policy("C");
  left.children[11] = {12};
  right.children[21] = {23};
  uint64_t count = 0;
  uint32_t out[3] = {0, 0, 0};
  // Here the count of a's children has not yet been fetched (count is still 0), and listing them
  // throws kFault.
  EXPECT_TRUE(contains(thrownDetail(kFault, [&] { composite.findReservableChildIDs(a, &count, out); }),
                       "\"line\":239"));
  // The left child 12 is b and the right child 23 is c, so a has two composite children.
  composite.getNumOfReservableChildIDs(a, &count);
  EXPECT_EQ(count, 2u);
  count = 1;  // one below the number of children
  EXPECT_TRUE(contains(thrownDetail(kFault, [&] { composite.findReservableChildIDs(a, &count, out); }),
                       "\"line\":244"));
  // On refusal the output array is left untouched.
  EXPECT_EQ(out[0], 0u);
  count = 3;
  composite.findReservableChildIDs(a, &count, out);
  // On success the count shrinks from the capacity of 3 to the 2 children actually written.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::vector<uint32_t>(out, out + 2), (std::vector<uint32_t>{b, c}));
  // A member child that no composite ID stands for.
  left.children[12] = {99};
  EXPECT_TRUE(contains(thrownDetail(kFault, [&] { composite.getNumOfReservableChildIDs(b, &count); }),
                       "\"line\":199"));
}

// Refusals name the operation and the argument, on their own lines, before any member call.
TEST_F(CompositeReservation, BadArgumentsAreRefusedBeforeAnyMemberIsAsked) {
  // Each row must throw before any member call, so the journal stays empty. A null text with
  // length 5 gives -52003, while null with length 0 was accepted earlier. Unknown IDs 42 and 9
  // give kFault.
  const uint32_t a = policy("A");
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  char text[4];
  struct Row {
    std::function<void()> call;
    int32_t code;
    std::string detail;
  } rows[] = {
      {[&] { composite.findReservationPolicyIDDescriptor(a, nullptr, &u64); }, kInvalid,
       "\"line\":24,\"component\":\"kx6917hal\",\"findReservationPolicyIDDescriptor\":\"descriptorCStris NULL!\""},
      {[&] { composite.findReservationPolicyIDDescriptor(a, text, nullptr); }, kInvalid, "descriptorSizePtris NULL!"},
      {[&] { composite.findReservationPolicyIDDescriptor(42, text, &u64); }, kFault, "\"line\":31"},
      {[&] { composite.findReservationClientIDDescriptor(1, text, &u64); }, kFault, "\"line\":56"},
      {[&] { composite.findReservationPolicyID(nullptr, 1, &u32); }, kInvalid, "\"line\":75"},
      {[&] { composite.findReservationPolicyID("A", 1, nullptr); }, kInvalid, "policyIDPtris NULL!"},
      {[&] { composite.findDeviceActivityContextID("x", 1, nullptr); }, kInvalid, "contextIDPtris NULL!"},
      {[&] { composite.findDeviceActivityContextID(nullptr, 5, &u32); }, -52003, "descriptorCStris NULL!"},
      {[&] { composite.getReservationClientID(nullptr); }, kInvalid, "clientIDis NULL!"},
      {[&] { composite.getNumOfReservableChildIDs(a, nullptr); }, kInvalid, "numOfChildrenPtris NULL!"},
      {[&] { composite.findReservableChildIDs(a, &u64, nullptr); }, kInvalid, "childIDsArrayis NULL!"},
      {[&] { composite.reserve(1, nullptr, &u32, &u64); }, kInvalid, "\"reserve\":\"policyIDsArrayis NULL!\""},
      {[&] { composite.reserve(1, &a, nullptr, &u64); }, kInvalid, "reservationDirtyArrayOutis NULL!"},
      {[&] { composite.reserve(1, &a, &u32, nullptr); }, kInvalid, "\"line\":260"},
      {[&] { composite.release(1, nullptr); }, kInvalid, "\"release\":\"policyIDsArrayis NULL!\""},
      {[&] { composite.deferReleaseUntilIdle(1, 1, nullptr); }, kInvalid, "\"line\":346"},
      {[&] { composite.deferReleaseUntilIdle(9, 1, &a); }, kFault, "\"line\":352"},
      {[&] { composite.setReservationCache(1, nullptr); }, kInvalid, "\"line\":435"},
      {[&] { composite.reserveCache(nullptr, &u64); }, kInvalid, "isDirtyis NULL!"},
      {[&] { composite.reserveCache(&u32, nullptr); }, kInvalid, "\"line\":467"},
      {[&] { composite.deferReleaseCacheUntilIdle(9); }, kFault, "\"line\":507"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.detail);
    journal.clear();
    const std::string detail = thrownDetail(row.code, row.call);
    EXPECT_TRUE(contains(detail, row.detail)) << detail;
    EXPECT_TRUE(journal.empty());
  }
}

// Tokens are handed out from 1 upward, one per call.
TEST(TokenManager, HandsOutAscendingTokensFromOne) {
  reservationhal::TokenManager tokens;
  EXPECT_EQ(tokens.createToken(), 1u);
  EXPECT_EQ(tokens.createToken(), 2u);
  EXPECT_EQ(tokens.createToken(), 3u);
}

}  // namespace
