/*
 * Implements the host side of one DMA channel on top of a property manager, a device interface and
 * a data-access strategy. Public calls take the recursive mutex and check type, direction and
 * arguments. Reads, writes and acquires then go as small operation objects to accessWithTimeout,
 * which starts the channel on first use, runs the operation in time slices, restarts once after a
 * lost channel and waits on releaseEvent_ when there is no room. Properties change only while
 * stopped; start commits them, makes a fresh region table and initializes the strategy. Region
 * records let releases arrive in any order while elements go back to the strategy oldest first.
 */
#include "fpga/fifo/Fifo.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>

#include "fpga/fifo/FifoCodes.h"
#include "fpga/fifo/FifoDataAccessStrategyPivar.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace kxzel {

namespace {

// Top bit of a region record, set when that region is released before older ones; the low 63 bits
// keep its element count, so acquireRegion refuses counts that reach this bit.
constexpr uint64_t kReleasedMark = uint64_t{1} << 63;
// An access without limit waits in slices, so that a channel the device dropped is noticed.
constexpr uint32_t kInfiniteSliceMs = 3000;
// Lower bound of the default depth computed by depthDefaultOf.
constexpr uint64_t kMinimumDepth = 16384;
// Default region table size; a table of capacity N holds at most N - 1 regions, so 511 regions
// here.
constexpr uint32_t kRegionTableDefault = 512;

using Lock = std::lock_guard<kxapal::Mutex>;

// A device status thrown with its details.
[[noreturn]] void throwDeviceStatus(const nKXAPALS100::tStatus& status) {
  // The device status is converted into a platform status, so the thrown error carries the
  // converted code and its details.
  kxerr_Status local = kxerr::freshStatus();
  kxerr::convertApalStatus(status, local);
  kxerr::throwStatus(local);
}

// Region handles are numbers rather than record addresses: a table made at a restart may
// reuse the memory of an earlier one, and a handle from before the restart must not pass for
// a new region. Every table takes the next range of handles from one counter of the process,
// so the ranges of all tables ever made are disjoint and rise; 0 stays the null handle.
std::atomic<uint64_t> nextRegionHandle{1};

}  // namespace

// Records of acquired regions in acquisition order: tail is the oldest outstanding one,
// head the next free one; it holds at most capacity - 1 regions.
struct Fifo::RegionTable {
  // One element count per slot, allocated with calloc in start and freed by FreeDeleter; 0 marks
  // an empty slot. Stays null for a capacity of 0.
  std::unique_ptr<uint64_t[], FreeDeleter> records;
  uint32_t capacity = 0;
  uint32_t tail = 0;
  uint32_t head = 0;
  uint64_t firstHandle = 0;  // the handle of record 0

  // Reserves all of this table's handles at once, firstHandle up to firstHandle + capacity - 1; in
  // a fresh process, two tables of 512 get handles 1 to 512 and 513 to 1024.
  explicit RegionTable(uint32_t size) : capacity(size), firstHandle(nextRegionHandle.fetch_add(size)) {}
  // The 64-bit sum keeps index + 1 from overflowing; with capacity 512, index 511 wraps to 0.
  uint32_t next(uint32_t index) const { return static_cast<uint32_t>((uint64_t{index} + 1) % capacity); }
  bool outstanding() const { return head != tail; }
  // full tests capacity 0 first, so next never divides by zero. One slot always stays empty so
  // that head == tail means empty, which is why a capacity of 0 or 1 never takes a region.
  bool full() const { return capacity == 0 || next(head) == tail; }
  void* handleOf(uint32_t index) const {
    // The handle is a number carried in a pointer-sized value, not the address of a record.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(firstHandle + index));
  }
  // A handle of a table made before this one.
  bool earlier(const void* handle) const { return reinterpret_cast<uintptr_t>(handle) < firstHandle; }
  // The index of the outstanding record a handle designates, or -1.
  int64_t indexOf(const void* handle) const {
    const uint64_t at = reinterpret_cast<uintptr_t>(handle);
    // A null records array, a handle below this table's range or one past its last slot designates
    // nothing.
    if (records == nullptr || at < firstHandle || at - firstHandle >= capacity) return -1;
    const uint64_t index = at - firstHandle;
    // Outstanding slots run from tail up to head and wrap when head is below tail; with capacity
    // 4, tail 3 and head 1, the outstanding indices are 3 and 0.
    const bool inside = tail <= head ? (index >= tail && index < head) : (index >= tail || index < head);
    return inside ? static_cast<int64_t>(index) : -1;
  }
};

