/*
 * Exercises tDeviceInterfaceProxy over the simulated driver. The Transport fixture registers one
 * test method's layout, adds a simulated interface and opens proxy_ on it. Each test then calls
 * through the proxy and compares what the caller gets with what the simulator recorded. A
 * successful call passes the driver's code only inside the output block, while failures of the
 * transport itself land in the status. A status that already holds an error stops a call before
 * anything is sent, and a warning survives unless the transport fails.
 */
#include "platform/driver/DeviceInterfaceProxy.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "standins/driver/SimDriver.h"

namespace {

using nKXAPALS100::tStatus;
using vrkhal::nKXAPAL000::driverRequestNumber;
using vrkhal::nKXAPAL000::tDeviceInterfaceProxy;
using vrkhal::nKXAPAL000::tMemoryMapping;

// A method of a test interface: in {uint64 value, int32 a, int32 status} = 16 bytes;
// out {uint64 result, uint64 other, int32 code, 4 bytes padding} = 24 bytes, so the
// driver's code is not in the last four bytes.
constexpr uint8_t kInterface = 0x77;
constexpr uint8_t kMethod = 9;
constexpr uint32_t kInputSize = 16;
constexpr uint32_t kOutputSize = 24;
constexpr uint32_t kCodeOffset = 16;
// Built from 3, the interface and the method; the simulator must see it as 0xC0207709, whose low
// two bytes are kInterface and kMethod.
const uint32_t kRequest = driverRequestNumber(3, kInterface, kMethod);

// Checks a status filled by the transport rather than the driver: the mapped code, the transport's
// truncated component, its own source file and a non-zero line.
void expectTransportError(const tStatus& status, int64_t code) {
  EXPECT_EQ(status.code, code);
  EXPECT_STREQ(status.component, "internal_");  // "internal_vrk_hal24u" cut to 9 characters
  EXPECT_STREQ(status.file, "DeviceInterfaceProxy.cpp");
  EXPECT_GT(status.line, 0u);
}

class Transport : public ::testing::Test {
 protected:
  // Tells the simulator the method's sizes and where to write the handler's return code; the
  // closing asserts make every test start with proxy_ open.
  void SetUp() override {
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::MethodSpec spec;
    spec.interfaceId = kInterface;
    spec.method = kMethod;
    spec.inputSize = kInputSize;
    spec.outputSize = kOutputSize;
    spec.codeOffset = kCodeOffset;
    kxsim::registerMethod(spec);
    devicePath_ = sim_.addSimulatedInterface("PXI1Slot2", "varn_kx7402k", "0");
    tStatus status;
    proxy_.open(devicePath_.c_str(), status);
    ASSERT_EQ(status.code, 0);
    ASSERT_TRUE(proxy_.isOpen());
  }

  // Fills the input with 0xA0..0xAF, so the first eight bytes read as the uint64
  // 0xA7A6A5A4A3A2A1A0, and returns the byte count the proxy reports.
  uint32_t callOnce(tStatus& status, uint8_t* output) {
    uint8_t input[kInputSize];
    for (uint32_t i = 0; i < kInputSize; ++i) input[i] = static_cast<uint8_t>(0xA0 + i);
    return proxy_.call(kRequest, input, kInputSize, output, kOutputSize, status);
  }

  kxsim::SimDriver sim_;
  std::string devicePath_;
  tDeviceInterfaceProxy proxy_;
};

TEST_F(Transport, CallHandsTheBlocksToTheDriver) {
  // Writes the input value plus one to output bytes 0..7; the simulator puts the returned 5 at
  // kCodeOffset, not into the status.
  sim_.setHandler(kInterface, kMethod, [](kxsim::Call& call) {
    call.out<uint64_t>(0, call.in<uint64_t>(0) + 1);
    return 5;  // a warning
  });
  uint8_t output[kOutputSize];
  memset(output, 0x55, sizeof output);
  tStatus status;
  EXPECT_EQ(callOnce(status, output), kOutputSize);
  EXPECT_EQ(status.code, 0);  // the driver's code travels in the block only

  uint64_t result = 0;
  int32_t code = 0;
  memcpy(&result, output, 8);
  memcpy(&code, output + kCodeOffset, 4);
  EXPECT_EQ(result, 0xA7A6A5A4A3A2A1A0ull + 1);
  EXPECT_EQ(code, 5);

  const auto calls = sim_.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].request, 0xC0207709u);
  EXPECT_EQ(calls[0].devicePath, devicePath_);
  EXPECT_EQ(calls[0].inputSize, kInputSize);
  EXPECT_EQ(calls[0].outputSize, kOutputSize);
  ASSERT_EQ(calls[0].input.size(), kInputSize);
  EXPECT_EQ(calls[0].input[0], 0xA0);
  EXPECT_EQ(calls[0].input[15], 0xAF);
}

