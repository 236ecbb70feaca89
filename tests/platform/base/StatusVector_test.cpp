/*
 * Tests a byte vector whose insertRange reports failure through a status object. It covers inserts
 * at the front, middle and end, how capacity grows, sources that lie inside the vector itself, and
 * the refusal of bad arguments. The fixture owns one vector and one status and releases the status
 * when the test ends. Most tests expect that shared status to still hold code 0 at the end, so any
 * failed call along the way shows up in the final check.
 */
#include "platform/base/StatusVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/error/Status.h"

namespace {

// Copies the characters of a NUL-terminated text without its terminator, so the vector receives
// exactly strlen bytes.
std::vector<uint8_t> bytes(const char* text) { return std::vector<uint8_t>(text, text + strlen(text)); }

// Views the vector's bytes as a string of exactly size() characters; the length is passed, so no
// terminator is needed.
std::string contents(const kxhtl::StatusVector& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size());
}

class StatusVectorTest : public ::testing::Test {
 protected:
  // Releases the status the fixture created, whatever code it ends with.
  ~StatusVectorTest() override { kxerr::releaseStatus(status); }
  void insert(size_t position, const char* text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    v.insertRange(position, p, p + strlen(text), status);
  }
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusVector v;
};

TEST_F(StatusVectorTest, InsertsAtFrontMiddleAndEndWithGrowth) {
  insert(0, "abc");
  // Three bytes into an empty vector already give capacity 8, so a small vector starts with room
  // beyond its size.
  EXPECT_EQ(v.capacity(), 8u);
  insert(3, "ghi");
  insert(3, "def");  // beyond 8: grows to 1.5 x
  EXPECT_EQ(contents(v), "abcdefghi");
  // 3 + 3 = 6 still fits in 8; the next 3 make 9, which exceeds 8, so capacity becomes 8 × 1.5 =
  // 12.
  EXPECT_EQ(v.capacity(), 12u);
  insert(0, "<");
  insert(v.size(), ">");
  EXPECT_EQ(contents(v), "<abcdefghi>");
  insert(5, "0123456789abcdefghij");  // the needed size beats 1.5 x
  EXPECT_EQ(contents(v), "<abcd0123456789abcdefghijefghi>");
  // 11 + 20 = 31 bytes exceeds 12 × 1.5 = 18, so capacity is set to exactly the 31 needed.
  EXPECT_EQ(v.capacity(), v.size());
  EXPECT_EQ(status.code, 0);
}

TEST_F(StatusVectorTest, SourceInsideTheVectorIsCopiedCorrectly) {
  // Every placement of a source range relative to the insert position, in place
  // and with growth.
  const std::string base = "0123456789";
  // Pass 0 keeps the buffer tight, so the self-insert must reallocate. Pass 64 first reserves room
  // by inserting padding and clearing it, so the same insert happens in place.
  for (size_t reserveExtra : {size_t{0}, size_t{64}}) {
    for (size_t from = 0; from < base.size(); ++from) {
      for (size_t count = 1; from + count <= base.size(); ++count) {
        for (size_t position = 0; position <= base.size(); ++position) {
          kxhtl::StatusVector w;
          if (reserveExtra != 0) {
            const std::vector<uint8_t> pad(reserveExtra, 'x');
            w.insertRange(0, pad.data(), pad.data() + pad.size(), status);
            w.clear();
          }
          const auto data = bytes(base.c_str());
          w.insertRange(0, data.data(), data.data() + data.size(), status);
          // The source points into w's own storage, which a reallocation or a shift of the tail
          // could move or overwrite before it is copied.
          w.insertRange(position, w.data() + from, w.data() + from + count, status);
          std::string expected = base;
          expected.insert(position, base.substr(from, count));
          ASSERT_EQ(contents(w), expected) << from << "+" << count << "@" << position;
        }
      }
    }
  }
  EXPECT_EQ(status.code, 0);
}

TEST_F(StatusVectorTest, BadArgumentsAndErrorsLeaveTheBytesAlone) {
  insert(0, "abc");
  const uint8_t one[] = {'z'};
  // Position 4 exceeds size 3; position equal to size would be the legal append.
  v.insertRange(4, one, one + 1, status);  // past the end
  EXPECT_EQ(status.code, -52005);
  EXPECT_EQ(contents(v), "abc");

  kxerr_Status second = kxerr::freshStatus();
  v.insertRange(0, one + 1, one, second);  // reversed range
  EXPECT_EQ(second.code, -52000);
  v.insertRange(0, one, one + 1, second);  // skipped: holds an error
  EXPECT_EQ(contents(v), "abc");
  kxerr::releaseStatus(second);

  kxerr_Status third = kxerr::freshStatus();
  // The range starts inside the three stored bytes but ends two past size, so it is rejected
  // rather than read beyond the live bytes.
  v.insertRange(0, v.data() + 1, v.data() + 5, third);  // runs past our own bytes
  EXPECT_EQ(third.code, -52005);
  EXPECT_EQ(contents(v), "abc");
  kxerr::releaseStatus(third);
}

}  // namespace