// Keeps an acquire's arguments so that accessWithTimeout can run it again, after a restart or a
// wait, writing to the same outputs.
class Fifo::FifoAccessOperationAcquire : public Fifo::IFifoAccessOperation {
 public:
  FifoAccessOperationAcquire(void** elements, uint64_t count, uint64_t* acquired, uint64_t* remaining)
      : elements_(elements), count_(count), acquired_(acquired), remaining_(remaining) {}
  void execute(IFifoDataAccessStrategy& strategy, uint32_t timeoutMs, bool* timedOut,
               nKXAPALS100::tStatus& status) override {
    strategy.acquire(elements_, count_, timeoutMs, timedOut, acquired_, remaining_, status);
  }

 private:
  void** elements_;
  uint64_t count_;
  uint64_t* acquired_;
  uint64_t* remaining_;
};

// Keeps a read's arguments for repeated attempts by accessWithTimeout.
class Fifo::FifoAccessOperationRead : public Fifo::IFifoAccessOperation {
 public:
  FifoAccessOperationRead(void* buffer, uint64_t count, uint64_t* remaining)
      : buffer_(buffer), count_(count), remaining_(remaining) {}
  void execute(IFifoDataAccessStrategy& strategy, uint32_t timeoutMs, bool* timedOut,
               nKXAPALS100::tStatus& status) override {
    strategy.read(buffer_, count_, timeoutMs, timedOut, remaining_, status);
  }

 private:
  void* buffer_;
  uint64_t count_;
  uint64_t* remaining_;
};

// Keeps a write's arguments for repeated attempts by accessWithTimeout.
class Fifo::FifoAccessOperationWrite : public Fifo::IFifoAccessOperation {
 public:
  FifoAccessOperationWrite(const void* buffer, uint64_t count, uint64_t* remaining)
      : buffer_(buffer), count_(count), remaining_(remaining) {}
  void execute(IFifoDataAccessStrategy& strategy, uint32_t timeoutMs, bool* timedOut,
               nKXAPALS100::tStatus& status) override {
    strategy.write(buffer_, count_, timeoutMs, timedOut, remaining_, status);
  }

 private:
  const void* buffer_;
  uint64_t count_;
  uint64_t* remaining_;
};

uint64_t FifoAcquirerReleaserInterfaceProxy::acquire(uint64_t byteCount, uint32_t timeoutMs, bool* timedOut,
                                                     nKXAPALS100::tStatus& status) {
  // The device reports a timeout as a byte flag, which becomes the caller's bool.
  uint8_t flag = 0;
  const uint64_t available =
      fifoInterface_->fifo_acquireElements(owner_, channel_, byteCount, timeoutMs, &flag, status);
  *timedOut = flag != 0;
  return available;
}

void FifoAcquirerReleaserInterfaceProxy::release(uint64_t byteCount, nKXAPALS100::tStatus& status) {
  fifoInterface_->fifo_releaseElements(owner_, channel_, byteCount, status);
}

// Delegates with a fresh status, which the private constructor lends to the mutex and the event it
// builds.
Fifo::Fifo(const NamedFifo& channel, std::shared_ptr<FifoInterface> fifoInterface,
           std::shared_ptr<IFifoDataAccessStrategy> strategy, uint64_t owner, int32_t numaNode,
           int32_t highestNumaNode)
    : Fifo(channel, std::move(fifoInterface), std::move(strategy), owner, numaNode, highestNumaNode,
           nKXAPALS100::tStatus{}) {}

