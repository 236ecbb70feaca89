/*
 * Checks that the pool thread limit is read from a fixed settings path. A simulated driver's
 * interposer redirects file calls into a private root, and the test confirms that the real system
 * path stays unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "platform/base/RuntimeToggles.h"
#include "standins/driver/SimDriver.h"

namespace {

constexpr const char* kTogglePath = "/var/local/quorvex/systemsettings/kxrf_features.ini";

// Asks the kernel directly, past the interposer.
bool realPathExists(const char* path) {
  struct stat info;
  // A raw syscall bypasses the libc wrappers the interposer hooks, so this sees the real
  // filesystem.
  return syscall(SYS_newfstatat, AT_FDCWD, path, &info, 0) == 0;
}

TEST(SystemToggleFile, PoolLimitComesFromTheFixedPath) {
  kxsim::SimDriver sim;
  ASSERT_TRUE(kxsim::interposerReached()) << "calls would reach the real /var/local";
  // Recorded so the final check compares against the real prior state instead of assuming the file
  // is absent.
  const bool realFileBefore = realPathExists(kTogglePath);

  // No file in the root: the default, and the missing file is reported.
  EXPECT_EQ(runtime_toggles::readPoolThreadLimit(), -1);
  {
    nKXAPALS100::tStatus status;
    runtime_toggles::SystemSettingsAccessor accessor(status);
    runtime_toggles::IntRuntimeToggles toggles(accessor);
    toggles.init("kxrf", "features.ini", "quorvex", status);
    int value = 0;
    toggles.getValue("UpperBoundValueOfThreadsInPool", -1, &value, status);
    EXPECT_EQ(value, -1);
    // The default comes back, yet the status still records the missing file as -22.
    EXPECT_EQ(status.code, -22);
  }

  sim.makeDirectories("/var/local/quorvex/systemsettings");
  // The file name is init's first two arguments joined by an underscore, and the section name is
  // that prefix followed by the key.
  sim.writeFile(kTogglePath, "[kxrfUpperBoundValueOfThreadsInPool]\nValue = 3\n");
  EXPECT_EQ(runtime_toggles::readPoolThreadLimit(), 3);

  EXPECT_EQ(realPathExists(kTogglePath), realFileBefore) << "the real system path was touched";
}

}  // namespace
