// State of the simulated kernel driver: the live root, the simulated device files and
// their descriptors, the method table, handlers, injections and the call log.
#include "standins/driver/SimDriver.h"

#include <dirent.h>
#include <errno.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "standins/driver/SimHooks.h"

// Gives the test-facing functions default visibility so they are exported from the shared library.
#define KXSIM_API __attribute__((visibility("default")))

namespace kxsim {
namespace {

// The request block as the transport sends it.
struct RequestBlock {
  uint64_t inputAddress;
  uint64_t outputAddress;
  uint32_t inputSize;
  uint32_t outputSize;
  // Written back with the call's bytesReturned after a successful call only.
  uint64_t bytesReturned;
};
// kxsim_ioctl accepts only requests whose size field equals this 32-byte layout.
static_assert(sizeof(RequestBlock) == 32, "request block");

// Every fixed system folder the product opens files in: driver files, device nodes,
// toggles and application data, configuration, shared files, the calibration files
// below the shared state directory, and the machine's NUMA nodes.
constexpr const char* kRedirectedPrefixes[] = {"/proc/driver/kx", "/dev/kx",        "/var/local/quorvex",
                                               "/etc/quorvex",    "/var/lib/kxmqt", "/usr/local/quorvex",
                                               "/sys/devices/system/node"};
// Largest buffer the log copies for one address field.
constexpr uint64_t kMaxLoggedBuffer = 64u << 20;

// driverCode replaces the code written into the output; error makes the call fail with that errno
// value.
enum class InjectionKind { driverCode, error };

struct Injection {
  InjectionKind kind;
  int32_t value;
  // Counted down by each call that takes the injection; at 0 it is dropped, and kForever is never
  // counted.
  int remaining;  // kForever or the calls left
};

struct State {
  std::mutex mutex;
  // Set by the SimDriver constructor to its temporary folder and cleared by its destructor;
  // copyRoot reports ENOENT while it is empty.
  std::string root;  // empty while no SimDriver lives
  // Keyed by key(interfaceId, method); the table survives from one SimDriver to the next until
  // clearMethods.
  std::map<uint16_t, MethodSpec> methods;
  // Host paths, i.e. the root followed by the system path; kxsim_noteOpen compares opened paths
  // against these exactly.
  std::vector<std::string> deviceFiles;  // host paths
  // Descriptor -> path it was opened with, shared so that an ioctl holds it without a copy.
  std::unordered_map<int, std::shared_ptr<const std::string>> openDevices;
  // Shared pointers let an ioctl keep running a handler after the lock is released, even if
  // setHandler replaces it meanwhile.
  std::unordered_map<uint16_t, std::shared_ptr<Handler>> handlers;
  // Per method, a queue of injections; each call takes the front one.
  std::unordered_map<uint16_t, std::deque<Injection>> injections;
  std::vector<CallRecord> log;
  // When strict, an ioctl for a method with no registered spec fails with ENOTTY; otherwise it
  // runs with any sizes.
  bool strict = true;
  bool logging = true;
};

// Never destroyed: wrappers may run during exit, after static destructors.
State& state() {
  // The object is leaked on purpose, so state() stays usable during process exit.
  static State* const instance = new State;
  return *instance;
}

// Mirrors whether a SimDriver lives; the redirect hooks read it without taking the mutex.
std::atomic<bool> gActive{false};
// System calls answered ENOSYS (SimDriver::setSystemCallUnsupported), and the last mbind.
std::atomic<bool> gNoMemfd{false};
// When set, kxsim_syscallUnsupported reports mbind as unsupported; the constructor and destructor
// clear it.
std::atomic<bool> gNoMbind{false};
// The mbind fields below are written by kxsim_noteMbind and read together by SimDriver::lastMbind.
std::atomic<uint64_t> gMbindCalls{0};
std::atomic<long> gMbindMode{0};
std::atomic<unsigned long> gMbindMask{0};
std::atomic<unsigned long> gMbindMaxNode{0};
// Counts lookups of kProbePath through the redirect hooks, whether or not a SimDriver lives.
std::atomic<uint64_t> gProbeHits{0};
// Lets kxsim_noteOpen return without taking the mutex while no device file exists.
std::atomic<size_t> gDeviceFileCount{0};
// Descriptor -> 1 when it is a simulated device file; read without a lock by every ioctl.
constexpr int kMaxTrackedFd = 65536;
// Descriptors at or above kMaxTrackedFd are never marked, so kxsim_isDeviceFd reports 0 for them.
std::atomic<uint8_t> gDeviceFd[kMaxTrackedFd];

// The interface goes in the high byte and the method in the low byte, e.g. interface 0x12, method
// 0x34 gives 0x1234.
uint16_t key(uint8_t interfaceId, uint8_t method) { return static_cast<uint16_t>(interfaceId << 8 | method); }

// Directories redirected by their exact name only: "/dev" itself (the device-node
// dispatcher watches it for "/dev/kx" being created), while "/dev/null" and the like stay real.
bool isRedirectedDirectory(const char* path) { return strcmp(path, "/dev") == 0 || strcmp(path, "/dev/") == 0; }

// Only absolute paths qualify, and a prefix must end at a path component: "/dev/kx" and
// "/dev/kx/a" match, "/dev/kxa" does not.
bool isRedirected(const char* path) {
  if (path == nullptr || path[0] != '/') return false;
  if (isRedirectedDirectory(path)) return true;
  for (const char* prefix : kRedirectedPrefixes) {
    const size_t n = strlen(prefix);
    if (strncmp(path, prefix, n) == 0 && (path[n] == '\0' || path[n] == '/')) return true;
  }
  return false;
}

// Returns the root's length or a negative errno; out must hold the root and its terminator, i.e.
// length + 1 bytes.
int copyRoot(char* out, size_t outSize) {
  std::lock_guard<std::mutex> lock(state().mutex);
  const std::string& root = state().root;
  if (root.empty()) return -ENOENT;
  if (root.size() + 1 > outSize) return -ENAMETOOLONG;
  memcpy(out, root.c_str(), root.size() + 1);
  return static_cast<int>(root.size());
}

// Creates each ancestor in turn and ignores mkdir errors, so existing folders are fine; e.g.
// "/a/b/c" makes "/a", then "/a/b", then "/a/b/c".
void makeDirectoriesOf(const std::string& hostPath) {
  for (size_t slash = hostPath.find('/', 1); slash != std::string::npos;
       slash = hostPath.find('/', slash + 1)) {
    ::mkdir(hostPath.substr(0, slash).c_str(), 0755);
  }
  ::mkdir(hostPath.c_str(), 0755);
}

void writeHostFile(const std::string& hostPath, const void* data, size_t size) {
  const size_t slash = hostPath.rfind('/');
  // The parent folder is made first; slash > 0 skips a file placed directly under "/".
  if (slash != std::string::npos && slash > 0) makeDirectoriesOf(hostPath.substr(0, slash));
  FILE* file = ::fopen(hostPath.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("kxsim: cannot write " + hostPath);
  // A size of 0 writes nothing and leaves an empty file, which createDeviceFile and
  // createDeviceNode rely on when passing nullptr.
  const bool ok = size == 0 || fwrite(data, 1, size, file) == size;
  ::fclose(file);
  if (!ok) throw std::runtime_error("kxsim: short write " + hostPath);
}

// The nftw callback; with FTW_DEPTH a folder's contents are visited before the folder, so remove
// finds it empty. A nonzero result stops the walk.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// The root's "/dev", so that watching it works from the start.
void makeDeviceRoot(const std::string& root) { ::mkdir((root + "/dev").c_str(), 0755); }

// The root's parent folder of every redirected prefix, so that the product can create a
// prefix folder itself (its parent is outside the redirection, hence taken to exist).
void makePrefixParents(const std::string& root) {
  for (const char* prefix : kRedirectedPrefixes) {
    // The parent is the prefix up to its last slash, e.g. "/proc/driver/kx" gives "/proc/driver"
    // and "/dev/kx" gives "/dev".
    const std::string parent(prefix, strrchr(prefix, '/'));
    if (!parent.empty()) makeDirectoriesOf(root + parent);
  }
}

// Logs the failed call with its errno when a record is given, then fails the way an ioctl does: -1
// with errno set.
int failCall(CallRecord* record, int error) {
  if (record != nullptr) {
    record->error = error;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().log.push_back(std::move(*record));
  }
  errno = error;
  return -1;
}

// For each pointer field of the spec, reads an 8-byte address from the input and, when there is a
// count field, a 4-byte count; a field lying beyond inputSize reads as 0. It copies count ×
// elementSize bytes, e.g. 10 × 4 = 40. A null address or more than 64 MiB gives an empty copy, but
// every field still adds one entry, so buffers stays aligned with spec.inputBuffers.
void copyBuffers(const MethodSpec& spec, const uint8_t* input, uint32_t inputSize, CallRecord& record) {
  for (const PointerField& field : spec.inputBuffers) {
    uint64_t address = 0;
    uint64_t count = 1;
    if (field.addressOffset + 8u <= inputSize) memcpy(&address, input + field.addressOffset, 8);
    if (field.countOffset != kNoCount) {
      uint32_t n = 0;
      if (field.countOffset + 4u <= inputSize) memcpy(&n, input + field.countOffset, 4);
      // Without a count field a single element is copied.
      count = n;
    }
    const uint64_t bytes = count * field.elementSize;
    std::vector<uint8_t> copy;
    if (address != 0 && bytes <= kMaxLoggedBuffer) {
      const auto* source = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
      copy.assign(source, source + bytes);
    }
    record.buffers.push_back(std::move(copy));
  }
}

}  // namespace

// Builds a spec from the four values, leaving the other fields at their defaults, and registers it
// through the overload below.
KXSIM_API void registerMethod(uint8_t interfaceId, uint8_t method, uint32_t inputSize, uint32_t outputSize) {
  MethodSpec spec;
  spec.interfaceId = interfaceId;
  spec.method = method;
  spec.inputSize = inputSize;
  spec.outputSize = outputSize;
  registerMethod(spec);
}

KXSIM_API void registerMethod(const MethodSpec& spec) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // Registering the same interface and method again replaces the earlier spec.
  state().methods[key(spec.interfaceId, spec.method)] = spec;
}

KXSIM_API void clearMethods() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().methods.clear();
}

