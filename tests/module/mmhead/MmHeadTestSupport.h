// Fixture of the mm-wave head tests: the simulated driver with one device file, the
// simulated netlink, and the deliverable loaded by name with its mmhead_ functions.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "mmhead.h"
#include "module/ModuleTestSupport.h"
#include "standins/driver/SimDriver.h"
#include "standins/driver/SimMmHead.h"
#include "standins/driver/SimNetlink.h"

namespace mmheadtest {

struct Exports {
  decltype(&::mmhead_open) open = nullptr;
  decltype(&::mmhead_close) close = nullptr;
  decltype(&::mmhead_registerNotificationCallback) registerCallback = nullptr;

  bool load(void* lib) {
    open = reinterpret_cast<decltype(open)>(dlsym(lib, "mmhead_open"));
    close = reinterpret_cast<decltype(close)>(dlsym(lib, "mmhead_close"));
    registerCallback =
        reinterpret_cast<decltype(registerCallback)>(dlsym(lib, "mmhead_registerNotificationCallback"));
    return open != nullptr && close != nullptr && registerCallback != nullptr;
  }
};

// Threads of this process that carry the reader's name.
inline size_t readerThreads() {
  size_t count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "kx7402hal") ++count;
  }
  closedir(tasks);
  return count;
}

// The reader names itself once it runs, which can be just after the registration that
// started it returned: wait a bounded time for the expected count.
inline size_t readerThreadsSettled(size_t expected) {
  size_t count = readerThreads();
  for (int i = 0; i < 500 && count != expected; ++i) {
    usleep(10000);
    count = readerThreads();
  }
  return count;
}

class MmHeadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::resetNetlink();
    path_ = sim_.addSimulatedInterface("dev0", "varn_kx7402k", "0");
    ASSERT_NO_FATAL_FAILURE(kxmodtest::loadDeliverable(lib_, x_));
  }
  void TearDown() override {
    if (session_ != nullptr) x_.close(session_);
    session_ = nullptr;
    if (lib_ != nullptr) dlclose(lib_);
  }

  void* openSession() {
    void* session = nullptr;
    EXPECT_EQ(x_.open(path_.c_str(), nullptr, &session), 0);
    return session;
  }

  kxsim::SimDriver sim_;
  std::string path_;
  void* lib_ = nullptr;
  void* session_ = nullptr;
  Exports x_;
};

}  // namespace mmheadtest
