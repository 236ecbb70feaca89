// The gate between sessions on several threads: a download waits for a running interrupt
// wait and keeps new readers out until it is done, while the raw register calls, the state
// query and run still get through; state, register and FIFO calls of one session run while
// other sessions attach other bitfiles; mapped regions come and go from any thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fpga/device/FpgaSessionSupport.h"

namespace {

using kxzel::user::Session;

class FpgaThreads : public kxfpgatest::FpgaFixture {};

TEST_F(FpgaThreads, ADownloadWaitsForARunningInterruptWaitAndKeepsNewReadersOut) {
  auto waiter = open(kxfpgatest::makeBitfile());
  configurer_->markConfigured = false;
  auto downloader = open(kxfpgatest::makeBitfile());
  auto reader = open(kxfpgatest::makeBitfile());

  std::atomic<bool> waitReturned{false}, downloadDone{false}, readerDone{false};
  std::thread waiting([&] {
    bool timedOut = true;
    EXPECT_EQ(waiter->waitOnIrqs(0x1, Session::kWaitForever, &timedOut), 0x1u);
    waitReturned = true;
  });
  while (model_.waitingNow(path_) == 0) std::this_thread::yield();

  const std::vector<uint8_t> bitstream = {0xB1, 0x75};
  std::thread downloading([&] {
    downloader->download(bitstream.data(), bitstream.size());
    downloadDone = true;
  });
  while (!fpga_->getGate().isWriterPending()) std::this_thread::yield();

  std::thread readers([&] {
    reader->acknowledgeIrqs(0x1);  // reader side: must wait for the writer
    readerDone = true;
  });
  // Several slices of the wait go by; neither the download nor the new reader gets in.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_FALSE(downloadDone);
  EXPECT_FALSE(readerDone);
  EXPECT_TRUE(callsOf(12).empty());

  model_.raiseInterrupts(path_, 0x1);
  waiting.join();
  downloading.join();
  readers.join();
  EXPECT_TRUE(waitReturned && downloadDone && readerDone);

  // In the driver: the download came before the acknowledge's register write.
  size_t downloadAt = 0, acknowledgeAt = 0;
  const std::vector<kxsim::CallRecord> calls = sim_.calls();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].method == 12) downloadAt = i + 1;
    if (calls[i].method == 23) acknowledgeAt = i + 1;
  }
  ASSERT_NE(downloadAt, 0u);
  EXPECT_LT(downloadAt, acknowledgeAt);
  EXPECT_EQ(model_.raisedInterrupts(path_), 0u);
}

// Thread A waits for an interrupt without limit, thread B's writer-side call waits for A, and
// thread C's call, which takes no side of the gate, must return meanwhile: C may be the very
// write that raises A's interrupt.
TEST_F(FpgaThreads, CallsWithoutTheGateGetPastAWriterWaitingForAnInterruptWait) {
  auto waiter = open(kxfpgatest::makeBitfile());
  configurer_->markConfigured = false;
  auto writer = open(kxfpgatest::makeBitfile());
  auto caller = open(kxfpgatest::makeBitfile());
  int32_t count = 0;
  caller->findRegister("Count", -1, &count);
  const uint32_t offset = static_cast<uint32_t>(count);
  const std::vector<uint8_t> bitstream = {0xB1, 0x75};

  const struct {
    const char* name;
    std::function<void()> call;
  } writers[] = {
      {"download", [&] { writer->download(bitstream.data(), bitstream.size()); }},
      {"abort", [&] { writer->abort(); }},
  };
  const struct {
    const char* name;
    std::function<void()> call;
  } ungated[] = {
      {"write32", [&] { caller->write32(offset, 7); }},
      {"read32", [&] { caller->read32(offset); }},
      {"readBlock", [&] { uint32_t block[2] = {}; caller->readBlock(offset, block, sizeof block, 4, 0); }},
      {"writeBlock", [&] { const uint32_t block[2] = {1, 2}; caller->writeBlock(offset, block, sizeof block, 4, 0); }},
      {"getFpgaState", [&] { caller->getFpgaState(); }},
      {"run", [&] { bool wasRunning = false; caller->run(0, &wasRunning); }},
  };
  for (const auto& pending : writers) {
    for (const auto& call : ungated) {
      SCOPED_TRACE(std::string(pending.name) + " pending, " + call.name);
      std::thread waiting([&] {
        bool timedOut = true;
        EXPECT_EQ(waiter->waitOnIrqs(0x1, Session::kWaitForever, &timedOut), 0x1u);
      });
      while (model_.waitingNow(path_) == 0) std::this_thread::yield();
      std::thread writing([&] { EXPECT_NO_THROW(pending.call()); });
      while (!fpga_->getGate().isWriterPending()) std::this_thread::yield();

      std::atomic<bool> returned{false};
      std::thread calling([&] {
        EXPECT_NO_THROW(call.call());
        returned = true;
      });
      // Bounded: a call that queues behind the writer fails here instead of hanging.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!returned && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(returned) << "the call waited for the writer";
      EXPECT_TRUE(fpga_->getGate().isWriterPending()) << "the writer got in before the wait returned";

      model_.raiseInterrupts(path_, 0x1);
      waiting.join();
      writing.join();
      calling.join();
      waiter->acknowledgeIrqs(0x1);  // the next round's wait waits again
    }
  }
}

