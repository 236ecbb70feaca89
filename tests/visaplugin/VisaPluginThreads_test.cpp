// A block transfer still running while another thread closes its session: the close returns
// at once, the transfer completes, and the device closes only when it has returned. A process
// that exits while a thread is inside a transfer ends cleanly; sessions still open at exit or
// unload are closed.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/base/ChildExitSupport.h"
#include "tests/visaplugin/VisaTestSupport.h"

namespace {

class VisaPluginThreads : public kxvisatest::VisaFixture {};

TEST_F(VisaPluginThreads, CloseDuringATransferWaitsForIt) {
  const std::string path = addDevice("dev0", 3, 0, 0);
  model->setSpace(0, 1, 0, 8, 8);
  model->fill(0, 0, {5, 6, 7, 8});
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, released = false;
  model->setTransferHook([&] {
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return released; });
  });
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  void* session = open(3, 0, 0);
  ASSERT_NE(session, nullptr);

  uint8_t buffer[4] = {};
  int32_t result = -1;
  std::thread transfer([&] { result = ppi.PpiBlockRead(session, 0, 0, 0, 0, 0, buffer, 4, 0); });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  EXPECT_EQ(ppi.PpiClose(session), 0);
  EXPECT_EQ(methodsOn(path), (std::vector<uint8_t>{0}));  // still open while the read runs
  EXPECT_EQ(ppi.PpiClose(session), kxvisatest::code(0xBFFF000E));
  {
    std::lock_guard<std::mutex> lock(m);
    released = true;
  }
  cv.notify_all();
  transfer.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{5, 6, 7, 8}));
  EXPECT_EQ(methodsOn(path), (std::vector<uint8_t>{0, 2, 4}));
}

// A process's main thread exits while another thread keeps reading: the exit's clean-up runs
// beside reads that go on until the process ends, each of which either finds its session or,
// once the exit has closed it, is told that the session is gone.
class VisaPluginExit : public kxvisatest::VisaFixture {
 protected:
  void SetUp() override {}  // each child loads the library itself

 public:  // for the exit handler
  // 0 when every session on `paths_` sent one closeSession and no device file is still open.
  int allClosed() const {
    for (const std::string& path : paths_) {
      const std::vector<uint8_t> methods = methodsOn(path);
      const auto opened = std::count(methods.begin(), methods.end(), 0);
      if (opened == 0 || std::count(methods.begin(), methods.end(), 4) != opened || methods.back() != 4) return 5;
      if (sim.descriptorsOpenOn(path) != 0) return 6;
    }
    return 0;
  }

 protected:
  std::vector<std::string> paths_;
};

TEST_F(VisaPluginExit, ExitWhileAThreadReadsEndsCleanly) {
  void* session = nullptr;
  kxtest::expectCleanExitsWhileWorking(
      [&] {
        VisaFixture::SetUp();
        if (HasFailure()) return 2;
        addDevice("dev0", 3, 0, 0);
        model->setSpace(0, 1, 0, 8, 8);
        if (ppi.PpiInitializePlugin() != 0 || ppi.PpiOpen(0, 3, 0, 0, &session) != 0) return 3;
        return 0;
      },
      [&] {
        const int32_t result = probe(session);
        return result == 0 || result == kxvisatest::code(0xBFFF000E) ? 0 : 4;
      });
}

// Sessions opened and never closed by the host: when the process exits, or when the host
// unloads the library, each sends closeSession and then closes its device file. A closeSession
// that reached the simulated driver came before the close, which ends its answers.
TEST_F(VisaPluginExit, SessionsStillListedAreClosedAtExitAndAtUnload) {
  static VisaPluginExit* self;
  self = this;
  for (const bool unload : {false, true}) {
    SCOPED_TRACE(unload ? "unload" : "exit");
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // Registered before the library is loaded, so it runs after the library's clean-up.
      ::atexit([] { _exit(self->allClosed()); });
      VisaFixture::SetUp();
      if (HasFailure()) _exit(2);
      paths_ = {addDevice("dev0", 3, 0, 0), addDevice("dev1", 4, 0, 0)};
      void* sessions[3] = {};
      if (ppi.PpiInitializePlugin() != 0 || ppi.PpiOpen(0, 3, 0, 0, &sessions[0]) != 0 ||
          ppi.PpiOpen(0, 4, 0, 0, &sessions[1]) != 0 || ppi.PpiOpen(0, 3, 0, 0, &sessions[2]) != 0)
        _exit(3);
      if (sim.descriptorsOpenOn(paths_[0]) != 2) _exit(4);
      if (unload) {
        ppi = kxvisatest::PpiExports();
        if (::dlclose(lib) != 0 || kxmodtest::openDeliverable(RTLD_NOW | RTLD_NOLOAD) != nullptr) _exit(7);
        _exit(allClosed());
      }
      exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "5: a session without its closeSession, 6: a device file left open";
  }
}