KXSIM_API uint64_t probeHits() { return gProbeHits.load(); }

KXSIM_API SimDriver::SimDriver() {
  const char* tmp = getenv("TMPDIR");
  // The root goes under TMPDIR when that is an absolute path, else under /tmp; mkdtemp replaces
  // the XXXXXX.
  std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/kxsim-XXXXXX";
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  if (mkdtemp(text.data()) == nullptr) throw std::runtime_error("kxsim: cannot create the root");
  root_ = text.data();
  std::lock_guard<std::mutex> lock(state().mutex);
  // Only one SimDriver may live at a time; a second one removes the folder it just made and
  // throws.
  if (!state().root.empty()) {
    ::rmdir(root_.c_str());
    throw std::logic_error("kxsim: a SimDriver already lives");
  }
  // The root is published, strict mode and logging are reset to on, and the system-call flags are
  // cleared before the root's folders are made.
  state().root = root_;
  state().strict = true;
  state().logging = true;
  gNoMemfd.store(false);
  gNoMbind.store(false);
  gMbindCalls.store(0);
  gActive.store(true);
  makeDeviceRoot(root_);
  makePrefixParents(root_);
}

KXSIM_API SimDriver::~SimDriver() {
  {
    // Clears the root, device files, handlers, injections and log under the lock; the method table
    // is kept. With gActive false, redirected paths fail with ENOENT.
    std::lock_guard<std::mutex> lock(state().mutex);
    State& s = state();
    s.root.clear();
    s.deviceFiles.clear();
    gDeviceFileCount.store(0);
    s.handlers.clear();
    s.injections.clear();
    s.log.clear();
    gNoMemfd.store(false);
    gNoMbind.store(false);
    gActive.store(false);
  }
  // The folder tree is removed after the lock is released; FTW_PHYS keeps nftw from following
  // symbolic links.
  nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Counts this process's descriptors whose /proc/self/fd link equals the host path, or -1 when that
// folder cannot be opened. Entries whose link cannot be read are skipped, and a link text longer
// than 4096 bytes is cut and so never matches.
KXSIM_API int SimDriver::descriptorsOpenOn(const std::string& systemPath) const {
  const std::string target = hostPath(systemPath);
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (const dirent* entry = ::readdir(dir)) {
    char link[4096];
    const std::string self = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = ::readlink(self.c_str(), link, sizeof link);
    if (length > 0 && target == std::string(link, static_cast<size_t>(length))) ++count;
  }
  ::closedir(dir);
  return count;
}

KXSIM_API void SimDriver::makeDirectories(const std::string& systemPath) {
  makeDirectoriesOf(hostPath(systemPath));
}

KXSIM_API void SimDriver::writeFile(const std::string& systemPath, const void* data, size_t size) {
  writeHostFile(hostPath(systemPath), data, size);
}

// Repeated calls for the same device are harmless because mkdir errors are ignored, so the
// property setters can call it every time.
KXSIM_API std::string SimDriver::createDevice(const std::string& device) {
  const std::string path = "/proc/driver/kx/" + device;
  makeDirectories(path + "/deviceInterfaces");
  makeDirectories(path + "/busProperties");
  makeDirectories(path + "/deviceProperties");
  return path;
}

KXSIM_API std::string SimDriver::addInterface(const std::string& device, const std::string& interfaceClass,
                                              const std::string& name, const std::string& interfacePath) {
  // The folder name joins class and name with a backslash, e.g. class "C" and name "N" give
  // ".../deviceInterfaces/C\N".
  const std::string entry = createDevice(device) + "/deviceInterfaces/" + interfaceClass + "\\" + name;
  makeDirectories(entry);
  writeFile(entry + "/interfacePath", interfacePath);
  return entry;
}

KXSIM_API void SimDriver::setBusProperty(const std::string& device, const std::string& name, const void* data,
                                         size_t size) {
  writeFile(createDevice(device) + "/busProperties/" + name, data, size);
}

KXSIM_API void SimDriver::setDeviceProperty(const std::string& device, const std::string& name,
                                            const void* data, size_t size) {
  writeFile(createDevice(device) + "/deviceProperties/" + name, data, size);
}

// Makes an empty file and extends it with truncate to size zero-filled bytes, then registers the
// host path so that kxsim_noteOpen recognises opens of it; returns the system path.
KXSIM_API std::string SimDriver::createDeviceFile(const std::string& systemPath, size_t size) {
  const std::string host = hostPath(systemPath);
  writeHostFile(host, nullptr, 0);
  if (size > 0 && ::truncate(host.c_str(), static_cast<off_t>(size)) != 0) {
    throw std::runtime_error("kxsim: cannot size " + host);
  }
  std::lock_guard<std::mutex> lock(state().mutex);
  state().deviceFiles.push_back(host);
  // Published for the check kxsim_noteOpen makes without taking the lock.
  gDeviceFileCount.store(state().deviceFiles.size());
  return systemPath;
}

KXSIM_API std::string SimDriver::addSimulatedInterface(const std::string& device,
                                                       const std::string& interfaceClass,
                                                       const std::string& name, size_t size) {
  // The device file is "/dev/kx/<device>\<class>\<name>", and the interface's interfacePath points
  // at it.
  const std::string file = "/dev/kx/" + device + "\\" + interfaceClass + "\\" + name;
  addInterface(device, interfaceClass, name, file);
  return createDeviceFile(file, size);
}

// ---- device nodes under "/dev/kx" ----

KXSIM_API void SimDriver::createDeviceDirectory() { makeDirectories("/dev/kx"); }

KXSIM_API void SimDriver::removeDeviceDirectory() {
  // Removes the "/dev/kx" tree inside the root only.
  nftw(hostPath("/dev/kx").c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

KXSIM_API std::string SimDriver::createDeviceNode(const std::string& name) {
  const std::string path = "/dev/kx/" + name;
  // A device node is an empty regular file inside the root.
  writeHostFile(hostPath(path), nullptr, 0);
  return path;
}

KXSIM_API void SimDriver::removeDeviceNode(const std::string& name) {
  const std::string host = hostPath("/dev/kx/" + name);
  if (::unlink(host.c_str()) != 0) throw std::runtime_error("kxsim: cannot remove " + host);
}

KXSIM_API void SimDriver::setStrict(bool strict) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().strict = strict;
}

KXSIM_API void SimDriver::setHandler(uint8_t interfaceId, uint8_t method, Handler handler) {
  // An empty handler is stored as a null pointer, which kxsim_ioctl treats as no handler, giving
  // code 0.
  auto shared = handler ? std::make_shared<Handler>(std::move(handler)) : nullptr;
  std::lock_guard<std::mutex> lock(state().mutex);
  state().handlers[key(interfaceId, method)] = std::move(shared);
}

KXSIM_API void SimDriver::injectDriverCode(uint8_t interfaceId, uint8_t method, int32_t code, int times) {
  std::lock_guard<std::mutex> lock(state().mutex);
  // Appended to the method's queue, so it takes effect only after the injections queued before it
  // are used up.
  state().injections[key(interfaceId, method)].push_back({InjectionKind::driverCode, code, times});
}

KXSIM_API void SimDriver::injectErrno(uint8_t interfaceId, uint8_t method, int error, int times) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().injections[key(interfaceId, method)].push_back({InjectionKind::error, error, times});
}

KXSIM_API void SimDriver::clearInjections() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().injections.clear();
}