// Each open of the other session attaches a bitfile other than the one before, so the
// device's record, its accessor and its FIFO objects are rebuilt under the writer side while
// the first session's calls read them.
TEST_F(FpgaThreads, StateAndRegisterCallsRunWhileOtherSessionsAttachBitfilesInTurn) {
  auto looping = open(kxfpgatest::makeBitfile());
  configurer_->markConfigured = false;
  const char* const signatures[] = {"ffffffff89abcdef0011223344556677", kxfpgatest::kSignature};
  const std::shared_ptr<kxzel::Bitfile> designs[] = {
      kxfpgatest::makeBitfile(kxfpgatest::BitfileText().set(
          "signature", std::string("<SignatureRegister>") + signatures[0] + "</SignatureRegister>")),
      kxfpgatest::makeBitfile()};
  int32_t count = 0;
  looping->findRegister("Count", -1, &count);
  const std::string text = looping->getBitfileClientText();

  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::thread calls([&] {
    for (uint32_t i = 0; !stop; ++i) {
      EXPECT_EQ(looping->getFpgaState(), 2u);
      bool wasRunning = false;
      looping->run(0, &wasRunning);
      EXPECT_TRUE(wasRunning);
      looping->write32(static_cast<uint32_t>(count), i);
      uint32_t block[2] = {};
      looping->readBlock(static_cast<uint32_t>(count), block, sizeof block, 4, 0);
      EXPECT_EQ(block[0], i);
      looping->writeBlock(static_cast<uint32_t>(count), block, sizeof block, 4, 0);
      EXPECT_EQ(looping->read32(static_cast<uint32_t>(count)), i);
      uint64_t depth = 0;
      looping->getFifoProperty(1, kxzel::kDepth, 2, &depth);
      EXPECT_NE(depth, 0u);
      EXPECT_EQ(std::strcmp(looping->getBitfileClientText(), text.c_str()), 0);
      ++rounds;
    }
  });
  for (int attach = 0; attach < 200 || rounds < 20; ++attach) {
    open(designs[attach % 2], 0, signatures[attach % 2]).reset();
  }
  stop = true;
  calls.join();
}

class Cleanup : public kxzel::user::IMappedRegionCleanup {
 public:
  explicit Cleanup(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
  ~Cleanup() override { ++destroyed_; }

 private:
  std::atomic<int>& destroyed_;
};

TEST_F(FpgaThreads, MappedRegionsComeAndGoFromAnyThread) {
  std::atomic<int> destroyed{0};
  constexpr uint32_t kPerThread = 200;
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t i = 0; i < kPerThread; ++i) {
        const uint32_t key = t * kPerThread + i;
        std::unique_ptr<kxzel::user::IMappedRegionCleanup> cleanup(new Cleanup(destroyed));
        fpga_->registerMappedRegion(key, cleanup);
        kxzel::user::Fpga::mappedRegionCleanupCallback(new kxzel::user::Fpga::MappedRegionCookie{fpga_.get(), fpga_},
                                                      key);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(destroyed, static_cast<int>(4 * kPerThread));
  EXPECT_EQ(fpga_.use_count(), 1);
}

}  // namespace
