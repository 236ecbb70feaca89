/*
 * Waits for changes in watched directories by polling an inotify descriptor together with the read
 * end of a self-pipe. DirectoryMonitorImpl owns the inotify descriptor, a growable array of watch
 * descriptors and both pipe ends; init creates the pipe, then the inotify instance, then one watch
 * per path. wait reads one event and maps its watch descriptor back to a position, while cancel
 * writes to the pipe so that every current and later poll sees it readable.
 */
#include "platform/base/DirectoryMonitor.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/FileLock.h"
#include "platform/base/Sync.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"
#include "platform/error/JsonCursor.h"

namespace kxafa {
namespace internal {

namespace {

// Everything a directory watch reports except reads and opens.
constexpr uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_CREATE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
static_assert(kWatchMask == 0xFCE, "watch mask");

// Every successful read must return at least this many bytes, one event header.
constexpr size_t kEventHeader = sizeof(inotify_event);
// Room for one event with a name of up to 15 bytes; grown by 15 when an event does not fit.
constexpr size_t kFirstReadSize = kEventHeader + 15;
constexpr size_t kReadGrowth = 15;
// The kernel's largest single event (a full file name) fits well below this.
constexpr size_t kReadLimit = kEventHeader + NAME_MAX + 1 + 64;

#define KXAFA_OS_FAULT(status, errnoValue) \
  setErrnoError((status), kxapalerr_osFault, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_osFault), (errnoValue))

// Adds O_NONBLOCK to the existing flags; each fcntl is retried on EINTR, and false leaves errno
// for the caller's report.
bool setNonBlocking(int fd) {
  int flags;
  do {
    flags = fcntl(fd, F_GETFL);
  } while (flags < 0 && errno == EINTR);
  if (flags < 0) return false;
  int result;
  do {
    result = fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  } while (result < 0 && errno == EINTR);
  return result == 0;
}

// After a close that reports EINTR the descriptor is already gone on Linux, and it
// may be reused by another thread at once: closing again could hit a stranger's file.
void closeOnce(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

class DirectoryMonitorImpl {
 public:
  // Watches are removed while the inotify descriptor is still open. This also runs after a failed
  // init, because the DirectoryMonitor constructor throws only once impl_ exists.
  ~DirectoryMonitorImpl() {
    if (inotifyFd_ >= 0) {
      for (size_t i = 0; i < watchCount_; ++i) inotify_rm_watch(inotifyFd_, watches_[i]);
    }
    closeOnce(inotifyFd_);
    closeOnce(pipeRead_);
    closeOnce(pipeWrite_);
    free(watches_);
  }

  void init(const char* const* paths, size_t count, kxerr_Status& status) {
    watchCount_ = 0;
    createPipe(status);
    if (status.code < 0) return;
    inotifyFd_ = inotify_init1(IN_CLOEXEC);
    if (inotifyFd_ < 0) {
      KXAFA_OS_FAULT(status, errno);
      return;
    }
    // Stops at the first failed path; the watches added before it stay for the destructor, and
    // their positions match the paths' indexes.
    for (size_t i = 0; i < count && status.code >= 0; ++i) addWatch(paths[i], status);
  }

  bool wait(uint32_t timeoutMs, uint32_t* index, kxerr_Status& status) {
    if (status.code < 0) return false;
    // A queue overflow says nothing about what changed: wait again with the same arguments.
    for (;;) {
      // Each retry after an overflow waits the full timeoutMs again, from a new deadline.
      const int ready = waitReadable(timeoutMs, status);
      // Time-out and failure: waitReadable has already set the status.
      if (ready <= 0) return false;
      // A cancel returns false without touching the status.
      if (ready == kCancelled) return false;
      std::vector<char> buffer;
      if (!readEvent(buffer, status)) return false;
      inotify_event event;
      // Only the header is inspected; a name or further events in the buffer are not used.
      memcpy(&event, buffer.data(), kEventHeader);
      if ((event.mask & IN_Q_OVERFLOW) != 0) continue;
      if (index != nullptr) *index = positionOf(event.wd);
      return true;
    }
  }

  void cancel() {
    // The bytes' value is never read; only the pipe being readable matters, and nothing drains it.
    static const unsigned char zeros[4] = {0, 0, 0, 0};
    ssize_t written;
    do {
      written = write(pipeWrite_, zeros, sizeof zeros);
    } while (written < 0 && errno == EINTR);
    // A full pipe (EAGAIN) is already readable: the monitor stays cancelled either way.
  }

 private:
  static constexpr int kCancelled = 2;

  // Both ends are close-on-exec and non-blocking, so cancel never blocks on a full pipe; ends
  // already made stay stored for the destructor when a later step fails.
  void createPipe(kxerr_Status& status) {
    int ends[2];
    int result;
    do {
      result = pipe2(ends, O_CLOEXEC);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      KXAFA_OS_FAULT(status, errno);
      return;
    }
    pipeRead_ = ends[0];
    pipeWrite_ = ends[1];
    if (!setNonBlocking(pipeRead_)) {
      KXAFA_OS_FAULT(status, errno);
      return;
    }
    if (!setNonBlocking(pipeWrite_)) KXAFA_OS_FAULT(status, errno);
  }

  void addWatch(const char* path, kxerr_Status& status) {
    if (watchCount_ == watchCapacity_) {
      // Capacity grows 0, 8, 12, 18, 27, ...; a failed realloc keeps the old array.
      size_t capacity = watchCapacity_ + watchCapacity_ / 2;
      if (capacity < 8) capacity = 8;
      void* grown = realloc(watches_, capacity * sizeof(int32_t));
      if (grown == nullptr) {
        kxerr_setCodeWithLocation(&status, kxapalerr_memoryFull,
                                  KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_memoryFull), nullptr);
        return;
      }
      watches_ = static_cast<int32_t*>(grown);
      watchCapacity_ = capacity;
    }
    // A null path fails with EFAULT without reaching inotify.
    const int wd = path != nullptr ? inotify_add_watch(inotifyFd_, path, kWatchMask) : -1;
    if (wd < 0) {
      KXAFA_OS_FAULT(status, path != nullptr ? errno : EFAULT);
      return;
    }
    watches_[watchCount_++] = wd;
  }

  // 1: inotify readable, kCancelled: the pipe readable, 0: time-out, -1: failure.
  int waitReadable(uint32_t timeoutMs, kxerr_Status& status) {
    const bool forever = timeoutMs == DirectoryMonitor::kNoTimeout;
    // Worked out once: 1500 ms gives now plus 1,500,000,000 ns; later passes poll only for what is
    // left.
    const int64_t deadline = kxapal::getMonotonicTimeNs() + static_cast<int64_t>(timeoutMs) * 1000000;
    pollfd fds[2] = {{pipeRead_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
    for (;;) {
      int wait = -1;
      if (!forever) {
        const int64_t left = deadline - kxapal::getMonotonicTimeNs();
        // Rounded up: 1,000,001 ns left gives 2 ms, so poll does not return just short of the
        // deadline.
        const int64_t leftMs = left <= 0 ? 0 : (left + 999999) / 1000000;
        wait = leftMs > INT_MAX ? INT_MAX : static_cast<int>(leftMs);
      }
      fds[0].revents = fds[1].revents = 0;
      const int result = poll(fds, 2, wait);
      if (result < 0) {
        if (errno == EINTR) continue;
        KXAFA_OS_FAULT(status, errno);
        return -1;
      }
      if (result == 0) {
        // A wake with time still left polls again for the rest; a timeoutMs of 0 times out after
        // one poll.
        if (!forever && kxapal::getMonotonicTimeNs() < deadline) continue;
        if (kxerr_setCodeWithLocation(&status, kxapalerr_operationTimedOut,
                                      KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_operationTimedOut), nullptr)) {
          // The requested time-out is added as detail only when the code was taken.
          kxerr::detailCursor(status).openObject("kxafa_debug").addUInt("requested_timeout_ms", timeoutMs);
        }
        return 0;
      }
      // POLLNVAL means a descriptor is not open; it is reported as EBADF.
      if (((fds[0].revents | fds[1].revents) & POLLNVAL) != 0) {
        KXAFA_OS_FAULT(status, EBADF);
        return -1;
      }
      // The pipe is tested first, so a cancel wins over an event that is also pending.
      if (fds[0].revents != 0) return kCancelled;
      return 1;
    }
  }

  // The kernel refuses a buffer too small for the next event with EINVAL, or with 0; the buffer
  // then grows by 15 bytes, so a name needing 40 bytes is read at the third try, with header plus
  // 45.
  bool readEvent(std::vector<char>& buffer, kxerr_Status& status) {
    size_t size = kFirstReadSize;
    for (;;) {
      buffer.resize(size);
      const ssize_t got = read(inotifyFd_, buffer.data(), size);
      if (got >= static_cast<ssize_t>(kEventHeader)) return true;
      if (got < 0 && errno == EINTR) continue;
      if (got == 0 || (got < 0 && errno == EINVAL)) {
        size += kReadGrowth;
        if (size <= kReadLimit) continue;
        KXAFA_OS_FAULT(status, EINVAL);
        return false;
      }
      // Any other error, or a positive read shorter than a header, fails (EIO for the short read).
      KXAFA_OS_FAULT(status, got < 0 ? errno : EIO);
      return false;
    }
  }

  // An unknown watch descriptor gives watchCount_, one past the last position.
  uint32_t positionOf(int wd) const {
    for (size_t i = 0; i < watchCount_; ++i) {
      if (watches_[i] == wd) return static_cast<uint32_t>(i);
    }
    return static_cast<uint32_t>(watchCount_);
  }

  int32_t* watches_ = nullptr;
  size_t watchCount_ = 0;
  size_t watchCapacity_ = 0;
  int inotifyFd_ = -1;
  int pipeRead_ = -1;
  int pipeWrite_ = -1;
};

}  // namespace internal

DirectoryMonitor::DirectoryMonitor(const char* path)
    : impl_(std::make_unique<internal::DirectoryMonitorImpl>()) {
  kxerr_Status status = kxerr::freshStatus();
  impl_->init(&path, 1, status);
  if (status.code < 0) kxerr::throwStatus(status);
  kxerr::releaseStatus(status);
}

DirectoryMonitor::~DirectoryMonitor() = default;

bool DirectoryMonitor::wait(uint32_t timeoutMs, uint32_t* index, kxerr_Status& status) {
  return impl_->wait(timeoutMs, index, status);
}

bool DirectoryMonitor::waitForever(uint32_t* index, kxerr_Status& status) {
  return wait(kNoTimeout, index, status);
}

bool DirectoryMonitor::waitForChange(uint32_t* index) {
  kxerr::StatusThrower status;
  return waitForever(index, status);
}

void DirectoryMonitor::cancel() { impl_->cancel(); }

}  // namespace kxafa
