/*
 * Watches "/dev" and "/dev/kx" with inotify and turns nodes created in or deleted from "/dev/kx"
 * into a FIFO of events, filtered by a sorted list of class names unless all classes were asked
 * for. The constructor makes a self-pipe, copies and sorts the names, opens inotify and adds the
 * watches without scanning, so nodes present then are not queued; stopped_ ends true if any step
 * failed. waitForNotification blocks in poll until an event is queued, stop() writes the pipe, or
 * an error occurs, and it takes at most one event per call. A create seen by either watch makes
 * addWatches retry the "/dev/kx" watch and scan once it succeeds.
 */
#include "platform/driver/NotificationDispatcher.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/Memory.h"
#include "platform/driver/DeviceInterfaceIterator.h"
#include "platform/driver/ErrnoToCode.h"

namespace vrkhal {
namespace nKXAPAL000 {

namespace {

constexpr const char* kRootDirectory = "/dev";
constexpr const char* kDeviceDirectory = "/dev/kx";
// Created, deleted, and the watched directory itself deleted.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_DELETE_SELF;
static_assert(kWatchMask == 0x700, "watch mask");
// One event with the longest possible name.
constexpr size_t kEventBufferSize = sizeof(inotify_event) + NAME_MAX + 1;
// On Linux sizeof(inotify_event) is 16, so 16 + 255 + 1 = 272. A single read can still return
// several shorter events at once.
static_assert(kEventBufferSize == 272, "event buffer");
constexpr size_t kMaxSpareEvents = 8;

#define KXND_SET_ERRNO(status, error) \
  setCodeAt((status), errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)))

// Returns a kxapal-allocated copy of text including its NUL, or nullptr when kxapal::allocate,
// which is handed status, returns nullptr. text must not be null, because strlen reads it.
char* copyText(const char* text, tStatus& status) {
  const size_t length = strlen(text);
  char* copy = static_cast<char*>(kxapal::allocate(length + 1, status));
  if (copy != nullptr) memcpy(copy, text, length + 1);
  return copy;
}

// Strict ordering for std::sort, built on the same strcmp comparison that contains() uses for its
// binary search.
bool byName(const char* a, const char* b) { return strcmp(a, b) < 0; }

// After a close that reports EINTR the descriptor is gone already on Linux; closing again
// could hit a descriptor another thread just got.
void closeOnce(int32_t& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

// The constructor matches this by address, so only this exact pointer selects all classes. Any
// other empty string is stored as an ordinary name.
const char tNotificationDispatcher::kAllClasses[] = "";

// Each step runs only while status.code is non-negative, so the first failure skips every later
// step.
tNotificationDispatcher::tNotificationDispatcher(const char* const* classNames, size_t count,
                                                 tStatus& status) {
  int ends[2];
  if (status.code >= 0) {
    if (pipe2(ends, O_CLOEXEC) != 0) {
      KXND_SET_ERRNO(status, errno);
    } else {
      pipeRead_ = ends[0];
      pipeWrite_ = ends[1];
    }
  }

  if (status.code >= 0 && count > 0) {
    names_ = static_cast<char**>(malloc(count * sizeof(char*)));
    if (names_ == nullptr) {
      setCodeAt(status, kxapalerr_memoryFull, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_memoryFull));
    } else {
      nameCapacity_ = count;
    }
  }
  // Null entries are skipped. Meeting kAllClasses frees the names copied so far and ignores the
  // rest of the list, since contains() then returns true for any class.
  for (size_t i = 0; i < count && status.code >= 0; ++i) {
    const char* name = classNames != nullptr ? classNames[i] : nullptr;
    if (name == kAllClasses) {
      allClasses_ = true;
      for (size_t j = 0; j < nameCount_; ++j) kxapal::deallocate(names_[j]);
      nameCount_ = 0;
      break;
    }
    if (name != nullptr) addName(name, status);
  }
  // contains() binary-searches this order. Duplicate names are kept, and the search still finds
  // them.
  if (status.code >= 0) std::sort(names_, names_ + nameCount_, byName);

  if (status.code >= 0) {
    inotifyFd_ = inotify_init1(IN_CLOEXEC);
    if (inotifyFd_ < 0) {
      inotifyFd_ = -1;
      KXND_SET_ERRNO(status, errno);
    }
  }

  // Stored both before and after addWatches, so a failure in any step leaves the dispatcher
  // stopped and waitForNotification returns at once.
  stopped_.store(status.code < 0);
  if (status.code >= 0) addWatches(false, status);
  stopped_.store(status.code < 0);
}

tNotificationDispatcher::~tNotificationDispatcher() {
  closeOnce(inotifyFd_);
  closeOnce(pipeRead_);
  closeOnce(pipeWrite_);
  for (size_t i = 0; i < nameCount_; ++i) kxapal::deallocate(names_[i]);
  free(names_);
  while (Event* event = takeEvent()) freeEvent(event);
  while (spare_ != nullptr) {
    Event* event = spare_;
    spare_ = event->next;
    freeEvent(event);
  }
}

bool tNotificationDispatcher::addName(const char* name, tStatus& status) {
  if (nameCount_ == nameCapacity_) {
    // Capacity grows from 0 to 1 and then doubles: 2, 4, 8. If realloc fails, names_ and
    // nameCapacity_ keep their old values.
    const size_t capacity = std::max(nameCapacity_ * 2, nameCount_ + 1);
    void* grown = realloc(names_, capacity * sizeof(char*));
    if (grown == nullptr) {
      setCodeAt(status, kxapalerr_memoryFull, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_memoryFull));
      return false;
    }
    names_ = static_cast<char**>(grown);
    nameCapacity_ = capacity;
  }
  char* copy = copyText(name, status);
  if (copy == nullptr) return false;
  names_[nameCount_++] = copy;
  return true;
}

