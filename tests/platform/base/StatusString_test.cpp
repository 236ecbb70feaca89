/*
 * Tests StatusString, a growable char string whose every allocating call takes a status. Each such
 * call does nothing while the status holds an error. When the string cannot grow, it records the
 * memory-full code, with its constant name and component, in the status JSON and keeps the old
 * text. The cases cover reserve's capacity policy and the assign and append forms, including
 * sources that point into the string's own buffer. Erase bounds and moves are covered too. The
 * fixture owns one status and releases it after each test.
 */
#include "platform/base/StatusString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/error/Status.h"

// Lets the huge reserve get NULL back, so the memory-full path runs instead of the sanitizer
// aborting.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

class StatusStringTest : public ::testing::Test {
 protected:
  // Tests that create a second status release it themselves; this releases only the fixture's
  // status.
  ~StatusStringTest() override { kxerr::releaseStatus(status); }
  kxerr_Status status = kxerr::freshStatus();
};

TEST_F(StatusStringTest, ReserveGrowsByTheMinimumAndOneAndAHalf) {
  struct Case {
    size_t before;  // reserve made first (0: none)
    size_t request;
    size_t capacity;
  };
  // Reading the table: the first reserve gives at least 127. A later request above the current
  // capacity takes the larger of the request and 1.5 times the capacity, and requests within
  // capacity change nothing. For example, 127 then 150 gives 190 (127 * 1.5 = 190.5, rounded
  // down), 127 then 200 gives 200, and 300 then 301 gives 450.
  const Case cases[] = {
      {0, 0, 127},     {0, 10, 127},    {0, 300, 300},   {127, 200, 200},
      {127, 150, 190}, {127, 127, 127}, {300, 100, 300}, {300, 301, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.request));
    kxhtl::StatusString s;
    if (c.before != 0) s.reserve(c.before, status);
    s.reserve(c.request, status);
    EXPECT_EQ(s.capacity(), c.capacity);
    EXPECT_STREQ(s.c_str(), "");
  }
  EXPECT_EQ(status.code, 0);

  kxhtl::StatusString s;
  s.assign("keep", status);
  // Growing the buffer carries the current text over.
  s.reserve(1000, status);
  EXPECT_STREQ(s.c_str(), "keep");
}

TEST_F(StatusStringTest, AssignFormsReplaceTheText) {
  kxhtl::StatusString s;
  EXPECT_STREQ(s.c_str(), "");
  s.assign("hello world", status);
  EXPECT_STREQ(s.c_str(), "hello world");
  EXPECT_EQ(s.size(), 11u);

  s.assignN("abcdef", 3, status);
  EXPECT_STREQ(s.c_str(), "abc");
  const char text[] = "range text";
  s.assignRange(text + 6, text + 10, status);
  EXPECT_STREQ(s.c_str(), "text");

  // A part of the string itself.
  s.assign("0123456789", status);
  // The source points into the very buffer being overwritten, and the expected result requires
  // assign to handle that overlap.
  s.assign(s.c_str() + 4, status);
  EXPECT_STREQ(s.c_str(), "456789");

  // Longer than the capacity: built aside and swapped in.
  const std::string longText(500, 'z');
  s.assign(longText.c_str(), status);
  EXPECT_EQ(std::string(s.c_str()), longText);

  // Empty sources empty the string but keep the buffer.
  const size_t capacity = s.capacity();
  s.assign("", status);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.capacity(), capacity);
  s.assign("x", status);
  // NULL is treated like an empty string.
  s.assign(nullptr, status);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(status.code, 0);
}

TEST_F(StatusStringTest, FailedAssignKeepsTheOldTextAndReportsMemoryFull) {
  kxhtl::StatusString s;
  s.assign("old text", status);
  // An unrepresentable range and an unobtainable size both fail without touching the text.
  const char text[] = "abc";
  // End comes before begin, so no length can be formed; the call fails as memory full without
  // touching the text.
  s.assignRange(text + 2, text, status);
  EXPECT_EQ(status.code, -52000);
  EXPECT_STREQ(s.c_str(), "old text");
  ASSERT_NE(status.json, nullptr);
  EXPECT_NE(strstr(status.json, "\"error_constant\":\"kxapalerr_memoryFull\""), nullptr) << status.json;
  EXPECT_NE(strstr(status.json, "\"component\":\"internal_vrk_hal24u\""), nullptr) << status.json;

  kxerr_Status second = kxerr::freshStatus();
  // A fresh status is needed, because the first one already holds an error and would make reserve
  // skip.
  s.reserve(SIZE_MAX / 4, second);
  EXPECT_EQ(second.code, -52000);
  EXPECT_STREQ(s.c_str(), "old text");
  kxerr::releaseStatus(second);
}