namespace {

// Whole pages of elements; an element larger than a page still gets a granularity of one.
uint32_t granularityDefaultOf(uint32_t elementSize) {
  // With 4096-byte pages, 8-byte elements give 512, while 8192-byte elements give 0, which becomes
  // 1.
  const size_t perPage = getPageSize() / elementSize;
  return perPage == 0 ? 1u : static_cast<uint32_t>(perPage);
}

uint64_t depthDefaultOf(const NamedFifo& channel) {
  // Twice the element count, but no less than kMinimumDepth: 10000 elements give 20000, while 4000
  // give 8000, which is raised to 16384.
  const uint32_t twice = channel.getNumberOfElements() * 2u;
  return twice > kMinimumDepth ? twice : kMinimumDepth;
}

}  // namespace

Fifo::Fifo(const NamedFifo& channel, std::shared_ptr<FifoInterface> fifoInterface,
           std::shared_ptr<IFifoDataAccessStrategy> strategy, uint64_t owner, int32_t numaNode,
           int32_t highestNumaNode, nKXAPALS100::tStatus&& syncStatus)
    : NamedFifo(channel),
      fifoInterface_(std::move(fifoInterface)),
      owner_(owner),
      mutex_(syncStatus),
      releaseEvent_(true, false, syncStatus),
      strategy_(std::move(strategy)),
      properties_(fifoInterface_, owner, channel.getNumber(), channel.getElementSize(),
                  granularityDefaultOf(channel.getElementSize()),
                  FifoPropertyManager::Defaults{depthDefaultOf(channel), ~uint64_t{0}, numaNode,
                                                highestNumaNode, kRegionTableDefault, strategy_.get()}) {
  // The mutex and the event report failures through syncStatus, which is checked only here, once
  // every member exists.
  if (syncStatus.isFatal()) throwError(static_cast<int32_t>(syncStatus.code));
  // Values above HostToTarget are refused; checkTypeAndDirection treats every other accepted value
  // as a read channel.
  if (descriptor.access > static_cast<uint8_t>(FifoImplementation::HostToTarget)) {
    throwError(kxapalerr_invalidParameter);
  }
}

Fifo::~Fifo() {
  nKXAPALS100::tStatus ignored;
  // The status is dropped because a throw escaping a destructor would terminate the program.
  fifoInterface_->fifo_unconfigure(owner_, number, ignored);
}

void Fifo::checkTypeAndDirection(const Type& type, Access access) const {
  const bool hostToTarget = descriptor.access == static_cast<uint8_t>(FifoImplementation::HostToTarget);
  // Writes are allowed only on a host-to-target channel, and reads only on the others.
  if ((access == Access::write) != hostToTarget) throwError(kxapalerr_invalidParameter);
  if (type == descriptor.type) return;
  // These channels take any type of their element's width; a wider one would overrun the
  // caller's buffer, since the copy uses the channel's element size.
  switch (descriptor.type.elementType) {
    case ElementType::Bool:
    case ElementType::FixedPoint:
    case ElementType::Sgl:
    case ElementType::Dbl:
      // A type of the channel's width passes, for example an 8-byte type on a channel whose
      // elements are 8 bytes.
      if (type.sizeInBytes == getElementSize()) return;
      break;
    default:
      break;
  }
  throwError(kxapalerr_invalidParameter);
}

void Fifo::addClient(uint64_t client) {
  // Client 0 means no session and is not tracked; the set ignores duplicates, so one session
  // counts once.
  if (client != 0) clients_.insert(client);
}

void Fifo::configure(uint64_t requestedDepth, uint64_t* actualDepth, uint64_t client) {
  if (requestedDepth == 0) throwError(kErrorFifoInvalidDepth);
  Lock lock(mutex_);
  // Reconfiguring is refused while the strategy still counts acquired elements.
  if (strategy_->getElementsAcquired() != 0) throwError(kErrorFifoElementsAcquired);
  // A running channel is stopped first, since properties change only while stopped.
  if (started_) stop();
  properties_.setU64(kDepth, requestedDepth);
  // The depth is read back from the property manager; a value below the request is an error, and
  // anything else is reported through actualDepth.
  const uint64_t depth = properties_.getU64(kDepth);
  if (depth < requestedDepth) throwError(kErrorFifoInvalidDepth);
  // Committed at once, so the new depth takes effect without a separate commit.
  commit(0);
  if (actualDepth != nullptr) *actualDepth = depth;
  addClient(client);
}

