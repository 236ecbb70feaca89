// A block transfer still running while another thread closes its session: the close returns
// at once, the transfer completes, and the device closes only when it has returned. A process
// that exits while a thread is inside a transfer ends cleanly.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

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

// A child process's main thread exits while another thread keeps reading: the exit's clean-up
// runs beside reads that go on until the process ends, each of which must still find its
// session. Rounds differ in how many reads come first, so the exit meets the reader at
// different points. The child loads the library itself: threads the library started in the
// parent would not exist in it.
class VisaPluginExit : public kxvisatest::VisaFixture {
 protected:
  void SetUp() override {}
};

TEST_F(VisaPluginExit, ExitWhileAThreadReadsEndsCleanly) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // The child reports through its exit status only.
      VisaFixture::SetUp();
      if (HasFailure()) _exit(2);
      addDevice("dev0", 3, 0, 0);
      model->setSpace(0, 1, 0, 8, 8);
      if (ppi.PpiInitializePlugin() != 0) _exit(3);
      void* session = nullptr;
      if (ppi.PpiOpen(0, 3, 0, 0, &session) != 0) _exit(3);
      std::atomic<int> reads{0};
      std::thread reader([&] {
        for (;;) {
          if (probe(session) != 0) _exit(4);
          reads.fetch_add(1);
        }
      });
      while (reads.load() < 1 + round * 32) std::this_thread::yield();
      exit(0);  // the reader is still running: never joined
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "4: a read failed; other codes: a failed set-up or a sanitizer";
  }
}

}  // namespace
