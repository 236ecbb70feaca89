// The reference measurements a HAL call is compared with: the simulated driver serving the
// same request straight through its device file (the call without the HAL), and a bare
// system call (an ioctl on /dev/null, refused with ENOTTY), plus the batch timer that
// interleaves them with the call measured.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/driver/DeviceInterfaceProxy.h"

namespace kxbench {

// Mean nanoseconds of one call of `f` over `n` calls in a row.
template <class F>
double nsPerCall(F&& f, int n) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
}

class DriverReferences {
 public:
  DriverReferences() = default;
  DriverReferences(const DriverReferences&) = delete;
  DriverReferences& operator=(const DriverReferences&) = delete;
  ~DriverReferences() {
    if (simFd_ >= 0) ::close(simFd_);
    if (nullFd_ >= 0) ::close(nullFd_);
  }

  // Opens the simulated device file and /dev/null; a failure ends the program.
  void open(const std::string& devicePath) {
    simFd_ = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
    nullFd_ = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (simFd_ < 0 || nullFd_ < 0) {
      std::fprintf(stderr, "cannot open the reference files\n");
      std::abort();
    }
  }

  // The request block the proxies send, straight to the simulated driver; ioctl's result.
  int simCall(uint32_t request, const void* in, uint32_t inSize, void* out, uint32_t outSize) const {
    vrkhal::nKXAPAL000::tDriverRequest block{reinterpret_cast<uintptr_t>(in),
                                             reinterpret_cast<uintptr_t>(out), inSize, outSize, 0};
    const int rc = ::ioctl(simFd_, request, &block);
    benchmark::DoNotOptimize(block);
    return rc;
  }

  // The same request as a bare system call.
  void nullCall(uint32_t request, uint32_t inSize, uint32_t outSize) const {
    uint8_t in[kMaxBlock] = {};
    uint8_t out[kMaxBlock] = {};
    vrkhal::nKXAPAL000::tDriverRequest block{reinterpret_cast<uintptr_t>(in),
                                             reinterpret_cast<uintptr_t>(out), inSize, outSize, 0};
    ::ioctl(nullFd_, request, &block);
    benchmark::DoNotOptimize(block);
  }

 private:
  static constexpr uint32_t kMaxBlock = 64;
  int simFd_ = -1;
  int nullFd_ = -1;
};

}  // namespace kxbench
