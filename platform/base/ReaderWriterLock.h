// Writer-preferring reader/writer lock whose uncontended read path takes no mutex.
//
// The reader count carries a bias of 1 while no writer waits. A writer takes the
// writer mutex, raises writer-pending and removes the bias; readers that arrive
// then undo their increment and wait for the writer, and the last reader inside
// wakes the writer. Count changes that may wake a writer happen under the count
// mutex, so that unlockWrite (which restores the bias and resets `noReaders` under
// the same mutex) can never be overtaken by a stale wake-up.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/base/Memory.h"
#include "platform/base/Sync.h"

namespace kxzel {

class ReaderWriterLockBase : private kxhtl::NonCopyableT<void> {
 public:
  explicit ReaderWriterLockBase(nKXAPALS100::tStatus& status);
  virtual ~ReaderWriterLockBase();

  void lockRead() {
    readerCount_.fetch_add(1);
    while (writerPending_.load() != 0) {
      waitForWriter();
      readerCount_.fetch_add(1);
    }
  }

  void unlockRead() {
    // Only the reader that empties a draining lock needs the mutex.
    if (readerCount_.fetch_sub(1) == 1) unlockLastReader();
  }

  void waitForWriter();
  void lockWrite();
  void unlockWrite();

  // For tests and diagnostics.
  bool isWriterPending() const { return writerPending_.load() != 0; }
  int32_t readerCountForTest() const { return readerCount_.load(); }

 private:
  void unlockLastReader();

  kxapal::Mutex writerMutex_;
  kxapal::Mutex countMutex_;
  kxapal::Event noReaders_;
  kxapal::Event writerDone_;
  std::atomic<int32_t> readerCount_{1};
  std::atomic<int32_t> writerPending_{0};
};

class ReaderWriterLock : public ReaderWriterLockBase {
 public:
  explicit ReaderWriterLock(nKXAPALS100::tStatus& status) : ReaderWriterLockBase(status) {}
  ~ReaderWriterLock() override;
  void unlockWrite() { ReaderWriterLockBase::unlockWrite(); }
};

// Scope guards.
class ReadLockGuard {
 public:
  explicit ReadLockGuard(ReaderWriterLockBase& lock) : lock_(lock) { lock_.lockRead(); }
  ~ReadLockGuard() { lock_.unlockRead(); }
  ReadLockGuard(const ReadLockGuard&) = delete;
  ReadLockGuard& operator=(const ReadLockGuard&) = delete;

 private:
  ReaderWriterLockBase& lock_;
};

class WriteLockGuard {
 public:
  explicit WriteLockGuard(ReaderWriterLockBase& lock) : lock_(lock) { lock_.lockWrite(); }
  ~WriteLockGuard() { lock_.unlockWrite(); }
  WriteLockGuard(const WriteLockGuard&) = delete;
  WriteLockGuard& operator=(const WriteLockGuard&) = delete;

 private:
  ReaderWriterLockBase& lock_;
};

}  // namespace kxzel