// The exit waits a moment for a thread that is looking its session up: every other session is
// closed, even though the lookups hold the mutex again and again. Many rounds, since the exit
// used to give up only when it met a lookup inside the mutex.
TEST_F(VisaPluginExit, ExitBesideAThreadLookingItsSessionUpClosesEveryOtherSession) {
  static decltype(this) self;
  self = this;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // Registered before the library is loaded, so it runs after the library's clean-up.
      ::atexit([] {
        // The busy session's device keeps what the reading thread holds; the other device's
        // two sessions must both be closed.
        const std::vector<uint8_t> methods = self->methodsOn(self->paths_[1]);
        if (std::count(methods.begin(), methods.end(), 4) != 2) _exit(5);
        if (self->sim.descriptorsOpenOn(self->paths_[1]) != 0) _exit(6);
        _exit(0);
      });
      VisaFixture::SetUp();
      if (HasFailure()) _exit(2);
      paths_ = {addDevice("dev0", 3, 0, 0), addDevice("dev1", 4, 0, 0)};
      void* busy = nullptr;
      void* others[2] = {};
      if (ppi.PpiInitializePlugin() != 0 || ppi.PpiOpen(0, 3, 0, 0, &busy) != 0 ||
          ppi.PpiOpen(0, 4, 0, 0, &others[0]) != 0 || ppi.PpiOpen(0, 4, 0, 0, &others[1]) != 0)
        _exit(3);
      std::atomic<int> lookups{0};
      std::thread reader([&] {
        uint16_t vendor = 0;
        for (;;) {
          const int32_t result = ppi.PpiGetDeviceAttribute(busy, 0x3FFF00D9, &vendor);
          if (result != 0 && result != kxvisatest::code(0xBFFF000E)) _exit(4);
          lookups.fetch_add(1);
        }
      });
      reader.detach();  // still looking up when the process ends
      while (lookups.load() < 100) std::this_thread::yield();
      exit(0);
    }
    ASSERT_TRUE(kxtest::endsWithStatusZero(child, 60))
        << "5: a session left without its closeSession, 6: a device file left open";
  }
}

// A child forked from a host with sessions open ends at once and sends nothing: the sessions
// are its parent's, reached through device files the two share, and they still answer once the
// child is gone.
TEST_F(VisaPluginExit, AForkedChildLeavesItsParentsSessionsAlone) {
  kxtest::armChildExitCheck();  // before the load, so it runs after the library's exit work
  VisaFixture::SetUp();
  ASSERT_FALSE(HasFailure());
  paths_ = {addDevice("dev0", 3, 0, 0), addDevice("dev1", 4, 0, 0)};
  model->setSpace(0, 1, 0, 8, 8);
  ASSERT_EQ(ppi.PpiInitializePlugin(), 0);
  void* sessions[3] = {open(3, 0, 0), open(4, 0, 0), open(3, 0, 0)};
  const size_t calls = sim.callCount();

  kxtest::expectForkedChildExitsCleanly([this] {
    const size_t before = sim.callCount();
    kxtest::childExitCheck() = [this, before] { return sim.callCount() == before ? 0 : 5; };
    return 0;
  });
  EXPECT_EQ(sim.callCount(), calls);
  for (void* session : sessions) EXPECT_EQ(probe(session), 0);
  EXPECT_EQ(sim.descriptorsOpenOn(paths_[0]), 2);
  EXPECT_EQ(sim.descriptorsOpenOn(paths_[1]), 1);
  for (void* session : sessions) EXPECT_EQ(ppi.PpiClose(session), 0);
  EXPECT_EQ(methodsOn(paths_[0]), (std::vector<uint8_t>{0, 0, 2, 2, 4, 4}));
}

}  // namespace