// Each injected errno fails one call: no bytes come back, the status gets errnoToCode of it, and
// the output is left as filled.
TEST_F(Transport, FailedIoctlIsMappedFromErrno) {
  struct Case {
    int error;
    int64_t code;
  };
  const Case cases[] = {
      {EBUSY, -52031}, {131, -52008}, {EBADF, -52006}, {ETIMEDOUT, -52007}, {EINTR, -52025}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    sim_.injectErrno(kInterface, kMethod, c.error);
    uint8_t output[kOutputSize];
    memset(output, 0x55, sizeof output);
    tStatus status;
    EXPECT_EQ(callOnce(status, output), 0u);
    expectTransportError(status, c.code);
    EXPECT_EQ(output[0], 0x55);  // the driver wrote nothing
  }
  // Injections were used up: the next call succeeds.
  uint8_t output[kOutputSize];
  tStatus status;
  // Injections are consumed one per call, so with none pending this call succeeds.
  callOnce(status, output);
  EXPECT_EQ(status.code, 0);
}

// A negative incoming code blocks the call entirely, a positive one lets it through and survives
// success, and a transport failure overwrites it.
TEST_F(Transport, StatusPrecedenceAroundTheCall) {
  uint8_t output[kOutputSize];
  tStatus failed;
  failed.code = -1;
  EXPECT_EQ(callOnce(failed, output), 0u);
  EXPECT_EQ(failed.code, -1);
  EXPECT_EQ(sim_.callCount(), 0u);  // nothing sent

  tStatus warned;
  warned.code = 3;
  EXPECT_EQ(callOnce(warned, output), kOutputSize);
  EXPECT_EQ(warned.code, 3);
  EXPECT_EQ(sim_.callCount(), 1u);

  sim_.injectErrno(kInterface, kMethod, EBUSY);
  callOnce(warned, output);
  expectTransportError(warned, -52031);  // an error replaces the warning
}

// The return is the driver's count cut to 32 bits and not clamped to the buffer: kOutputSize + 1
// comes back as 25, 0xFFFFFFFF unchanged, 0x100000008 as 8; the output is filled every time.
TEST_F(Transport, BytesReturnedIsPassedOnAsTheDriverReportsIt) {
  // Nobody copies by this count: a driver that overstates it has still answered the call.
  const uint64_t reported[] = {0, kOutputSize - 4, kOutputSize, kOutputSize + 1, 0xFFFFFFFFull,
                               0x100000000ull + 8 /* only the low 32 bits count */};
  for (const uint64_t count : reported) {
    SCOPED_TRACE(count);
    sim_.setHandler(kInterface, kMethod, [count](kxsim::Call& call) {
      call.out<uint64_t>(0, 0x1122334455667788ull);
      call.bytesReturned = count;
      return 0;
    });
    uint8_t output[kOutputSize] = {};
    tStatus status;
    EXPECT_EQ(callOnce(status, output), static_cast<uint32_t>(count));
    EXPECT_EQ(status.code, 0);
    uint64_t result = 0;
    memcpy(&result, output, 8);
    EXPECT_EQ(result, 0x1122334455667788ull);
  }
}