KXSIM_API void SimDriver::setSystemCallUnsupported(long number, bool unsupported) {
  // Only the memfd_create and mbind numbers are recognised; other numbers are ignored.
  if (number == kSysMemfdCreate) gNoMemfd.store(unsupported);
  if (number == kSysMbind) gNoMbind.store(unsupported);
}

KXSIM_API MbindRecord SimDriver::lastMbind() const {
  // The fields are loaded one at a time, so an mbind noted concurrently can mix values from two
  // calls.
  return MbindRecord{gMbindCalls.load(), gMbindMode.load(), gMbindMask.load(), gMbindMaxNode.load()};
}

KXSIM_API void SimDriver::setLogging(bool on) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().logging = on;
}

KXSIM_API std::vector<CallRecord> SimDriver::calls() const {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().log;
}

KXSIM_API size_t SimDriver::callCount() const {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().log.size();
}

KXSIM_API void SimDriver::clearCalls() {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().log.clear();
}

}  // namespace kxsim

// ---- hooks of the libc wrappers ----

using namespace kxsim;

extern "C" int kxsim_syscallUnsupported(long number) {
  // Numbers other than memfd_create and mbind always report 0.
  if (number == kSysMemfdCreate) return gNoMemfd.load() ? 1 : 0;
  if (number == kSysMbind) return gNoMbind.load() ? 1 : 0;
  return 0;
}