#define KXZEL_FIFO_SET(name, type, forward)      \
  void Fifo::name(uint32_t id, type value) {     \
    Lock lock(mutex_);                           \
    if (started_) throwError(kErrorFifoStarted); \
    properties_.forward(id, value);              \
  }
// Setters are refused while started; the getters below take the mutex but work in any state.
KXZEL_FIFO_SET(setPropertyPointer, void*, setPointer)
KXZEL_FIFO_SET(setPropertyU32, uint32_t, setU32)
KXZEL_FIFO_SET(setPropertyU64, uint64_t, setU64)
KXZEL_FIFO_SET(setPropertyI32, int32_t, setI32)
KXZEL_FIFO_SET(setPropertyI64, int64_t, setI64)
#undef KXZEL_FIFO_SET

#define KXZEL_FIFO_GET(name, type, forward) \
  type Fifo::name(uint32_t id) {            \
    Lock lock(mutex_);                      \
    return properties_.forward(id);         \
  }
KXZEL_FIFO_GET(getPropertyPointer, void*, getPointer)
KXZEL_FIFO_GET(getPropertyU32, uint32_t, getU32)
KXZEL_FIFO_GET(getPropertyU64, uint64_t, getU64)
KXZEL_FIFO_GET(getPropertyI32, int32_t, getI32)
KXZEL_FIFO_GET(getPropertyI64, int64_t, getI64)
#undef KXZEL_FIFO_GET

void Fifo::commit(uint64_t client) {
  // configure and start call commit with the mutex already held, which the recursive mutex allows.
  Lock lock(mutex_);
  if (started_) throwError(kErrorFifoStarted);
  properties_.commit();
  addClient(client);
}

void Fifo::start(uint64_t client) {
  Lock lock(mutex_);
  if (!started_) {
    // Committed first, because the table size, buffer and depth read below come from the committed
    // properties.
    commit(0);
    // The new table is made before the device starts, so that running out of memory
    // leaves the channel as it was.
    std::unique_ptr<RegionTable> table(new (std::nothrow) RegionTable(properties_.getU32(kRegionTableSize)));
    if (table == nullptr) throwError(kxapalerr_memoryFull);
    // A capacity of 0 leaves records null, and such a table never takes a region.
    if (table->capacity != 0) {
      table->records.reset(static_cast<uint64_t*>(::calloc(table->capacity, sizeof(uint64_t))));
      if (table->records == nullptr) throwError(kxapalerr_memoryFull);
    }
    nKXAPALS100::tStatus status;
    fifoInterface_->fifo_start(owner_, number, status);
    // On failure the new table is freed by its unique_ptr, started_ stays false, and the old table
    // stays in place.
    if (status.isFatal()) throwDeviceStatus(status);
    // The strategy gets the buffer, depth and mirror element count only after the device has
    // started.
    strategy_->init(properties_.getPointer(kBuffer), properties_.getU64(kDepth),
                    properties_.getU64(kMirrorElements));
    // Replacing the table drops the old records, so handles from before this start fail the
    // earlier() test in releaseRegion.
    regionTable_ = std::move(table);
    started_ = true;
  }
  addClient(client);
}

void Fifo::stop() {
  Lock lock(mutex_);
  // Refused while elements are held; they must be released first.
  if (strategy_->getElementsAcquired() != 0) throwError(kErrorFifoElementsAcquired);
  nKXAPALS100::tStatus status;
  fifoInterface_->fifo_stop(owner_, number, status);
  // If an exception is already propagating in this thread, the device status is dropped instead of
  // being thrown on top of it, and the host state is reset anyway.
  if (status.isNotFatal() || std::uncaught_exceptions() > 0) {
    resetState();
    return;
  }
  throwDeviceStatus(status);
}

void Fifo::resetState() {
  Lock lock(mutex_);
  started_ = false;
  // Clears the strategy with no buffer and depth 0. The region table stays until the next start
  // replaces it.
  strategy_->init(nullptr, 0, 0);
}