// A missing path and a null path both fail in open, with different codes, and leave the proxy
// closed.
TEST_F(Transport, OpenAndCloseFollowTheDescriptor) {
  tDeviceInterfaceProxy missing;
  tStatus status;
  missing.open("/dev/kx/absent", status);
  expectTransportError(status, -52006);
  EXPECT_FALSE(missing.isOpen());

  tDeviceInterfaceProxy none;
  tStatus nullPath;
  none.open(nullptr, nullPath);
  expectTransportError(nullPath, -52008);  // EFAULT

  // A call on a closed proxy fails in the ioctl.
  proxy_.close();
  EXPECT_FALSE(proxy_.isOpen());
  proxy_.close();  // twice is harmless
  uint8_t output[kOutputSize];
  tStatus closed;
  // The closed descriptor reaches no simulated device, so nothing is recorded and the failure
  // comes back as -52006, the code EBADF maps to.
  EXPECT_EQ(callOnce(closed, output), 0u);
  expectTransportError(closed, -52006);
  EXPECT_EQ(sim_.callCount(), 0u);

  // Opening again through the interface path record.
  vrkhal::nKXAPAL000::tInterfacePath path{};
  // The record's length counts the terminating NUL: a path of n characters gives n + 1.
  snprintf(path.text, sizeof path.text, "%s", devicePath_.c_str());
  path.length = devicePath_.size() + 1;
  tStatus reopened;
  proxy_.openInterface(path, reopened);
  EXPECT_EQ(reopened.code, 0);
  callOnce(reopened, output);
  EXPECT_EQ(sim_.callCount(), 1u);
}

// Bytes written through proxy_ are read back through a second proxy on the same path; a
// never-opened proxy returns -1 from both read and write.
TEST_F(Transport, ReadAndWriteReachTheDeviceFile) {
  tStatus status;
  EXPECT_EQ(proxy_.write("abc", 3, status), 3);
  tDeviceInterfaceProxy reader;
  reader.open(devicePath_.c_str(), status);
  char buffer[8] = {};
  EXPECT_EQ(reader.read(buffer, sizeof buffer, status), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(status.code, 0);

  tDeviceInterfaceProxy closed;
  EXPECT_EQ(closed.read(buffer, sizeof buffer, status), -1);
  expectTransportError(status, -52006);
  tStatus writeStatus;
  EXPECT_EQ(closed.write("x", 1, writeStatus), -1);
  expectTransportError(writeStatus, -52006);
}

TEST_F(Transport, MapMemoryMapsPagesOfTheDeviceFile) {
  const long page = sysconf(_SC_PAGESIZE);
  // Two pages, with text written at the start of the second through the host file behind the
  // simulated path.
  const std::string path = sim_.createDeviceFile("/dev/kx/PXI1Slot2\\mem\\0", 2 * page);
  {
    FILE* file = fopen(sim_.hostPath(path).c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    fseek(file, page, SEEK_SET);
    fputs("region one", file);
    fclose(file);
  }
  tDeviceInterfaceProxy memory;
  tStatus status;
  memory.open(path.c_str(), status);
  tMemoryMapping mapping;
  // The one mapped page reads the text stored at offset page, so the mapping starts at the file's
  // second page.
  char* address = static_cast<char*>(memory.mapMemory(1, page, 1, mapping, status));
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(mapping.address, address);
  EXPECT_EQ(mapping.length, static_cast<size_t>(page));
  EXPECT_STREQ(address, "region one");
  address[0] = 'R';  // shared and writable
  memory.unmapMemory(mapping);
  EXPECT_EQ(mapping.address, nullptr);
  memory.unmapMemory(mapping);  // nothing mapped: nothing done

  FILE* file = fopen(sim_.hostPath(path).c_str(), "rb");
  ASSERT_NE(file, nullptr);
  fseek(file, page, SEEK_SET);
  EXPECT_EQ(fgetc(file), 'R');
  fclose(file);

  // A failed mapping keeps the old length and reports the errno.
  tMemoryMapping failed;
  // A non-null address and an odd length are planted first, to show that failure clears the
  // address but keeps the length.
  failed.address = reinterpret_cast<void*>(0x1000);
  failed.length = 99;
  EXPECT_EQ(memory.mapMemory(0, 0, 0, failed, status), nullptr);
  expectTransportError(status, -52005);  // EINVAL
  EXPECT_EQ(failed.address, nullptr);
  EXPECT_EQ(failed.length, 99u);
  memory.unmapMemory(failed);
}

}  // namespace
