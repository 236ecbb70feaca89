/*
 * Implements one open session of an FPGA. The constructor attaches a bitfile through the shared
 * Fpga object and keeps this session's own bitfile record, while the copy constructor makes clones
 * that share the device but refuse the calls that change it. Most work is forwarded to the Fpga
 * object, the driver proxy or the host-memory manager. The Fpga object's reader-writer gate orders
 * these: download takes the writer side, FIFO, interrupt and host-memory calls take the reader
 * side, and raw register access and the state query take neither. A session's identifier is its
 * own address, which is passed to the close record and to several FIFO calls.
 */
#include "fpga/session/Session.h"

#include <climits>
#include <cstring>

#include "fpga/device/FpgaCodes.h"
#include "fpga/device/ThrowStatus.h"
#include "platform/error/Codes.h"

namespace kxzel {
namespace user {

namespace {

// Returns the same proxy object seen through its configuration interface, by the implicit
// shared_ptr conversion, so the close record shares ownership of it.
std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_configuration> configurationOf(
    const std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk>& proxy) {
  return proxy;
}

}  // namespace

// Member order matters here. proxy_ is read after the argument was moved into it, and closeRecord_
// must exist before attach() hands it to the Fpga object. state_ and the register members are set
// only after attach returns. bitfile is passed to attach by reference, not moved, so the body can
// still read it.
Session::Session(std::shared_ptr<Fpga> fpga, std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk> proxy,
                 std::shared_ptr<IPersonalityConfigurer> configurer,
                 std::shared_ptr<ITargetClassChecker> checker, std::shared_ptr<IAttributeHandler> attributes,
                 std::shared_ptr<IIoAccessor> ioAccessor, std::shared_ptr<Bitfile> bitfile,
                 const char* signature, uint32_t flags)
    : fpga_(std::move(fpga)),
      proxy_(std::move(proxy)),
      closeRecord_(configurationOf(proxy_), reinterpret_cast<uintptr_t>(this)),
      cloned_(false),
      noPointer_((flags & kOpenNoPointer) != 0),
      gate_(&fpga_->getGate()),
      // A failure from here on still sends the close call of a configured record (its destructor).
      info_(attach(*configurer, *checker, std::move(attributes), std::move(ioAccessor), bitfile, signature,
                   flags)),
      state_(fpga_->getStatePointer()) {
  // Taken after attach, so this is the accessor the Fpga object holds at that moment. registers_
  // keeps a raw pointer into it, and registerIo_ keeps it alive for that pointer.
  registerIo_ = fpga_->getIoAccessor();
  // The record's control register becomes the status register that RegisterAccessor::checkStatus
  // reads.
  registers_ = RegisterAccessor(registerIo_.get(), info_.controlRegister);
  const std::shared_ptr<HMBVirtualMemoryManager> hmb = fpga_->getHmbManager();
  // hmbUser_ is set only after addUser returns, so the destructor calls removeUser only for a
  // session that was counted.
  if (hmb->parseTargetSpecificData(bitfile->getKxFpgaText().c_str(), bitfile->getSignature().c_str())) {
    hmb->addUser();
    hmbUser_ = true;
  }
}

// A clone gets a close record over the same configuration but under its own identifier. hmbUser_
// false keeps it out of the host-memory count. registerIo_ is fetched again, so it may differ from
// the source's if an attach happened in between.
Session::Session(const Session& source)
    : fpga_(source.fpga_),
      proxy_(source.proxy_),
      closeRecord_(source.closeRecord_.configuration(), reinterpret_cast<uintptr_t>(this)),
      cloned_(true),
      noPointer_(source.noPointer_),
      gate_(source.gate_),
      info_(source.info_),
      hmbUser_(false),
      state_(source.state_),
      registerIo_(fpga_->getIoAccessor()),
      registers_(registerIo_.get(), info_.controlRegister) {}

// Each step swallows its exceptions because a destructor must not throw. FIFO detachment is keyed
// by identifier(), so only this session's claims are dropped.
Session::~Session() {
  try {
    fpga_->detachSessionFromFifos(identifier());
  } catch (...) {
  }
  if (hmbUser_) {
    try {
      fpga_->getHmbManager()->removeUser();
    } catch (...) {
    }
  }
  // Members: the close record sends its call, then the proxy and the FPGA object go.
}

// Calls that reconfigure or drive the device go through this check, so they fail with
// kErrorNotSupported on a clone.
void Session::refuseOnClone() const {
  if (cloned_) throwError(kErrorNotSupported);
}

// Runs from the member initializer list, so members declared after info_ are not yet set. The
// record is built only if attachSession returns normally.
FpgaBitfileInfo Session::attach(IPersonalityConfigurer& configurer, ITargetClassChecker& checker,
                                std::shared_ptr<IAttributeHandler> attributes,
                                std::shared_ptr<IIoAccessor> ioAccessor,
                                const std::shared_ptr<Bitfile>& bitfile, const char* signature,
                                uint32_t flags) {
  fpga_->attachSession(closeRecord_, std::move(ioAccessor), std::move(attributes), bitfile, configurer,
                       checker, signature, flags);
  // The device's record is the last attached (or kept) bitfile's, and the next attach frees it.
  return FpgaBitfileInfo(bitfile);
}

// Returns a counted reference, so a concurrent attach that replaces the Fpga object's accessor
// cannot free it mid-call. A null accessor raises kErrorNotAttached.
std::shared_ptr<IIoAccessor> Session::ioAccessor() const {
  std::shared_ptr<IIoAccessor> accessor = fpga_->getIoAccessor();
  if (accessor == nullptr) throwError(kErrorNotAttached);
  return accessor;
}

// ---- virtual slots ----

std::unique_ptr<Session> Session::clone() {
  // A clone cannot itself be cloned.
  refuseOnClone();
  return std::unique_ptr<Session>(new Session(*this));
}

// Refused on a clone. The writer side waits until every reader-side FIFO, interrupt and
// host-memory call has left, and it blocks new ones until the download ends.
void Session::download(const void* bitstream, size_t length) {
  refuseOnClone();
  // The driver takes a 32-bit length: a longer bitstream cannot be sent whole.
  if (length > UINT32_MAX) throwError(kxapalerr_invalidParameter);
  WriteLockGuard writer(*gate_);
  nKXAPALS100::tStatus status;
  proxy_->configuration_download(bitstream, static_cast<uint32_t>(length), status);
  throwIfFatal(status);
  // FIFOs are reset and the state refreshed only when throwIfFatal did not raise for the download
  // status.
  fpga_->resetFifos();
  fpga_->refreshState();
}

void Session::reset() {
  refuseOnClone();
  fpga_->reset();
}

void Session::getPeerToPeerFifoEndpoint(uint32_t, int32_t*) { throwError(kErrorNotSupported); }
uint32_t Session::queryP2PEndpoint(uint32_t) { throwError(kErrorNotSupported); }
void Session::mapP2PSink(int32_t, uint64_t*, void**, void**, RegionReleaseFunction*) {
  throwError(kErrorNotSupported);
}
void Session::refusedOperation(uint32_t, void*, void*, void*) { throwError(kErrorNotSupported); }

// Holds the reader side so a download cannot run while the buffer is handed out. The manager's own
// shared_ptr goes in as the last argument.
void Session::getFixedBuffer(const char* name, uint64_t* size, void** address, void** context,
                             ReleaseFunction* release) {
  ReadLockGuard reader(*gate_);
  const std::shared_ptr<HMBVirtualMemoryManager> hmb = fpga_->getHmbManager();
  hmb->getFixedBuffer(name, size, address, context, release, hmb);
}

void Session::mapBuffer(const char* name, uint64_t* bufferSize, void** bufferAddress, void** bufferContext,
                        ReleaseFunction* bufferRelease, uint64_t* controlSize, void** controlAddress,
                        void** controlContext, ReleaseFunction* controlRelease) {
  ReadLockGuard reader(*gate_);
  const std::shared_ptr<HMBVirtualMemoryManager> hmb = fpga_->getHmbManager();
  hmb->mapBuffer(name, bufferSize, bufferAddress, bufferContext, bufferRelease, controlSize, controlAddress,
                 controlContext, controlRelease, hmb);
}

// Target 0 is answered by the host-memory manager, which is given the no-pointer open flag. Any
// other target goes to the driver's mapBuffer call.
void Session::queryMemory(uint32_t target, uint32_t kind, const void* input, uint64_t inputSize, void* output,
                          uint64_t outputSize) {
  ReadLockGuard reader(*gate_);
  if (target == 0) {
    const std::shared_ptr<HMBVirtualMemoryManager> hmb = fpga_->getHmbManager();
    hmb->queryMemory(kind, input, inputSize, output, outputSize, noPointer_, hmb);
    return;
  }
  nKXAPALS100::tStatus status;
  proxy_->configuration_mapBuffer(target, kind, input, inputSize, output, outputSize, status);
  throwIfFatal(status);
}

// ---- FPGA-wide operations ----

void Session::setResetOnClose(bool reset) {
  // Only enabling is checked; disabling always reaches the record. When both checks fail, the
  // implicit-enable error is the one raised.
  if (reset) {
    if (info_.allowImplicitEnableRemoval) throwError(kErrorResetOnCloseImplicitEnable);
    if (!info_.resetSupported) throwError(kErrorResetOnCloseUnsupported);
  }
  closeRecord_.setResetOnClose(reset);
}

// Downloads this session's own bitfile from info_, not whatever the device last attached. Because
// it calls download, it is also refused on a clone.
void Session::redownload() {
  const std::vector<uint8_t>& bitstream = info_.bitfile->getBitstream();
  download(bitstream.data(), bitstream.size());
}

void Session::abort() {
  refuseOnClone();
  fpga_->abort();
}

void Session::run(uint32_t attribute, bool* wasRunning) {
  refuseOnClone();
  fpga_->run(attribute, wasRunning);
}

// Refreshes the shared state first, then reads the atomic that the Fpga object updates.
uint32_t Session::getFpgaState() {
  // No side of the gate: a writer waiting for an interrupt wait must not hold up the query.
  fpga_->refreshState();
  return static_cast<uint32_t>(state_->load());
}

const char* Session::getBitfileClientText() const { return info_.bitfile->getClientText().c_str(); }

// A null count is an error with nothing written. For a count below 4 or null words, the required
// size is written before the error. For example, *count 2 becomes 4 and the call raises; on
// success exactly 4 words are copied.
void Session::getSignature(uint32_t* words, uint64_t* count) const {
  if (count == nullptr) throwError(kxapalerr_invalidParameter);
  if (*count < 4 || words == nullptr) {
    *count = 4;
    throwError(kxapalerr_invalidParameter);
  }
  std::memcpy(words, info_.signature.words, sizeof info_.signature.words);
  *count = 4;
}

// Bad arguments write 0 and raise. An unknown name is not an error and yields -1.
void Session::findRegister(const char* name, int32_t mustBeMinusOne, int32_t* identifier) const {
  if (identifier == nullptr) throwError(kxapalerr_invalidParameter);
  if (mustBeMinusOne != -1 || name == nullptr) {
    *identifier = 0;
    throwError(kxapalerr_invalidParameter);
  }
  const NamedRegister* found = info_.bitfile->findRegister(name);
  *identifier = found != nullptr ? static_cast<int32_t>(found->getIdentifier()) : -1;
}

void Session::findFifo(const char* name, int32_t mustBeMinusOne, int32_t* identifier) const {
  if (identifier == nullptr) throwError(kxapalerr_invalidParameter);
  if (mustBeMinusOne != -1 || name == nullptr) {
    *identifier = 0;
    throwError(kxapalerr_invalidParameter);
  }
  const NamedFifo* found = info_.bitfile->findFifo(name);
  *identifier = found != nullptr ? static_cast<int32_t>(found->getIdentifier()) : -1;
}

// ---- interrupts ----

void Session::reserveIrqContext() {
  refuseOnClone();
  nKXAPALS100::tStatus status;
  proxy_->irq_reserveIrqContext(status);
  throwIfFatal(status);
}

void Session::unreserveIrqContext() {
  refuseOnClone();
  nKXAPALS100::tStatus status;
  proxy_->irq_unreserveIrqContext(status);
  throwIfFatal(status);
}

// A finite timeout is sent to the driver once. An infinite one is sent as repeated 100 ms slices.
// For example, 250 gives one 250 ms wait, while 0xFFFFFFFF loops until the driver reports no
// expiry. When timedOut is null, a local flag takes the result.
uint32_t Session::waitOnIrqs(uint32_t mask, uint32_t timeoutMs, bool* timedOut) {
  refuseOnClone();
  // Held for the whole wait, every slice included: a download waits until it returns.
  ReadLockGuard reader(*gate_);
  fpga_->checkImplicitEnable();
  bool local = false;
  bool& flag = timedOut != nullptr ? *timedOut : local;
  flag = false;
  const bool forever = timeoutMs == kWaitForever;
  const uint32_t sent = forever ? kWaitSliceMs : timeoutMs;
  for (;;) {
    uint8_t expired = 0;
    nKXAPALS100::tStatus status;
    const uint32_t asserted = proxy_->irq_waitOnIrqs(mask, sent, &expired, status);
    throwIfFatal(status);
    flag = expired != 0;
    // Only an infinite wait whose slice expired goes round again; otherwise the asserted mask is
    // returned.
    if (!(forever && flag)) return asserted;
  }
}

// Writes the mask to the record's interrupt status register under the reader side. An address of
// 0xFFFFFFFF means the bitfile has no such register and is reported as kErrorNotAttached.
void Session::acknowledgeIrqs(uint32_t mask) {
  refuseOnClone();
  ReadLockGuard reader(*gate_);
  fpga_->checkImplicitEnable();
  IIoAccessor* const accessor = fpga_->ioAccessorUnderGate();
  if (accessor == nullptr) throwError(kErrorNotAttached);
  const uint32_t address = info_.interruptStatusRegister;
  if (address == 0xFFFFFFFFu) throwError(kErrorNotAttached);
  accessor->write32(address, mask);
}

// ---- raw register access ----

// No side of the gate: the write that raises another thread's awaited interrupt must get
// through while a writer waits for that wait. The temporary reference keeps the accessor
// alive to the end of the call.
uint32_t Session::read32(uint32_t offset) { return ioAccessor()->read32(offset); }
void Session::write32(uint32_t offset, uint32_t value) { ioAccessor()->write32(offset, value); }
void Session::readBlock(uint32_t offset, void* buffer, uint32_t byteCount, uint32_t elementWidth,
                        uint32_t thirdWord) {
  ioAccessor()->readBlock(offset, buffer, byteCount, elementWidth, thirdWord);
}
void Session::writeBlock(uint32_t offset, const void* buffer, uint32_t byteCount, uint32_t elementWidth,
                         uint32_t thirdWord) {
  ioAccessor()->writeBlock(offset, buffer, byteCount, elementWidth, thirdWord);
}

// ---- FIFOs ----
// The implicit-enable check and the look-up happen inside the reader side, so another
// session's attach cannot replace the attached record or rebuild the FIFO list meanwhile;
// entering the reader side raises nothing, so which error wins stays as ordered.

template <class Operation>
void Session::withFifoCheckedFirst(uint32_t index, Operation&& operation) {
  // The implicit-enable check comes before the index lookup, so when both would fail, its error
  // wins.
  ReadLockGuard reader(*gate_);
  fpga_->checkImplicitEnable();
  operation(fpga_->getFifo(index));
}

template <class Operation>
void Session::withFifo(uint32_t index, Operation&& operation) {
  // The lookup comes first, so an invalid index is reported ahead of the implicit-enable error.
  ReadLockGuard reader(*gate_);
  IFifo& fifo = fpga_->getFifo(index);
  fpga_->checkImplicitEnable();
  operation(fifo);
}

// actualDepth is cleared before configure runs, so a caller still sees 0 if configure raises
// before filling it.
void Session::configureFifo(uint32_t index, uint64_t requestedDepth, uint64_t* actualDepth) {
  ReadLockGuard reader(*gate_);
  fpga_->checkImplicitEnable();
  if (actualDepth != nullptr) *actualDepth = 0;
  fpga_->getFifo(index).configure(requestedDepth, actualDepth, 0);
}

void Session::setFifoProperty(uint32_t index, uint32_t id, uint32_t kind, const void* value) {
  withFifoCheckedFirst(index, [&](IFifo& fifo) {
    // Kinds above 4 are unsupported, and pointer properties are refused for sessions opened with
    // kOpenNoPointer. These checks precede the null check on value.
    if (kind > 4 || (kind == 0 && noPointer_)) throwError(kErrorNotSupported);
    if (value == nullptr) throwError(kxapalerr_invalidParameter);
    switch (kind) {
      case 0: {
        void* pointer = nullptr;
        // The caller's buffer holds a pointer's bytes; memcpy reads them without requiring pointer
        // alignment.
        std::memcpy(&pointer, value, sizeof pointer);
        fifo.setPropertyPointer(id, pointer);
        break;
      }
      case 1: fifo.setPropertyU32(id, *static_cast<const uint32_t*>(value)); break;
      case 2: fifo.setPropertyU64(id, *static_cast<const uint64_t*>(value)); break;
      case 3: fifo.setPropertyI32(id, *static_cast<const int32_t*>(value)); break;
      default: fifo.setPropertyI64(id, *static_cast<const int64_t*>(value)); break;
    }
  });
}

void Session::getFifoProperty(uint32_t index, uint32_t id, uint32_t kind, void* value) {
  withFifoCheckedFirst(index, [&](IFifo& fifo) {
    if (kind > 4 || (kind == 0 && noPointer_)) throwError(kErrorNotSupported);
    if (value == nullptr) throwError(kxapalerr_invalidParameter);
    switch (kind) {
      case 0: {
        void* pointer = fifo.getPropertyPointer(id);
        std::memcpy(value, &pointer, sizeof pointer);
        break;
      }
      case 1: *static_cast<uint32_t*>(value) = fifo.getPropertyU32(id); break;
      case 2: *static_cast<uint64_t*>(value) = fifo.getPropertyU64(id); break;
      case 3: *static_cast<int32_t*>(value) = fifo.getPropertyI32(id); break;
      default: *static_cast<int64_t*>(value) = fifo.getPropertyI64(id); break;
    }
  });
}

void Session::commitFifoConfiguration(uint32_t index) {
  // Commit and start carry the session identifier so the FIFO knows which session acts on it; stop
  // and unconfigure take none.
  withFifoCheckedFirst(index, [&](IFifo& fifo) { fifo.commit(identifier()); });
}

void Session::startFifo(uint32_t index) {
  withFifoCheckedFirst(index, [&](IFifo& fifo) { fifo.start(identifier()); });
}

void Session::stopFifo(uint32_t index) {
  withFifoCheckedFirst(index, [](IFifo& fifo) { fifo.stop(); });
}

void Session::unconfigureFifo(uint32_t index) {
  withFifoCheckedFirst(index, [](IFifo& fifo) { fifo.unconfigure(); });
}

void Session::readFifo(const Type& type, uint32_t index, void* data, uint64_t count, int32_t timeout, bool* timedOut,
                       uint64_t* remaining) {
  // Cleared before the lookup, so a caller sees 0 remaining if the index or enable check raises.
  if (remaining != nullptr) *remaining = 0;
  withFifo(index, [&](IFifo& fifo) { fifo.read(type, data, count, timeout, timedOut, remaining, identifier()); });
}

void Session::writeFifo(const Type& type, uint32_t index, const void* data, uint64_t count, int32_t timeout,
                        bool* timedOut, uint64_t* remaining) {
  if (remaining != nullptr) *remaining = 0;
  withFifo(index, [&](IFifo& fifo) { fifo.write(type, data, count, timeout, timedOut, remaining, identifier()); });
}

void Session::acquireFifoReadElements(const Type& type, uint32_t index, void** elements, uint64_t count,
                                      int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining) {
  // Outputs are cleared before the lookup, so every error path leaves null elements and zero
  // counts.
  if (elements != nullptr) *elements = nullptr;
  if (acquired != nullptr) *acquired = 0;
  if (remaining != nullptr) *remaining = 0;
  withFifo(index, [&](IFifo& fifo) {
    fifo.acquireReadElements(type, elements, count, timeout, timedOut, acquired, remaining, identifier());
  });
}

void Session::acquireFifoWriteElements(const Type& type, uint32_t index, void** elements, uint64_t count,
                                       int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining) {
  if (elements != nullptr) *elements = nullptr;
  if (acquired != nullptr) *acquired = 0;
  if (remaining != nullptr) *remaining = 0;
  withFifo(index, [&](IFifo& fifo) {
    fifo.acquireWriteElements(type, elements, count, timeout, timedOut, acquired, remaining, identifier());
  });
}

void Session::acquireFifoReadRegion(const Type& type, uint32_t index, void** region, void** elements,
                                    uint64_t count, int32_t timeout, bool* timedOut, uint64_t* acquired,
                                    uint64_t* remaining) {
  // Same clearing as the element form, with the region handle also set to null first.
  if (region != nullptr) *region = nullptr;
  if (elements != nullptr) *elements = nullptr;
  if (acquired != nullptr) *acquired = 0;
  if (remaining != nullptr) *remaining = 0;
  withFifo(index, [&](IFifo& fifo) {
    fifo.acquireReadRegion(type, region, elements, count, timeout, timedOut, acquired, remaining, identifier());
  });
}

void Session::acquireFifoWriteRegion(const Type& type, uint32_t index, void** region, void** elements,
                                     uint64_t count, int32_t timeout, bool* timedOut, uint64_t* acquired,
                                     uint64_t* remaining) {
  if (region != nullptr) *region = nullptr;
  if (elements != nullptr) *elements = nullptr;
  if (acquired != nullptr) *acquired = 0;
  if (remaining != nullptr) *remaining = 0;
  withFifo(index, [&](IFifo& fifo) {
    fifo.acquireWriteRegion(type, region, elements, count, timeout, timedOut, acquired, remaining, identifier());
  });
}

// Release calls use the enable-first order, unlike the read, write and acquire calls.
void Session::releaseFifoElements(uint32_t index, uint64_t count) {
  withFifoCheckedFirst(index, [&](IFifo& fifo) { fifo.releaseElements(count); });
}

void Session::releaseFifoRegion(uint32_t index, void* region) {
  withFifoCheckedFirst(index, [&](IFifo& fifo) { fifo.releaseRegion(region); });
}

}  // namespace user
}  // namespace kxzel
