/*
 * Provides the host memory behind a FIFO ring. It is either a plain page-aligned block, or a
 * mirrored ring in which one memory file is mapped twice, back to back, so that bytes past the
 * ring's end are the ring's first bytes. Both kinds can be steered to a preferred NUMA node.
 * HostBuffer frees what it holds before each allocation, so it holds one of the two kinds at most.
 * getHighestNumaNode reads the node directories from sysfs to give the NUMA range.
 */
#include "fpga/fifo/HostBuffer.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

// Issued by number: the C library of the oldest supported systems has no wrappers.
constexpr long kSysMemfdCreate = 319;
constexpr long kSysMbind = 237;
constexpr unsigned kMemfdCloexec = 0x0001u;
constexpr int kMpolPreferred = 1;

// Closes the descriptor and unmaps the reservation unless released on success.
class RingBuilder {
 public:
  // Runs on every exit from create; on success only the descriptor is closed, which the mappings
  // outlive.
  ~RingBuilder() {
    if (reservation != MAP_FAILED) ::munmap(reservation, reservedLength);
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  void* reservation = MAP_FAILED;
  size_t reservedLength = 0;
};

// Returns a descriptor to an empty memory file, throwing on failure.
int createBackingFile() {
  const int fd = static_cast<int>(::syscall(kSysMemfdCreate, "mirroredBuffer", kMemfdCloexec));
  if (fd >= 0) return fd;
  // Only a missing system call falls back to a temporary file; any other error throws.
  if (errno != ENOSYS) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  // No anonymous files on this kernel: a temporary file whose name goes at once.
  char name[] = "/tmp/mirrorAllocationXXXXXX";
  const int tmp = ::mkostemp(name, O_CLOEXEC);
  if (tmp < 0) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  if (::unlink(name) != 0) {
    ::close(tmp);
    throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  }
  return tmp;
}

}  // namespace

size_t getPageSize() { return static_cast<size_t>(::sysconf(_SC_PAGESIZE)); }

// Reserves length + mirrorLength bytes of address space with no access, then maps the file over it
// twice at offset 0: at the base for length bytes, and right after for mirrorLength bytes. With
// length 8192 and mirror 4096, byte 8192 + 10 is byte 10. The length must be whole pages and at
// least the mirror, since the second mapping starts at base + length and repeats only the file's
// start.
void MirroredRing::create(MirroredRing& ring, size_t length, size_t mirrorLength, int32_t numaNode) {
  ring.length = length;
  ring.mirrorLength = mirrorLength;
  ring.base = nullptr;
  ring.mirror = nullptr;
  if (length < mirrorLength || length % getPageSize() != 0) throwError(kxapalerr_invalidParameter);
  // Both mappings must fit into one reservation of the address space.
  if (mirrorLength > SIZE_MAX - length) throwError(kxapalerr_memoryFull);

  RingBuilder build;
  build.fd = createBackingFile();
  // The file is only length bytes long; the mirror maps its start again and needs no space of its
  // own.
  if (::ftruncate(build.fd, static_cast<off_t>(length)) != 0) {
    throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  }
  build.reservedLength = length + mirrorLength;
  // Holding the whole range first keeps the two fixed mappings adjacent without replacing any
  // other memory.
  build.reservation = ::mmap(nullptr, build.reservedLength, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (build.reservation == MAP_FAILED) throwError(kxapalerr_memoryFull);

  char* const base = static_cast<char*>(build.reservation);
  if (::mmap(base, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, build.fd, 0) == MAP_FAILED ||
      ::mmap(base + length, mirrorLength, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, build.fd, 0) ==
          MAP_FAILED) {
    throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  }
  // Only the base range is bound: the mirror maps the same file pages.
  bindToNumaNode(base, length, numaNode);

  // The mappings keep the memory; the reservation now belongs to the ring.
  build.reservation = MAP_FAILED;
  ring.base = base;
  ring.mirror = base + length;
}

void MirroredRing::unmap(MirroredRing& ring) {
  // One unmap covers both mappings, which lie next to each other in the reservation.
  if (ring.base != nullptr && ring.base != MAP_FAILED) ::munmap(ring.base, ring.length + ring.mirrorLength);
  ring.base = nullptr;
  ring.mirror = nullptr;
}

// A nonzero mirror selects the mirrored ring. The ring object is held by unique_ptr, so a throw
// from create frees it.
void HostBuffer::allocate(size_t length, size_t mirrorLength, int32_t numaNode) {
  release();
  if (mirrorLength != 0) {
    std::unique_ptr<MirroredRing> ring(new (std::nothrow) MirroredRing);
    if (ring == nullptr) throwError(kxapalerr_memoryFull);
    MirroredRing::create(*ring, length, mirrorLength, numaNode);
    ring_ = std::move(ring);
  } else {
    plainBuffer_ = allocateAlignedBuffer(length, numaNode);
  }
}

// Each kind is detached from its member before it is freed, so a second release finds nothing.
void HostBuffer::release() {
  if (plainBuffer_ != nullptr) {
    void* const block = plainBuffer_;
    plainBuffer_ = nullptr;
    deleter_(block);
  }
  if (ring_ != nullptr) {
    std::unique_ptr<MirroredRing> ring = std::move(ring_);
    MirroredRing::unmap(*ring);
  }
}

// valloc returns page-aligned memory; it is freed again if binding throws.
void* allocateAlignedBuffer(size_t length, int32_t numaNode) {
  void* const block = ::valloc(length);
  if (block == nullptr) throwError(kxapalerr_memoryFull);
  try {
    bindToNumaNode(block, length, numaNode);
  } catch (...) {
    ::free(block);
    throw;
  }
  return block;
}

// A negative node means no preference and binds nothing. maxnode is rounded up to whole 32-bit
// units with one spare bit: node 0 gives 32 and one word, node 63 gives 96 and two words, and node
// 1023 would need 17 words and throws.
void bindToNumaNode(void* address, size_t length, int32_t numaNode) {
  if (numaNode < 0) return;
  // The kernel reads one bit less than maxnode says: nodes 0 to 30 take one word and 32.
  constexpr unsigned kMaxWords = 16;
  const unsigned long maxnode = (static_cast<unsigned long>(numaNode) + 2 + 31) / 32 * 32;
  const size_t words = (maxnode + 63) / 64;
  if (words > kMaxWords) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  unsigned long mask[kMaxWords] = {};
  mask[numaNode / 64] = 1ul << (numaNode % 64);
  // A kernel without the call (ENOSYS) leaves the memory unbound instead of failing.
  if (::syscall(kSysMbind, address, length, kMpolPreferred, mask, maxnode, 0u) != 0 && errno != ENOSYS) {
    throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  }
}

// Returns the largest number after a "node" prefix among the directory's entries, or -1 when the
// directory cannot be opened; node0 and node1 give 1.
int32_t getHighestNumaNode() {
  const int fd = ::open("/sys/devices/system/node", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  // fdopendir takes over the descriptor and closedir closes it; only a failed fdopendir needs the
  // explicit close.
  DIR* const directory = ::fdopendir(fd);
  if (directory == nullptr) {
    ::close(fd);
    return -1;
  }
  int32_t highest = -1;
  while (const dirent* entry = ::readdir(directory)) {
    if (std::strncmp(entry->d_name, "node", 4) != 0) continue;
    const long number = std::strtol(entry->d_name + 4, nullptr, 10);
    // Numbers above INT32_MAX are skipped instead of truncated.
    if (number > highest && number <= INT32_MAX) highest = static_cast<int32_t>(number);
  }
  ::closedir(directory);
  return highest;
}

}  // namespace kxzel
