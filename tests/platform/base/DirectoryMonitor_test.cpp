/*
 * Tests kxafa::DirectoryMonitor on a fresh temporary directory per test. A quiet wait times out
 * with kxapalerr_operationTimedOut and a JSON detail naming the requested time, leaving the
 * caller's index alone; a created file ends a wait with watch index 0; cancel ends a blocked wait
 * and makes every later wait return false with no error; a missing directory throws
 * kxapalerr_osFault carrying errno's code and text. Each monitor opens three close-on-exec
 * descriptors and closes all of them at destruction.
 */
#include "platform/base/DirectoryMonitor.h"

#include <cjson/cJSON.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "platform/error/Exception.h"

namespace {

std::string makeTempDir() {
  const char* base = getenv("TMPDIR");
  // TMPDIR is used when set and not empty, otherwise /tmp; mkdtemp rewrites the XXXXXX in place,
  // hence the writable buffer.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kxdirmon.XXXXXX";
  char* made = mkdtemp(pattern.data());
  // An empty string on failure is what SetUp asserts against.
  return made != nullptr ? std::string(made) : std::string();
}

void createFile(const std::string& path) {
  // The file stays empty: its creation alone is the change the monitor must report.
  const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path;
  close(fd);
}

class DirectoryMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTempDir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // Only direct entries are removed, which covers the plain files these tests create; rmdir is
    // tried even if the directory cannot be opened.
    if (DIR* d = opendir(dir_.c_str())) {
      while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
          unlink((dir_ + "/" + e->d_name).c_str());
      }
      closedir(d);
    }
    rmdir(dir_.c_str());
  }
  std::string dir_;
};

// Parsed member `outer`.`inner` of a status's detail.
const cJSON* member(cJSON* root, const char* outer, const char* inner) {
  const cJSON* o = cJSON_GetObjectItemCaseSensitive(root, outer);
  // With no inner name the outer member itself is returned; a missing outer member gives null,
  // because cJSON returns null when looking up in a null object.
  return inner != nullptr ? cJSON_GetObjectItemCaseSensitive(o, inner) : o;
}

TEST_F(DirectoryMonitorTest, QuietDirectoryTimesOutWithTheRequestedTime) {
  kxafa::DirectoryMonitor monitor(dir_.c_str());
  kxerr_Status status = kxerr::freshStatus();
  // 77 is a sentinel: it stays only if the wait does not write the index.
  uint32_t index = 77;
  EXPECT_FALSE(monitor.wait(100, &index, status));
  EXPECT_EQ(status.code, kxapalerr_operationTimedOut);
  EXPECT_EQ(index, 77u);
  ASSERT_NE(status.json, nullptr);
  cJSON* root = cJSON_Parse(status.json);
  ASSERT_NE(root, nullptr) << status.json;
  EXPECT_STREQ(cJSON_GetStringValue(member(root, "error_constant", nullptr)), "kxapalerr_operationTimedOut");
  EXPECT_STREQ(cJSON_GetStringValue(member(root, "component", nullptr)), KXAPAL_COMPONENT);
  const cJSON* requested = member(root, "kxafa_debug", "requested_timeout_ms");
  ASSERT_TRUE(cJSON_IsNumber(requested)) << status.json;
  // The detail carries the 100 ms that was asked for.
  EXPECT_EQ(requested->valuedouble, 100);
  cJSON_Delete(root);

  // A status that already holds an error makes the wait a no-op.
  EXPECT_FALSE(monitor.wait(0, &index, status));
  EXPECT_EQ(status.code, kxapalerr_operationTimedOut);
  kxerr::releaseStatus(status);
}

TEST_F(DirectoryMonitorTest, CreatedFileEndsTheWaitWithItsWatch) {
  // Short names fit the first read; a long one needs the buffer to grow.
  for (const char* name : {"a", "a-name-longer-than-the-first-read-buffer.txt"}) {
    kxafa::DirectoryMonitor monitor(dir_.c_str());
    createFile(dir_ + "/" + name);
    kxerr_Status status = kxerr::freshStatus();
    uint32_t index = 77;
    // The file exists before the wait begins, so the event is already queued; 20000 ms only bounds
    // a failure.
    EXPECT_TRUE(monitor.wait(20000, &index, status)) << name;
    EXPECT_EQ(status.code, 0);
    // Index 0 is the monitor's single watch.
    EXPECT_EQ(index, 0u);
    kxerr::releaseStatus(status);
  }
}