extern "C" void kxsim_noteMbind(long mode, const unsigned long* mask, unsigned long maxnode) {
  gMbindMode.store(mode);
  // Only the first word of the node mask is kept.
  gMbindMask.store(mask != nullptr ? mask[0] : 0);
  gMbindMaxNode.store(maxnode);
  gMbindCalls.fetch_add(1);
}

extern "C" int kxsim_probe(void) {
  gProbeHits.fetch_add(1);
  // Returns a positive ENOENT; the redirect hooks negate it, so their caller sees -ENOENT.
  return ENOENT;
}

// Returns 0 for a path that is not redirected, 1 with out holding root plus path, or a negative
// errno. E.g. root "/tmp/kxsim-Q" and "/dev/kx/a" give "/tmp/kxsim-Q/dev/kx/a".
extern "C" int kxsim_redirect(const char* path, char* out, size_t outSize) {
  if (!isRedirected(path)) return 0;
  if (strcmp(path, kProbePath) == 0) return -kxsim_probe();
  // Without a SimDriver, redirected paths report ENOENT rather than reaching the real system
  // folders.
  if (!gActive.load()) return -ENOENT;
  const int rootLength = copyRoot(out, outSize);
  if (rootLength < 0) return rootLength;
  const size_t pathLength = strlen(path);
  // The check counts the terminator, so the joined path must fit in outSize - 1 characters.
  if (static_cast<size_t>(rootLength) + pathLength + 1 > outSize) return -ENAMETOOLONG;
  memcpy(out + rootLength, path, pathLength + 1);
  return 1;
}

