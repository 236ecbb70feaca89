/*
 * Tests kxerr exceptions and the status throwers. An exception raised at a site carries its code
 * and a JSON detail naming the constant, file, line and component. Moving an exception hands its
 * JSON buffer over, while copying makes a new one. StatusThrower and ApalStatusThrower throw when
 * their scope ends, for error codes but not for positive warning codes, and stay silent while
 * another exception unwinds. Text built with a caller's allocator is copied into an exception that
 * uses kxerr_defaultRealloc.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/error/Exception.h"

namespace {

TEST(Exception, RaisedAtASiteCarriesTheSiteInItsDetail) {
  try {
    KXERR_RAISE("kx7402hal", kxapalerr_resourceNotFound);
    FAIL();
  } catch (const kxerr::Exception& e) {
    // kxapalerr_resourceNotFound carries code -52006.
    EXPECT_EQ(e.status.code, -52006);
    const std::string json = e.what();
    const std::string expectedHead =
        "{\"error_constant\":\"kxapalerr_resourceNotFound\",\"file\":\"Exception_test.cpp\",\"line\":";
    // Only the head is compared exactly, since the line number depends on where the raise stands.
    // The file appears without its directory.
    EXPECT_EQ(json.compare(0, expectedHead.size(), expectedHead), 0) << json;
    EXPECT_NE(json.find(",\"component\":\"kx7402hal\"}"), std::string::npos) << json;
  }
}

TEST(Exception, CaughtAsEitherBase) {
  EXPECT_THROW(kxzel::throwError(-63080), std::exception);
  EXPECT_THROW(kxzel::throwError(-63080), kxerr::ExceptionBase);
  try {
    kxzel::throwError(-63080);
  } catch (const std::exception& e) {
    // A bare code has no JSON at all, and what() then returns an empty string.
    EXPECT_STREQ(e.what(), "") << "a bare code carries no detail";
    const auto* base = dynamic_cast<const kxerr::ExceptionBase*>(&e);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->status.code, -63080);
    EXPECT_EQ(base->status.json, nullptr);
  }
}

TEST(Exception, MoveHandsTheBufferOver) {
  kxerr::Exception a;
  const kxerr_SourceLocation site = {"A.cpp", 1, nullptr, "x"};
  // Setting a code with a location allocates the JSON buffer in a.status.json.
  kxerr_setCodeWithLocation(&a.status, -1, &site, nullptr);
  char* buffer = a.status.json;
  kxerr::Exception b(std::move(a));
  // The move keeps the same pointer and leaves the source with a null buffer and an empty what().
  EXPECT_EQ(b.status.json, buffer);
  EXPECT_EQ(b.status.code, -1);
  EXPECT_EQ(a.status.json, nullptr);
  EXPECT_STREQ(a.what(), "");

  kxerr::Exception c(b);  // a copy owns its own text
  EXPECT_NE(c.status.json, b.status.json);
  EXPECT_STREQ(c.what(), b.what());
}

TEST(StatusThrower, ThrowsOnlyForErrors) {
  static const kxerr_SourceLocation warningSite = {"W.cpp", 2, nullptr, "warning"};
  EXPECT_NO_THROW({
    kxerr::StatusThrower s;
    kxerr_setCodeWithLocation(&s, 17, &warningSite, nullptr);  // the warning and its text are dropped
  });
  try {
    kxerr::StatusThrower s;
    const kxerr_SourceLocation site = {"E.cpp", 3, "kx7402hal", "kxapalerr_osFault"};
    kxerr_setCodeWithLocation(&s, kxapalerr_osFault, &site, nullptr);
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, -52008);
    EXPECT_STREQ(e.what(),
                 "{\"error_constant\":\"kxapalerr_osFault\",\"file\":\"E.cpp\",\"line\":3,\"component\":\"kx7402hal\"}");
    return;
  }
  FAIL() << "no exception";
}

TEST(StatusThrower, StaysSilentWhileAnotherExceptionPropagates) {
  // The leak checker of the sanitized build verifies that the text is still freed.
  try {
    kxerr::StatusThrower s;
    const kxerr_SourceLocation site = {"E.cpp", 3, nullptr, "x"};
    kxerr_setCodeWithLocation(&s, -1, &site, nullptr);
    throw std::runtime_error("first");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
  try {
    kxerr::ApalStatusThrower s;
    // ApalStatusThrower::setCode takes the code, component, file and line; the JSON from
    // ConvertsThePlatformStatus shows the order.
    s.setCode(-1, "c", "f", 1);
    throw std::runtime_error("first");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "first");
  }
}

// Counts the non-null buffers freed through foreignRealloc.
int gForeignFrees = 0;

// A caller's allocator: a record using it cannot hand its buffer to an exception.
bool foreignRealloc(kxerr_Status* status, uint32_t n) {
  // A request for 0 bytes frees the text and resets the capacity.
  if (n == 0) {
    if (status->json != nullptr) ++gForeignFrees;
    free(status->json);
    status->json = nullptr;
    status->capacity = 0;
    return true;
  }
  // An existing buffer that is already big enough is kept as is.
  if (status->json != nullptr && n <= status->capacity) return true;
  char* buffer = static_cast<char*>(calloc(n, 1));
  if (buffer == nullptr) return false;
  // A new buffer starts from the old text, or from "{}" when there was none.
  strcpy(buffer, status->json != nullptr ? status->json : "{}");
  buffer[n - 1] = 'J';
  free(status->json);
  status->json = buffer;
  status->capacity = n;
  return true;
}

TEST(StatusThrower, ForeignTextIsCopiedIntoTheExceptionAndFreedThroughItsOwnCallback) {
  gForeignFrees = 0;
  const kxerr_SourceLocation site = {"F.cpp", 9, nullptr, "kxapalerr_osFault"};
  try {
    kxerr::StatusThrower s;
    s.reallocJson = &foreignRealloc;
    kxerr_setCodeWithLocation(&s, kxapalerr_osFault, &site, nullptr);
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, -52008);
    // The exception holds its own copy, made with the default allocator; the caller's buffer is
    // released once through foreignRealloc.
    EXPECT_EQ(e.status.reallocJson, &kxerr_defaultRealloc);
    EXPECT_STREQ(e.what(), "{\"error_constant\":\"kxapalerr_osFault\",\"file\":\"F.cpp\",\"line\":9}");
    EXPECT_EQ(gForeignFrees, 1) << "the scope's own text is freed by its own allocator";
    return;
  }
  FAIL() << "no exception";
}

TEST(ApalStatusThrower, ConvertsThePlatformStatus) {
  EXPECT_NO_THROW({
    kxerr::ApalStatusThrower s;
    s.setCode(5, "c", "f", 1);
  });
  try {
    kxerr::ApalStatusThrower s;
    s.setCode(-52031, "kx7402hal", "tInterfaceProxy_kx7402k.h", 812);
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, -52031);
    // A platform status carries no error_constant, only file, line and component.
    EXPECT_STREQ(e.what(), "{\"file\":\"tInterfaceProxy_kx7402k.h\",\"line\":812,\"component\":\"kx7402hal\"}");
    return;
  }
  FAIL() << "no exception";
}

TEST(Exception, ThrowAtSiteWithDetailAddsMembersOnlyWhenTaken) {
  try {
    KXERR_RAISE_WITH("kx7402hal", kxapalerr_invalidParameter, [](kxerr_Status& s) {
      // The lambda gets the status before it is thrown. The member it adds appears just before the
      // closing brace.
      char* cursor = kxerr_getJsonCursor(&s, 2);
      kxerr_addStringMember(&s, cursor, "extra", "yes");
    });
  } catch (const kxerr::Exception& e) {
    EXPECT_NE(std::string(e.what()).find(",\"extra\":\"yes\"}"), std::string::npos) << e.what();
  }
}

}  // namespace
