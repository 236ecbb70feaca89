/*
 * Implements the exclusive advisory lock with flock on the stream's descriptor, plus the shared
 * helper that records an error code with an errno detail. FileLock forwards to FileLockImpl; lock
 * reports failure by exception through a throwing status, unlock ignores failures.
 */
#include "platform/base/FileLock.h"

#include <errno.h>
#include <sys/file.h>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/InternalErrorDetail.h"

namespace kxafa {
namespace internal {

void setErrnoError(kxerr_Status& status, int32_t code, const kxerr_SourceLocation* site, int errnoValue) {
  // The errno detail is added only when kxerr_setCodeWithLocation reports that it set the code.
  if (!kxerr_setCodeWithLocation(&status, code, site, nullptr)) return;
  kxerr::JsonCursor detail = kxerr::detailCursor(status);
  kxerr::addErrnoDetail(detail, errnoValue);
}

class FileLockImpl {
 public:
  explicit FileLockImpl(int fd) : fd_(fd) {}

  void lock(kxerr_Status& status) {
    int result;
    do {
      // Retried on EINTR; otherwise blocks until the lock is granted.
      result = flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
      setErrnoError(status, kxapalerr_osFault, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_osFault), errno);
  }

  void unlock() {
    int result;
    do {
      // Failures are not reported; only EINTR is retried.
      result = flock(fd_, LOCK_UN);
    } while (result != 0 && errno == EINTR);
  }

 private:
  int fd_;
};

}  // namespace internal

// A stream without a descriptor (or none at all) keeps -1, which lock reports as EBADF.
FileLock::FileLock(FILE* stream)
    : impl_(std::make_unique<internal::FileLockImpl>(stream != nullptr ? fileno(stream) : -1)) {}

FileLock::~FileLock() = default;

void FileLock::lock() {
  kxerr::StatusThrower status;
  impl_->lock(status);
}

void FileLock::unlock() { impl_->unlock(); }

}  // namespace kxafa
