/*
 * Checks two status records side by side: the platform tStatus, with fixed-width detail fields,
 * and the boundary kxerr_Status, which holds a code and a growable JSON text buffer managed
 * through the record's own reallocation callback. One precedence table drives both records'
 * setCode, so they must accept the same transitions. The platform tests pin down the record's
 * size, how its fields are cut to width, and its merge rules. The boundary tests cover building
 * the JSON text, the 'J' sentinel in the buffer's last byte, power-of-two growth, and copy, merge
 * and move between records, including records whose allocator misbehaves. The conversion tests
 * translate between the two records in both directions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/error/ApalStatus.h"
#include "platform/error/Exception.h"
#include "platform/error/Status.h"

namespace {

using nKXAPALS100::tStatus;

// One row of the table: the starting code, the offered code, whether setCode must report the code
// as taken, and the code that results. Values are int64_t to fit tStatus; the boundary record
// receives them cast to int32_t.
struct PrecedenceCase {
  int64_t current;
  int64_t next;
  bool taken;
  int64_t result;
};

// The rows encode a ranking: an error (negative) outranks a warning (positive), which outranks
// success (zero). A code is taken only when it ranks strictly higher than the current one, so the
// first code of a rank stays. For example, {5, -7} is taken and gives -7, while {-7, -8} keeps -7.
const PrecedenceCase kPrecedence[] = {
    {0, 0, false, 0},          // success over success
    {0, 5, true, 5},           // warning over success
    {0, -7, true, -7},         // error over success
    {5, 6, false, 5},          // a warning never replaces another warning
    {5, 5, false, 5},          // nor itself
    {5, -7, true, -7},         // an error replaces a warning
    {5, 0, false, 5},          // success never clears
    {-7, -8, false, -7},       // the first error stays
    {-7, 3, false, -7},        // a warning never replaces an error
    {-7, 0, false, -7},
};

TEST(StatusPrecedence, BothRecordsFollowTheSameTable) {
  for (const auto& c : kPrecedence) {
    SCOPED_TRACE(std::to_string(c.current) + " <- " + std::to_string(c.next));
    // The code is assigned directly, bypassing precedence, so the record starts exactly in the
    // row's state.
    kxerr_Status boundary = kxerr::freshStatus();
    boundary.code = static_cast<int32_t>(c.current);
    EXPECT_EQ(kxerr_setCode(&boundary, static_cast<int32_t>(c.next)), c.taken);
    EXPECT_EQ(boundary.code, c.result);

    tStatus platform;
    platform.code = c.current;
    // The platform setCode also takes component, file and line, but its returned bool must match
    // the boundary result.
    EXPECT_EQ(platform.setCode(c.next, "comp", "file.cpp", 1), c.taken);
    EXPECT_EQ(platform.getCode(), c.result);
  }
}

TEST(PlatformStatus, LayoutAndFreshValues) {
  tStatus s;
  // A default-constructed record reports the full size; the short-layout test below lowers this
  // value to select the older layout.
  EXPECT_EQ(s.structSize, 216u);
  EXPECT_EQ(s.code, 0);
  EXPECT_STREQ(s.component, "");
  EXPECT_STREQ(s.file, "");
  EXPECT_EQ(s.line, 0u);
  EXPECT_EQ(s.extra[0], 0u);
}

TEST(PlatformStatus, DetailFieldsAreCutToTheirWidths) {
  const std::string head(49, 'a');
  const std::string middle(22, 'm');
  const std::string tail(49, 'z');
  tStatus s;
  // The component "internal_vrk_hal24u" keeps only 9 characters. The 120-character file is
  // shortened to its first 49 characters, "..", and its last 49, which is 100 characters in all.
  ASSERT_TRUE(s.setCode(-1, "internal_vrk_hal24u", (head + middle + tail).c_str(), 77));
  EXPECT_STREQ(s.component, "internal_");
  EXPECT_EQ(std::string(s.file), head + ".." + tail);
  EXPECT_EQ(s.line, 77u);

  // A file of exactly 100 characters is kept whole, so only longer names lose their middle.
  const std::string exact(100, 'p');
  tStatus t;
  t.setCode(2, "abcdefghijkl", exact.c_str(), 1);
  EXPECT_EQ(std::string(t.file), exact);
  EXPECT_STREQ(t.component, "abcdefghi");
}

TEST(PlatformStatus, ShortLayoutKeepsOnlyTheCode) {
  tStatus small;
  // With structSize 100, setCode still takes the code but leaves component and file empty.
  small.structSize = 100;
  ASSERT_TRUE(small.setCode(-3, "comp", "file.cpp", 9));
  EXPECT_STREQ(small.component, "");
  EXPECT_STREQ(small.file, "");

  tStatus full;
  full.extra[0] = 99;
  small.extra[0] = 5;
  // Merging from a short record copies the code (-3 outranks success) and resets the full record's
  // file, line and extra[0] instead of keeping them; extra[0] goes from 99 to 0.
  ASSERT_TRUE(full.merge(small));
  EXPECT_EQ(full.code, -3);
  EXPECT_STREQ(full.file, "");
  EXPECT_EQ(full.line, 0u);
  EXPECT_EQ(full.extra[0], 0u) << "extra words come only from a full-size status";
}

// Copying stops at the first zero word, so to.extra[3] keeps its 7 even though from.extra[3] is
// 14.
TEST(PlatformStatus, MergeCopiesExtraWordsUpToTheFirstZero) {
  tStatus from;
  from.setCode(4, "c", "f.cpp", 3);
  from.extra[0] = 11;
  from.extra[1] = 12;
  from.extra[2] = 0;
  from.extra[3] = 14;
  tStatus to;
  to.extra[3] = 7;
  ASSERT_TRUE(to.merge(from));
  EXPECT_EQ(to.extra[0], 11u);
  EXPECT_EQ(to.extra[1], 12u);
  EXPECT_EQ(to.extra[2], 0u);
  EXPECT_EQ(to.extra[3], 7u);
  EXPECT_STREQ(to.file, "f.cpp");
}

// The fields are file, line, component and error-constant name.
const kxerr_SourceLocation kSite = {"Site.cpp", 42, "kx7402hal", "kxapalerr_invalidParameter"};
// A negative line and a null component show that the JSON writes the line as given and leaves the
// component member out.
const kxerr_SourceLocation kSiteNoComponent = {"Site.cpp", -3, nullptr, "retCode"};

TEST(BoundaryStatus, SetCodeWithLocationWritesTheSiteMembers) {
  kxerr_Status s = kxerr::freshStatus();
  bool written = false;
  // The written flag reports whether the site members made it into the text. The first buffer is
  // 512 bytes, and its last byte holds the 'J' sentinel.
  ASSERT_TRUE(kxerr_setCodeWithLocation(&s, -52005, &kSite, &written));
  EXPECT_TRUE(written);
  EXPECT_EQ(s.capacity, 512u);
  EXPECT_STREQ(s.json,
               "{\"error_constant\":\"kxapalerr_invalidParameter\",\"file\":\"Site.cpp\",\"line\":42,"
               "\"component\":\"kx7402hal\"}");
  EXPECT_EQ(s.json[511], 'J');

  kxerr_Status t = kxerr::freshStatus();
  ASSERT_TRUE(kxerr_setCodeWithLocation(&t, 7, &kSiteNoComponent, nullptr));
  EXPECT_STREQ(t.json, "{\"error_constant\":\"retCode\",\"file\":\"Site.cpp\",\"line\":-3}");

  // Not taken: nothing changes.
  EXPECT_FALSE(kxerr_setCodeWithLocation(&s, -1, &kSiteNoComponent, nullptr));
  // -52005 came first, and the first error stays, so both code and text are unchanged.
  EXPECT_EQ(s.code, -52005);
  EXPECT_NE(std::string(s.json).find("kx7402hal"), std::string::npos);
  kxerr::releaseStatus(s);
  kxerr::releaseStatus(t);
}

TEST(BoundaryStatus, SetCodeResetsTheTextButKeepsTheBuffer) {
  kxerr_Status s = kxerr::freshStatus();
  // The text is over 1500 characters, so the buffer must grow to 2048, the next power of two.
  const std::string big = "{\"k\":\"" + std::string(1500, 'x') + "\"}";
  ASSERT_NE(kxerr_setJson(&s, big.c_str()), nullptr);
  EXPECT_EQ(s.capacity, 2048u);
  char* buffer = s.json;
  // A taken setCode resets the text to "{}" in the same buffer, with capacity and sentinel kept.
  ASSERT_TRUE(kxerr_setCode(&s, 3));
  EXPECT_STREQ(s.json, "{}");
  EXPECT_EQ(s.json, buffer);
  EXPECT_EQ(s.capacity, 2048u);
  EXPECT_EQ(s.json[2047], 'J');
  kxerr::releaseStatus(s);
}

TEST(BoundaryStatus, DefaultAllocatorUsesPowersOfTwo) {
  kxerr_Status s = kxerr::freshStatus();
  // Any non-zero size starts at 512, a request of 513 doubles the buffer to 1024, and a smaller
  // request keeps the current capacity.
  ASSERT_TRUE(kxerr_defaultRealloc(&s, 1));
  EXPECT_EQ(s.capacity, 512u);
  EXPECT_STREQ(s.json, "{}");
  ASSERT_TRUE(kxerr_defaultRealloc(&s, 513));
  EXPECT_EQ(s.capacity, 1024u);
  ASSERT_TRUE(kxerr_defaultRealloc(&s, 100));
  EXPECT_EQ(s.capacity, 1024u) << "never shrinks";
  // A request of 0x80000000 is refused, and the buffer is left as it was.
  EXPECT_FALSE(kxerr_defaultRealloc(&s, 0x80000000u));
  EXPECT_EQ(s.capacity, 1024u);

  // The cursor points at the closing brace, where new members are inserted.
  char* cursor = kxerr_getJsonCursor(&s, 2);
  ASSERT_NE(cursor, nullptr);
  // growJson doubles the capacity from 1024 to 2048 and returns where the cursor's brace now sits,
  // since the buffer may have moved.
  char* grown = kxerr_growJson(&s, cursor);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(s.capacity, 2048u);
  EXPECT_EQ(*grown, '}');
  // A size of 0 frees the buffer and zeroes the capacity.
  ASSERT_TRUE(kxerr_defaultRealloc(&s, 0));
  EXPECT_EQ(s.json, nullptr);
  EXPECT_EQ(s.capacity, 0u);

  kxerr_Status none = kxerr::freshStatus();
  char dummy = '}';
  EXPECT_EQ(kxerr_growJson(&none, &dummy), nullptr) << "no buffer, nothing to grow";
  EXPECT_EQ(kxerr_getJsonCursor(&none, 0x7FFFFFFE), nullptr);
}

TEST(BoundaryStatus, SetJsonAndCursor) {
  kxerr_Status s = kxerr::freshStatus();
  // setJson returns a pointer to the text's last character, which matches the cursor for an
  // object.
  char* last = kxerr_setJson(&s, "{\"a\":1}");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(*last, '}');
  char* cursor = kxerr_getJsonCursor(&s, 2);
  EXPECT_EQ(cursor, last);
  // The member is inserted before the brace, with a leading comma because the object already has a
  // member.
  cursor = kxerr_addStringMember(&s, cursor, "b", "x");
  EXPECT_STREQ(s.json, "{\"a\":1,\"b\":\"x\"}");

  ASSERT_NE(kxerr_setJson(&s, "\"not an object\""), nullptr);
  // Text that is not an object gives no cursor, so nothing can be inserted into it.
  EXPECT_EQ(kxerr_getJsonCursor(&s, 2), nullptr);
  // A null text resets the buffer to "{}" rather than failing.
  ASSERT_NE(kxerr_setJson(&s, nullptr), nullptr);
  EXPECT_STREQ(s.json, "{}");
  kxerr::releaseStatus(s);
}

TEST(BoundaryStatus, CopyAndMerge) {
  kxerr_Status source = kxerr::freshStatus();
  kxerr_setCodeWithLocation(&source, -5, &kSite, nullptr);

  kxerr_Status copy = kxerr::freshStatus();
  copy.code = -9;  // assignment ignores precedence
  // copyStatus assigns the code (-9 becomes -5) and gives the destination its own copy of the
  // text, so the two buffer pointers differ.
  ASSERT_TRUE(kxerr_copyStatus(&copy, &source));
  EXPECT_EQ(copy.code, -5);
  EXPECT_STREQ(copy.json, source.json);
  EXPECT_NE(copy.json, source.json);

  kxerr_Status empty = kxerr::freshStatus();
  empty.code = 4;
  ASSERT_TRUE(kxerr_copyStatus(&copy, &empty));
  EXPECT_EQ(copy.code, 4);
  // The copy still takes code 4 even though it ranks below the error.
  EXPECT_EQ(copy.json, nullptr) << "a source without buffer frees the destination's";

  kxerr_Status merged = kxerr::freshStatus();
  bool copied = false;
  // mergeStatus follows the precedence table; copied reports whether the text came along with the
  // code.
  ASSERT_TRUE(kxerr_mergeStatus(&merged, &source, &copied));
  EXPECT_TRUE(copied);
  EXPECT_STREQ(merged.json, source.json);
  EXPECT_FALSE(kxerr_mergeStatus(&merged, &empty, &copied)) << "an error is never replaced";
  kxerr::releaseStatus(source);
  kxerr::releaseStatus(merged);
}

// A record owned by "another library": its own allocator, which counts calls.
int gForeignCalls = 0;
// Follows the same contract as the default allocator: a size of 0 frees, the buffer never shrinks,
// the old text is copied with its old sentinel cleared, a fresh buffer starts as "{}", and the
// last byte is always set to 'J'. It also counts its calls so tests can see it was used.
bool foreignRealloc(kxerr_Status* status, uint32_t n) {
  ++gForeignCalls;
  if (n == 0) {
    free(status->json);
    status->json = nullptr;
    status->capacity = 0;
    return true;
  }
  if (status->json != nullptr && n <= status->capacity) return true;
  char* buffer = static_cast<char*>(calloc(n, 1));
  if (status->json != nullptr) {
    memcpy(buffer, status->json, status->capacity);
    buffer[status->capacity - 1] = '\0';  // the old sentinel
  } else {
    memcpy(buffer, "{}", 2);
  }
  buffer[n - 1] = 'J';
  free(status->json);
  status->json = buffer;
  status->capacity = n;
  return true;
}

// Between records with the same allocator, the move hands over the buffer pointer and leaves the
// source empty. With a foreign allocator, the text is copied through the destination's callback
// instead.
TEST(BoundaryStatus, MergeMoveHandsTheBufferOverOnlyBetweenEqualAllocators) {
  kxerr_Status source = kxerr::freshStatus();
  kxerr_setCodeWithLocation(&source, -5, &kSite, nullptr);
  char* buffer = source.json;
  kxerr_Status destination = kxerr::freshStatus();
  bool copied = false;
  ASSERT_TRUE(kxerr_mergeStatusMove(&destination, &source, &copied));
  EXPECT_TRUE(copied);
  EXPECT_EQ(destination.json, buffer);
  EXPECT_EQ(source.json, nullptr);
  EXPECT_EQ(source.capacity, 0u);

  // The aggregate fields are, in order: code, capacity, reallocation callback, buffer.
  kxerr_Status foreign{0, 0, &foreignRealloc, nullptr};
  gForeignCalls = 0;
  ASSERT_TRUE(kxerr_mergeStatusMove(&foreign, &destination, &copied));
  EXPECT_TRUE(copied);
  EXPECT_STREQ(foreign.json, destination.json) << "different allocators copy";
  EXPECT_EQ(destination.json, buffer) << "and the source keeps its text";
  EXPECT_GT(gForeignCalls, 0);
  kxerr::releaseStatus(foreign);
  kxerr::releaseStatus(destination);
}

// With no terminator in the buffer, the merge still takes the code (-4 outranks success) but
// reports no text copied. copyStatus refuses outright, and no cursor is found.
TEST(BoundaryStatus, ForeignRecordIsGrownThroughItsOwnCallbackAndNeverOverRead) {
  // Malformed: 16 bytes of text with no terminator inside the buffer.
  kxerr_Status foreign{-4, 16, &foreignRealloc, static_cast<char*>(malloc(16))};
  memset(foreign.json, 'x', 16);

  kxerr_Status mine = kxerr::freshStatus();
  bool copied = true;
  EXPECT_TRUE(kxerr_mergeStatus(&mine, &foreign, &copied));
  EXPECT_FALSE(copied);
  EXPECT_EQ(mine.code, -4);
  EXPECT_FALSE(kxerr_copyStatus(&mine, &foreign));
  EXPECT_EQ(kxerr_getJsonCursor(&foreign, 2), nullptr);

  gForeignCalls = 0;
  // The code is reset to 0 so that -6 is taken; the text is then rebuilt from scratch instead of
  // being read.
  foreign.code = 0;
  ASSERT_TRUE(kxerr_setCodeWithLocation(&foreign, -6, &kSite, nullptr));
  EXPECT_GT(gForeignCalls, 0) << "the text was rebuilt through the record's own allocator";
  EXPECT_EQ(std::string(foreign.json).find("{\"error_constant\""), 0u);
  kxerr::releaseStatus(foreign);
  kxerr::releaseStatus(mine);
}

// A caller's allocator that hands out one small buffer and afterwards reports
// success without growing it.
bool stuckRealloc(kxerr_Status* status, uint32_t n) {
  // The first request gets a 64-byte buffer; every later request reports success without growing
  // it.
  if (n == 0 || status->json == nullptr) return foreignRealloc(status, n == 0 ? 0 : 64);
  return true;
}

TEST(BoundaryStatus, AllocatorThatClaimsGrowthWithoutGrowingEndsTheWriters) {
  kxerr_Status stuck{0, 0, &stuckRealloc, nullptr};
  const std::string longName(200, 'f');
  const kxerr_SourceLocation site = {longName.c_str(), 7, "c", "k"};
  bool written = true;
  // A 200-character file name cannot fit in 64 bytes. The writer must notice that the buffer did
  // not grow and stop: it keeps the code, reports written as false, and leaves valid JSON without
  // the name.
  ASSERT_TRUE(kxerr_setCodeWithLocation(&stuck, -9, &site, &written));  // must return at all
  EXPECT_FALSE(written);
  EXPECT_EQ(stuck.capacity, 64u);
  EXPECT_EQ(stuck.code, -9);
  EXPECT_NE(kxerr_getJsonCursor(&stuck, 0), nullptr) << "the text stays well formed";
  EXPECT_EQ(std::string(stuck.json).find(longName), std::string::npos);
  kxerr::releaseStatus(stuck);
}

// A caller's allocator that keeps the text but leaves the rest zeroed, without the sentinel.
bool noSentinelRealloc(kxerr_Status* status, uint32_t n) {
  // Copies the text only up to its terminator and leaves the last byte zero instead of 'J'.
  if (n == 0) return foreignRealloc(status, 0);
  if (status->json != nullptr && n <= status->capacity) return true;
  char* buffer = static_cast<char*>(calloc(n, 1));
  if (status->json != nullptr) memcpy(buffer, status->json, strnlen(status->json, status->capacity));
  free(status->json);
  status->json = buffer;
  status->capacity = n;
  return true;
}

TEST(BoundaryStatus, AllocatorWithoutSentinelIsNeverWrittenOrReadPastItsEnd) {
  kxerr_Status record{0, 0, &noSentinelRealloc, nullptr};
  const std::string longName(300, 'f');
  const kxerr_SourceLocation site = {longName.c_str(), 7, "c", "k"};
  bool written = false;
  ASSERT_TRUE(kxerr_setCodeWithLocation(&record, -9, &site, &written));
  EXPECT_TRUE(written);
  // The writer still fits a 300-character file name, and the sentinel is present at the end
  // afterwards.
  EXPECT_EQ(record.json[record.capacity - 1], 'J');
  EXPECT_NE(std::string(record.json).find(longName), std::string::npos);
  kxerr::releaseStatus(record);
}

TEST(StatusConversion, PlatformToBoundary) {
  tStatus both;
  // The JSON gets file, line and component in that order, with no error_constant member.
  both.setCode(-1074097937, "kx7402hal", "Proxy.h", 120);
  kxerr_Status s = kxerr::freshStatus();
  ASSERT_TRUE(kxerr::convertApalStatus(both, s));
  EXPECT_EQ(s.code, -1074097937);
  EXPECT_STREQ(s.json, "{\"file\":\"Proxy.h\",\"line\":120,\"component\":\"kx7402hal\"}");
  kxerr::releaseStatus(s);

  tStatus componentOnly;
  // An empty file drops both file and line, even though the line is 5.
  componentOnly.setCode(-2, "kx7402hal", "", 5);
  s = kxerr::freshStatus();
  ASSERT_TRUE(kxerr::convertApalStatus(componentOnly, s));
  EXPECT_STREQ(s.json, "{\"component\":\"kx7402hal\"}");
  kxerr::releaseStatus(s);

  tStatus bare;
  // With nothing to write, no buffer is allocated at all.
  bare.setCode(-2, "", "", 5);
  s = kxerr::freshStatus();
  ASSERT_TRUE(kxerr::convertApalStatus(bare, s));
  EXPECT_EQ(s.code, -2);
  EXPECT_EQ(s.json, nullptr);

  tStatus wide;
  wide.code = 0x1FFFFFFFEll;  // low 32 bits: -2
  s = kxerr::freshStatus();
  kxerr::convertApalStatus(wide, s);
  EXPECT_EQ(s.code, -2);
  kxerr::releaseStatus(s);
}

TEST(StatusConversion, BoundaryToPlatform) {
  kxerr_Status s = kxerr::freshStatus();
  // The escaped backslashes count toward the width. The file field keeps the last 100 characters:
  // 96 'e' followed by ".cpp".
  const std::string path = std::string(20, 'd') + "\\\\" + std::string(98, 'e') + ".cpp";
  const kxerr_SourceLocation site = {path.c_str(), 311, "internal_vrk_hal24u", "x"};
  kxerr_setCodeWithLocation(&s, -52003, &site, nullptr);

  tStatus to;
  ASSERT_TRUE(kxerr::convertToApalStatus(s, to));
  EXPECT_EQ(to.code, -52003);
  EXPECT_STREQ(to.component, "internal_");
  EXPECT_EQ(std::string(to.file), std::string(96, 'e') + ".cpp");
  EXPECT_EQ(to.line, 311u);

  tStatus failed;
  failed.setCode(-1, "a", "b", 2);
  // The -1 already present outranks -52003, so code and file stay; the call still returns true.
  ASSERT_TRUE(kxerr::convertToApalStatus(s, failed));
  EXPECT_EQ(failed.code, -1);
  EXPECT_STREQ(failed.file, "b");

  // The cut lands inside an escaped backslash: the lone escape character is skipped
  // instead of being read as the start of an escape.
  const std::string cut = std::string(10, 'd') + "\\\\" + std::string(99, 'f');
  const kxerr_SourceLocation site2 = {cut.c_str(), 1, nullptr, "x"};
  kxerr_Status s2 = kxerr::freshStatus();
  kxerr_setCodeWithLocation(&s2, -1, &site2, nullptr);
  tStatus to2;
  kxerr::convertToApalStatus(s2, to2);
  // The 99 'f' survive, but the split backslash pair contributes nothing.
  EXPECT_EQ(std::string(to2.file), std::string(99, 'f'));
  kxerr::releaseStatus(s);
  kxerr::releaseStatus(s2);
}

}  // namespace
