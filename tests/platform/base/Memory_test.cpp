/*
 * Tests the allocation layer. A zero-byte request still yields a distinct, writable block. A
 * status that already holds an error makes every allocator return NULL and leaves that status
 * unchanged, while a positive warning code does not block allocation. A failed allocation writes
 * the memory-full code into the status, along with the component, file and line that reported it.
 * The sanitizer options hook and the volatile huge size let that failure path run without the
 * sanitizer aborting the test.
 */
#include "platform/base/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

// Huge requests must come back as NULL here rather than abort the sanitized run.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Larger than any heap can give, yet below what the sanitizers reject outright as a size.
volatile size_t kHuge = SIZE_MAX / 4;

// A status with code -1 serves as the error case. The allocators must respect it without writing
// their own location into it, as the empty file field checked later shows.
nKXAPALS100::tStatus errorStatus() {
  nKXAPALS100::tStatus status;
  status.code = -1;
  return status;
}

// This is a compile-time check only: deriving from NonCopyableT must remove both copy construction
// and copy assignment.
struct Owner : kxhtl::NonCopyableT<> {};
static_assert(!std::is_copy_constructible<Owner>::value && !std::is_copy_assignable<Owner>::value,
              "NonCopyableT must forbid copies");

TEST(Memory, AllocateGivesWritableBlocksAndZeroCountStillAllocates) {
  nKXAPALS100::tStatus status;
  // Both blocks are requested before either is freed, so the inequality check cannot pass merely
  // because the allocator reused one address.
  void* empty = kxapal::allocate(0, status);
  void* block = kxapal::allocate(64, status);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_NE(empty, block);
  memset(block, 0xA5, 64);
  *static_cast<char*>(empty) = 'x';
  kxapal::deallocate(block);
  kxapal::deallocate(empty);
  // Freeing NULL must be accepted and must leave the status at 0.
  kxapal::deallocate(nullptr);
  EXPECT_EQ(status.code, 0);

  void* one = vrkhal::nKXAPAL000::allocateNoThrow(16, status);
  // The array form with a zero count must still return a non-NULL block, like allocate(0) above.
  void* many = vrkhal::nKXAPAL000::allocateArrayNoThrow(0, status);
  EXPECT_NE(one, nullptr);
  EXPECT_NE(many, nullptr);
  vrkhal::nKXAPAL000::deallocateNoThrow(one);
  vrkhal::nKXAPAL000::deallocateArrayNoThrow(many);
  EXPECT_EQ(status.code, 0);
}

TEST(Memory, StatusHoldingAnErrorAllocatesNothing) {
  auto status = errorStatus();
  EXPECT_EQ(kxapal::allocate(8, status), nullptr);
  EXPECT_EQ(vrkhal::nKXAPAL000::allocateNoThrow(8, status), nullptr);
  EXPECT_EQ(vrkhal::nKXAPAL000::allocateArrayNoThrow(8, status), nullptr);
  EXPECT_EQ(status.code, -1);
  // An empty file field shows that the failing status was left as it was, rather than being
  // stamped by the allocator.
  EXPECT_STREQ(status.file, "");

  nKXAPALS100::tStatus warned;
  warned.code = 5;  // a warning does not stop allocation
  void* block = kxapal::allocate(8, warned);
  EXPECT_NE(block, nullptr);
  kxapal::deallocate(block);
}

TEST(Memory, FailureSetsMemoryFullWithItsComponent) {
  struct Case {
    const char* name;
    void* (*allocate)(size_t, nKXAPALS100::tStatus&);
    const char* component;
  };
  const Case cases[] = {
      {"allocate", [](size_t n, nKXAPALS100::tStatus& s) { return kxapal::allocate(n, s); }, "kx7402hal"},
      {"allocateNoThrow",
       [](size_t n, nKXAPALS100::tStatus& s) { return vrkhal::nKXAPAL000::allocateNoThrow(n, s); },
       "internal_"},
      {"allocateArrayNoThrow",
       [](size_t n, nKXAPALS100::tStatus& s) { return vrkhal::nKXAPAL000::allocateArrayNoThrow(n, s); },
       "internal_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nKXAPALS100::tStatus status;
    status.code = 7;  // an error replaces a warning
    // Each row expects its own component string, so the component shows which allocator recorded
    // the failure.
    EXPECT_EQ(c.allocate(kHuge, status), nullptr);
    EXPECT_EQ(status.code, -52000);
    EXPECT_STREQ(status.component, c.component);
    EXPECT_STREQ(status.file, "Memory.cpp");
    EXPECT_GT(status.line, 0u);
  }
}

}  // namespace
