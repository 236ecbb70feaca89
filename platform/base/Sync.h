// Recursive priority-inheriting mutex, event, monotonic clock and the process-wide
// time base. Construction reports failures into a platform status and does
// nothing when that status already holds an error.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

#include "platform/base/Memory.h"
#include "platform/error/ApalStatus.h"
#include "platform/error/Codes.h"
#include "platform/error/Status.h"

namespace kxapal {

// Sets `code` into a platform status (precedence applies) with the site's details.
inline bool setStatusAt(nKXAPALS100::tStatus& status, int64_t code, const kxerr_SourceLocation* site) {
  return status.setCode(code, site->component, site->file, static_cast<uint64_t>(site->line));
}

}  // namespace kxapal

// Sets the named code into a platform status at this line.
#define KXAPAL_SET_STATUS(status, component, constant) \
  ::kxapal::setStatusAt((status), (constant), KXERR_SITE(component, constant))

namespace kxapal {

// Recursive mutex with priority inheritance. Used in place inside its owner, or
// on the heap through createMutex.
class Mutex : private kxhtl::NonCopyableT<Mutex> {
 public:
  Mutex() = default;
  // Initialises in place; failure sets -52003 with the platform component.
  explicit Mutex(nKXAPALS100::tStatus& status);
  ~Mutex() { destroy(); }

  // Nothing when the status holds an error or the mutex is already initialised.
  void initialize(nKXAPALS100::tStatus& status, const char* component);
  void destroy();
  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }
  bool isInitialized() const { return initialized_; }
  pthread_mutex_t* native() { return &mutex_; }

 private:
  pthread_mutex_t mutex_{};
  bool initialized_ = false;
};

// With an error already in the status, *out becomes NULL and nothing is allocated.
// A failure sets -52003 and yields NULL.
void createMutex(Mutex** out, nKXAPALS100::tStatus& status);
void destroyMutex(Mutex* mutex);  // NULL is ignored
void lockMutex(Mutex* mutex);
void unlockMutex(Mutex* mutex);

// Event on the monotonic clock: auto-reset wakes one waiter and clears itself on a
// successful wait; manual-reset wakes every waiter and stays set.
class Event : private kxhtl::NonCopyableT<Event> {
 public:
  Event(bool autoReset, bool initiallySignalled, nKXAPALS100::tStatus& status);
  ~Event();

  void set();
  void reset();
  // Waits until signalled; a failing wait ends the wait.
  void wait();
  // Waits at most `timeoutMs`; 0 only looks. Without the signal: -52007 and false.
  bool wait(uint32_t timeoutMs, nKXAPALS100::tStatus& status);
  bool isValid() const { return conditionCreated_ && mutex_.isInitialized(); }

 private:
  pthread_cond_t condition_{};
  Mutex mutex_;
  clockid_t clock_ = CLOCK_MONOTONIC;
  bool autoReset_;
  bool signalled_;
  bool conditionCreated_ = false;
};

// CLOCK_MONOTONIC as seconds * 1000000000 + nanoseconds.
int64_t getMonotonicTimeNs();

// Constants the timed wait loops use to convert monotonic readings; written once.
struct TimeBase {
  int32_t first[2];
  int64_t second[2];
};
void initializeTimeBase();
bool isTimeBaseReady();
// Initialises the time base on first use.
const TimeBase& getTimeBase();

}  // namespace kxapal
