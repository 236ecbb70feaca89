// The boundary template on its own: styles, catch ladder and copy rules.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "families/ErrorHandling.h"

namespace {

using kxhalutil::returnCode;
using kxhalutil::withStatus;

// Sites passed to the check and copy helpers: kSizeSite for size and count checks, kSmallSite for
// copies that do not fit. The tests here compare only the resulting codes, not which site was
// recorded.
const kxerr_SourceLocation kSizeSite = {"Impl.cpp", 10, "kx7402hal", "kxapalerr_invalidParameter"};
const kxerr_SourceLocation kSmallSite = {"Impl.cpp", 11, "kx7402hal", "kxapalerr_bufferTooSmall"};

// Each raiser goes through both boundary styles: returnCode turns the throw into a code, and
// withStatus stores it in a status. Only a kxerr raise attaches JSON detail containing
// error_constant. bad_alloc maps to -52000, any other std or non-std throw to -52003, and no throw
// to 0.
TEST(Boundary, CatchLadderInBothStyles) {
  struct Case {
    const char* name;
    void (*raise)();
    int32_t code;
    bool detail;
  };
  const Case cases[] = {
      {"kxerr", [] { KXERR_RAISE("kx7402hal", kxapalerr_resourceBusy); }, -52031, true},
      {"bad_alloc", [] { throw std::bad_alloc(); }, -52000, false},
      {"std", [] { throw std::runtime_error("invalid SubsystemInstance type!"); }, -52003, false},
      {"other", [] { throw 42; }, -52003, false},
      {"none", [] {}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(returnCode(c.raise), c.code);
    // A fresh status for each row, released at the end of the row, so no detail carries over into
    // the next row.
    kxerr_Status status = kxerr::freshStatus();
    withStatus(&status, c.raise);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.json != nullptr && std::string(status.json).find("error_constant") != std::string::npos,
              c.detail);
    kxerr::releaseStatus(status);
    withStatus(nullptr, c.raise);  // nothing at all
  }
}

// When a status already holds an error, its first code and detail are kept even though the next
// call still runs and fails. A positive code such as 7 does not count as an error and is
// overwritten by the new one.
TEST(Boundary, StatusPrecedenceAcrossCalls) {
  kxerr_Status status = kxerr::freshStatus();
  withStatus(&status, [] { KXERR_RAISE("kx7402hal", kxapalerr_invalidParameter); });
  const std::string first = status.json;
  bool ran = false;
  withStatus(&status, [&] {
    ran = true;
    KXERR_RAISE("kx7402hal", kxapalerr_resourceBusy);
  });
  EXPECT_TRUE(ran) << "an error already in the status does not stop the call";
  EXPECT_EQ(status.code, -52005);
  EXPECT_EQ(first, status.json);

  kxerr_Status warned = kxerr::freshStatus();
  warned.code = 7;
  withStatus(&warned, [] { KXERR_RAISE("kx7402hal", kxapalerr_resourceBusy); });
  EXPECT_EQ(warned.code, -52031);
  kxerr::releaseStatus(status);
  kxerr::releaseStatus(warned);

  // With a null status the fallback -1 comes back even though the body would return 5. With a
  // status, the body's value comes back, or the fallback plus a status code when the body throws.
  EXPECT_EQ(kxhalutil::withStatusValue(nullptr, -1, [] { return 5; }), -1);
  kxerr_Status s = kxerr::freshStatus();
  EXPECT_EQ(kxhalutil::withStatusValue(&s, -1, [] { return 5; }), 5);
  EXPECT_EQ(kxhalutil::withStatusValue(&s, -1, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(s.code, -52000);
}

// openFamily stores the made object only when both the out pointer and the factory's result are
// non-null. Otherwise it returns -52005 and leaves *out unchanged.
TEST(Boundary, FamilyOpenNeedsAnEmptyOutPointer) {
  int object = 0;
  void* out = nullptr;
  EXPECT_EQ(kxhalutil::openFamily(&out, &kSizeSite, [&] { return static_cast<void*>(&object); }), 0);
  EXPECT_EQ(out, &object);
  EXPECT_EQ(kxhalutil::openFamily(&out, &kSizeSite, [&] { return static_cast<void*>(nullptr); }), -52005);
  EXPECT_EQ(out, &object) << "left as it was";
  EXPECT_EQ(kxhalutil::openFamily(nullptr, &kSizeSite, [&] { return static_cast<void*>(&object); }), -52005);
  // Turning a null handle into a session raises -52005 in the same way.
  EXPECT_EQ(kxhalutil::returnCode([] { kxhalutil::sessionFromHandle<int>(nullptr); }), -52005);
}

// checkFixedBuffer rejects a null buffer, or a size of 0 or less, with -52005 before the operation
// runs. The copy then needs room for the text plus its terminator: "abcd" fits in 5, while 4 gives
// -52019 and leaves the buffer untouched.
TEST(Boundary, FixedBufferRule) {
  struct Case {
    int32_t size;
    bool nullBuffer;
    int32_t code;
  };
  const std::string text = "abcd";
  const Case cases[] = {{5, false, 0}, {4, false, -52019}, {0, false, -52005}, {-1, false, -52005}, {5, true, -52005}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[8];
    memset(buffer, 'z', sizeof buffer);
    bool operationRan = false;
    const int32_t code = returnCode([&] {
      char* target = c.nullBuffer ? nullptr : buffer;
      kxhalutil::checkFixedBuffer(target, c.size, &kSizeSite);
      operationRan = true;
      kxhalutil::copyToFixedBuffer(text, target, c.size, &kSmallSite);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(operationRan, c.code != -52005) << "size and buffer are tested before the operation";
    if (c.code == 0) EXPECT_STREQ(buffer, "abcd");
    else EXPECT_EQ(buffer[0], 'z') << "buffer untouched";
  }
}

// The needed size (text plus terminator, so 5 for "abcd") is written back on every path: a
// successful copy, a query with a null buffer, or a -52019 failure because 4 is too small.
TEST(Boundary, SizeInOutRule) {
  const std::string text = "abcd";
  struct Case {
    bool nullBuffer;
    uint32_t size;
    int32_t code;
  };
  const Case cases[] = {{true, 0, 0}, {false, 5, 0}, {false, 4, -52019}};
  for (const auto& c : cases) {
    char buffer[8] = "zzzzzzz";
    uint32_t size = c.size;
    const int32_t code = returnCode([&] {
      kxhalutil::checkSizePointer(&size);
      kxhalutil::copyToSizedBuffer(text, c.nullBuffer ? nullptr : buffer, &size, c.size, &kSmallSite);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(size, 5u) << "the needed size is reported in every case";
    EXPECT_EQ(buffer[0], c.code == 0 && !c.nullBuffer ? 'a' : 'z');
  }
  EXPECT_EQ(returnCode([] { kxhalutil::checkSizePointer(nullptr); }), -52005);
}

// A null values array only reports the count, 3. A count other than the list size copies nothing
// and gives -52005. With 6-byte slots, "rf0switch0" needs 11 bytes, so the first two entries are
// copied, the third slot stays as it was, and the code is -52019.
TEST(Boundary, StringListRule) {
  const std::vector<std::string> list = {"rf0", "rf1", "rf0switch0"};
  char storage[3][6] = {"zzzzz", "zzzzz", "zzzzz"};
  char* values[3] = {storage[0], storage[1], storage[2]};
  int32_t count = 0;
  EXPECT_EQ(returnCode([&] { kxhalutil::copyStringListToCaller(list, nullptr, &count, 6); }), 0);
  EXPECT_EQ(count, 3);
  count = 2;
  EXPECT_EQ(returnCode([&] { kxhalutil::copyStringListToCaller(list, values, &count, 6); }), -52005);
  EXPECT_EQ(storage[0][0], 'z') << "a count mismatch copies nothing";
  count = 3;
  EXPECT_EQ(returnCode([&] { kxhalutil::copyStringListToCaller(list, values, &count, 6); }), -52019);
  EXPECT_STREQ(storage[0], "rf0");
  EXPECT_STREQ(storage[1], "rf1");
  EXPECT_STREQ(storage[2], "zzzzz");
  const std::vector<std::string> empty;
  count = 0;
  // An empty list with count 0 succeeds even with a slot size of 0; a non-empty list with slot
  // size 0 is too small.
  EXPECT_EQ(returnCode([&] { kxhalutil::copyStringListToCaller(empty, values, &count, 0); }), 0);
  count = 3;
  EXPECT_EQ(returnCode([&] { kxhalutil::copyStringListToCaller(list, values, &count, 0); }), -52019);
}

// A null output only reports the count. A count that differs from the list size (4 for three
// records) is -52005, not a partial copy. A null count pointer is also -52005.
TEST(Boundary, RecordListRule) {
  const std::vector<uint64_t> list = {1, 2, 3};
  uint64_t out[3] = {};
  uint32_t count = 0;
  EXPECT_EQ(returnCode([&] { kxhalutil::copyRecordList(list, static_cast<uint64_t*>(nullptr), &count, &kSizeSite); }), 0);
  EXPECT_EQ(count, 3u);
  count = 4;
  EXPECT_EQ(returnCode([&] { kxhalutil::copyRecordList(list, out, &count, &kSizeSite); }), -52005);
  count = 3;
  EXPECT_EQ(returnCode([&] { kxhalutil::copyRecordList(list, out, &count, &kSizeSite); }), 0);
  EXPECT_EQ(out[2], 3u);
  EXPECT_EQ(returnCode([&] { kxhalutil::copyRecordList(list, out, nullptr, &kSizeSite); }), -52005);
}

}  // namespace
