// The module reservation session over the simulated driver's reservation model: client
// registration, argument checks before any driver call, the blocks the driver receives,
// and the results it hands back (dirty flags, conflicts, descriptors, child IDs).
#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "ReservationTestSupport.h"

namespace {

using restest::codeOf;
using restest::fieldAt;
using restest::kNullPtrForCApi;
using Bytes = std::vector<uint8_t>;

// 2^32 is the smallest 64-bit value with a nonzero upper half, so it cannot travel in the 32-bit
// count and size fields of the driver's blocks; the checks below expect it to be refused with
// -52003.
constexpr uint64_t k2To32 = uint64_t{1} << 32;
// What the driver answers in the out fields of a call.
constexpr uint32_t kAnswer32 = 0x00012345u;
// Every byte of this value differs, so an answer read from the wrong offset or cut to 32 bits
// would not compare equal.
constexpr uint64_t kAnswer64 = 0x0102030405060708ull;

// Gives the tests their suite name; the simulated driver, the reservation model, makeSession and
// methods() come from the shared fixture.
class ReservationSession : public restest::ReservationFixture {};

// A client ID of 0 registers a new client (method 10, then method 4 to read the new ID back), and
// a nonzero one joins that client with method 15 alone. A descriptor of 257 characters is refused
// before any driver call, whether registering or joining, while 256 still passes.
TEST_F(ReservationSession, ConstructionRegistersOrJoinsAClient) {
  const std::string d256(256, 'd');
  const std::string d257(257, 'd');
  struct Case {
    const char* what;
    const char* descriptor;
    uint32_t clientID;
    int32_t code;
    std::vector<uint8_t> methods;
    uint32_t length;  // as the first call's block carries it
    // The ID the session reports afterwards. The model hands out 1 and then 2 to the two
    // registrations in order, and a join keeps the ID it was given (77).
    uint32_t sessionClient;
  };
  // The cases run in order on one fixture, so the second registration gets client 2 and the join's
  // block is the last call logged.
  const Case cases[] = {
      {"NULL registers with length 0", nullptr, 0, 0, {10, 4}, 0, 1},
      {"256 characters", d256.c_str(), 0, 0, {10, 4}, 256, 2},
      {"257 characters are refused first", d257.c_str(), 0, -52005, {}, 0, 0},
      {"257 characters are refused before a join too", d257.c_str(), 5, -52005, {}, 0, 0},
      {"a client ID joins without reading it back", "{\"a\":1}", 77, 0, {15}, 7, 77},
  };
  // Each case clears the log first, so methods() and calls() show only that construction's driver
  // calls.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.clearCalls();
    // Stays null when the constructor throws, because make_unique never returns; the failing cases
    // check this.
    std::unique_ptr<reservationhal::ReservationSession> s;
    // codeOf yields 0 when the construction completes and the case's error code when it does not.
    EXPECT_EQ(codeOf([&] {
                s = std::make_unique<reservationhal::ReservationSession>(face(), c.descriptor, c.clientID);
              }),
              c.code);
    EXPECT_EQ(methods(), c.methods);
    if (c.code != 0) {
      EXPECT_EQ(s, nullptr);
      continue;
    }
    // calls[0] is the register or the join call, and its block carries the descriptor's length at
    // offset 8.
    const auto calls = sim_.calls();
    EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 8), c.length);
    ASSERT_EQ(calls[0].buffers.size(), 1u);
    // The single buffer has exactly the descriptor's length, so no terminator is sent: "{\"a\":1}"
    // has 7 characters and goes out as 7 bytes. A NULL descriptor goes out as an empty buffer.
    EXPECT_EQ(calls[0].buffers[0].size(), c.length);
    EXPECT_EQ(s->clientID(), c.sessionClient);
    // The model stores what arrived, and a NULL descriptor compares as the empty string.
    EXPECT_EQ(model_.clientDescriptor(c.sessionClient), c.descriptor ? std::string(c.descriptor) : std::string());
  }
  // The join's block: address, length, client ID, status.
  const auto join = sim_.calls().back();
  // The join of the last case is the only call in the log after its clear, so back() is that join.
  EXPECT_EQ(join.request, 0x0020550Fu);
  EXPECT_EQ(join.input.size(), 24u);
  EXPECT_EQ(fieldAt<uint32_t>(join.input, 12), 77u);
}

