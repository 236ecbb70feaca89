// Follows the alias file's directory and tells the shared configuration that it may have
// changed; the reload happens on the change thread.
#pragma once

#include <atomic>
#include <memory>

#include "platform/base/Thread.h"

namespace kxafa {
class DirectoryMonitor;
}

namespace kxjsonconfig {

class SynchronizedConfigurationInterface;

constexpr const char* kConfigurationThreadName = "internal_vrk_hal24u";

class DirectoryPoller : public vrkhal::nKXAPAL000::iThread {
 public:
  DirectoryPoller(SynchronizedConfigurationInterface& target, const char* directory);
  ~DirectoryPoller() override;
  DirectoryPoller(const DirectoryPoller&) = delete;
  DirectoryPoller& operator=(const DirectoryPoller&) = delete;

  void stop();
  void run() override;

  // Traces the exception being handled; call only inside a catch block.
  static void reportException() noexcept;

 private:
  SynchronizedConfigurationInterface& target_;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<kxafa::DirectoryMonitor> monitor_;
  vrkhal::nKXAPAL000::tThreadController thread_;
};

// The pause after a failed wait, resumed when a signal interrupts it.
void pauseAfterError() noexcept;

}  // namespace kxjsonconfig
