// Test API of the simulated kernel driver (library kxsimdriver).
//
// Linked as an ordinary shared library of a test, benchmark or demo executable, the
// library interposes the libc entry points the platform layer uses on the driver's files
// (glob, fopen, open, stat, opendir, ioctl, close, ...). While a SimDriver lives, the fixed
// system paths "/proc/driver/kx", "/dev/kx", "/var/local/quorvex", "/etc/quorvex",
// "/var/lib/kxmqt" (calibration files), "/usr/local/quorvex", "/sys/devices/system/node" (lay
// out node0..nodeN with makeDirectories) (and the directory "/dev"
// itself, by its exact name) lead into its temporary root of real files; without one they do not exist (ENOENT), so a test
// never touches the real system. ioctl on a simulated device file is answered by a handler
// per (interface, method); `syscall` is wrapped for memfd_create (319) and mbind (237) only,
// which can be made to fail with ENOSYS; every other call reaches the real libc.
#pragma once

#include <fcntl.h>
#include <glob.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kxsim {

constexpr uint32_t kNoCount = 0xFFFFFFFFu;
constexpr uint32_t kCodeAtEnd = 0xFFFFFFFFu;

// A 64-bit address field of an input block naming a caller buffer the driver reads; the log
// keeps a copy of that buffer.
struct PointerField {
  uint32_t addressOffset;
  uint32_t countOffset = kNoCount;  // uint32 element count in the same block; kNoCount: 1 element
  uint32_t elementSize = 1;
};

// One method of the driver's method tables.
struct MethodSpec {
  uint8_t interfaceId = 0;
  uint8_t method = 0;
  uint32_t inputSize = 0;
  uint32_t outputSize = 0;
  uint32_t codeOffset = kCodeAtEnd;  // offset of the driver's int32 code; kCodeAtEnd: outputSize - 4
  int32_t direction = -1;            // expected direction field; -1 accepts any
  std::vector<PointerField> inputBuffers;
};

// Registers (or replaces) a method; the table lives for the whole process.
void registerMethod(uint8_t interfaceId, uint8_t method, uint32_t inputSize, uint32_t outputSize);
void registerMethod(const MethodSpec& spec);
void clearMethods();

// What a handler sees of one driver call. The output block is zeroed before the handler
// runs; the handler's return value becomes the driver's code in the output block.
struct Call {
  const char* devicePath = "";  // the path the device file was opened with
  uint32_t request = 0;
  uint8_t direction = 0;
  uint8_t interfaceId = 0;
  uint8_t method = 0;
  const uint8_t* input = nullptr;
  uint32_t inputSize = 0;
  uint8_t* output = nullptr;
  uint32_t outputSize = 0;
  uint64_t bytesReturned = 0;  // preset to outputSize; stored into the request block

  template <typename T>
  T in(uint32_t offset) const {
    T value{};
    if (offset + sizeof(T) <= inputSize) memcpy(&value, input + offset, sizeof(T));
    return value;
  }
  template <typename T>
  void out(uint32_t offset, const T& value) {
    if (offset + sizeof(T) <= outputSize) memcpy(output + offset, &value, sizeof(T));
  }
};
using Handler = std::function<int32_t(Call&)>;

// One entry of the call log: every ioctl that reached a simulated device file.
struct CallRecord {
  std::string devicePath;
  uint32_t request = 0;
  uint8_t direction = 0;
  uint8_t interfaceId = 0;
  uint8_t method = 0;
  uint32_t inputSize = 0;  // as the request block gave them
  uint32_t outputSize = 0;
  std::vector<uint8_t> input;                 // copy of the input block
  std::vector<std::vector<uint8_t>> buffers;  // copies of the buffers named by PointerFields
  int error = 0;                              // errno the call failed with, 0 when it succeeded
};

constexpr int kForever = -1;

// System call numbers the interposer can refuse.
constexpr long kSysMemfdCreate = 319;
constexpr long kSysMbind = 237;

// The mbind calls seen while a SimDriver lives, and the arguments of the last one.
struct MbindRecord {
  uint64_t calls = 0;
  long mode = 0;
  unsigned long firstMaskWord = 0;
  unsigned long maxnode = 0;
};

class SimDriver {
 public:
  // Creates the per-test root and makes it the live one; only one may live at a time.
  SimDriver();
  // Removes the root and forgets handlers, injections and the log.
  ~SimDriver();
  SimDriver(const SimDriver&) = delete;
  SimDriver& operator=(const SimDriver&) = delete;

  const std::string& root() const { return root_; }
  // The real file behind a redirected system path.
  std::string hostPath(const std::string& systemPath) const { return root_ + systemPath; }
  // Descriptors of this process open on the real file behind a system path (as /proc, which
  // is not redirected, shows them).
  int descriptorsOpenOn(const std::string& systemPath) const;

