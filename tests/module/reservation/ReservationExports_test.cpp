// The reservation_ exports of the loaded deliverable: the open's own rules, the handle
// check of every operation, and operation errors coming back as codes.
#include <functional>
#include <memory>
#include <string>

#include "ReservationTestSupport.h"

namespace {

using restest::kNullPtrForCApi;

class ReservationExports : public restest::ReservationFixture {};

// A resource that is empty or null, or a null out pointer, gives -52005, and in the first case the
// handle is left unchanged. A successful open stores the context argument itself in the handle, so
// a null context leaves a null handle.
TEST_F(ReservationExports, OpenNeedsAResourceAndOverwritesTheHandle) {
  loadLibrary();
  int context = 0;
  void* out = &context;
  EXPECT_EQ(x_.reservation_open("", &context, &out), -52005);
  EXPECT_EQ(out, &context);
  EXPECT_EQ(x_.reservation_open(nullptr, &context, &out), -52005);
  EXPECT_EQ(x_.reservation_open("dev0", &context, nullptr), -52005);

  void* other = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(x_.reservation_open("dev0", &context, &other), 0);
  EXPECT_EQ(other, &context);
  EXPECT_EQ(x_.reservation_open("dev0", nullptr, &other), 0);
  EXPECT_EQ(other, nullptr);
  // Close accepts a null handle as well as the handle the open returned.
  x_.reservation_close(nullptr);
  x_.reservation_close(&context);
}

// Each of the 16 operations is called with a null handle. Every call must return -52005 before it
// reaches the driver (callCount stays 0), and size and count must keep their initial values.
TEST_F(ReservationExports, EveryOperationRefusesANullHandle) {
  loadLibrary();
  char text[4];
  uint64_t size = 4;
  uint32_t id = 0;
  uint64_t count = 1;
  uint32_t dirty = 0;
  uint64_t info = 0;
  const uint32_t ids[1] = {1};
  // The calls are kept in an array so that one loop can check them all, and SCOPED_TRACE(i) names
  // the index of a call that fails.
  const std::function<int32_t()> calls[] = {
      [&] { return x_.reservation_findReservationPolicyIDDescriptor(nullptr, 1, text, &size); },
      [&] { return x_.reservation_findReservationClientIDDescriptor(nullptr, 1, text, &size); },
      [&] { return x_.reservation_findReservationPolicyID(nullptr, "p", 1, &id); },
      [&] { return x_.reservation_findDeviceActivityContextID(nullptr, "c", 1, &id); },
      [&] { return x_.reservation_getReservationClientID(nullptr, &id); },
      [&] { return x_.reservation_getNumOfReservableChildIDs(nullptr, 1, &count); },
      [&] { return x_.reservation_findReservableChildIDs(nullptr, 1, &count, &id); },
      [&] { return x_.reservation_reserve(nullptr, 1, ids, &dirty, &info); },
      [&] { return x_.reservation_release(nullptr, 1, ids); },
      [&] { return x_.reservation_deferReleaseUntilIdle(nullptr, 1, 1, ids); },
      [&] { return x_.reservation_setReservationCache(nullptr, 1, ids); },
      [&] { return x_.reservation_reserveCache(nullptr, &dirty, &info); },
      [&] { return x_.reservation_releaseCache(nullptr); },
      [&] { return x_.reservation_deferReleaseCacheUntilIdle(nullptr, 1); },
      [&] { return x_.reservation_setIsListModeActive(nullptr, true); },
      [&] { return x_.reservation_releaseIdleResources(nullptr); },
  };
  for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i](), -52005);
  }
  EXPECT_EQ(sim_.callCount(), 0u);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(count, 1u);
}

TEST_F(ReservationExports, OperationsReachTheSessionThroughTheHandle) {
  loadLibrary();
  // Policy 1 is held by client 4, so the reserve below must conflict.
  void* h = makeSession("{\"Resource Name\":\"dev0\"}", 0);
  model_.addPolicy(1, "p1");
  model_.setHolder(1, 4);

  // A null out pointer, and a count of 1<<32 that does not fit 32 bits, are both refused while the
  // driver still has no recorded calls.
  EXPECT_EQ(x_.reservation_getReservationClientID(h, nullptr), kNullPtrForCApi);
  const uint32_t ids[1] = {1};
  EXPECT_EQ(x_.reservation_release(h, uint64_t{1} << 32, ids), -52003);
  EXPECT_EQ(sim_.callCount(), 0u);

  uint32_t id = 0;
  EXPECT_EQ(x_.reservation_getReservationClientID(h, &id), 0);
  EXPECT_EQ(id, session_->clientID());
  uint32_t dirty = 0;
  uint64_t info = 0;
  // On the conflict, info holds the holder in its upper 32 bits and the policy in the lower 32
  // bits: (4<<32)|1 = 0x0000000400000001.
  EXPECT_EQ(x_.reservation_reserve(h, 1, ids, &dirty, &info), kxsim::kSimReservationConflict);
  EXPECT_EQ(info, (uint64_t{4} << 32) | 1u);
  char text[64];
  uint64_t size = sizeof text;
  EXPECT_EQ(x_.reservation_findReservationClientIDDescriptor(h, id, text, &size), 0);
  EXPECT_STREQ(text, "{\"Resource Name\":\"dev0\"}");
  EXPECT_EQ(x_.reservation_releaseIdleResources(h), 0);
  EXPECT_EQ(model_.releaseIdleCount(), 1u);
}

// A 256-byte text buffer for a client descriptor of 256 characters, as a caller keeps it:
// the driver fills the buffer up to its capacity and reports 257 with the terminator; the
// call succeeds and the caller compares the size with its buffer.
TEST_F(ReservationExports, ADescriptorSizeBeyondTheBufferIsHandedBack) {
  loadLibrary();
  const std::string descriptor(256, 'd');
  void* h = makeSession(descriptor.c_str(), 0);
  const auto buffer = std::make_unique<char[]>(256);  // exact size: a write past it is caught
  uint64_t size = 256;
  EXPECT_EQ(x_.reservation_findReservationClientIDDescriptor(h, session_->clientID(), buffer.get(), &size), 0);
  EXPECT_EQ(size, 257u);
  EXPECT_EQ(std::string(buffer.get(), 256), descriptor);

  // Policy 7 has three children but the buffer holds two: count comes back as 3 and the first two
  // IDs are written, with children[1] being 2.
  model_.addPolicy(7, "policy", {1, 2, 3});
  uint32_t children[2] = {};
  uint64_t count = 2;
  EXPECT_EQ(x_.reservation_findReservableChildIDs(h, 7, &count, children), 0);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(children[1], 2u);
}

}  // namespace