TEST_F(DirectoryMonitorTest, ChangeWakesAThreadBlockedWithoutTimeout) {
  kxafa::DirectoryMonitor monitor(dir_.c_str());
  bool changed = false;
  uint32_t index = 77;
  // waitForChange has no time-out, so only the file created below can end it.
  std::thread waiter([&] { changed = monitor.waitForChange(&index); });
  createFile(dir_ + "/new");
  // The join hangs if the change does not wake the blocked thread.
  waiter.join();
  EXPECT_TRUE(changed);
  EXPECT_EQ(index, 0u);
}

TEST_F(DirectoryMonitorTest, CancelEndsABlockedWaitAndEveryLaterOne) {
  kxafa::DirectoryMonitor monitor(dir_.c_str());
  bool changed = true;
  std::thread waiter([&] { changed = monitor.waitForChange(); });
  // Cancel may come before or after the thread blocks; either way the wait must end with false.
  monitor.cancel();
  waiter.join();
  EXPECT_FALSE(changed);

  // A change that is pending after cancel must still not make a wait succeed.
  createFile(dir_ + "/after-cancel");
  for (int i = 0; i < 2; ++i) {
    kxerr_Status status = kxerr::freshStatus();
    // No time-out and a null index: with the monitor cancelled, the wait returns false without
    // blocking and without an error.
    EXPECT_FALSE(monitor.wait(kxafa::DirectoryMonitor::kNoTimeout, nullptr, status));
    EXPECT_EQ(status.code, 0);
    kxerr::releaseStatus(status);
  }
}

TEST_F(DirectoryMonitorTest, CancelBeforeWaitReturnsAtOnce) {
  kxafa::DirectoryMonitor monitor(dir_.c_str());
  monitor.cancel();
  kxerr_Status status = kxerr::freshStatus();
  // Cancelled before any wait, waitForever returns false at once and leaves the status without an
  // error.
  EXPECT_FALSE(monitor.waitForever(nullptr, status));
  EXPECT_EQ(status.code, 0);
  EXPECT_FALSE(monitor.waitForChange());
}

TEST_F(DirectoryMonitorTest, MissingDirectoryThrowsOsFaultWithErrnoDetail) {
  const std::string missing = dir_ + "/not-there";
  try {
    kxafa::DirectoryMonitor monitor(missing.c_str());
    FAIL() << "no exception";
  } catch (const kxerr::Exception& e) {
    EXPECT_EQ(e.status.code, kxapalerr_osFault);
    // The exception's text is the JSON detail itself.
    cJSON* root = cJSON_Parse(e.what());
    ASSERT_NE(root, nullptr) << e.what();
    EXPECT_STREQ(cJSON_GetStringValue(member(root, "error_constant", nullptr)), "kxapalerr_osFault");
    EXPECT_STREQ(cJSON_GetStringValue(member(root, "component", nullptr)), KXAPAL_COMPONENT);
    EXPECT_STREQ(cJSON_GetStringValue(member(root, "internal_error", "api")), "errno");
    const cJSON* code = member(root, "internal_error", "code");
    ASSERT_TRUE(cJSON_IsNumber(code)) << e.what();
    // The directory's absence gives ENOENT, and the detail holds both its number and strerror's
    // text.
    EXPECT_EQ(code->valueint, ENOENT);
    EXPECT_STREQ(cJSON_GetStringValue(member(root, "internal_error", "string")), strerror(ENOENT));
    cJSON_Delete(root);
  }
}

// Lists the process's open descriptors through /proc/self/fd, leaving out the one opendir uses,
// which would otherwise differ between calls.
std::set<int> openDescriptors() {
  std::set<int> fds;
  if (DIR* d = opendir("/proc/self/fd")) {
    const int own = dirfd(d);
    while (dirent* e = readdir(d)) {
      // Skips "." and "..".
      if (e->d_name[0] == '.') continue;
      const int fd = atoi(e->d_name);
      if (fd != own) fds.insert(fd);
    }
    closedir(d);
  }
  return fds;
}

TEST_F(DirectoryMonitorTest, DescriptorsAreCloseOnExecAndReleased) {
  const std::set<int> before = openDescriptors();
  {
    kxafa::DirectoryMonitor monitor(dir_.c_str());
    const std::set<int> during = openDescriptors();
    int added = 0;
    for (int fd : during) {
      if (before.count(fd) != 0) continue;
      ++added;
      // Each descriptor the monitor added must carry FD_CLOEXEC.
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd;
    }
    EXPECT_EQ(added, 3);  // inotify and both pipe ends
  }
  // Destruction closes every added descriptor, leaving exactly the earlier set.
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
