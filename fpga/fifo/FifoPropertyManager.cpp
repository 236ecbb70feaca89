/*
 * Holds the FIFO's ten properties in an attribute registry and turns the caller's desired values
 * into the coerced values a ring needs. Setting any property marks derivation stale. The next get
 * or commit then runs the derive steps in a fixed order: buffer type, granularity, depth, then
 * mirror, because each reads the ones before it. Commit checks the sizes, frees and reallocates
 * (or adopts) the host ring when its layout changed, and sends the configuration block to the
 * device; the copy kept in committed_ decides whether a later commit has anything to do. resetAll
 * returns to defaults and clears the device's configuration.
 */
#include "fpga/fifo/FifoPropertyManager.h"

#include <limits>

#include "fpga/fifo/FifoCodes.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

// Address 0 and sizes 0 mean nothing is configured. Commit refuses a zero-size ring, so the first
// commit always sees a changed layout and allocates.
constexpr FifoConfigurationBlock kNothingCommitted = {0, 0, 0, kAllocatedBuffer, kFlowControlBounded};
constexpr int32_t kBufferTypeEnumeration = 5;
constexpr int32_t kFlowControlEnumeration = 7;

// True when a * b wrapped; `product` then holds the wrapped value.
bool multiplyOverflows(uint64_t a, uint64_t b, uint64_t& product) {
  return __builtin_mul_overflow(a, b, &product);
}

}  // namespace

// Element size and elements acquired get a not-settable policy. The range objects are members
// declared before the attributes, so they exist when the attributes take their addresses. Defaults
// supply the starting depth, mirror, NUMA node and region table size.
FifoPropertyManager::FifoPropertyManager(std::shared_ptr<FifoInterface> fifoInterface, uint64_t owner,
                                         uint32_t channel, uint32_t elementSize, uint32_t granularityDefault,
                                         const Defaults& defaults)
    : fifoInterface_(std::move(fifoInterface)),
      owner_(owner),
      channel_(channel),
      registry_(kErrorAttributeNotFound, kErrorWrongAttributeType,
                kxapalerr_softwareFaultAPALInternalUseOnly),
      elementsGetter_(defaults.strategy),
      notSettableU32_(kErrorNotSettable),
      notSettableU64_(kErrorNotSettable),
      numaRange_(defaults.highestNumaNode),
      bufferTypeRange_(kBufferTypeEnumeration, kxapalerr_invalidParameter, {kAllocatedBuffer, kUserBuffer}),
      flowControlRange_(kFlowControlEnumeration, kxapalerr_invalidParameter,
                        {kFlowControlUnbounded, kFlowControlBounded}),
      elementSize_(kElementSize, nullptr, true, elementSize, &atat::gNullRange<unsigned int>,
                   &atat::gNullGetter<unsigned int>, &notSettableU32_),
      granularity_(kGranularity, nullptr, true, granularityDefault, &granularityRange_),
      depth_(kDepth, nullptr, true, defaults.depth),
      mirrorElements_(kMirrorElements, nullptr, true, defaults.mirrorElements),
      bufferType_(kBufferType, nullptr, true, kAllocatedBuffer, &bufferTypeRange_),
      buffer_(kBuffer, nullptr, true, nullptr),
      flowControl_(kFlowControl, nullptr, true, kFlowControlBounded, &flowControlRange_),
      elementsAcquired_(kElementsAcquired, nullptr, true, 0, &atat::gNullRange<unsigned long>,
                        &elementsGetter_, &notSettableU64_),
      numaNode_(kNumaNode, nullptr, true, defaults.numaNode, &numaRange_),
      regionTableSize_(kRegionTableSize, nullptr, true, defaults.regionTableSize),
      committed_(kNothingCommitted) {
  registry_.add(elementSize_);
  registry_.add(granularity_);
  registry_.add(depth_);
  registry_.add(mirrorElements_);
  registry_.add(bufferType_);
  registry_.add(buffer_);
  registry_.add(flowControl_);
  registry_.add(elementsAcquired_);
  registry_.add(numaNode_);
  registry_.add(regionTableSize_);
}

// Elements in one page: 4096-byte pages and 8-byte elements give 512.
uint64_t FifoPropertyManager::elementsPerPage() const { return getPageSize() / elementSize_.getCoerced(); }

// derivedValid_ is cleared by every set and by resetAll, so derivation runs at most once between
// changes.
void FifoPropertyManager::ensureDerived() {
  if (derivedValid_) return;
  deriveAll();
  derivedValid_ = true;
}

