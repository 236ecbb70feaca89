/*
 * Follows a directory on its own thread and signals the shared configuration at each change, so
 * the reload runs on the change watcher's thread. stop() sets the stop flag, cancels the monitor
 * to wake the wait, and joins the thread. Failures inside the loop are traced by reportException
 * and followed by a short pause. The pause keeps a wait that keeps failing from spinning.
 */
#include "fpga/aliases/DirectoryPoller.h"

#include <cxxabi.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "fpga/aliases/SynchronizedConfiguration.h"
#include "fpga/device/ThrowStatus.h"
#include "platform/base/DirectoryMonitor.h"
#include "platform/error/Exception.h"
#include "platform/error/Trace.h"

namespace kxjsonconfig {

void pauseAfterError() noexcept {
  // 10,000,000 ns, which is 10 ms.
  timespec remaining = {0, 10000000};
  // After an interruption by a signal, nanosleep stores the unslept time in remaining, and the
  // loop sleeps for that remainder.
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

DirectoryPoller::DirectoryPoller(SynchronizedConfigurationInterface& target, const char* directory)
    : target_(target), monitor_(std::make_unique<kxafa::DirectoryMonitor>(directory)) {
  nKXAPALS100::tStatus status;
  thread_.start(this, 0, kConfigurationThreadName, status);
  if (status.isFatal()) {
    // A null monitor tells stop() that no thread runs.
    monitor_.reset();
    kxzel::throwIfFatal(status);
  }
}

DirectoryPoller::~DirectoryPoller() { stop(); }

void DirectoryPoller::stop() {
  stopping_.store(true);
  if (monitor_ == nullptr) return;
  try {
    // Wakes waitForChange so that the join below can return. A cancel error is ignored so the join
    // still happens.
    monitor_->cancel();
  } catch (...) {
  }
  thread_.join();
  monitor_.reset();
}

void DirectoryPoller::run() {
  while (!stopping_.load()) {
    try {
      monitor_->waitForChange();
      // A wake caused by stop() must not signal a configuration that is shutting down.
      if (stopping_.load()) return;
      target_.signalChange();
    } catch (...) {
      reportException();
      pauseAfterError();
    }
  }
}

void DirectoryPoller::reportException() noexcept {
  static const kxapal_TraceLocation kxerrSite = {"DirectoryPoller.h", 116, "\n"};
  static const kxapal_TraceLocation otherSite = {"DirectoryPoller.h", 118, "\n"};
  try {
    // Rethrows the exception currently being handled so that it can be classified. Outside a catch
    // block this would terminate the process.
    throw;
  } catch (const kxerr::ExceptionBase& error) {
    const int32_t code = error.status.code;
    // The sign of the status code picks the label: negative is FAIL, positive is WARN, zero is
    // PASS.
    const char* kind = code < 0 ? "FAIL" : (code > 0 ? "WARN" : "PASS");
    const char* json = error.status.json != nullptr ? error.status.json : "null";
    kxapal_trace(0x4000, &kxerrSite, "Caught kxerr exception: %s(%i,%s)", kind, code, json);
  } catch (const std::exception& error) {
    // Demangling allocates memory, so it runs only when a trace at this level would be written.
    if (kxapal_traceThreshold <= 0x4000) {
      int failed = 0;
      char* name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &failed);
      kxapal_trace(0x4000, &otherSite, "Caught exception of type <%s> with what() returning \"%s\"",
                   (failed == 0 && name != nullptr) ? name : "std::exception", error.what());
      // __cxa_demangle returns a malloc'd buffer or null, and free accepts both.
      free(name);
    }
  } catch (...) {
    kxapal_trace(0x4000, &otherSite, "Caught exception of unknown type.");
  }
}

}  // namespace kxjsonconfig
