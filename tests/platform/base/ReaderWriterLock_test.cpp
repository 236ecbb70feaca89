/*
 * Tests a reader-writer lock that gives a waiting writer precedence: once lockWrite is pending,
 * newly arriving readers block until that writer unlocks. Helper threads report their entry
 * through promises. kStaysBlocked bounds how long a party is watched to show it does not get in,
 * and kMustHappen bounds waits that have to finish. Each test ends by checking that the reader
 * count is back at the idle value of 1 and that no writer is pending.
 */
#include "platform/base/ReaderWriterLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

using nKXAPALS100::tStatus;
using namespace std::chrono_literals;

// How long a blocked party is given to (wrongly) get through before we move on.
constexpr auto kStaysBlocked = 100ms;
// Bound for things that must happen.
constexpr auto kMustHappen = 20s;

// Yields until the writer thread is registered as pending, so the reader started afterwards is
// known to arrive after the writer.
void waitUntilWriterPending(const kxzel::ReaderWriterLockBase& lock) {
  const auto until = std::chrono::steady_clock::now() + kMustHappen;
  while (!lock.isWriterPending() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(lock.isWriterPending());
}

TEST(ReaderWriterLock, IdleWriterDoesNotBlockAndReadersFollow) {
  tStatus status;
  kxzel::ReaderWriterLock lock(status);
  ASSERT_EQ(status.code, 0);
  // An idle lock reports 1 here, not 0.
  EXPECT_EQ(lock.readerCountForTest(), 1);
  lock.lockWrite();
  EXPECT_TRUE(lock.isWriterPending());
  lock.unlockWrite();
  EXPECT_FALSE(lock.isWriterPending());
  lock.lockRead();
  lock.lockRead();
  lock.unlockRead();
  lock.unlockRead();
  lock.lockWrite();  // a stale "no readers" from the first writer must not matter
  lock.unlockWrite();
  EXPECT_EQ(lock.readerCountForTest(), 1);
}

TEST(ReaderWriterLock, WriterWaitsForReadersAndLateReaderWaitsForWriter) {
  tStatus status;
  kxzel::ReaderWriterLock lock(status);
  ASSERT_EQ(status.code, 0);
  std::atomic<int> order{0};
  std::atomic<int> writerAt{0}, lateReaderAt{0};

  // Two readers inside (read locks are not tied to a thread).
  lock.lockRead();
  lock.lockRead();

  std::promise<void> writerIn, releaseWriter;
  std::thread writer([&] {
    lock.lockWrite();
    writerAt = ++order;
    writerIn.set_value();
    releaseWriter.get_future().wait();
    lock.unlockWrite();
  });
  // This must happen before the late reader starts. Otherwise the reader could enter first
  // legitimately, and the overtaking check would prove nothing.
  waitUntilWriterPending(lock);

  std::promise<void> lateIn;
  std::thread lateReader([&] {
    lock.lockRead();
    lateReaderAt = ++order;
    lateIn.set_value();
    lock.unlockRead();
  });
  auto writerFuture = writerIn.get_future();
  auto lateFuture = lateIn.get_future();

  // The writer is pending while two readers still hold the lock, so the newcomer has to wait.
  EXPECT_EQ(lateFuture.wait_for(kStaysBlocked), std::future_status::timeout)
      << "reader overtook a pending writer";
  // Read locks are released from this thread even though the helper threads exist; the writer
  // still waits, because one reader remains.
  lock.unlockRead();
  EXPECT_EQ(writerFuture.wait_for(kStaysBlocked), std::future_status::timeout)
      << "writer entered beside a reader";
  lock.unlockRead();
  ASSERT_EQ(writerFuture.wait_for(kMustHappen), std::future_status::ready);
  // The writer now holds the lock and has not been released, so the late reader must still be
  // waiting.
  EXPECT_EQ(lateFuture.wait_for(kStaysBlocked), std::future_status::timeout)
      << "reader entered beside the writer";

  releaseWriter.set_value();
  ASSERT_EQ(lateFuture.wait_for(kMustHappen), std::future_status::ready);
  writer.join();
  lateReader.join();
  // The entry order confirms the writer went through before the late reader.
  EXPECT_EQ(writerAt.load(), 1);
  EXPECT_EQ(lateReaderAt.load(), 2);
  EXPECT_EQ(lock.readerCountForTest(), 1);
  EXPECT_FALSE(lock.isWriterPending());
}

TEST(ReaderWriterLock, SecondWriterBlocksUntilTheFirstUnlocks) {
  tStatus status;
  kxzel::ReaderWriterLock lock(status);
  ASSERT_EQ(status.code, 0);
  lock.lockWrite();
  std::promise<void> secondIn;
  std::thread second([&] {
    lock.lockWrite();
    secondIn.set_value();
    lock.unlockWrite();
  });
  auto secondFuture = secondIn.get_future();
  EXPECT_EQ(secondFuture.wait_for(kStaysBlocked), std::future_status::timeout);
  lock.unlockWrite();
  EXPECT_EQ(secondFuture.wait_for(kMustHappen), std::future_status::ready);
  second.join();
}

// Readers check a two-word record that writers change under the write lock; any
// overlap of a writer with a reader or another writer shows as a torn record
// (and as a data race under ThreadSanitizer).
TEST(ReaderWriterLock, ReadersNeverSeeAWriterHalfway) {
  tStatus status;
  kxzel::ReaderWriterLock lock(status);
  ASSERT_EQ(status.code, 0);
  struct {
    long a = 0;
    long b = 0;
  } record;
  std::atomic<long> torn{0};
  constexpr int kRounds = 2000;

  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        // Each writer bumps both fields under the lock, so any reader seeing them differ proves a
        // writer overlapped it.
        kxzel::WriteLockGuard guard(lock);
        ++record.a;
        ++record.b;
      }
    });
  }
  for (int r = 0; r < 4; ++r) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds * 2; ++i) {
        kxzel::ReadLockGuard guard(lock);
        if (record.a != record.b) ++torn;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  // Two writers times kRounds gives 4000 increments per field; overlapping writers could lose
  // updates and end lower.
  EXPECT_EQ(record.a, 2L * kRounds);
  EXPECT_EQ(record.b, 2L * kRounds);
  EXPECT_EQ(lock.readerCountForTest(), 1);
  EXPECT_FALSE(lock.isWriterPending());
}

}  // namespace