// Like kxsim_redirect, but for glob patterns: the root is also copied into root, and out receives
// an escaped root followed by the pattern.
extern "C" int kxsim_redirectPattern(const char* pattern, char* out, size_t outSize, char* root,
                                     size_t rootSize) {
  if (!isRedirected(pattern)) return 0;
  if (strcmp(pattern, kProbePath) == 0) return -kxsim_probe();
  if (!gActive.load()) return -ENOENT;
  const int rootLength = copyRoot(root, rootSize);
  if (rootLength < 0) return rootLength;
  // The root is taken literally: its glob characters are escaped.
  size_t used = 0;
  for (int i = 0; i < rootLength; ++i) {
    const char c = root[i];
    const bool special = c == '*' || c == '?' || c == '[' || c == ']' || c == '\\';
    // Two bytes are kept free for an escape plus the character, e.g. a root "/t/a[1]" is written
    // as "/t/a\[1\]".
    if (used + 2 >= outSize) return -ENAMETOOLONG;
    if (special) out[used++] = '\\';
    out[used++] = c;
  }
  const size_t patternLength = strlen(pattern);
  if (used + patternLength + 1 > outSize) return -ENAMETOOLONG;
  memcpy(out + used, pattern, patternLength + 1);
  return 1;
}

// Only an exact match with a registered host path is tracked; the stored path has the root
// stripped, so handlers see the system path, e.g. "/dev/kx/...".
extern "C" void kxsim_noteOpen(const char* hostPath, int fd) {
  if (gDeviceFileCount.load() == 0 || fd < 0 || fd >= kMaxTrackedFd) return;
  std::lock_guard<std::mutex> lock(state().mutex);
  for (const std::string& file : state().deviceFiles) {
    if (file == hostPath) {
      const std::string& root = state().root;
      state().openDevices[fd] = std::make_shared<const std::string>(
          file.compare(0, root.size(), root) == 0 ? file.substr(root.size()) : file);
      // The flag is set after the table entry exists and under the lock, so an ioctl that sees the
      // flag also finds the path.
      gDeviceFd[fd].store(1);
      return;
    }
  }
}