void Fifo::unconfigure() {
  Lock lock(mutex_);
  // stop runs even when not started, and an exception from it ends unconfigure before the
  // properties and clients are touched.
  stop();
  properties_.resetAll();
  clients_.clear();
  nKXAPALS100::tStatus status;
  fifoInterface_->fifo_unconfigure(owner_, number, status);
  if (status.isFatal()) throwDeviceStatus(status);
}

void Fifo::accessWithTimeout(IFifoAccessOperation& operation, int32_t timeout, bool* timedOut) {
  // The first access starts the channel with the committed properties.
  if (!started_) start(0);
  // A finite timeout gives one slice of that length; -1 runs 3000 ms slices until one attempt
  // completes in time.
  const uint32_t slice = timeout == -1 ? kInfiniteSliceMs : static_cast<uint32_t>(timeout);
  for (;;) {
    nKXAPALS100::tStatus status;
    operation.execute(*strategy_, slice, timedOut, status);
    int64_t code = status.code;
    // resetState clears started_, so the next access starts the channel again.
    if (code == kErrorFifoFatal) {
      resetState();
      throwError(kErrorFifoFatal);
    }
    // A lost channel gets one restart and one retry, and losing it again is reported as fatal. The
    // retry's code then goes through the checks below.
    if (code == kErrorFifoChannelLost) {
      resetState();
      start(0);
      nKXAPALS100::tStatus again;
      operation.execute(*strategy_, slice, timedOut, again);
      code = again.code;
      if (code == kErrorFifoChannelLost) {
        resetState();
        throwError(kErrorFifoFatal);
      }
    } else if (code == kErrorFifoNoRoomToAcquire) {
      // Wait for a release with the mutex dropped, then look again.
      releaseEvent_.reset();
      // The mutex is dropped so that a release on another thread can get in and set releaseEvent_.
      mutex_.unlock();
      nKXAPALS100::tStatus waitStatus;
      const bool released = releaseEvent_.wait(slice, waitStatus);
      mutex_.lock();
      // A finite timeout that passes with no release fails; with -1, a slice without a signal just
      // loops to look again.
      if (!released && timeout != -1) throwError(kErrorFifoNoRoomToAcquire);
      // Every waiter that wakes passes the signal on, so all of them look again in turn.
      if (released) releaseEvent_.set();
      continue;
    }
    // Any other negative code is thrown, and non-negative codes pass.
    if (code < 0) throwError(static_cast<int32_t>(code));
    // A finite timeout returns after a single attempt, timed out or not; -1 loops until an attempt
    // completes in time.
    if (timeout != -1 || !*timedOut) return;
  }
}

void Fifo::acquireElements(const Type& type, Access access, void** elements, uint64_t count, int32_t timeout,
                           bool* timedOut, uint64_t* acquired, uint64_t* remaining, uint64_t client) {
  checkTypeAndDirection(type, access);
  if (timeout < -1) throwError(kxapalerr_invalidParameter);
  void* elementsLocal = nullptr;
  bool timedOutLocal = false;
  uint64_t acquiredLocal = 0;
  Lock lock(mutex_);
  // Plain element acquires are refused while any region is outstanding, so the two ways of holding
  // elements never mix.
  if (regionsOutstanding()) throwError(kErrorFifoElementsAcquired);
  // Null outputs are redirected to locals because the strategy writes them; remaining is passed on
  // as given.
  FifoAccessOperationAcquire operation(elements != nullptr ? elements : &elementsLocal, count,
                                       acquired != nullptr ? acquired : &acquiredLocal, remaining);
  accessWithTimeout(operation, timeout, timedOut != nullptr ? timedOut : &timedOutLocal);
  addClient(client);
}

void Fifo::acquireReadElements(const Type& type, void** elements, uint64_t count, int32_t timeout,
                               bool* timedOut, uint64_t* acquired, uint64_t* remaining, uint64_t client) {
  acquireElements(type, Access::read, elements, count, timeout, timedOut, acquired, remaining, client);
}

void Fifo::acquireWriteElements(const Type& type, void** elements, uint64_t count, int32_t timeout,
                                bool* timedOut, uint64_t* acquired, uint64_t* remaining, uint64_t client) {
  acquireElements(type, Access::write, elements, count, timeout, timedOut, acquired, remaining, client);
}