// Runs only when a property that feeds derivation is dirty. The order matters: granularity reads
// the buffer type, depth reads granularity and flow control, and mirror reads depth. The buffer is
// marked dirty after each run.
void FifoPropertyManager::deriveAll() {
  if (!bufferType_.isDirty() && !granularity_.isDirty() && !depth_.isDirty() && !mirrorElements_.isDirty() &&
      !flowControl_.isDirty() && !numaNode_.isDirty()) {
    return;
  }
  deriveBufferType();
  deriveGranularity();
  deriveDepth();
  deriveMirror();
  flowControl_.setDirty(false);
  numaNode_.setDirty(false);
  buffer_.setDirty(true);
}

void FifoPropertyManager::deriveBufferType() {
  if (!bufferType_.isDirty()) return;
  // An allocated ring has no address until commit, so a stale address must not be read back.
  if (bufferType_.getDesired() == kAllocatedBuffer) buffer_.setCoerced(nullptr);
  bufferType_.setDirty(false);
}

// A granularity set through the API is kept. Otherwise a user buffer takes 1, a mirrored ring
// takes one page of elements so that the depth becomes whole pages, and the rest take the default
// given at construction.
void FifoPropertyManager::deriveGranularity() {
  if (!granularity_.isSetThroughApi()) {
    if (bufferType_.getDesired() == kUserBuffer) {
      granularity_.setCoerced(1);
    } else if (mirrorElements_.getDesired() != 0) {
      granularity_.setCoerced(static_cast<unsigned int>(elementsPerPage()));
    } else {
      granularity_.setCoerced(granularity_.getDefault());
    }
  }
  granularity_.setDirty(false);
}

// Rounds the desired depth up to a multiple of the granularity; the mask needs it to be a power of
// two. For example, desired 1000 with granularity 512 gives 1511 & ~511 = 1024. A user buffer with
// no depth set gets 0, which commit refuses. Under bounded flow control the depth is lowered so
// that depth plus one granule fits in 2^32 bytes: 8-byte elements and granularity 512 allow at
// most 536870400.
void FifoPropertyManager::deriveDepth() {
  depthOverflow_ = false;
  if (bufferType_.getDesired() == kUserBuffer && !depth_.isSetThroughApi()) {
    depth_.setCoerced(0);
  } else {
    const uint64_t g = granularity_.getCoerced();
    const uint64_t desired = depth_.getDesired();
    uint64_t raised = 0;
    // No granularity leaves no ring; a depth whose rounding wraps is refused at commit.
    if (g != 0) {
      uint64_t sum = 0;
      // A desired depth within g - 1 of 2^64 cannot be rounded up; the flag makes commit refuse it
      // unless the bound below replaces it.
      if (__builtin_add_overflow(desired, g - 1, &sum)) {
        depthOverflow_ = true;
        raised = std::numeric_limits<uint64_t>::max();
      } else {
        raised = sum & ~(g - 1);
      }
    }
    uint64_t coerced = raised;
    if (flowControl_.getCoerced() == kFlowControlBounded) {
      const uint64_t fitting = (uint64_t{1} << 32) / elementSize_.getCoerced();
      const uint64_t limit = fitting > g ? fitting - g : 0;
      if (coerced > limit) {
        coerced = limit;
        // The bounded limit is below 2^32 elements, so the overflow no longer applies.
        depthOverflow_ = false;
      }
    }
    depth_.setCoerced(coerced);
  }
  depth_.setDirty(false);
}

// A mirror is only kept when the depth is whole pages, since the mirrored mapping is built from
// whole pages. A request at or above the desired depth is capped to the coerced depth. With 512
// elements a page, depth 1024 and a desired mirror of 2000 against a desired depth of 1000, the
// mirror becomes 1024; a depth of 1000 gives 0.
void FifoPropertyManager::deriveMirror() {
  const uint64_t perPage = elementsPerPage();
  // A user buffer gets no mirror unless one was set.
  if (bufferType_.getDesired() == kUserBuffer && !mirrorElements_.isSetThroughApi()) {
    mirrorElements_.setCoerced(0);
  } else if (perPage == 0 || depth_.getCoerced() % perPage != 0) {
    mirrorElements_.setCoerced(0);
  } else if (mirrorElements_.getDesired() < depth_.getDesired()) {
    mirrorElements_.setCoerced(mirrorElements_.getDesired());
  } else {
    mirrorElements_.setCoerced(depth_.getCoerced());
  }
  mirrorElements_.setDirty(false);
}

// Compares what would be sent now with the block last recorded. Together with the registry's dirty
// flag it lets commit skip a call that would change nothing.
bool FifoPropertyManager::isChangedSinceCommit() const {
  const uint64_t size = elementSize_.getCoerced();
  return committed_.bufferAddress != reinterpret_cast<uintptr_t>(buffer_.getCoerced()) ||
         committed_.ringBytes != size * depth_.getCoerced() ||
         committed_.mirrorBytes != size * mirrorElements_.getCoerced() ||
         committed_.flowControl != static_cast<uint32_t>(flowControl_.getCoerced()) ||
         committed_.bufferType != static_cast<uint32_t>(bufferType_.getCoerced());
}

