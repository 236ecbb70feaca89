// The simulated driver's ioctl path allocates nothing while its log is off, so that the
// benchmarks' allocation counters show the HAL's own figure and not the stand-in's.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "standins/driver/SimDriver.h"

namespace {
std::atomic<long> gNews{0};
}  // namespace

// Every allocation of the process through operator new (strings, vectors, shared state)
// is counted; the array and nothrow forms of the C++ library come through here too. Not
// inlined: the compiler would otherwise pair a caller's new with free() and object.
__attribute__((noinline)) void* operator new(std::size_t size) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Block {
  uint64_t inputAddress;
  uint64_t outputAddress;
  uint32_t inputSize;
  uint32_t outputSize;
  uint64_t bytesReturned;
};

constexpr uint8_t kInterface = 0x55;
constexpr uint8_t kMethod = 2;
constexpr uint8_t kUnknownMethod = 9;

uint32_t requestNumber(uint8_t method) {
  return 0u << 30 | static_cast<uint32_t>(sizeof(Block)) << 16 | uint32_t{kInterface} << 8 | method;
}

class SimDriverAllocation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerMethod(kInterface, kMethod, 24, 8);
    // Longer than any in-object string buffer, so a copy of it would have to allocate.
    path_ = sim_.createDeviceFile("/dev/kx/PXI1Slot2\\varn_kx7402k\\routing-engine-0");
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    sim_.setLogging(false);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
  }

  int send(uint8_t method) {
    Block block{reinterpret_cast<uintptr_t>(input_), reinterpret_cast<uintptr_t>(output_), sizeof input_,
                sizeof output_, 0};
    return ioctl(fd_, requestNumber(method), &block);
  }

  kxsim::SimDriver sim_;
  std::string path_;
  int fd_ = -1;
  uint8_t input_[24] = {};
  uint8_t output_[8] = {};
};

TEST_F(SimDriverAllocation, IoctlAllocatesNothingWithTheLogOff) {
  // The handler sees the path the file was opened with (no allocation of its own).
  std::atomic<int> pathMatches{0};
  const char* expected = path_.c_str();
  struct Case {
    const char* name;
    void (*arrange)(kxsim::SimDriver&, std::atomic<int>&, const char*);
    uint8_t method;
    int result;
    bool handled;  // the handler runs and must see the path
  };
  const Case cases[] = {
      {"default answer", [](kxsim::SimDriver&, std::atomic<int>&, const char*) {}, kMethod, 0, false},
      {"handler",
       [](kxsim::SimDriver& sim, std::atomic<int>& matches, const char* path) {
         sim.setHandler(kInterface, kMethod, [&matches, path](kxsim::Call& call) {
           if (strcmp(call.devicePath, path) == 0) matches.fetch_add(1);
           call.out<int32_t>(0, 7);
           return 0;
         });
       },
       kMethod, 0, true},
      {"injected driver code",
       [](kxsim::SimDriver& sim, std::atomic<int>&, const char*) {
         sim.injectDriverCode(kInterface, kMethod, -5, kxsim::kForever);
       },
       kMethod, 0, false},
      {"injected errno",
       [](kxsim::SimDriver& sim, std::atomic<int>&, const char*) {
         sim.injectErrno(kInterface, kMethod, EBUSY, kxsim::kForever);
       },
       kMethod, -1, false},
      {"method not in the table", [](kxsim::SimDriver&, std::atomic<int>&, const char*) {}, kUnknownMethod,
       -1, false},
  };
  constexpr int kCalls = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.setHandler(kInterface, kMethod, nullptr);
    sim_.clearInjections();
    pathMatches = 0;
    c.arrange(sim_, pathMatches, expected);
    ASSERT_EQ(send(c.method), c.result);  // first call outside the count
    int failures = 0;
    const long before = gNews.load();
    for (int i = 0; i < kCalls; ++i) failures += send(c.method) != c.result;
    const long allocations = gNews.load() - before;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(pathMatches.load(), c.handled ? kCalls + 1 : 0);
  }
  EXPECT_EQ(sim_.callCount(), 0u);
}

TEST_F(SimDriverAllocation, HandlerKeepsThePathWhenTheFileIsClosedUnderIt) {
  // A close on another thread may forget the descriptor while a handler runs; the path the
  // handler was given must stay valid until the call returns.
  std::string seen;
  int& fd = fd_;
  sim_.setHandler(kInterface, kMethod, [&seen, &fd](kxsim::Call& call) {
    close(fd);
    fd = -1;
    seen = call.devicePath;
    return 0;
  });
  const int handle = fd_;
  Block block{reinterpret_cast<uintptr_t>(input_), reinterpret_cast<uintptr_t>(output_), sizeof input_,
              sizeof output_, 0};
  EXPECT_EQ(ioctl(handle, requestNumber(kMethod), &block), 0);
  EXPECT_EQ(seen, path_);
}

}  // namespace
