// The simulated kernel driver itself: what the transport and proxy tests rely on.
#include "standins/driver/SimDriver.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/driver/DeviceInterfaceProxy.h"

namespace {

using vrkhal::nKXAPAL000::driverRequestNumber;
using vrkhal::nKXAPAL000::tDriverRequest;

// Checks the real file system, past the interposer.
bool existsForReal(const std::string& path) {
  struct stat info;
  return syscall(SYS_newfstatat, AT_FDCWD, path.c_str(), &info, 0) == 0;
}

// The root is made by the SimDriver and removed by its destructor. While it lives, stat on a
// system path reports the file written under the root, 3 bytes for "x=1". Only one SimDriver may
// exist at a time.
TEST(SimDriver, RootLivesWithTheObjectAndSystemPathsLeadIntoIt) {
  ASSERT_TRUE(kxsim::interposerReached());
  std::string root;
  {
    kxsim::SimDriver sim;
    root = sim.root();
    // The root is an ordinary directory on the real file system, so the direct syscall finds it
    // without any redirection.
    ASSERT_TRUE(existsForReal(root));
    sim.writeFile("/etc/quorvex/probe.ini", "x=1");
    EXPECT_TRUE(existsForReal(root + "/etc/quorvex/probe.ini"));
    struct stat info;
    EXPECT_EQ(stat("/etc/quorvex/probe.ini", &info), 0);
    EXPECT_EQ(info.st_size, 3);
    // A second SimDriver while the first is alive must throw std::logic_error.
    EXPECT_THROW(kxsim::SimDriver second, std::logic_error);
  }
  // Leaving the scope ran the destructor, which removed the whole root from the real file system.
  EXPECT_FALSE(existsForReal(root));
  // Without a live root the system paths do not exist.
  errno = 0;
  EXPECT_EQ(open("/dev/kx/anything", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(fopen("/proc/driver/kx/x", "r"), nullptr);
}

// Registers method 2 of interface 0x55 before the device file is opened. It takes 24 input bytes
// and 8 output bytes, and has one pointer field: an address at offset 0, a count at offset 8 and
// 2-byte elements. Every request in these tests is checked against this entry.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::MethodSpec spec;
    spec.interfaceId = 0x55;
    spec.method = 2;
    spec.inputSize = 24;  // {uint64 address, uint32 count, int32 status, ...}
    spec.outputSize = 8;
    spec.direction = 0;
    spec.inputBuffers.push_back({0, 8, 2});
    kxsim::registerMethod(spec);
    path_ = sim_.createDeviceFile("/dev/kx/dev\\cls\\0");
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) close(fd_);
  }

  // Raw request: returns the ioctl result, errno in `error`.
  int send(uint32_t request, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
           int& error, uint64_t* bytesReturned = nullptr) {
    // bytesReturned starts at 0 and is read back after the call, so a caller sees what the driver
    // reported writing.
    tDriverRequest block{reinterpret_cast<uintptr_t>(input), reinterpret_cast<uintptr_t>(output), inputSize,
                         outputSize, 0};
    // Clearing errno first makes a successful call report 0 in error instead of a leftover value.
    errno = 0;
    const int result = ioctl(fd_, request, &block);
    error = errno;
    if (bytesReturned != nullptr) *bytesReturned = block.bytesReturned;
    return result;
  }

  kxsim::SimDriver sim_;
  std::string path_;
  int fd_ = -1;
};

TEST_F(Driver, ChecksRequestAgainstTheMethodTable) {
  uint8_t input[24] = {};
  uint8_t output[8];
  int error = 0;
  const uint32_t good = driverRequestNumber(0, 0x55, 2);
  struct Case {
    uint32_t request;
    uint32_t inputSize;
    uint32_t outputSize;
    int error;
  };
  // Each case changes one thing from the good request. A block size other than the table's 24/8
  // gives EINVAL, and so does a direction other than 0. A request whose size field is masked out,
  // or a method the table lacks, gives ENOTTY.
  const Case cases[] = {
      {good, 24, 8, 0},
      {good, 20, 8, EINVAL},  // block sizes
      {good, 24, 12, EINVAL},
      {driverRequestNumber(3, 0x55, 2), 24, 8, EINVAL},  // direction
      {good & ~0x3FFF0000u, 24, 8, ENOTTY},              // size field is not 32
      {driverRequestNumber(0, 0x55, 3), 24, 8, ENOTTY},  // not in the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(send(c.request, input, c.inputSize, output, c.outputSize, error), c.error == 0 ? 0 : -1);
    EXPECT_EQ(error, c.error);
  }
  // A null input address with a nonzero size is refused with EFAULT instead of being read.
  EXPECT_EQ(send(good, nullptr, 24, output, 8, error), -1);
  EXPECT_EQ(error, EFAULT);

  // Requests with a 32-byte size field are logged, with the error they got.
  const auto calls = sim_.calls();
  // Six entries: the first four cases, then the unknown-method case, then the EFAULT call. The
  // masked size field is not logged, so the unknown method shifts down to calls[4].
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].error, 0);
  EXPECT_EQ(calls[1].error, EINVAL);
  EXPECT_EQ(calls[4].error, ENOTTY);

  // With strict checking off, a method missing from the table and a 4-byte output both succeed,
  // and the output is zeroed: 77 becomes 0.
  sim_.setStrict(false);
  int32_t shortOutput = 77;
  EXPECT_EQ(send(driverRequestNumber(0, 0x55, 3), input, 4, &shortOutput, 4, error), 0);
  EXPECT_EQ(shortOutput, 0);
}

