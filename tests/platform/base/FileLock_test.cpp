#include "platform/base/FileLock.h"

#include <cjson/cJSON.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/error/Exception.h"

namespace {

// Next byte from the pipe within `ms`, or 0 when none came.
char readByte(int fd, int ms) {
  pollfd p = {fd, POLLIN, 0};
  if (poll(&p, 1, ms) != 1) return 0;
  char c = 0;
  return read(fd, &c, 1) == 1 ? c : 0;
}

// The parent holds the lock; a second process (with its own open of the file)
// must block in lock until the parent lets go by `unlock` or by closing the file.
TEST(FileLock, SecondProcessWaitsUntilTheHolderLetsGo) {
  for (const bool byClose : {false, true}) {
    char path[] = "/tmp/kxfilelock.XXXXXX";
    const int made = mkstemp(path);
    ASSERT_GE(made, 0);
    close(made);

    FILE* file = fopen(path, "r+e");
    ASSERT_NE(file, nullptr);
    kxafa::FileLock holder(file);
    holder.lock();

    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The inherited descriptor shares the parent's lock: only our own open may be used here.
      close(fileno(file));
      close(report[0]);
      FILE* own = fopen(path, "r+e");
      if (own == nullptr) _exit(3);
      int result = 0;
      try {
        kxafa::FileLock second(own);
        if (write(report[1], "r", 1) != 1) _exit(4);
        second.lock();
        if (write(report[1], "L", 1) != 1) _exit(4);
        second.unlock();
      } catch (...) {
        result = 5;
      }
      fclose(own);
      _exit(result);
    }
    close(report[1]);

    EXPECT_EQ(readByte(report[0], 20000), 'r');
    EXPECT_EQ(readByte(report[0], 200), 0) << "second process got the lock while it was held";
    if (byClose) {
      fclose(file);
      file = nullptr;
    } else {
      holder.unlock();
    }
    const char released = readByte(report[0], 20000);
    EXPECT_EQ(released, 'L') << (byClose ? "close" : "unlock") << " did not release";
    if (released != 'L') kill(child, SIGKILL);  // never hang the suite on a failure

    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    close(report[0]);
    if (file != nullptr) fclose(file);
    unlink(path);
  }
}

TEST(FileLock, StreamWithoutDescriptorFailsWithErrnoDetail) {
  char memory[16] = {};
  FILE* inMemory = fmemopen(memory, sizeof memory, "r+");
  ASSERT_NE(inMemory, nullptr);
  for (FILE* stream : {inMemory, static_cast<FILE*>(nullptr)}) {
    kxafa::FileLock lock(stream);
    try {
      lock.lock();
      ADD_FAILURE() << "no exception";
    } catch (const kxerr::Exception& e) {
      EXPECT_EQ(e.status.code, kxapalerr_osFault);
      cJSON* root = cJSON_Parse(e.what());
      ASSERT_NE(root, nullptr) << e.what();
      EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(root, "error_constant")), "kxapalerr_osFault");
      EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(root, "file")), "FileLock.cpp");
      EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(root, "component")), KXAPAL_COMPONENT);
      const cJSON* detail = cJSON_GetObjectItem(root, "internal_error");
      EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(detail, "api")), "errno");
      EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(detail, "code")), EBADF);
      EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(detail, "string")), strerror(EBADF));
      cJSON_Delete(root);
    }
    lock.unlock();  // failing quietly is fine
  }
  fclose(inMemory);
}

}  // namespace
