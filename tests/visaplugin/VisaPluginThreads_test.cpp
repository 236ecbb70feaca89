// A block transfer still running while another thread closes its session: the close returns
// at once, the transfer completes, and the device closes only when it has returned. A process
// that exits while a thread is inside a transfer ends cleanly.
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
// beside reads that go on until the process ends, each of which must still find its session.
class VisaPluginExit : public kxvisatest::VisaFixture {
 protected:
  void SetUp() override {}  // each child loads the library itself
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
      [&] { return probe(session) == 0 ? 0 : 4; });
}

}  // namespace