TEST_F(Driver, DefaultAnswerAndInjectionsInOrder) {
  const uint32_t request = driverRequestNumber(0, 0x55, 2);
  uint8_t input[24] = {};
  int32_t output[2] = {11, 22};
  int error = 0;
  uint64_t bytes = 0;
  // With no handler and no injection, all 8 output bytes are zeroed, the second word being the
  // code, and 8 bytes are reported.
  EXPECT_EQ(send(request, input, 24, output, 8, error, &bytes), 0);
  EXPECT_EQ(output[0], 0);  // zeroed
  EXPECT_EQ(output[1], 0);  // code 0
  EXPECT_EQ(bytes, 8u);

  sim_.injectWarning(0x55, 2, 1);
  sim_.injectDriverCode(0x55, 2, -1074097800);
  sim_.injectErrno(0x55, 2, EBUSY, 2);
  sim_.setHandler(0x55, 2, [](kxsim::Call& call) {
    call.out<int32_t>(0, 42);
    return 0;
  });
  // Injections are used one per call in the order they were added, ahead of the handler. The
  // warning injection makes word 1 read 1 on this call.
  EXPECT_EQ(send(request, input, 24, output, 8, error), 0);
  EXPECT_EQ(output[1], 1);
  EXPECT_EQ(send(request, input, 24, output, 8, error), 0);
  EXPECT_EQ(output[0], 42);  // results are written with the error
  EXPECT_EQ(output[1], -1074097800);
  // The errno injection with a count of 2 fails exactly these two calls. The next call falls back
  // to the handler with code 0.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(send(request, input, 24, output, 8, error), -1);
    EXPECT_EQ(error, EBUSY);
  }
  EXPECT_EQ(send(request, input, 24, output, 8, error), 0);
  EXPECT_EQ(output[1], 0);

  // kForever keeps the injection on every call until clearInjections, which brings code 0 back.
  sim_.injectDriverCode(0x55, 2, -5, kxsim::kForever);
  for (int i = 0; i < 3; ++i) {
    send(request, input, 24, output, 8, error);
    EXPECT_EQ(output[1], -5);
  }
  sim_.clearInjections();
  send(request, input, 24, output, 8, error);
  EXPECT_EQ(output[1], 0);
}

// The log keeps a copy of the 24 input bytes. Through the pointer field it also keeps the 3
// two-byte elements at the address written into the input, 6 bytes in all.
TEST_F(Driver, LogCopiesInputAndTheBufferItNames) {
  const uint16_t values[3] = {0x1111, 0x2222, 0x3333};
  uint8_t input[24] = {};
  const uint64_t address = reinterpret_cast<uintptr_t>(values);
  const uint32_t count = 3;
  memcpy(input, &address, 8);
  memcpy(input + 8, &count, 4);
  uint8_t output[8];
  int error = 0;
  send(driverRequestNumber(0, 0x55, 2), input, 24, output, 8, error);

  const auto calls = sim_.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].devicePath, path_);
  EXPECT_EQ(calls[0].interfaceId, 0x55);
  EXPECT_EQ(calls[0].method, 2);
  EXPECT_EQ(calls[0].input, std::vector<uint8_t>(input, input + 24));
  ASSERT_EQ(calls[0].buffers.size(), 1u);
  EXPECT_EQ(calls[0].buffers[0], std::vector<uint8_t>({0x11, 0x11, 0x22, 0x22, 0x33, 0x33}));

  sim_.clearCalls();
  sim_.setLogging(false);
  send(driverRequestNumber(0, 0x55, 2), input, 24, output, 8, error);
  EXPECT_EQ(sim_.callCount(), 0u);
}

// Once closed, the simulated driver must not claim the number again. A later ioctl on it reaches
// the real directory, fails with ENOTTY and leaves the log empty.
TEST_F(Driver, ClosedDescriptorIsForgotten) {
  const int fd = fd_;
  close(fd_);
  fd_ = -1;
  // The number now names an ordinary file: its ioctl goes to the real system.
  const int other = open(sim_.hostPath("/").c_str(), O_RDONLY | O_DIRECTORY);
  // open returns the lowest free descriptor, which is the one just closed, so the same number now
  // names the directory.
  ASSERT_EQ(other, fd);
  tDriverRequest block{};
  errno = 0;
  EXPECT_EQ(ioctl(other, driverRequestNumber(0, 0x55, 2), &block), -1);
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_EQ(sim_.callCount(), 0u);
  close(other);
}

}  // namespace
