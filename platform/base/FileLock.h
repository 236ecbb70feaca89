// Advisory exclusive whole-file lock over a stdio stream, serialising processes
// that update a shared file in turn.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "kxerr_status.h"
#include "platform/error/Status.h"

namespace kxafa {

namespace internal {
class FileLockImpl;

// Sets `code` at the site and, when taken, adds
// "internal_error":{"api":"errno","code":<errnoValue>,"string":<its text>}.
void setErrnoError(kxerr_Status& status, int32_t code, const kxerr_SourceLocation* site, int errnoValue);
}  // namespace internal

class FileLock {
 public:
  // Keeps the stream's descriptor; does not lock. The stream stays the caller's.
  explicit FileLock(FILE* stream);
  // Does nothing: the lock ends with unlock or when the file is closed.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Blocks until this process holds the exclusive lock; throws kxerr::Exception
  // (-52008 with the errno detail) on failure.
  void lock();
  void unlock();

 private:
  std::unique_ptr<internal::FileLockImpl> impl_;
};

}  // namespace kxafa