TEST_F(ReservationSession, RefusedRegistrationCreatesNoSession) {
  // Method 10 (register) fails with this driver code. The constructor throws it, and method 4 is
  // never sent to read an ID back.
  sim_.injectDriverCode(0x55, 10, -1074097800);
  EXPECT_EQ(codeOf([&] { reservationhal::ReservationSession s(face(), "x", 0); }), -1074097800);
  EXPECT_EQ(methods(), (std::vector<uint8_t>{10}));
}

// Every case is refused by the session itself. The single callCount check after the loop proves
// that none of the twenty calls reached the driver.
TEST_F(ReservationSession, ArgumentChecksPrecedeTheDriver) {
  auto* s = makeSession();
  char text[8];
  uint64_t tooBig = k2To32;
  uint32_t id = 0;
  uint64_t info = 0;
  uint32_t dirty[2] = {};
  const uint32_t ids[2] = {1, 2};
  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t code;
  };
  // NULL out pointers give kNullPtrForCApi and values of 2^32 give -52003. The "before count" case
  // passes both faults at once and gets the NULL code, so the pointer check runs first.
  const Case cases[] = {
      {"policy descriptor: size NULL", [&] { s->findReservationPolicyIDDescriptor(1, text, nullptr); },
       kNullPtrForCApi},
      {"policy descriptor: size 2^32", [&] { s->findReservationPolicyIDDescriptor(1, text, &tooBig); }, -52003},
      {"client descriptor: size NULL", [&] { s->findReservationClientIDDescriptor(1, text, nullptr); },
       kNullPtrForCApi},
      {"client descriptor: size 2^32", [&] { s->findReservationClientIDDescriptor(1, text, &tooBig); }, -52003},
      {"policy ID: out NULL", [&] { s->findReservationPolicyID("p", 1, nullptr); }, kNullPtrForCApi},
      {"policy ID: length 2^32", [&] { s->findReservationPolicyID("p", k2To32, &id); }, -52003},
      {"context ID: out NULL", [&] { s->findDeviceActivityContextID("c", 1, nullptr); }, kNullPtrForCApi},
      {"context ID: length 2^32", [&] { s->findDeviceActivityContextID("c", k2To32, &id); }, -52003},
      {"client ID: out NULL", [&] { s->getReservationClientID(nullptr); }, kNullPtrForCApi},
      {"child count: out NULL", [&] { s->getNumOfReservableChildIDs(1, nullptr); }, kNullPtrForCApi},
      {"child IDs: count NULL", [&] { s->findReservableChildIDs(1, nullptr, &id); }, kNullPtrForCApi},
      {"child IDs: capacity 2^32", [&] { s->findReservableChildIDs(1, &tooBig, &id); }, -52003},
      {"reserve: error info NULL", [&] { s->reserve(2, ids, dirty, nullptr); }, kNullPtrForCApi},
      {"reserve: error info NULL before count", [&] { s->reserve(k2To32, ids, dirty, nullptr); }, kNullPtrForCApi},
      {"reserve: count 2^32", [&] { s->reserve(k2To32, ids, dirty, &info); }, -52003},
      {"release: count 2^32", [&] { s->release(k2To32, ids); }, -52003},
      {"defer release: count 2^32", [&] { s->deferReleaseUntilIdle(3, k2To32, ids); }, -52003},
      {"cache: count 2^32", [&] { s->setReservationCache(k2To32, ids); }, -52003},
      {"reserve cache: error info NULL", [&] { s->reserveCache(&dirty[0], nullptr); }, kNullPtrForCApi},
      {"reserve cache: dirty NULL", [&] { s->reserveCache(nullptr, &info); }, kNullPtrForCApi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(codeOf(c.call), c.code);
  }
  EXPECT_EQ(sim_.callCount(), 0u);
  // A refused call leaves the caller's size untouched.
  EXPECT_EQ(tooBig, k2To32);

  // With both pointers NULL, reserveCache names the error-info pointer's site.
  auto lineOf = [&](uint32_t* d, uint64_t* e) {
    // detail receives the error's description. The text from the "line" key on names the code site
    // that raised the error, which tells the two NULL checks apart.
    std::string detail;
    codeOf([&] { s->reserveCache(d, e); }, &detail);
    return detail.substr(detail.find("\"line\""));
  };
  // With both pointers NULL the site is the one for a NULL error-info pointer, so reserveCache
  // checks that pointer before isDirty.
  EXPECT_EQ(lineOf(nullptr, nullptr), lineOf(&dirty[0], nullptr));
  EXPECT_NE(lineOf(nullptr, nullptr), lineOf(nullptr, &info));
}

