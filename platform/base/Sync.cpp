/*
 * Wraps POSIX threads into a recursive mutex, an event with auto- or manual-reset behaviour, and a
 * process-wide time base. The event pairs a condition variable with its own Mutex and a signalled_
 * flag that set, reset and wait touch only under that mutex. Creation steps report failures into
 * the caller's status and skip work once it is fatal; only the timed wait reports afterwards, for
 * a timeout. The time base is filled once behind a lock and read without it after an acquire
 * check.
 */
#include "platform/base/Sync.h"

#include <errno.h>

#include <atomic>
#include <mutex>
#include <new>

namespace kxapal {

Mutex::Mutex(nKXAPALS100::tStatus& status) { initialize(status, KXAPAL_COMPONENT); }

void Mutex::initialize(nKXAPALS100::tStatus& status, const char* component) {
  // A second call on an initialized mutex does nothing, so it cannot reinitialize a mutex that may
  // be held.
  if (status.isFatal() || initialized_) return;
  pthread_mutexattr_t attributes;
  bool ok = pthread_mutexattr_init(&attributes) == 0;
  if (ok) {
    // Recursive, so the owning thread may lock again; each lock needs its own unlock.
    ok = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0;
    // Priority inheritance is best effort: a system without it still gets a working mutex.
    if (ok) (void)pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    if (ok) ok = pthread_mutex_init(&mutex_, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
  }
  if (ok) {
    initialized_ = true;
    return;
  }
  // One site; the component tells the module's own users from the platform's.
  const kxerr_SourceLocation* site = KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_softwareFaultAPALInternalUseOnly);
  status.setCode(kxapalerr_softwareFaultAPALInternalUseOnly, component, site->file,
                 static_cast<uint64_t>(site->line));
}

void Mutex::destroy() {
  if (!initialized_) return;
  pthread_mutex_destroy(&mutex_);
  initialized_ = false;
}

void createMutex(Mutex** out, nKXAPALS100::tStatus& status) {
  if (out == nullptr) return;
  *out = nullptr;
  if (status.isFatal()) return;
  Mutex* mutex = new (std::nothrow) Mutex();
  if (mutex == nullptr) {
    KXAPAL_SET_STATUS(status, "kx7402hal", kxapalerr_memoryFull);
    return;
  }
  mutex->initialize(status, "kx7402hal");
  // A mutex whose initialization failed is deleted and *out stays null, so callers can test the
  // pointer.
  if (!mutex->isInitialized()) {
    delete mutex;
    return;
  }
  *out = mutex;
}

void destroyMutex(Mutex* mutex) { delete mutex; }
void lockMutex(Mutex* mutex) {
  if (mutex != nullptr) mutex->lock();
}
void unlockMutex(Mutex* mutex) {
  if (mutex != nullptr) mutex->unlock();
}

Event::Event(bool autoReset, bool initiallySignalled, nKXAPALS100::tStatus& status)
    : autoReset_(autoReset), signalled_(initiallySignalled) {
  if (status.isFatal()) return;
  pthread_condattr_t attributes;
  bool haveAttributes = pthread_condattr_init(&attributes) == 0;
  if (haveAttributes && pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) != 0) {
    pthread_condattr_destroy(&attributes);
    haveAttributes = false;
  }
  // Without the monotonic clock the condition measures deadlines on the default clock.
  clock_ = haveAttributes ? CLOCK_MONOTONIC : CLOCK_REALTIME;
  conditionCreated_ = pthread_cond_init(&condition_, haveAttributes ? &attributes : nullptr) == 0;
  if (haveAttributes) pthread_condattr_destroy(&attributes);
  if (!conditionCreated_) {
    KXAPAL_SET_STATUS(status, KXAPAL_COMPONENT, kxapalerr_osFault);
    return;
  }
  mutex_.initialize(status, KXAPAL_COMPONENT);
}

Event::~Event() {
  if (conditionCreated_) pthread_cond_destroy(&condition_);
}

void Event::set() {
  mutex_.lock();
  signalled_ = true;
  // An auto-reset event wakes one waiter, which then clears the flag; a manual-reset event wakes
  // all and stays set until reset.
  if (autoReset_) {
    pthread_cond_signal(&condition_);
  } else {
    pthread_cond_broadcast(&condition_);
  }
  mutex_.unlock();
}

void Event::reset() {
  mutex_.lock();
  signalled_ = false;
  mutex_.unlock();
}

void Event::wait() {
  mutex_.lock();
  // The loop re-tests the flag to absorb spurious wakeups; an error from the wait leaves the loop
  // with the flag still unset.
  while (!signalled_) {
    if (pthread_cond_wait(&condition_, mutex_.native()) != 0) break;
  }
  if (autoReset_) signalled_ = false;
  mutex_.unlock();
}

bool Event::wait(uint32_t timeoutMs, nKXAPALS100::tStatus& status) {
  mutex_.lock();
  // A zero timeout only polls the flag and never blocks.
  if (timeoutMs == 0) {
    const bool signalled = signalled_;
    if (signalled && autoReset_) signalled_ = false;
    mutex_.unlock();
    if (!signalled) KXAPAL_SET_STATUS(status, KXAPAL_COMPONENT, kxapalerr_operationTimedOut);
    return signalled;
  }

  timespec deadline{};
  clock_gettime(clock_, &deadline);
  // Example: tv_nsec 900000000 and a timeout of 1500 ms give ns 1400000000, so tv_sec gains 1 plus
  // 1 and tv_nsec becomes 400000000, staying below one second.
  const int64_t ns =
      static_cast<int64_t>(deadline.tv_nsec) + static_cast<int64_t>(timeoutMs % 1000) * 1000000;
  deadline.tv_sec += static_cast<time_t>(timeoutMs / 1000) + static_cast<time_t>(ns / 1000000000);
  deadline.tv_nsec = static_cast<long>(ns % 1000000000);

  while (!signalled_) {
    const int result = pthread_cond_timedwait(&condition_, mutex_.native(), &deadline);
    // EINTR retries against the same absolute deadline. A timeout or other error stops the loop,
    // and the flag is then read once more, so a set that arrived just before the deadline still
    // counts.
    if (result == ETIMEDOUT || (result != 0 && result != EINTR)) break;
  }
  const bool signalled = signalled_;
  if (signalled && autoReset_) signalled_ = false;
  mutex_.unlock();
  if (!signalled) KXAPAL_SET_STATUS(status, KXAPAL_COMPONENT, kxapalerr_operationTimedOut);
  return signalled;
}

int64_t getMonotonicTimeNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + static_cast<int64_t>(now.tv_nsec);
}

namespace {
TimeBase timeBase{};
std::atomic<bool> timeBaseReady{false};
std::mutex timeBaseMutex;
}  // namespace

void initializeTimeBase() {
  // Several first users may race here: the constants are written once, under a lock.
  std::lock_guard<std::mutex> guard(timeBaseMutex);
  // Re-checked under the lock, so only the first of racing callers writes the constants.
  if (timeBaseReady.load(std::memory_order_relaxed)) return;
  timeBase.first[0] = 1;
  timeBase.first[1] = 0;
  timeBase.second[0] = 1;
  timeBase.second[1] = 1000;
  // The release store publishes the constants; the acquire load in isTimeBaseReady lets
  // getTimeBase skip the lock once it is true.
  timeBaseReady.store(true, std::memory_order_release);
}

bool isTimeBaseReady() { return timeBaseReady.load(std::memory_order_acquire); }

const TimeBase& getTimeBase() {
  if (!isTimeBaseReady()) initializeTimeBase();
  return timeBase;
}

}  // namespace kxapal