bool tNotificationDispatcher::contains(const char* className) const {
  if (allClasses_) return true;
  if (className == nullptr) return false;
  size_t low = 0;
  size_t high = nameCount_;
  while (low < high) {
    // Example: with the names "a", "c", "e" and "d" sought, middle 1 gives "c" < "d" so low = 2;
    // middle 2 gives "e" > "d" so high = 2; the loop then ends and returns false.
    const size_t middle = low + (high - low) / 2;
    const int order = strcmp(names_[middle], className);
    if (order == 0) return true;
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return false;
}

void tNotificationDispatcher::stop() {
  // Only the first call wakes the waiter; a second byte would be read by nobody.
  if (stopped_.exchange(true)) return;
  static const char quit = 'q';
  ssize_t written;
  do {
    written = write(pipeWrite_, &quit, 1);
  } while (written < 0 && errno == EINTR);
}

void tNotificationDispatcher::addWatches(bool rescan, tStatus& status) {
  if (status.code < 0) return;
  // The "/dev" watch comes first because it is what reports a later creation of "kx". Without it,
  // the "/dev/kx" watch is not even tried.
  if (!rootWatched_) {
    if (inotify_add_watch(inotifyFd_, kRootDirectory, kWatchMask) < 0) {
      // A missing "/dev" is no error: there is nothing to watch yet.
      if (errno != ENOENT) KXND_SET_ERRNO(status, errno);
      return;
    }
    rootWatched_ = true;
  }
  // An existing directory watch is kept as it is. No rescan happens, so nodes already queued are
  // not queued twice.
  if (directoryWatch_ != -1) return;
  const int wd = inotify_add_watch(inotifyFd_, kDeviceDirectory, kWatchMask);
  if (wd < 0) {
    // Without "/dev/kx" the "/dev" watch reports its creation later.
    if (errno != ENOENT) KXND_SET_ERRNO(status, errno);
    return;
  }
  directoryWatch_ = wd;
  // A newly added watch can miss nodes created before it, so a rescan queues every present entry
  // as created. The constructor passes false, so this scan runs only from waitForNotification.
  if (rescan) scanDeviceDirectory(status);
}

void tNotificationDispatcher::scanDeviceDirectory(tStatus& status) {
  if (status.code < 0) return;
  DIR* directory = opendir(kDeviceDirectory);
  if (directory == nullptr) {
    if (errno != ENOENT) KXND_SET_ERRNO(status, errno);
    return;
  }
  while (status.code >= 0) {
    const dirent* entry = readdir(directory);
    if (entry == nullptr) break;
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    // Each entry passes through the class filter in queueEvent. The scan stops at the first
    // failure recorded in status.
    queueEvent(true, entry->d_name, status);
  }
  closedir(directory);
}

void tNotificationDispatcher::queueEvent(bool created, const char* name, tStatus& status, bool anyClass) {
  char whole[NAME_MAX + 1];
  char split[NAME_MAX + 1];
  // A name longer than NAME_MAX is cut to NAME_MAX bytes. split is a separate copy, so whole keeps
  // the full name for the case where no class name is found.
  const size_t length = strnlen(name, NAME_MAX);
  memcpy(whole, name, length);
  whole[length] = '\0';
  memcpy(split, whole, length + 1);
  char* prefix = nullptr;
  char* className = nullptr;
  splitDeviceNodeName(split, &prefix, &className);
  if (!anyClass && !contains(className)) return;

  Event* event = spare_;
  if (event != nullptr) {
    spare_ = event->next;
    --spareCount_;
  } else {
    event = static_cast<Event*>(kxapal::allocate(sizeof(Event), status));
    if (event == nullptr) return;
  }
  event->next = nullptr;
  event->created = created;
  event->valid = true;
  // When no class name is found, the prefix is empty and the whole node name serves as the class
  // name.
  event->prefix = copyText(className != nullptr ? prefix : "", status);
  event->className = copyText(className != nullptr ? className : whole, status);
  if (event->prefix == nullptr || event->className == nullptr) {
    freeEvent(event);
    return;
  }
  // Events are appended at the tail, so takeEvent returns them in the order they were queued.
  if (pendingTail_ != nullptr) {
    pendingTail_->next = event;
  } else {
    pendingHead_ = event;
  }
  pendingTail_ = event;
}

tNotificationDispatcher::Event* tNotificationDispatcher::takeEvent() {
  Event* event = pendingHead_;
  if (event == nullptr) return nullptr;
  pendingHead_ = event->next;
  if (pendingHead_ == nullptr) pendingTail_ = nullptr;
  event->next = nullptr;
  return event;
}

void tNotificationDispatcher::releaseEvent(Event* event) {
  kxapal::deallocate(event->prefix);
  kxapal::deallocate(event->className);
  event->prefix = nullptr;
  event->className = nullptr;
  event->valid = false;
  // At most kMaxSpareEvents (8) emptied events are kept for reuse by queueEvent; any further event
  // is deallocated.
  if (spareCount_ >= kMaxSpareEvents) {
    kxapal::deallocate(event);
    return;
  }
  event->next = spare_;
  spare_ = event;
  ++spareCount_;
}

void tNotificationDispatcher::freeEvent(Event* event) {
  kxapal::deallocate(event->prefix);
  kxapal::deallocate(event->className);
  kxapal::deallocate(event);
}

void tNotificationDispatcher::processEvent(uint32_t mask, int32_t wd, const char* name, tStatus& status) {
  if ((mask & IN_Q_OVERFLOW) != 0) {
    // Events were dropped: report a change, whatever the filter, so that the caller looks
    // for itself.
    queueEvent(true, "", status, true);
    return;
  }
  // After "/dev/kx" is deleted, its watch is dropped and directoryWatch_ is reset to -1. A later
  // creation of the directory, seen through the "/dev" watch, then lets addWatches add the watch
  // again and rescan.
  if ((mask & IN_DELETE_SELF) != 0 && wd == directoryWatch_ && directoryWatch_ != -1) {
    inotify_rm_watch(inotifyFd_, directoryWatch_);
    directoryWatch_ = -1;
    return;
  }
  if ((mask & (IN_CREATE | IN_DELETE)) == 0 || name == nullptr || name[0] == '\0') return;
  // Only "/dev/kx" holds device nodes; other entries of "/dev" (including "kx" itself)
  // are watched for the directory's creation alone.
  if (wd != directoryWatch_ || directoryWatch_ == -1) return;
  queueEvent((mask & IN_CREATE) != 0, name, status);
}

void tNotificationDispatcher::waitForNotification(bool* notified, tStatus& status) {
  // Set to true only when this call takes a queued event; a stop, an error or a pipe byte leave it
  // false. The event's content is dropped, so the caller learns only that something changed.
  if (notified != nullptr) *notified = false;
  for (;;) {
    // Checked on every pass, so a stop() made while events are still queued ends the wait before
    // any of them is taken.
    if (stopped_.load() || status.code < 0) return;

    if (Event* event = takeEvent()) {
      if (notified != nullptr) *notified = true;
      releaseEvent(event);
      return;
    }

    // poll instead of select: descriptors past FD_SETSIZE must not overrun an fd_set.
    pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {pipeRead_, POLLIN, 0}};
    int ready;
    do {
      fds[0].revents = fds[1].revents = 0;
      ready = poll(fds, 2, -1);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
      KXND_SET_ERRNO(status, errno);
      return;
    }
    // POLLNVAL means a descriptor is not open. Reporting it as EBADF ends the loop instead of
    // polling the bad descriptor again and again.
    if (((fds[0].revents | fds[1].revents) & POLLNVAL) != 0) {
      KXND_SET_ERRNO(status, EBADF);
      return;
    }

    if ((fds[1].revents & POLLIN) != 0) {
      char byte;
      // Reading the stop byte ends the wait with notified left false. If that read gets nothing,
      // the loop goes on to check the inotify descriptor.
      if (read(pipeRead_, &byte, 1) == 1) return;
    }
    if ((fds[0].revents & POLLIN) == 0) continue;

    alignas(inotify_event) char buffer[kEventBufferSize];
    ssize_t got;
    do {
      got = read(inotifyFd_, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      KXND_SET_ERRNO(status, errno);
      return;
    }

    uint32_t masks = 0;
    size_t offset = 0;
    while (offset + sizeof(inotify_event) <= static_cast<size_t>(got)) {
      inotify_event header;
      // memcpy reads the header without relying on how offset is aligned inside the char buffer.
      memcpy(&header, buffer + offset, sizeof header);
      const size_t end = offset + sizeof header + header.len;
      // A partial event at the end of the read is dropped, so nothing is read past got.
      if (end > static_cast<size_t>(got)) break;
      // The name is NUL-padded within len; never read past it.
      char name[NAME_MAX + 1];
      const size_t nameLength = header.len > 0 ? strnlen(buffer + offset + sizeof header, header.len) : 0;
      const size_t kept = std::min(nameLength, static_cast<size_t>(NAME_MAX));
      memcpy(name, buffer + offset + sizeof header, kept);
      name[kept] = '\0';
      // The masks of all events in this read are combined, so one addWatches call covers every
      // create among them.
      masks |= header.mask;
      processEvent(header.mask, header.wd, kept > 0 ? name : nullptr, status);
      offset = end;
    }
    // Any create, whether in "/dev" or in "/dev/kx", retries the directory watch. If that watch
    // already exists, addWatches returns without a rescan.
    if ((masks & IN_CREATE) != 0) addWatches(true, status);
  }
}

}  // namespace nKXAPAL000
}  // namespace vrkhal
