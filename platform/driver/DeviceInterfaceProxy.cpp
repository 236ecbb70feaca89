#include "platform/driver/DeviceInterfaceProxy.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>

#include "platform/driver/ErrnoToCode.h"

namespace vrkhal {
namespace nKXAPAL000 {

namespace {

// A count returned as int32 must fit: one read or write never asks for more.
constexpr size_t kMaxTransfer = INT32_MAX;

size_t clampTransfer(size_t size) { return size < kMaxTransfer ? size : kMaxTransfer; }

// The outcome of one read or write system call (errno still its own): -1 on failure.
int32_t transferResult(ssize_t count, size_t asked, tStatus& status) {
  if (count == -1) {
    const int error = errno;
    setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
    return -1;
  }
  if (count < 0 || static_cast<size_t>(count) > asked) {
    // A driver answering more than was asked is not believed beyond the caller's buffer.
    setCodeAt(status, kxapalerr_bufferTooSmall, KXERR_SITE(KXAPAL_COMPONENT, kxapalerr_bufferTooSmall));
    return count < 0 ? -1 : static_cast<int32_t>(asked);
  }
  return static_cast<int32_t>(count);
}

}  // namespace

tDeviceInterfaceProxy::~tDeviceInterfaceProxy() { tDeviceInterfaceProxy::close(); }

void tDeviceInterfaceProxy::close() {
  if (!isOpen()) return;
  ::close(fd_);
  fd_ = -1;
}

bool tDeviceInterfaceProxy::isOpen() const { return fd_ != -1; }

void tDeviceInterfaceProxy::open(const char* devicePath, tStatus& status) {
  if (status.isFatal()) return;
  // open() of NULL fails with EFAULT in the kernel; say so without handing libc a NULL.
  fd_ = devicePath != nullptr ? ::open(devicePath, O_RDWR | O_CLOEXEC) : -1;
  if (fd_ == -1) {
    const int error = devicePath != nullptr ? errno : EFAULT;
    setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
  }
}

void tDeviceInterfaceProxy::openInterface(const tInterfacePath& path, tStatus& status) {
  open(path.text, status);
}

uint32_t tDeviceInterfaceProxy::call(uint32_t request, const void* input, uint32_t inputSize, void* output,
                                     uint32_t outputSize, tStatus& status) {
  if (status.isFatal()) return 0;
  tDriverRequest block;
  block.inputAddress = reinterpret_cast<uintptr_t>(input);
  block.outputAddress = reinterpret_cast<uintptr_t>(output);
  block.inputSize = inputSize;
  block.outputSize = outputSize;
  block.bytesReturned = 0;
  if (::ioctl(fd_, static_cast<unsigned long>(request), &block) == -1) {
    const int error = errno;
    setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
  }
  // Passed on as the driver reported it: no caller copies by this count, and a call the
  // driver answered must not fail over it.
  return static_cast<uint32_t>(block.bytesReturned);
}

int32_t tDeviceInterfaceProxy::read(void* buffer, size_t size, tStatus& status) {
  if (status.isFatal()) return 0;
  const size_t asked = clampTransfer(size);
  return transferResult(::read(fd_, buffer, asked), asked, status);
}

int32_t tDeviceInterfaceProxy::write(const void* data, size_t size, tStatus& status) {
  if (status.isFatal()) return 0;
  const size_t asked = clampTransfer(size);
  return transferResult(::write(fd_, data, asked), asked, status);
}

void* tDeviceInterfaceProxy::mapMemory(uint16_t region, size_t length, int32_t access, tMemoryMapping& out,
                                       tStatus& status) {
  if (status.isFatal()) return nullptr;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const off_t offset = static_cast<off_t>(region) * static_cast<off_t>(pageSize);
  const int protection = access == 1 ? (PROT_READ | PROT_WRITE) : PROT_READ;
  void* address = ::mmap(nullptr, length, protection, MAP_SHARED, fd_, offset);
  if (address == MAP_FAILED) {
    const int error = errno;
    setCodeAt(status, errnoToCode(error), KXERR_SITE(KXAPAL_COMPONENT, errnoToCode(errno)));
    out.address = nullptr;
    return nullptr;
  }
  out.address = address;
  out.length = length;
  return address;
}

void tDeviceInterfaceProxy::unmapMemory(tMemoryMapping& mapping) {
  if (mapping.address == nullptr) return;
  ::munmap(mapping.address, mapping.length);
  mapping.address = nullptr;
}

}  // namespace nKXAPAL000
}  // namespace vrkhal
