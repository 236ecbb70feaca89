/*
 * Tests two text helpers that report failure by throwing an exception carrying a status code.
 * copyStringToBuffer always reports the text length and copies only when the text and its
 * terminator fit; a null buffer turns it into a size query. loadTextOrFile either returns the
 * given text or reads a whole file into a new NUL-terminated allocation, which replaces the
 * caller's buffer only on success. The file tests work in a temporary directory, count open
 * descriptors to catch leaks and, under AddressSanitizer, check exact allocation sizes.
 */
#include "platform/base/ZelText.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's allocator interface (not every compiler ships the header).
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

#include "platform/error/Exception.h"

namespace {

TEST(CopyStringToBuffer, CopiesOnlyWhenTheTextAndItsNulFit) {
  struct Case {
    uint32_t size;
    bool fits;
  };
  // "abcde" needs 6 bytes with its NUL, so sizes 0 and 5 must throw while 6 and 7 must copy.
  for (const Case c : {Case{0, false}, Case{5, false}, Case{6, true}, Case{7, true}}) {
    SCOPED_TRACE(c.size);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    int32_t length = -1;
    if (c.fits) {
      kxzel::copyStringToBuffer("abcde", buffer, c.size, &length);
      // Bytes beyond the terminator keep their 'x' fill, so only length + 1 bytes are written.
      EXPECT_EQ(std::memcmp(buffer, "abcde\0xx", 8), 0);
    } else {
      try {
        kxzel::copyStringToBuffer("abcde", buffer, c.size, &length);
        ADD_FAILURE() << "no exception";
      } catch (const kxerr::Exception& e) {
        EXPECT_EQ(e.status.code, -63080);
        EXPECT_STREQ(e.what(), "");
      }
      // A refused copy writes nothing, not even a partial prefix.
      EXPECT_EQ(std::memcmp(buffer, "xxxxxxxx", 8), 0);
    }
    EXPECT_EQ(length, 5);  // reported in every case
  }
}

TEST(CopyStringToBuffer, NullBufferIsASizeQuery) {
  int32_t length = -1;
  kxzel::copyStringToBuffer("abcde", nullptr, 0, &length);
  EXPECT_EQ(length, 5);
  kxzel::copyStringToBuffer("abcde", nullptr, 0, nullptr);
  char buffer[1] = {'x'};
  // A null text counts as empty: length 0, and only the terminator is written.
  kxzel::copyStringToBuffer(nullptr, buffer, 1, &length);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buffer[0], '\0');
}

// Counts the entries under /proc/self/fd, including the dot entries and the listing's own
// descriptor. Only the difference between two calls is compared, so these constant extras cancel
// out.
int openDescriptorCount() {
  int n = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir) != nullptr) ++n;
  closedir(dir);
  return n;
}

class LoadTextOrFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created directory's name.
    char pattern[] = "/tmp/kxzeltextXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Frees whatever buffer_ points to by now: the initial allocation, or one that loadTextOrFile
    // put in its place.
    std::free(buffer_);
    std::remove((dir_ + "/f").c_str());
    rmdir(dir_.c_str());
  }
  std::string write(const std::string& content) {
    const std::string path = dir_ + "/f";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
  }
  static void expectAllocated(const char* p, size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__sanitizer_get_allocated_size(p), n);
#else
    (void)p;
    (void)n;
#endif
  }

  std::string dir_;
  // A malloc'd buffer, so the tests can see whether it gets replaced and TearDown can free it.
  char* buffer_ = static_cast<char*>(std::malloc(4));  // the caller's previous buffer
};

TEST_F(LoadTextOrFile, TextIsReturnedUnchanged) {
  const char* text = "<xml/>";
  char* before = buffer_;
  // With the flag false, the second argument is the text itself and is returned as given; the
  // buffer pointer stays unchanged.
  EXPECT_EQ(kxzel::loadTextOrFile(false, text, &buffer_, -63101), text);
  EXPECT_EQ(buffer_, before);
}

TEST_F(LoadTextOrFile, ReadsWholeFilesAndReplacesTheBuffer) {
  const int descriptors = openDescriptorCount();
  for (const std::string& content : {std::string(), std::string("line1\nline2\n\x01\xff", 14)}) {
    SCOPED_TRACE(content.size());
    const std::string path = write(content);
    const char* text = kxzel::loadTextOrFile(true, path.c_str(), &buffer_, -63101);
    ASSERT_EQ(text, buffer_);
    EXPECT_EQ(std::string(text, content.size()), content);
    EXPECT_EQ(text[content.size()], '\0');
    // The allocation is exactly size + 1, the contents plus a terminator, so no slack is left.
    expectAllocated(text, content.size() + 1);
  }
  EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST_F(LoadTextOrFile, FailuresThrowTheGivenCodeAndKeepTheCallersBuffer) {
  std::strcpy(buffer_, "old");
  const int descriptors = openDescriptorCount();
  const std::string missing = dir_ + "/missing";
  // A missing file, a directory and a null path must each fail with the code the caller passed.
  for (const char* path : {missing.c_str(), dir_.c_str(), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(path != nullptr ? path : "NULL");
    char* before = buffer_;
    try {
      kxzel::loadTextOrFile(true, path, &buffer_, -63101);
      ADD_FAILURE() << "no exception";
    } catch (const kxerr::Exception& e) {
      EXPECT_EQ(e.status.code, -63101);
    }
    ASSERT_EQ(buffer_, before);
    EXPECT_STREQ(buffer_, "old");  // still valid (ASan checks the read)
  }
  EXPECT_EQ(openDescriptorCount(), descriptors);
  const std::string path = write("x");
  // A null buffer pointer with a readable file still throws; the code passed, -7, is not checked
  // here.
  EXPECT_THROW(kxzel::loadTextOrFile(true, path.c_str(), nullptr, -7), kxerr::Exception);
}

}  // namespace