  // -- file tree (system paths, e.g. "/proc/driver/kx/dev0/...") --
  void makeDirectories(const std::string& systemPath);
  void writeFile(const std::string& systemPath, const void* data, size_t size);
  void writeFile(const std::string& systemPath, const std::string& content) {
    writeFile(systemPath, content.data(), content.size());
  }
  // "/proc/driver/kx/<device>" with its folders deviceInterfaces, busProperties, deviceProperties.
  std::string createDevice(const std::string& device);
  // The entry "<class>\<name>" whose file "interfacePath" holds exactly `interfacePath`
  // (no newline added). Returns the entry's system path.
  std::string addInterface(const std::string& device, const std::string& interfaceClass,
                           const std::string& name, const std::string& interfacePath);
  void setBusProperty(const std::string& device, const std::string& name, const void* data, size_t size);
  void setDeviceProperty(const std::string& device, const std::string& name, const void* data, size_t size);
  template <typename T>
  void setBusProperty(const std::string& device, const std::string& name, const T& value) {
    setBusProperty(device, name, &value, sizeof value);
  }
  template <typename T>
  void setDeviceProperty(const std::string& device, const std::string& name, const T& value) {
    setDeviceProperty(device, name, &value, sizeof value);
  }
  // A simulated device file (a real file of `size` bytes, for mapping) that the driver
  // answers ioctl on once opened through `open`.
  std::string createDeviceFile(const std::string& systemPath, size_t size = 0);
  // Device, entry and device file "/dev/kx/<device>\<class>\<name>" (of `size` bytes, see
  // createDeviceFile) in one go; returns the device file's path.
  std::string addSimulatedInterface(const std::string& device, const std::string& interfaceClass,
                                    const std::string& name, size_t size = 0);

  // -- device nodes: the root's "/dev" exists from the start, "/dev/kx" on demand --
  // "/dev/kx" (and nothing in it); creating it is seen by a watch on "/dev".
  void createDeviceDirectory();
  // "/dev/kx" with everything in it.
  void removeDeviceDirectory();
  // The empty file "/dev/kx/<name>" (making "/dev/kx" when missing); returns its system path.
  // Names such as "prefix\class\rest" arrive unchanged at an inotify watch.
  std::string createDeviceNode(const std::string& name);
  void removeDeviceNode(const std::string& name);

  // -- driver behaviour --
  // Strict (default): a request for a method not in the table fails with ENOTTY. Otherwise
  // it is served with the code at outputSize - 4.
  void setStrict(bool strict);
  void setHandler(uint8_t interfaceId, uint8_t method, Handler handler);
  // Injections apply to the next `times` calls of the method (kForever: until cleared), in
  // the order they were made. A driver code or warning replaces the handler's code; an
  // errno makes the ioctl fail before the handler runs.
  void injectDriverCode(uint8_t interfaceId, uint8_t method, int32_t code, int times = 1);
  void injectWarning(uint8_t interfaceId, uint8_t method, int32_t warning, int times = 1) {
    injectDriverCode(interfaceId, method, warning, times);
  }
  void injectErrno(uint8_t interfaceId, uint8_t method, int error, int times = 1);
  void clearInjections();

  // -- system calls --
  // memfd_create or mbind fail with ENOSYS (a kernel without them) until switched back;
  // a refused mbind is still recorded.
  void setSystemCallUnsupported(long number, bool unsupported);
  MbindRecord lastMbind() const;

  // -- call log --
  void setLogging(bool on);  // on by default; off keeps the ioctl path free of allocations
  std::vector<CallRecord> calls() const;
  size_t callCount() const;
  void clearCalls();

 private:
  std::string root_;
};

// -- reaching the interposer --
// Number of probe calls the interposer has seen.
uint64_t probeHits();
// The path and request the interposer counts as probes.
constexpr const char* kProbePath = "/proc/driver/kx/.kxsim-probe";
constexpr unsigned long kProbeRequest = 0x4B585349ul;

// True when open, fopen, glob and ioctl made from the caller's own code reach the interposer.
// Inline on purpose: it must run in the test executable, where the product's calls come from.
inline bool interposerReached() {
  const uint64_t before = probeHits();
  const int fd = ::open(kProbePath, O_RDONLY);
  if (fd >= 0) ::close(fd);
  if (FILE* file = ::fopen(kProbePath, "r")) ::fclose(file);
  glob_t matches;
  memset(&matches, 0, sizeof matches);
  ::glob(kProbePath, 0, nullptr, &matches);
  ::globfree(&matches);
  ::ioctl(-1, kProbeRequest, nullptr);
  return probeHits() - before == 4;
}

}  // namespace kxsim
