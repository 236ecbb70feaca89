// Built twice: with LD_LIBRARY_PATH leading to no relocation library at all, and leading to
// one without its entry point. Either way the defaults hold and nothing reports an error.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/error/Exception.h"
#include "platform/paths/Relocations.h"
#include "platform/paths/StandardPaths.h"

namespace {

// Distinct test names per build: test properties are set by name.
#if KXTEST_LIBRARY_PRESENT
#define KXTEST_SUITE RelocationWithoutEntryPoint
#else
#define KXTEST_SUITE RelocationAbsent
#endif

TEST(KXTEST_SUITE, DefaultsHoldWithoutAnError) {
  // The setting this executable was built for, checked before the table loads anything.
  void* library = dlopen(kxsysq::kRelocationLibrary, RTLD_NOW | RTLD_LOCAL);
#if KXTEST_LIBRARY_PRESENT
  ASSERT_NE(library, nullptr) << "the variant without the entry point should be found";
  EXPECT_EQ(dlsym(library, kxsysq::kRelocationSymbol), nullptr);
  dlclose(library);
#else
  ASSERT_EQ(library, nullptr) << "a relocation library is on the search path";
#endif

  kxerr_Status status = kxerr::freshStatus();
  const kxsysq::RelocationTable& table = kxsysq::getRelocationTable(status);
  EXPECT_EQ(status.code, 0);
  ASSERT_EQ(table.size(), kxsysq::kInstallationDirectoryCount);
  for (size_t i = 0; i < table.size(); ++i) {
    const kxsysq::DirectoryDefault& expected = kxsysq::kInstallationDirectories[i];
    EXPECT_STREQ(table.entry(i).name.c_str(), expected.name);
    EXPECT_STREQ(table.entry(i).currentValue.c_str(), expected.value) << expected.name;
    EXPECT_STREQ(table.entry(i).defaultValue.c_str(), expected.value) << expected.name;
  }

  std::string sharedState;
  EXPECT_NO_THROW(kxsysq::getSharedStateDir(sharedState));
  EXPECT_EQ(sharedState, "/var/lib");
  kxhtl::StatusString multiarch;
  kxsysq::expandMultiarchLibDir(multiarch, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_STREQ(multiarch.c_str(), "/usr/lib/x86_64-linux-gnu");

  // A name the table does not have is the only lookup failure.
  kxhtl::StatusString unknown;
  table.lookup("pkgdatadir", unknown, status);
  EXPECT_EQ(status.code, -52008);
  kxerr::releaseStatus(status);
}

}  // namespace