bool Fifo::regionsOutstanding() const { return regionTable_ != nullptr && regionTable_->outstanding(); }

bool Fifo::regionTableFullForNextAcquire() {
  // A FIFO that is not started gets a fresh table of the configured size when it starts.
  if (started_ && regionTable_ != nullptr) return regionTable_->full();
  // A table of 0 or 1 records can never hold a region, since one slot always stays empty.
  return properties_.getU32(kRegionTableSize) <= 1;
}

void Fifo::acquireRegion(const Type& type, Access access, void** region, void** elements, uint64_t count,
                         int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining,
                         uint64_t client) {
  checkTypeAndDirection(type, access);
  if (timeout < -1) throwError(kxapalerr_invalidParameter);
  void* regionLocal = nullptr;
  void* elementsLocal = nullptr;
  bool timedOutLocal = false;
  uint64_t acquiredLocal = 0;
  if (region == nullptr) region = &regionLocal;
  if (elements == nullptr) elements = &elementsLocal;
  if (timedOut == nullptr) timedOut = &timedOutLocal;
  if (acquired == nullptr) acquired = &acquiredLocal;
  Lock lock(mutex_);
  // Elements already held are accepted only if they came through regions; elements from
  // acquireElements block a region acquire.
  if (strategy_->getElementsAcquired() != 0 && !regionsOutstanding()) throwError(kErrorFifoElementsAcquired);
  // A zero count records no region and needs no free slot.
  if (count != 0 && regionTableFullForNextAcquire()) throwError(kErrorFifoRegionTableFull);
  FifoAccessOperationAcquire operation(elements, count, acquired, remaining);
  accessWithTimeout(operation, timeout, timedOut);
  if (!*timedOut && count != 0) {
    // A count with the top bit set would collide with kReleasedMark. full is tested again because
    // the access may have started the channel and made a new table.
    const int32_t refusal = static_cast<int64_t>(*acquired) < 0 ? kxapalerr_invalidParameter
                            : regionTable_->full()              ? kErrorFifoRegionTableFull
                                                                : 0;
    if (refusal != 0) {
      // Without a record nobody could release these elements: give them back.
      nKXAPALS100::tStatus ignored;
      strategy_->release(*acquired, ignored);
      *elements = nullptr;
      *acquired = 0;
      throwError(refusal);
    }
    RegionTable& table = *regionTable_;
    // For example, with head 5 the count goes into record 5, the caller gets firstHandle + 5 and
    // head moves to 6.
    table.records[table.head] = *acquired;
    *region = table.handleOf(table.head);
    table.head = table.next(table.head);
  }
  addClient(client);
}

void Fifo::acquireReadRegion(const Type& type, void** region, void** elements, uint64_t count,
                             int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining,
                             uint64_t client) {
  acquireRegion(type, Access::read, region, elements, count, timeout, timedOut, acquired, remaining, client);
}

void Fifo::acquireWriteRegion(const Type& type, void** region, void** elements, uint64_t count,
                              int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining,
                              uint64_t client) {
  acquireRegion(type, Access::write, region, elements, count, timeout, timedOut, acquired, remaining, client);
}

void Fifo::releaseThroughStrategy(uint64_t count) {
  nKXAPALS100::tStatus status;
  strategy_->release(count, status);
  // Waiters in accessWithTimeout are woken even when the release failed, so they look again.
  releaseEvent_.set();
  // A lost channel resets the host state so that the next access restarts it.
  if (status.code == kErrorFifoChannelLost) {
    resetState();
    throwError(kErrorFifoFatal);
  }
  if (status.isFatal()) throwError(static_cast<int32_t>(status.code));
}

void Fifo::releaseElements(uint64_t count) {
  Lock lock(mutex_);
  releaseThroughStrategy(count);
}

