/*
 * Tests kxdynlib loading, symbol lookup, bulk binding and symbol-name joining against two builds
 * of a fixture library, KXTEST_DYNFX_FULL and KXTEST_DYNFX_GAP, the latter lacking fx_three. A
 * failure sets code -52005 and a JSON detail, which the tests compare byte for byte after
 * splitLoaderDetail masks the line number and cuts out the linker's message, whose wording comes
 * from the system loader. Once a status holds an error, later loads and lookups through it do
 * nothing, while bindSymbols still stores every slot and keeps the first failure. OwnedStatus
 * releases each status's detail at scope end.
 */
#include "platform/base/DynLib.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/error/Status.h"

namespace {

using FixtureFunction = int (*)();

// Owns one fresh status and releases it once at destruction; copying is deleted so no detail is
// released twice.
struct OwnedStatus {
  kxerr_Status s = kxerr::freshStatus();
  OwnedStatus() = default;
  OwnedStatus(const OwnedStatus&) = delete;
  OwnedStatus& operator=(const OwnedStatus&) = delete;
  ~OwnedStatus() { kxerr::releaseStatus(s); }
  std::string text() const { return s.json != nullptr ? s.json : ""; }
};

// Splits a loader detail into the part we own byte for byte and the linker's own
// message (the value of "internal_error"."string", still escaped), and replaces the
// site's line number with N.
struct LoaderDetail {
  std::string fixed;
  std::string linkerMessage;
};

LoaderDetail splitLoaderDetail(const std::string& text) {
  LoaderDetail detail;
  const std::string lineKey = "\"line\":";
  const size_t lineAt = text.find(lineKey);
  // With no line key the text is returned whole and the linker message is empty.
  if (lineAt == std::string::npos) return {text, ""};
  size_t digitsEnd = lineAt + lineKey.size();
  while (digitsEnd < text.size() && isdigit(static_cast<unsigned char>(text[digitsEnd]))) ++digitsEnd;
  // A line key with no digits after it is also left whole.
  if (digitsEnd == lineAt + lineKey.size()) return {text, ""};
  // For example "\"line\":123," becomes "\"line\":N,", so the expected detail does not depend on
  // where the failure is raised.
  std::string rest = text.substr(0, lineAt + lineKey.size()) + "N" + text.substr(digitsEnd);

  // The dlerror string must be the detail's last value: the tail closes that string, the
  // internal_error object and the root.
  const std::string stringKey = "\"internal_error\":{\"api\":\"dlerror\",\"string\":\"";
  const size_t stringAt = rest.find(stringKey);
  const std::string tail = "\"}}";
  // If the key is missing or the text does not end with the tail, the masked text is returned with
  // no message cut out.
  if (stringAt == std::string::npos || rest.size() < stringAt + stringKey.size() + tail.size() ||
      rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0) {
    return {rest, ""};
  }
  const size_t valueAt = stringAt + stringKey.size();
  // The message stays escaped; a detail ending in "string":"x.so: cannot open"}} gives x.so:
  // cannot open, and the fixed part ends in "string":"S"}}.
  detail.linkerMessage = rest.substr(valueAt, rest.size() - tail.size() - valueAt);
  detail.fixed = rest.substr(0, valueAt) + "S" + tail;
  return detail;
}

// The opening every loader detail shares: constant, file, masked line and component.
const std::string kLocation =
    R"({"error_constant":"kxapalerr_invalidParameter","file":"DynLib.cpp","line":N,)"
    R"("component":"internal_vrk_hal24u",)";

std::string loadDetail(const std::string& escapedPath) {
  // The path is given already escaped, as it appears inside the JSON detail.
  return kLocation + R"("kxdynlib_debug":{"debug":"failed to kxdynlib_load library","path":")" + escapedPath +
         R"("},"internal_error":{"api":"dlerror","string":"S"}})";
}

std::string symbolDetail(const std::string& symbol) {
  return kLocation + R"("kxdynlib_debug":{"debug":"failed to get symbol","kxdynlib_symbol":")" + symbol +
         R"("},"internal_error":{"api":"dlerror","string":"S"}})";
}