TEST_F(StatusStringTest, AppendCopiesItsOwnMiddleEvenWhenTheBufferMoves) {
  kxhtl::StatusString s;
  std::string expected;
  // 127 characters exactly fill the initial capacity.
  for (int i = 0; i < 127; ++i) expected += static_cast<char>('a' + i % 26);
  s.assign(expected.c_str(), status);
  ASSERT_EQ(s.capacity(), 127u);  // full: the next append must move the buffer
  const char* before = s.c_str();
  // The source range lies inside the buffer that has to be replaced, so the bytes must be copied
  // before the old buffer is released.
  s.append(s.c_str() + 10, s.c_str() + 60, status);
  expected += expected.substr(10, 50);
  EXPECT_NE(s.c_str(), before);
  EXPECT_EQ(std::string(s.c_str()), expected);

  // And within capacity.
  s.append(s.c_str() + 1, s.c_str() + 4, status);
  expected += expected.substr(1, 3);
  EXPECT_EQ(std::string(s.c_str()), expected);
  EXPECT_EQ(s.size(), expected.size());
  EXPECT_EQ(status.code, 0);
}

TEST_F(StatusStringTest, AppendGrowsStepwiseAndRefusesLengthsThatWrap) {
  kxhtl::StatusString s;
  std::string expected;
  const char digits[] = "0123456789";
  for (int i = 0; i < 100; ++i) {
    s.append(digits, digits + 10, status);
    expected += digits;
  }
  EXPECT_EQ(std::string(s.c_str()), expected);
  EXPECT_GE(s.capacity(), 1000u);

  s.append(digits + 5, digits, status);  // reversed: the length would wrap
  EXPECT_EQ(status.code, -52000);
  EXPECT_EQ(std::string(s.c_str()), expected);

  kxerr_Status second = kxerr::freshStatus();
  s.appendN(digits, SIZE_MAX - s.size(), second);  // length + count + NUL wraps
  EXPECT_EQ(second.code, -52000);
  EXPECT_EQ(std::string(s.c_str()), expected);
  kxerr::releaseStatus(second);
}

TEST_F(StatusStringTest, EveryGrowingOperationIsSkippedOnceTheStatusHoldsAnError) {
  kxhtl::StatusString s;
  s.assign("before", status);
  // With -7 in the status, each call below is skipped.
  kxerr_setCode(&status, -7);
  s.assign("after", status);
  s.assignN("after", 5, status);
  s.append("!", status);
  s.reserve(5000, status);
  EXPECT_STREQ(s.c_str(), "before");
  // The capacity stays at 127 because the 5000-byte reserve was skipped as well.
  EXPECT_EQ(s.capacity(), 127u);
  EXPECT_EQ(status.code, -7);

  kxerr_Status warned = kxerr::freshStatus();
  kxerr_setCode(&warned, 3);  // warnings do not stop anything
  s.append("!", warned);
  EXPECT_STREQ(s.c_str(), "before!");
  kxerr::releaseStatus(warned);
}

TEST_F(StatusStringTest, EraseRemovesUpToCountCharacters) {
  struct Case {
    size_t position;
    size_t count;
    const char* result;
  };
  // Positions at or past the end (6 or 9) and a zero count leave the text. A count running past
  // the end removes everything from the position, e.g. 4 with 100 leaves abcd.
  const Case cases[] = {
      {0, 2, "cdef"},   {2, 2, "abef"},   {4, 100, "abcd"}, {0, SIZE_MAX, ""},
      {6, 1, "abcdef"}, {9, 1, "abcdef"}, {3, 0, "abcdef"},
  };
  for (const Case& c : cases) {
    kxhtl::StatusString s;
    s.assign("abcdef", status);
    s.erase(c.position, c.count);
    EXPECT_STREQ(s.c_str(), c.result) << c.position << "," << c.count;
    EXPECT_EQ(s.size(), strlen(c.result));
  }
  kxhtl::StatusString none;
  // A string that never allocated stays empty after erase.
  none.erase(0, 1);
  EXPECT_STREQ(none.c_str(), "");
}

TEST_F(StatusStringTest, MoveHandsTheBufferOver) {
  kxhtl::StatusString a;
  a.assign("moved", status);
  kxhtl::StatusString b(std::move(a));
  EXPECT_STREQ(b.c_str(), "moved");
  // The moved-from string reads as empty, so its buffer really went to b.
  EXPECT_STREQ(a.c_str(), "");  // NOLINT(bugprone-use-after-move)
  kxhtl::StatusString c;
  c.assign("old", status);
  c = std::move(b);
  EXPECT_STREQ(c.c_str(), "moved");
}

}  // namespace
