// Blocks a thread until something changes in a watched directory, a time-out
// passes, or another thread cancels the wait (inotify plus a self-pipe).
#pragma once

#include <cstdint>
#include <memory>

#include "kxerr_status.h"

namespace kxafa {

namespace internal {
class DirectoryMonitorImpl;
}

class DirectoryMonitor {
 public:
  static constexpr uint32_t kNoTimeout = 0xFFFFFFFFu;

  // Throws kxerr::Exception (-52008 with the errno detail) when the directory
  // cannot be watched.
  explicit DirectoryMonitor(const char* path);
  ~DirectoryMonitor();
  DirectoryMonitor(const DirectoryMonitor&) = delete;
  DirectoryMonitor& operator=(const DirectoryMonitor&) = delete;

  // True when a change arrived; `index` (optional) receives the position of the
  // watch it came from. False on time-out (-52007), failure (-52008) or after
  // cancel (no error). Nothing when the status already holds an error.
  bool wait(uint32_t timeoutMs, uint32_t* index, kxerr_Status& status);
  bool waitForever(uint32_t* index, kxerr_Status& status);
  // As waitForever, throwing kxerr::Exception on failure.
  bool waitForChange(uint32_t* index = nullptr);
  // Ends every wait in progress or started later; safe from another thread.
  void cancel();

 private:
  std::unique_ptr<internal::DirectoryMonitorImpl> impl_;
};

}  // namespace kxafa