void Fifo::releaseRegion(void* region) {
  if (region == nullptr) throwError(kxapalerr_invalidParameter);
  Lock lock(mutex_);
  // A handle of an earlier table (the FIFO restarted since) designates no region at all.
  if (!regionsOutstanding() || regionTable_->earlier(region)) throwError(kErrorFifoElementsOutOfRange);
  RegionTable& table = *regionTable_;
  const int64_t index = table.indexOf(region);
  if (index < 0) throwError(kxapalerr_invalidParameter);
  uint64_t& record = table.records[static_cast<size_t>(index)];
  // An empty slot or one that is already marked means a second release of the same region.
  if (record == 0 || (record & kReleasedMark) != 0) throwError(kxapalerr_invalidParameter);
  if (static_cast<uint32_t>(index) != table.tail) {
    // Given back later, together with the regions acquired before it.
    __atomic_store_n(&record, record | kReleasedMark, __ATOMIC_RELEASE);
    return;
  }
  // Releasing the tail also gives back every marked region after it: with counts 10, 20 and 5 in
  // slots 0 to 2 and slot 1 marked, releasing slot 0 passes 30 to the strategy and leaves tail at
  // 2.
  uint64_t sum = record;
  record = 0;
  table.tail = table.next(table.tail);
  while (table.tail != table.head && (table.records[table.tail] & kReleasedMark) != 0) {
    sum += table.records[table.tail] & ~kReleasedMark;
    table.records[table.tail] = 0;
    table.tail = table.next(table.tail);
  }
  releaseThroughStrategy(sum);
}

void Fifo::read(const Type& type, void* destination, uint64_t count, int32_t timeout, bool* timedOut,
                uint64_t* remaining, uint64_t client) {
  checkTypeAndDirection(type, Access::read);
  // A null buffer is allowed only with a zero count.
  if (timeout < -1 || (destination == nullptr && count != 0)) throwError(kxapalerr_invalidParameter);
  bool timedOutLocal = false;
  Lock lock(mutex_);
  FifoAccessOperationRead operation(destination, count, remaining);
  accessWithTimeout(operation, timeout, timedOut != nullptr ? timedOut : &timedOutLocal);
  addClient(client);
}

void Fifo::write(const Type& type, const void* source, uint64_t count, int32_t timeout, bool* timedOut,
                 uint64_t* remaining, uint64_t client) {
  checkTypeAndDirection(type, Access::write);
  // A null source is allowed only with a zero count.
  if (timeout < -1 || (source == nullptr && count != 0)) throwError(kxapalerr_invalidParameter);
  bool timedOutLocal = false;
  Lock lock(mutex_);
  FifoAccessOperationWrite operation(source, count, remaining);
  accessWithTimeout(operation, timeout, timedOut != nullptr ? timedOut : &timedOutLocal);
  addClient(client);
}

void Fifo::detachClient(uint64_t client) {
  Lock lock(mutex_);
  // Only the removal that empties the set goes on; an empty set, an unknown client or sessions
  // still remaining return at once.
  if (clients_.empty() || clients_.erase(client) == 0 || !clients_.empty()) return;
  try {
    stop();
    properties_.resetAll();
  } catch (...) {
    // The last user is gone either way; the device configuration goes below.
  }
  nKXAPALS100::tStatus ignored;
  fifoInterface_->fifo_unconfigure(owner_, number, ignored);
}

std::unique_ptr<IFifo> FifoFactory::create(const NamedFifo& channel, uint64_t owner, int32_t numaNode,
                                           int32_t highestNumaNode) {
  std::shared_ptr<IFifoAcquirerReleaser> acquirerReleaser;
  std::shared_ptr<IFifoDataAccessStrategy> strategy;
  // Only the proxy's allocation turns bad_alloc into a memory-full error.
  try {
    acquirerReleaser =
        std::make_shared<FifoAcquirerReleaserInterfaceProxy>(fifoInterface_, owner, channel.getNumber());
  } catch (const std::bad_alloc&) {
    throwError(kxapalerr_memoryFull);
  }
  const uint32_t elementSize = channel.getElementSize();
  // The strategy works in elements of the channel's size and reaches the device through the proxy.
  strategy = std::make_shared<FifoDataAccessStrategyPivar>(acquirerReleaser, elementSize);
  return std::unique_ptr<IFifo>(
      new Fifo(channel, fifoInterface_, std::move(strategy), owner, numaNode, highestNumaNode));
}

}  // namespace kxzel
