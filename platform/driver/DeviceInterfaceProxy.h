// The driver transport: one open device file of the kernel driver and the five
// primitive operations on it. Every generated driver-interface proxy derives from
// tDeviceInterfaceProxy and reaches the driver only through `call`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace vrkhal {
namespace nKXAPAL000 {

using nKXAPALS100::tStatus;

// The block whose address is the third ioctl argument of every driver call.
struct tDriverRequest {
  uint64_t inputAddress;   // the driver reads the input block here
  uint64_t outputAddress;  // the driver writes the output block here
  uint32_t inputSize;
  uint32_t outputSize;
  uint64_t bytesReturned;  // 0 before the call; the driver stores the output bytes it wrote
};

static_assert(sizeof(tDriverRequest) == 32, "driver request block size");
static_assert(offsetof(tDriverRequest, inputAddress) == 0, "input address offset");
static_assert(offsetof(tDriverRequest, outputAddress) == 8, "output address offset");
static_assert(offsetof(tDriverRequest, inputSize) == 16, "input size offset");
static_assert(offsetof(tDriverRequest, outputSize) == 20, "output size offset");
static_assert(offsetof(tDriverRequest, bytesReturned) == 24, "bytes returned offset");

// Request directions of the ioctl encoding.
enum : uint32_t {
  kDriverDirectionNone = 0,
  kDriverDirectionWrite = 1,
  kDriverDirectionRead = 2,
  kDriverDirectionReadWrite = 3,
};

// Linux ioctl encoding with the size of tDriverRequest in the size field, the interface
// identifier as type and the method number as number.
constexpr uint32_t driverRequestNumber(uint32_t direction, uint8_t interfaceId, uint8_t method) {
  return (direction << 30) | (static_cast<uint32_t>(sizeof(tDriverRequest)) << 16) |
         (static_cast<uint32_t>(interfaceId) << 8) | method;
}
static_assert(driverRequestNumber(3, 0x57, 4) == 0xC0205704u, "request encoding");
static_assert(driverRequestNumber(0, 0x52, 3) == 0x00205203u, "request encoding");
static_assert(driverRequestNumber(1, 0x85, 3) == 0x40208503u, "request encoding");

struct tMemoryMapping {
  void* address = nullptr;  // NULL while nothing is mapped
  size_t length = 0;
};

// A device-file path of at most 255 bytes, NUL-terminated; length counts the NUL.
struct tInterfacePath {
  char text[256];
  uint64_t length;
};

// The abstract driver interface.
class iInterfaceProxy {
 public:
  virtual ~iInterfaceProxy() = default;
  virtual void close() = 0;
  virtual uint32_t call(uint32_t request, const void* input, uint32_t inputSize, void* output,
                        uint32_t outputSize, tStatus& status) = 0;
  virtual int32_t read(void* buffer, size_t size, tStatus& status) = 0;
  virtual int32_t write(const void* data, size_t size, tStatus& status) = 0;
  virtual void* mapMemory(uint16_t region, size_t length, int32_t access, tMemoryMapping& out,
                          tStatus& status) = 0;
  virtual void unmapMemory(tMemoryMapping& mapping) = 0;
};

// One device file of the driver. Closed (descriptor -1) until `open` succeeds.
class tDeviceInterfaceProxy : public virtual iInterfaceProxy {
 public:
  tDeviceInterfaceProxy() = default;
  ~tDeviceInterfaceProxy() override;
  tDeviceInterfaceProxy(const tDeviceInterfaceProxy&) = delete;
  tDeviceInterfaceProxy& operator=(const tDeviceInterfaceProxy&) = delete;

  // Closes the device file when open; never fails, reports nothing.
  void close() override;

  // One ioctl carrying a tDriverRequest for the caller's blocks. Returns the low 32 bits of
  // the bytes the driver reports as written, unchecked (also after a failed ioctl); 0 when
  // the status already holds an error. The driver's own result code travels inside the
  // output block.
  uint32_t call(uint32_t request, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                tStatus& status) override;

  // One read/write system call; -1 on failure.
  int32_t read(void* buffer, size_t size, tStatus& status) override;
  int32_t write(const void* data, size_t size, tStatus& status) override;

  // Shared mapping of `length` bytes at file offset region * page size; read-write when
  // access is 1, read-only otherwise. NULL on failure (out.length is kept).
  void* mapMemory(uint16_t region, size_t length, int32_t access, tMemoryMapping& out,
                  tStatus& status) override;
  void unmapMemory(tMemoryMapping& mapping) override;

  virtual bool isOpen() const;
  virtual void openInterface(const tInterfacePath& path, tStatus& status);
  virtual void open(const char* devicePath, tStatus& status);

 protected:
  int32_t descriptor() const { return fd_; }

 private:
  int32_t fd_ = -1;
};

}  // namespace nKXAPAL000
}  // namespace vrkhal
