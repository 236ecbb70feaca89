/*
 * Golden-text test of the internal_error detail writers. Each writer adds an internal_error object
 * to a status whose JSON already has members. The object names the API and, where one is given, a
 * code and a string. Quotes and tabs in a linker message are escaped, a null message becomes "",
 * and errno -1 yields "Unknown error -1". The writer must leave the cursor after the object, so
 * the following addString lands at the top level.
 */
#include "platform/error/InternalErrorDetail.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/error/Status.h"

namespace {

TEST(InternalErrorDetail, GoldenTexts) {
  struct Case {
    const char* name;
    std::function<kxerr::JsonCursor&(kxerr::JsonCursor&)> add;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"errno", [](kxerr::JsonCursor& c) -> kxerr::JsonCursor& { return kxerr::addErrnoDetail(c, ENOENT); },
       R"("internal_error":{"api":"errno","code":2,"string":"No such file or directory"})"},
      {"errno without a name",
       [](kxerr::JsonCursor& c) -> kxerr::JsonCursor& { return kxerr::addErrnoDetail(c, -1); },
       R"("internal_error":{"api":"errno","code":-1,"string":"Unknown error -1"})"},
      {"linker message",
       [](kxerr::JsonCursor& c) -> kxerr::JsonCursor& {
         return kxerr::addDlerrorDetail(c, "libx.so: cannot open \"shared\" object\tfile");
       },
       R"("internal_error":{"api":"dlerror","string":"libx.so: cannot open \"shared\" object\tfile"})"},
      {"no linker message",
       [](kxerr::JsonCursor& c) -> kxerr::JsonCursor& { return kxerr::addDlerrorDetail(c, nullptr); },
       R"("internal_error":{"api":"dlerror","string":""})"},
      {"call result",
       [](kxerr::JsonCursor& c) -> kxerr::JsonCursor& {
         return kxerr::addApiResultDetail(c, "KxFpgaDll_Open", -63150);
       },
       R"("internal_error":{"api":"KxFpgaDll_Open","code":-63150})"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from a fresh status and releases it at the end, so no text carries over
    // between cases.
    kxerr_Status status = kxerr::freshStatus();
    // setJson returns null on failure, which is why the result is checked before a cursor is
    // taken.
    ASSERT_NE(kxerr_setJson(&status, R"({"error_constant":"E","line":3})"), nullptr);
    kxerr::JsonCursor c = kxerr::detailCursor(status);
    // The cursor is left after the member: what follows goes to the top level.
    k.add(c).addString("next", "n");
    // A null cursor would mean a failed write. After two members it must still be valid.
    EXPECT_FALSE(c.isNull());
    EXPECT_EQ(std::string(status.json),
              std::string(R"({"error_constant":"E","line":3,)") + k.expected + R"(,"next":"n"})");
    kxerr::releaseStatus(status);
  }
}

}  // namespace