// With throwOnError a device failure becomes an exception; otherwise the status is dropped, so the
// caller goes on whatever the device reports.
void FifoPropertyManager::clearDeviceConfiguration(bool throwOnError) {
  if (throwOnError) {
    kxerr::ApalStatusThrower status;
    fifoInterface_->fifo_clearConfiguration(owner_, channel_, status);
  } else {
    nKXAPALS100::tStatus status;
    fifoInterface_->fifo_clearConfiguration(owner_, channel_, status);
  }
}

// Order: derive, check, then free and allocate only when type, address or sizes differ, then send.
// A change of flow control alone keeps the ring and only resends the block.
void FifoPropertyManager::commit() {
  ensureDerived();
  if (!isChangedSinceCommit() && !registry_.isDirty()) return;

  // Sizes that do not fit into 64 bits or into the address space would size a ring far
  // smaller than the strategy walks: refused before anything is freed or sent.
  uint64_t size = 0;
  uint64_t mirror = 0;
  uint64_t total = 0;
  // For example, depth 2^62 elements of 8 bytes wraps to 0 here and is refused, instead of sizing
  // a ring of nothing.
  if (depthOverflow_ || multiplyOverflows(depth_.getCoerced(), elementSize_.getCoerced(), size) ||
      multiplyOverflows(mirrorElements_.getCoerced(), elementSize_.getCoerced(), mirror) ||
      __builtin_add_overflow(size, mirror, &total)) {
    throwError(kErrorFifoInvalidDepth);
  }
  // A zero-size ring, from depth 0 or a granularity that wrapped to 0, has nothing to configure.
  if (size == 0) throwError(kErrorFifoInvalidDepth);
  const FifoBufferType type = bufferType_.getCoerced();
  if (type == kUserBuffer && buffer_.getCoerced() == nullptr) throwError(kErrorFifoNoUserBuffer);

  if (static_cast<uint32_t>(type) != committed_.bufferType ||
      reinterpret_cast<uintptr_t>(buffer_.getCoerced()) != committed_.bufferAddress ||
      size != committed_.ringBytes || mirror != committed_.mirrorBytes) {
    // The device still points at the old ring, so its configuration is cleared before that memory
    // is freed. A nonzero address means an earlier commit configured it.
    if (committed_.bufferAddress != 0) clearDeviceConfiguration(true);
    hostBuffer_.release();
    committed_.ringBytes = size;
    committed_.mirrorBytes = mirror;
    committed_.bufferType = static_cast<uint32_t>(type);
    if (type == kAllocatedBuffer) {
      try {
        // Sizes in bytes; a nonzero mirror size selects the mirrored layout.
        hostBuffer_.allocate(size, mirror, numaNode_.getCoerced());
      } catch (...) {
        // Nothing is configured any more: the next commit allocates afresh instead of
        // handing the device memory that is gone.
        committed_ = kNothingCommitted;
        buffer_.setCoerced(nullptr);
        throw;
      }
      committed_.bufferAddress = reinterpret_cast<uintptr_t>(hostBuffer_.address());
      buffer_.setCoerced(hostBuffer_.address());
    } else {
      // A user buffer is adopted as given; hostBuffer_ does not own it.
      committed_.bufferAddress = reinterpret_cast<uintptr_t>(buffer_.getDesired());
    }
  }
  // Flow control is recorded and resent on every commit that gets this far, even with an unchanged
  // ring.
  committed_.flowControl = static_cast<uint32_t>(flowControl_.getCoerced());

  try {
    kxerr::ApalStatusThrower status;
    fifoInterface_->fifo_configure(owner_, channel_, committed_, status);
  } catch (...) {
    hostBuffer_.release();
    if (type == kAllocatedBuffer) buffer_.setCoerced(nullptr);
    throw;
  }
  // Only a successful configure clears the dirty state, so a failed commit leaves work for the
  // next one.
  registry_.setDirty(false);
}

// Restores the eight properties other than element size and elements acquired, and marks
// derivation stale. The device's configuration is then cleared without throwing and the host ring
// freed, so a reset completes even when the device reports an error.
void FifoPropertyManager::resetAll() {
  granularity_.reset();
  depth_.reset();
  mirrorElements_.reset();
  bufferType_.reset();
  buffer_.reset();
  flowControl_.reset();
  numaNode_.reset();
  regionTableSize_.reset();
  derivedValid_ = false;
  committed_ = kNothingCommitted;
  clearDeviceConfiguration(false);
  hostBuffer_.release();
  // The allocated ring is gone: its address must not be read back.
  if (bufferType_.getCoerced() == kAllocatedBuffer) buffer_.setCoerced(nullptr);
}

}  // namespace kxzel