extern "C" void kxsim_noteClose(int fd) {
  // The relaxed check skips descriptors that were never marked; clearing the flag and erasing the
  // entry happen under the lock.
  if (fd < 0 || fd >= kMaxTrackedFd || gDeviceFd[fd].load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> lock(state().mutex);
  gDeviceFd[fd].store(0);
  state().openDevices.erase(fd);
}

extern "C" int kxsim_isDeviceFd(int fd) {
  return fd >= 0 && fd < kMaxTrackedFd && gDeviceFd[fd].load(std::memory_order_acquire) != 0;
}

// Decodes the request number: direction in the top 2 bits, block size in bits 16 to 29, interface
// in bits 8 to 15, method in the low 8. E.g. 0xC0201234 gives direction 3, size 0x20 = 32,
// interface 0x12, method 0x34.
extern "C" int kxsim_ioctl(int fd, unsigned long requestNumber, void* argument) {
  const uint32_t request = static_cast<uint32_t>(requestNumber);
  Call call;
  call.request = request;
  call.direction = static_cast<uint8_t>(request >> 30);
  call.interfaceId = static_cast<uint8_t>(request >> 8);
  call.method = static_cast<uint8_t>(request);
  const uint32_t sizeField = (request >> 16) & 0x3FFF;

  // A null argument fails with EFAULT, and a request wider than 32 bits with ENOTTY; neither is
  // logged.
  if (argument == nullptr || requestNumber > 0xFFFFFFFFul)
    return failCall(nullptr, argument ? ENOTTY : EFAULT);
  // The size field must equal the 32-byte block; any other value fails with ENOTTY and is not
  // logged.
  if (sizeField != sizeof(RequestBlock)) return failCall(nullptr, ENOTTY);
  auto* block = static_cast<RequestBlock*>(argument);
  call.input = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(block->inputAddress));
  call.inputSize = block->inputSize;
  call.output = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(block->outputAddress));
  call.outputSize = block->outputSize;

  bool known = false;
  uint32_t expectedInput = 0, expectedOutput = 0, codeOffset = kCodeAtEnd;
  int32_t expectedDirection = -1;
  // Defaults used for methods with no spec: direction -1 is not checked, and the code goes in the
  // output's last 4 bytes.
  bool strict = true;
  bool logging = true;
  std::shared_ptr<Handler> handler;
  Injection injection{InjectionKind::driverCode, 0, 0};
  bool injected = false;
  CallRecord record;
  // Held: a close on another thread may erase the table's entry while the handler runs.
  // Sharing it rather than copying keeps the ioctl path free of allocations.
  std::shared_ptr<const std::string> devicePath;
  {
    // A single locked pass gathers the spec, flags, handler, injection and log data; the handler
    // runs later without the lock.
    std::lock_guard<std::mutex> lock(state().mutex);
    State& s = state();
    auto open = s.openDevices.find(fd);
    if (open != s.openDevices.end()) {
      devicePath = open->second;
      call.devicePath = devicePath->c_str();
    }
    auto method = s.methods.find(key(call.interfaceId, call.method));
    const MethodSpec* spec = nullptr;
    if (method != s.methods.end()) {
      known = true;
      spec = &method->second;
      expectedInput = spec->inputSize;
      expectedOutput = spec->outputSize;
      expectedDirection = spec->direction;
      codeOffset = spec->codeOffset;
    }
    strict = s.strict;
    logging = s.logging;
    auto h = s.handlers.find(key(call.interfaceId, call.method));
    if (h != s.handlers.end()) handler = h->second;
    auto queue = s.injections.find(key(call.interfaceId, call.method));
    if (queue != s.injections.end() && !queue->second.empty()) {
      injected = true;
      // The injection is copied before the countdown, so this call uses its value; e.g. times 2:
      // the first call leaves 1 and the second pops it. A call that later fails a check still uses
      // it up.
      injection = queue->second.front();
      Injection& front = queue->second.front();
      if (front.remaining != kForever && --front.remaining <= 0) queue->second.pop_front();
    }
    // Input is copied whole, while pointed-to buffers are copied only when the sizes match the
    // spec, because its field offsets assume that layout.
    if (logging) {
      record.devicePath = call.devicePath;
      record.request = request;
      record.direction = call.direction;
      record.interfaceId = call.interfaceId;
      record.method = call.method;
      record.inputSize = call.inputSize;
      record.outputSize = call.outputSize;
      const bool sizesMatch = known && call.inputSize == expectedInput && call.outputSize == expectedOutput;
      if (call.input != nullptr) {
        record.input.assign(call.input, call.input + call.inputSize);
        if (sizesMatch) copyBuffers(*spec, call.input, call.inputSize, record);
      }
    }
  }

  CallRecord* logged = logging ? &record : nullptr;
  // Checks in order: an unknown method in strict mode gives ENOTTY, mismatched sizes or direction
  // give EINVAL, missing buffers give EFAULT, and an injected error gives that errno; each failure
  // is logged.
  if (!known && strict) return failCall(logged, ENOTTY);
  // Unknown methods in non-strict mode skip this check and accept any sizes; the direction is
  // checked only when the spec gives one.
  if (known && (call.inputSize != expectedInput || call.outputSize != expectedOutput ||
                (expectedDirection >= 0 && call.direction != expectedDirection))) {
    return failCall(logged, EINVAL);
  }
  if ((call.inputSize > 0 && call.input == nullptr) || (call.outputSize > 0 && call.output == nullptr)) {
    return failCall(logged, EFAULT);
  }
  if (injected && injection.kind == InjectionKind::error) return failCall(logged, injection.value);

  // Output is zeroed before the handler so that bytes it leaves unset read 0; bytesReturned
  // defaults to the full output size, and the handler may change it.
  if (call.outputSize > 0) memset(call.output, 0, call.outputSize);
  call.bytesReturned = call.outputSize;
  int32_t code = handler && *handler ? (*handler)(call) : 0;
  // A driver-code injection overrides the handler's code, but the handler still runs first.
  if (injected) code = injection.value;
  // kCodeAtEnd means the last 4 bytes of the output, e.g. outputSize 16 gives offset 12; an output
  // smaller than 4 bytes gets no code.
  if (codeOffset == kCodeAtEnd) codeOffset = call.outputSize >= 4 ? call.outputSize - 4 : kNoCount;
  // An explicit offset that would run past the output writes nothing.
  if (codeOffset != kNoCount && codeOffset + 4u <= call.outputSize)
    memcpy(call.output + codeOffset, &code, 4);
  block->bytesReturned = call.bytesReturned;

  // Successful calls are logged after the handler returns, so the log follows completion order;
  // the record holds the input only, not the handler's output.
  if (logging) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().log.push_back(std::move(record));
  }
  return 0;
}
