#include "platform/base/ReaderWriterLock.h"

namespace kxzel {

ReaderWriterLockBase::ReaderWriterLockBase(nKXAPALS100::tStatus& status)
    : writerMutex_(status),
      countMutex_(status),
      noReaders_(false, false, status),
      writerDone_(false, true, status) {}

// Members undo only what they created.
ReaderWriterLockBase::~ReaderWriterLockBase() = default;
ReaderWriterLock::~ReaderWriterLock() = default;

void ReaderWriterLockBase::unlockLastReader() {
  // Put the reference back and drop it again under the count mutex: if the writer
  // finished meanwhile and restored the bias, this no longer empties the lock.
  readerCount_.fetch_add(1);
  countMutex_.lock();
  if (readerCount_.fetch_sub(1) == 1) noReaders_.set();
  countMutex_.unlock();
}

void ReaderWriterLockBase::waitForWriter() {
  unlockRead();
  writerDone_.wait();
}

void ReaderWriterLockBase::lockWrite() {
  writerMutex_.lock();
  writerDone_.reset();
  writerPending_.store(1);
  if (readerCount_.fetch_sub(1) == 1) {
    noReaders_.set();
    return;
  }
  noReaders_.wait();
}

void ReaderWriterLockBase::unlockWrite() {
  countMutex_.lock();
  readerCount_.fetch_add(1);
  noReaders_.reset();
  writerPending_.store(0);
  writerDone_.set();
  countMutex_.unlock();
  writerMutex_.unlock();
}

}  // namespace kxzel