TEST(DynLibLoad, MissingLibraryIsReportedWithThePathAndTheLinkerMessage) {
  struct Case {
    const char* path;
    const char* escapedPath;
    int32_t startCode;  // a warning does not stop the load
  };
  const Case cases[] = {
      {"/nonexistent/dir/libkxtest_absent.so", "/nonexistent/dir/libkxtest_absent.so", 0},
      {"libkxtest_absent.so.1", "libkxtest_absent.so.1", 0},
      {"/nonexistent/we\"ird\\name.so", "/nonexistent/we\\\"ird\\\\name.so", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OwnedStatus status;
    // A positive starting code is replaced by -52005 when the load fails.
    status.s.code = c.startCode;
    EXPECT_EQ(kxdynlib_load(c.path, kxdynlib_defaultFlags, status.s), nullptr);
    EXPECT_EQ(status.s.code, -52005);
    const LoaderDetail detail = splitLoaderDetail(status.text());
    EXPECT_EQ(detail.fixed, loadDetail(c.escapedPath)) << status.text();
    EXPECT_NE(detail.linkerMessage.find("cannot open shared object file"), std::string::npos)
        << detail.linkerMessage;
    EXPECT_EQ(dlerror(), nullptr) << "the linker's error state must be cleared";

    // The status holds an error now: further loads and lookups do nothing.
    const std::string before = status.text();
    // The full fixture exists, so null here comes only from the error already held.
    EXPECT_EQ(kxdynlib_load(KXTEST_DYNFX_FULL, kxdynlib_defaultFlags, status.s), nullptr);
    // malloc through RTLD_DEFAULT would resolve with a clean status; here it must not even be
    // looked up.
    EXPECT_EQ(kxdynlib_getSymbol(RTLD_DEFAULT, "malloc", status.s), nullptr);
    EXPECT_EQ(status.s.code, -52005);
    EXPECT_EQ(status.text(), before);
  }
}

TEST(DynLibLoad, LoadsAndResolvesWithoutTouchingTheStatus) {
  OwnedStatus status;
  void* handle = kxdynlib_load(KXTEST_DYNFX_FULL, kxdynlib_defaultFlags, status.s);
  ASSERT_NE(handle, nullptr);
  const char* names[] = {"fx_one", "fx_two", "fx_three", "fx_four", "fx_five", "fx_six"};
  // fx_one through fx_six return 1 through 6, so index i checks i + 1.
  for (int i = 0; i < 6; ++i) {
    auto function = reinterpret_cast<FixtureFunction>(kxdynlib_getSymbol(handle, names[i], status.s));
    ASSERT_NE(function, nullptr) << names[i];
    EXPECT_EQ(function(), i + 1);
  }
  EXPECT_EQ(status.s.code, 0);
  EXPECT_EQ(status.s.json, nullptr);
  kxdynlib_unload(handle);
  // Unloading a null handle is accepted.
  kxdynlib_unload(nullptr);
}

TEST(DynLibSymbol, MissingSymbolIsReportedWithItsName) {
  OwnedStatus loadStatus;
  void* handle = kxdynlib_load(KXTEST_DYNFX_GAP, kxdynlib_defaultFlags, loadStatus.s);
  ASSERT_NE(handle, nullptr);

  OwnedStatus status;
  // The gap build has no fx_three, so this lookup fails.
  EXPECT_EQ(kxdynlib_getSymbol(handle, "fx_three", status.s), nullptr);
  EXPECT_EQ(status.s.code, -52005);
  const LoaderDetail detail = splitLoaderDetail(status.text());
  EXPECT_EQ(detail.fixed, symbolDetail("fx_three")) << status.text();
  EXPECT_NE(detail.linkerMessage.find("fx_three"), std::string::npos) << detail.linkerMessage;
  EXPECT_EQ(dlerror(), nullptr);
  kxdynlib_unload(handle);
}

TEST(DynLibSymbol, NullHandleOrNameIsAFailureNotAGlobalLookup) {
  // A failed load leaves a NULL handle; looking up through it must not find another
  // library's function of the same name.
  OwnedStatus status;
  EXPECT_EQ(kxdynlib_getSymbol(nullptr, "malloc", status.s), nullptr);
  EXPECT_EQ(status.s.code, -52005);
  EXPECT_EQ(splitLoaderDetail(status.text()).fixed, symbolDetail("malloc")) << status.text();

  OwnedStatus nameStatus;
  // A null name is reported as an empty symbol name in the detail.
  EXPECT_EQ(kxdynlib_getSymbol(RTLD_DEFAULT, nullptr, nameStatus.s), nullptr);
  EXPECT_EQ(nameStatus.s.code, -52005);
  EXPECT_EQ(splitLoaderDetail(nameStatus.text()).fixed, symbolDetail("")) << nameStatus.text();

  // dlopen(NULL) would give the main program.
  OwnedStatus pathStatus;
  EXPECT_EQ(kxdynlib_load(nullptr, kxdynlib_defaultFlags, pathStatus.s), nullptr);
  EXPECT_EQ(pathStatus.s.code, -52005);
  // The detail shows the null path as an empty string.
  EXPECT_EQ(splitLoaderDetail(pathStatus.text()).fixed, loadDetail("")) << pathStatus.text();
}

TEST(DynLibBind, EverySymbolIsTriedAndTheFirstFailureIsKept) {
  // 0x1 marks a slot never written, telling it apart from one set to null.
  void* const kUnset = reinterpret_cast<void*>(0x1);
  struct Case {
    const char* library;
    const char* prefix;
    const char* suffix;
    const char* names[6];
    int32_t expectedCode;
    const char* failingSymbol;  // named in the overall detail
    bool bound[6];
  };
  // Cases: the gap build with no affixes; the full build with prefix "fx_"; the gap build missing
  // fx_three and fx_nope, where the first failure, fx_three, is the one named; and the full build
  // with suffix "_x", where no name exists and fx_one_x, tried first, is named.
  const Case cases[] = {
      {KXTEST_DYNFX_GAP,
       "",
       "",
       {"fx_one", "fx_two", "fx_three", "fx_four", "fx_five", "fx_six"},
       -52005,
       "fx_three",
       {true, true, false, true, true, true}},
      {KXTEST_DYNFX_FULL,
       "fx_",
       "",
       {"one", "two", "three", "four", "five", "six"},
       0,
       nullptr,
       {true, true, true, true, true, true}},
      {KXTEST_DYNFX_GAP,
       "fx_",
       "",
       {"one", "two", "three", "four", "nope", "six"},
       -52005,
       "fx_three",
       {true, true, false, true, false, true}},
      {KXTEST_DYNFX_FULL,
       "fx",
       "_x",
       {"_one", "_two", "_three", "_four", "_five", "_six"},
       -52005,
       "fx_one_x",
       {false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library) + " " + c.prefix + "*" + c.suffix);
    OwnedStatus overall;
    void* handle = kxdynlib_load(c.library, kxdynlib_defaultFlags, overall.s);
    ASSERT_NE(handle, nullptr);
    void* slots[6];
    kxdynlib_SymbolEntry entries[6];
    for (int i = 0; i < 6; ++i) {
      slots[i] = kUnset;
      entries[i] = {c.names[i], &slots[i]};
    }
    // Each looked-up name is prefix, then name, then suffix, e.g. "fx" + "_one" + "_x" gives
    // "fx_one_x".
    kxdynlib_bindSymbols(handle, entries, c.prefix, c.suffix, overall.s);

    EXPECT_EQ(overall.s.code, c.expectedCode);
    if (c.failingSymbol != nullptr) {
      EXPECT_EQ(splitLoaderDetail(overall.text()).fixed, symbolDetail(c.failingSymbol)) << overall.text();
    } else {
      EXPECT_EQ(overall.s.json, nullptr);
    }
    for (int i = 0; i < 6; ++i) {
      if (c.bound[i]) {
        ASSERT_NE(slots[i], nullptr) << i;
        ASSERT_NE(slots[i], kUnset) << i;
        EXPECT_EQ(reinterpret_cast<FixtureFunction>(slots[i])(), i + 1) << i;
      } else {
        // A symbol that is not found sets its slot to null rather than leaving it unset.
        EXPECT_EQ(slots[i], nullptr) << i;
      }
    }
    kxdynlib_unload(handle);
  }
}

TEST(DynLibBind, EarlierErrorStillStoresEverySlotAndKeepsTheFirstFailure) {
  // The overall status already holds a failed load. Every slot is stored anyway: NULL
  // through the failed load's NULL handle (never a global lookup of "malloc"), and what
  // exists bound through a handle that did load.
  void* const kUnset = reinterpret_cast<void*>(0x1);
  struct Case {
    const char* library;  // nullptr: bind through the failed load's handle
    const char* names[3];
    int results[3];  // what the bound function returns; 0: the slot is NULL
  };
  const Case cases[] = {
      {nullptr, {"malloc", "free", "fx_one"}, {0, 0, 0}},
      {KXTEST_DYNFX_GAP, {"fx_one", "fx_three", "fx_six"}, {1, 0, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library != nullptr ? c.library : "failed load");
    OwnedStatus overall;
    // Puts a load failure into the overall status before binding.
    void* handle = kxdynlib_load("/nonexistent/libkxtest_absent.so", kxdynlib_defaultFlags, overall.s);
    ASSERT_EQ(handle, nullptr);
    const std::string before = overall.text();
    OwnedStatus loadStatus;
    if (c.library != nullptr) {
      // A separate status, since a load through the failed overall status would be skipped.
      handle = kxdynlib_load(c.library, kxdynlib_defaultFlags, loadStatus.s);
      ASSERT_NE(handle, nullptr);
    }

    void* slots[3];
    kxdynlib_SymbolEntry entries[3];
    for (int i = 0; i < 3; ++i) {
      slots[i] = kUnset;
      entries[i] = {c.names[i], &slots[i]};
    }
    // Binding with an overall status that already holds an error.
    kxdynlib_bindSymbols(handle, entries, "", "", overall.s);

    EXPECT_EQ(overall.s.code, -52005);
    EXPECT_EQ(overall.text(), before);  // the load failure stays the one reported
    for (int i = 0; i < 3; ++i) {
      if (c.results[i] != 0) {
        ASSERT_NE(slots[i], nullptr) << i;
        ASSERT_NE(slots[i], kUnset) << i;
        EXPECT_EQ(reinterpret_cast<FixtureFunction>(slots[i])(), c.results[i]) << i;
      } else {
        EXPECT_EQ(slots[i], nullptr) << i;
      }
    }
    kxdynlib_unload(handle);
  }
}

TEST(DynLibFormat, SymbolNameIsJoinedAndCutTo255) {
  // Eight spare bytes past kxdynlib_symbolNameSize, filled with 'Z', show any write beyond that
  // size.
  char buffer[kxdynlib_symbolNameSize + 8];
  struct Case {
    std::string prefix, name, suffix, expected;
  };
  const std::string a(100, 'a'), b(150, 'b'), c(50, 'c');
  const Case cases[] = {
      {"", "fx_one", "", "fx_one"},
      {"pre_", "name", "_v2", "pre_name_v2"},
      {a, b, c, (a + b + c).substr(0, 255)},
      {std::string(300, 'n'), "", "", std::string(255, 'n')},
  };
  for (const Case& k : cases) {
    memset(buffer, 'Z', sizeof buffer);
    formatSymbolName(buffer, k.prefix.c_str(), k.name.c_str(), k.suffix.c_str());
    EXPECT_EQ(std::string(buffer), k.expected);
    // The output, terminator included, stays within the first kxdynlib_symbolNameSize bytes.
    for (size_t i = kxdynlib_symbolNameSize; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z') << i;
  }
  memset(buffer, 'Z', sizeof buffer);
  // A null prefix and suffix count as empty.
  formatSymbolName(buffer, nullptr, "mid", nullptr);
  EXPECT_STREQ(buffer, "mid");
}

}  // namespace