TEST_F(ReservationSession, BlocksCarryNarrowedCountsAndTheCallersValues) {
  auto* s = makeSession();
  model_.addPolicy(4, "policy four", {40, 41});
  // 0x01020304 has four different bytes, so the policy buffer at 165 shows each ID copied in
  // little-endian order (4,3,2,1).
  model_.addPolicy(0x01020304u, "other");
  const uint32_t ids[2] = {4, 0x01020304u};
  uint32_t dirty[2] = {};
  // A nonzero starting value shows that the block carries the caller's current value (offset 24)
  // and that the driver's 0 then replaces it.
  uint64_t info = 0x1122334455667788ull;
  EXPECT_EQ(codeOf([&] { s->reserve(2, ids, dirty, &info); }), 0);
  EXPECT_EQ(info, 0u);

  // 0xFFFFFFFF is the largest capacity that passes the 2^32 check, and it reaches the block
  // unchanged.
  uint64_t capacity = 0xFFFFFFFFull;
  uint32_t children[2] = {};
  EXPECT_EQ(codeOf([&] { s->findReservableChildIDs(4, &capacity, children); }), 0);
  EXPECT_EQ(capacity, 2u);
  EXPECT_EQ(children[1], 41u);

  // Starting from all ones shows that the session writes the whole 64-bit value from the driver's
  // 32-bit count instead of only the low half.
  uint64_t n = ~uint64_t{0};
  EXPECT_EQ(codeOf([&] { s->getNumOfReservableChildIDs(4, &n); }), 0);
  EXPECT_EQ(n, 2u);  // upper half zero

  EXPECT_EQ(codeOf([&] { s->setIsListModeActive(true); }), 0);
  EXPECT_TRUE(model_.listModeActive());

  const auto calls = sim_.calls();
  // Each of the four operations makes exactly one driver call.
  ASSERT_EQ(calls.size(), 4u);
  // reserve: count, pad, policy array, dirty array, current error info, status, pad.
  EXPECT_EQ(calls[0].request, 0x00205507u);
  ASSERT_EQ(calls[0].input.size(), 40u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[0].input, 0), 2u);
  // The dirty array travels as its address so that the driver can fill it in place; the ID array
  // instead travels as a copied buffer.
  EXPECT_EQ(fieldAt<uint64_t>(calls[0].input, 16), reinterpret_cast<uintptr_t>(dirty));
  EXPECT_EQ(fieldAt<uint64_t>(calls[0].input, 24), 0x1122334455667788ull);
  ASSERT_EQ(calls[0].buffers.size(), 1u);
  EXPECT_EQ(calls[0].buffers[0], (Bytes{4, 0, 0, 0, 4, 3, 2, 1}));
  // findReservableChildIDs: policy, capacity 0xFFFFFFFF, array.
  EXPECT_EQ(calls[1].request, 0x00205506u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[1].input, 0), 4u);
  EXPECT_EQ(fieldAt<uint32_t>(calls[1].input, 4), 0xFFFFFFFFu);
  EXPECT_EQ(fieldAt<uint64_t>(calls[1].input, 8), reinterpret_cast<uintptr_t>(children));
  // getNumOfReservableChildIDs sends a count of 0.
  EXPECT_EQ(calls[2].input, (Bytes{4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // setIsListModeActive: one byte, three padding bytes, status.
  EXPECT_EQ(calls[3].request, 0x00205510u);
  // true becomes the byte 1.
  EXPECT_EQ(calls[3].input, (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ReservationSession, ReservesReleasesAndReportsConflicts) {
  auto* s = makeSession();
  const uint32_t me = s->clientID();
  for (uint32_t p : {1u, 2u, 3u}) model_.addPolicy(p, "p" + std::to_string(p));
  // Policy 3 is held by another client (9), which sets up the conflict below.
  model_.setHolder(3, 9);

  const uint32_t ab[2] = {1, 2};
  // 7 and 5 are markers that must be overwritten: each newly reserved policy reports dirty 1, and
  // a success clears the error info to 0.
  uint32_t dirty[2] = {7, 7};
  uint64_t info = 5;
  ASSERT_EQ(codeOf([&] { s->reserve(2, ab, dirty, &info); }), 0);
  EXPECT_EQ(dirty[0], 1u);
  EXPECT_EQ(dirty[1], 1u);
  EXPECT_EQ(info, 0u);
  EXPECT_EQ(model_.holder(1), me);

  // Held by client 9: nothing is reserved, and the error information names policy and holder.
  const uint32_t ac[2] = {1, 3};
  // Releasing first frees policy 1, so a later holder of 0 shows that the failed reserve left it
  // free.
  ASSERT_EQ(codeOf([&] { s->release(2, ab); }), 0);
  EXPECT_EQ(codeOf([&] { s->reserve(2, ac, dirty, &info); }), kxsim::kSimReservationConflict);
  // The error info packs the holder into the upper 32 bits and the policy into the lower: (9 <<
  // 32) | 3.
  EXPECT_EQ(info, (uint64_t{9} << 32) | 3u);
  // Policy 1 was free but is not reserved either, so a conflict reserves nothing of the list.
  EXPECT_EQ(model_.holder(1), 0u);

  // The cache: reserved again by the same client, so not dirty.
  ASSERT_EQ(codeOf([&] { s->setReservationCache(2, ab); }), 0);
  EXPECT_EQ(model_.cache(), (std::vector<uint32_t>{1, 2}));
  uint32_t isDirty = 5;
  info = 5;
  ASSERT_EQ(codeOf([&] { s->reserveCache(&isDirty, &info); }), 0);
  EXPECT_EQ(isDirty, 0u);
  EXPECT_EQ(info, 0u);
  EXPECT_EQ(model_.holder(2), me);
  // Deferring releases the cache's policies in the model right away and records context 12.
  ASSERT_EQ(codeOf([&] { s->deferReleaseCacheUntilIdle(12); }), 0);
  EXPECT_EQ(model_.holder(2), 0u);
  EXPECT_EQ(model_.deferredContexts(), (std::vector<uint32_t>{12}));

  uint32_t id = 0;
  ASSERT_EQ(codeOf([&] { s->getReservationClientID(&id); }), 0);
  EXPECT_EQ(id, me);
  model_.addContext("ai/0", 0x77);
  ASSERT_EQ(codeOf([&] { s->findDeviceActivityContextID("ai/0", 4, &id); }), 0);
  EXPECT_EQ(id, 0x77u);
  ASSERT_EQ(codeOf([&] { s->findReservationPolicyID("p2", 3, &id); }), 0);
  EXPECT_EQ(id, 2u);
}

// The driver fills the caller's buffer itself, within the capacity it was given, and reports
// the whole size or count: the session hands that back and succeeds, also when it exceeds
// the capacity (the caller compares), and writes nothing into the buffer of its own.
TEST_F(ReservationSession, ReportedSizesBeyondTheCapacityComeBackAsTheDriverGaveThem) {
  // "client text" has 11 characters, so the driver reports 12 with its terminator; "policy four"
  // is the same length.
  auto* s = makeSession("client text");
  model_.addPolicy(4, "policy four", {40, 41, 42});

  char text[32];
  std::memset(text, 'x', sizeof text);
  // With a capacity of 4 the driver writes "poli", and text[4] keeps its 'x': the session adds no
  // terminator of its own.
  uint64_t size = 4;
  EXPECT_EQ(codeOf([&] { s->findReservationPolicyIDDescriptor(4, text, &size); }), 0);
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(std::string(text, 4), "poli");
  EXPECT_EQ(text[4], 'x');

  size = 0;
  // A NULL buffer with size 0 asks for the size only.
  EXPECT_EQ(codeOf([&] { s->findReservationPolicyIDDescriptor(4, nullptr, &size); }), 0);
  EXPECT_EQ(size, 12u);

  size = sizeof text;
  EXPECT_EQ(codeOf([&] { s->findReservationClientIDDescriptor(s->clientID(), text, &size); }), 0);
  EXPECT_EQ(size, 12u);
  EXPECT_STREQ(text, "client text");

  // Capacity 11 is one byte short, and success with 12 reported is what tells the caller.
  size = 11;
  EXPECT_EQ(codeOf([&] { s->findReservationClientIDDescriptor(s->clientID(), text, &size); }), 0);
  EXPECT_EQ(size, 12u) << "one byte short of the terminator";

  // 0xABCD marks the slot past the capacity of 2, which must stay untouched although the driver
  // counts three children.
  uint32_t children[3] = {0, 0, 0xABCDu};
  uint64_t count = 2;
  EXPECT_EQ(codeOf([&] { s->findReservableChildIDs(4, &count, children); }), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(children[1], 41u);
  EXPECT_EQ(children[2], 0xABCDu);

  // A failing driver call writes no size back.
  size = 8;
  // Policy 99 is unknown to the model, so the call fails and size keeps 8.
  EXPECT_EQ(codeOf([&] { s->findReservationPolicyIDDescriptor(99, text, &size); }), kxsim::kSimUnknownId);
  EXPECT_EQ(size, 8u);
}

// Out values the driver answers itself reach the caller whenever the call got to the
// driver, also when its code is an error; sizes and counts the session copies back arrive
// only after success. A call that never reached the driver leaves them all as they were.
TEST_F(ReservationSession, DriverAnswersArriveAlsoWithAnErrorCode) {
  auto* s = makeSession();
  constexpr int32_t kDriverError = -1074097800;
  constexpr uint32_t kCaller32 = 0xC0C0C0C0u;
  constexpr uint64_t kCaller64 = 4;  // also a valid capacity
  uint32_t id = 0, isDirty = 0;
  uint64_t wide = 0;
  char text[4];
  uint32_t children[4];
  const uint32_t ids[1] = {1};
  uint32_t dirty[1] = {};
  // Handlers write into the call's out area at fixed offsets. reserveCache's answer holds isDirty
  // at 0 and the 64-bit error info at 4.
  const auto answer32 = [](kxsim::Call& c) { c.out<uint32_t>(0, kAnswer32); };
  const auto answer64 = [](kxsim::Call& c) { c.out<uint64_t>(0, kAnswer64); };
  const auto answerCache = [](kxsim::Call& c) {
    c.out<uint32_t>(0, kAnswer32);
    c.out<uint64_t>(4, kAnswer64);
  };
  struct Case {
    const char* what;
    uint8_t method;
    std::function<void(kxsim::Call&)> answer;
    std::function<void()> call;
    std::function<uint64_t()> out;
    uint64_t caller;
    uint64_t answered;
    bool answeredOnError;
  };
  // The first six values are the driver's own answers and arrive even on error. The last four are
  // sizes and counts the session copies back only on success; there the 32-bit answer arrives
  // widened to 64 bits.
  const Case cases[] = {
      {"policy ID", 2, answer32, [&] { s->findReservationPolicyID("p", 1, &id); }, [&] { return id; }, kCaller32,
       kAnswer32, true},
      {"context ID", 3, answer32, [&] { s->findDeviceActivityContextID("c", 1, &id); }, [&] { return id; },
       kCaller32, kAnswer32, true},
      {"client ID", 4, answer32, [&] { s->getReservationClientID(&id); }, [&] { return id; }, kCaller32, kAnswer32,
       true},
      {"reserve: error info", 7, answer64, [&] { s->reserve(1, ids, dirty, &wide); }, [&] { return wide; },
       kCaller64, kAnswer64, true},
      {"reserveCache: isDirty", 12, answerCache, [&] { s->reserveCache(&isDirty, &wide); },
       [&] { return isDirty; }, kCaller32, kAnswer32, true},
      {"reserveCache: error info", 12, answerCache, [&] { s->reserveCache(&isDirty, &wide); },
       [&] { return wide; }, kCaller64, kAnswer64, true},
      {"policy descriptor size", 0, answer32, [&] { s->findReservationPolicyIDDescriptor(1, text, &wide); },
       [&] { return wide; }, kCaller64, kAnswer32, false},
      {"client descriptor size", 1, answer32, [&] { s->findReservationClientIDDescriptor(1, text, &wide); },
       [&] { return wide; }, kCaller64, kAnswer32, false},
      {"number of children", 5, answer32, [&] { s->getNumOfReservableChildIDs(1, &wide); }, [&] { return wide; },
       kCaller64, kAnswer32, false},
      {"child ID count", 6, answer32, [&] { s->findReservableChildIDs(1, &wide, children); },
       [&] { return wide; }, kCaller64, kAnswer32, false},
  };
  // Shared by reference with the handler, so each run picks what the handler returns.
  int32_t driverCode = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_.setHandler(restest::kReservation, c.method, [&c, &driverCode](kxsim::Call& call) {
      c.answer(call);
      return driverCode;
    });
    // Resets every out value to the caller's marker before each run, so each check sees only what
    // that run wrote.
    const auto run = [&](int32_t code) {
      id = isDirty = kCaller32;
      wide = kCaller64;
      driverCode = code;
      return codeOf(c.call);
    };
    EXPECT_EQ(run(kDriverError), kDriverError);
    EXPECT_EQ(c.out(), c.answeredOnError ? c.answered : c.caller) << "driver error";
    // The injected errno hits only the next call, which the session reports as -52031; the third
    // run reaches the handler again and succeeds.
    sim_.injectErrno(restest::kReservation, c.method, EBUSY);
    EXPECT_EQ(run(0), -52031);
    EXPECT_EQ(c.out(), c.caller) << "the call never reached the driver";
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(c.out(), c.answered) << "success";
  }
}

TEST_F(ReservationSession, WarningsAndErrorsDuringUnwindingLeaveNoTrace) {
  auto* s = makeSession();
  // A warning on method 17 (releaseIdleResources) still yields 0, so a warning never surfaces as
  // an error.
  sim_.injectWarning(0x55, 17, 12345);
  EXPECT_EQ(codeOf([&] { s->releaseIdleResources(); }), 0);

  sim_.injectDriverCode(0x55, 13, -1074097800);
  // Its destructor calls releaseCache while the exception is being unwound. If releaseCache threw
  // there, std::terminate would end the test, so the driver error injected on method 13 must be
  // swallowed.
  struct ReleasesWhileUnwinding {
    reservationhal::ReservationSession* s;
    ~ReleasesWhileUnwinding() { s->releaseCache(); }
  };
  try {
    ReleasesWhileUnwinding guard{s};
    throw std::runtime_error("first");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  // Both calls did reach the driver. The failure on 13 was dropped, not skipped.
  EXPECT_EQ(methods(), (std::vector<uint8_t>{17, 13}));
}

}  // namespace
