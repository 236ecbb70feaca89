/*
 * Holds one device's attached bitfile and its host FIFOs. attachSession checks the bitfile's
 * signature and target class. It then takes the write side of gate_ and lets the personality
 * configurer run. attachBitfile either keeps the current image or rebuilds it with reinitialize,
 * then optionally starts the logic. Each attached image pairs an I/O accessor with an
 * FpgaBitfileInfo record; publish installs it and image() or imageUnderGate() read it back. The
 * state comes from the control register's low two bits, checked after its status bits. Mapped
 * regions are tracked by key under their own mutex.
 */
#include "fpga/device/Fpga.h"

#include <sched.h>

#include <mutex>
#include <utility>

#include "fpga/device/FpgaCodes.h"
#include "fpga/device/ThrowStatus.h"
#include "fpga/fifo/HostBuffer.h"
#include "platform/error/Codes.h"

namespace kxzel {
namespace user {

namespace {

// Where the status-word checks report, as the device's tools know them.
constexpr const char* kStatusWordSite = "atomiczelddk/shared/Common";

// Pairs one status bit of the control word with the code it raises and the line reported with
// kStatusWordSite.
struct StatusWordCheck {
  uint32_t bits;
  int32_t code;
  uint32_t line;
};
constexpr StatusWordCheck kStatusWordChecks[] = {
    {0x40, kErrorFpgaStatusBit40, 287},
    {0x10, kErrorFpgaStatusBit10, 289},
    {0x80, kErrorFpgaStatusBit80, 291},
};

// start gives up once the whole elapsed milliseconds exceed this value, that is, from 50 ms on.
constexpr int64_t kStartWindowMs = 49;

// A negative offset wraps below the base in 32-bit arithmetic: base 0x10000 with offset -4 gives
// 0xFFFC.
uint32_t registerAddress(const Bitfile& bitfile, int32_t offset) {
  return bitfile.getBaseAddress() + static_cast<uint32_t>(offset);
}

}  // namespace

// Every field is read from the bitfile once. restartRefused holds when implicit enable removal is
// allowed, or when reset or abort is unsupported.
FpgaBitfileInfo::FpgaBitfileInfo(std::shared_ptr<Bitfile> attached)
    : bitfile(std::move(attached)),
      signature(bitfile->getSignature().c_str()),
      controlRegister(registerAddress(*bitfile, bitfile->getViControlOffset())),
      interruptStatusRegister(registerAddress(*bitfile, bitfile->getInterruptStatusOffset())),
      allowImplicitEnableRemoval(bitfile->getAllowImplicitEnableRemoval()),
      resetSupported(!bitfile->isResetNotSupported()),
      abortSupported(!bitfile->isAbortNotSupported()),
      restartRefused(allowImplicitEnableRemoval || !resetSupported || !abortSupported),
      autoRunWhenDownloaded(bitfile->getAutoRunWhenDownloaded()) {}

Fpga::Fpga(std::shared_ptr<ConfigurationInterface> configuration, std::unique_ptr<IFifoFactory> fifoFactory)
    : Fpga(std::move(configuration), std::move(fifoFactory), nKXAPALS100::tStatus()) {}

Fpga::Fpga(std::shared_ptr<ConfigurationInterface> configuration, std::unique_ptr<IFifoFactory> fifoFactory,
           nKXAPALS100::tStatus&& gateStatus)
    : gate_(gateStatus), configuration_(std::move(configuration)), fifoFactory_(std::move(fifoFactory)) {
  // gate_ was built with gateStatus first. Checking it here throws a failure recorded there before
  // the mutex is set up.
  throwIfFatal(gateStatus);
  nKXAPALS100::tStatus status;
  mappedRegionsMutex_.initialize(status, KXAPAL_COMPONENT);
  throwIfFatal(status);
  hmbManager_ = std::make_shared<HMBVirtualMemoryManager>(configuration_);
}

Fpga::~Fpga() {
  // The mapped regions go first: their cleanup may still need the rest.
  std::map<uint32_t, std::unique_ptr<IMappedRegionCleanup>> regions;
  {
    std::lock_guard<kxapal::Mutex> guard(mappedRegionsMutex_);
    regions.swap(mappedRegions_);
  }
  // The regions are destroyed outside the mutex, so their cleanups can take locks of their own.
  regions.clear();
  hmbManager_.reset();
  fifos_.clear();
  image_.reset();
}

void Fpga::verifyBitfile(const Bitfile& bitfile, ITargetClassChecker& checker, const char* signature,
                         uint32_t flags) {
  // kOpenSkipSignature drops only the signature check; the target class is always checked.
  if ((flags & kOpenSkipSignature) == 0) {
    if (signature == nullptr) throwError(kErrorSignatureMismatch);
    // Compared as numbers, so the letter case of the digits does not matter.
    if (FpgaSignature(signature) != FpgaSignature(bitfile.getSignature().c_str())) {
      throwError(kErrorSignatureMismatch);
    }
  }
  if (!checker.accepts(bitfile)) throwError(kErrorTargetClassRefused);
}

const FpgaBitfileInfo* Fpga::attachSession(SessionCloseRecord& closeRecord, std::shared_ptr<IIoAccessor> ioAccessor,
                                           std::shared_ptr<IAttributeHandler> attributes,
                                           std::shared_ptr<Bitfile> bitfile, IPersonalityConfigurer& configurer,
                                           ITargetClassChecker& checker, const char* signature, uint32_t flags) {
  // Verification runs before the gate is taken, so a refused bitfile is turned away without taking
  // the gate.
  verifyBitfile(*bitfile, checker, signature, flags);
  WriteLockGuard writer(gate_);
  bool downloaded = false;
  // The configurer sets downloaded. This forces a rebuild in attachBitfile and may skip the start.
  configurer.configureForSession(closeRecord, &downloaded);
  attachBitfile(downloaded, std::move(ioAccessor), std::move(attributes), std::move(bitfile), flags);
  return getBitfileInfo();
}

const FpgaBitfileInfo* Fpga::getBitfileInfo() const {
  // The image stays published, and so the record alive, until the next attach.
  const AttachedImage* current = imageUnderGate();
  return current != nullptr && current->info ? &*current->info : nullptr;
}

void Fpga::attachBitfile(bool downloaded, std::shared_ptr<IIoAccessor> ioAccessor,
                         std::shared_ptr<IAttributeHandler> attributes, std::shared_ptr<Bitfile> bitfile,
                         uint32_t flags) {
  const bool keepImage = (flags & kOpenKeepImage) != 0;
  const FpgaBitfileInfo* attached = getBitfileInfo();
  // The image is kept when kOpenKeepImage is set, or when the signature matches and the FIFOs were
  // built. A download always rebuilds. Example: reopening the same bitfile with built FIFOs and no
  // download skips reinitialize, then only starts and refreshes.
  const bool keep = attached != nullptr &&
                    (keepImage || (bitfile->getSignature() == attached->bitfile->getSignature() && fifosBuilt_));
  // Under kOpenKeepImage, a rebuild creates no FIFOs.
  if (!keep || downloaded) reinitialize(std::move(bitfile), std::move(ioAccessor), std::move(attributes), !keepImage);
  // Starting is skipped under kOpenDoNotStart, and after a download whose bitfile runs on its own
  // when downloaded.
  if ((flags & kOpenDoNotStart) == 0 && !(downloaded && getBitfileInfo()->autoRunWhenDownloaded)) start(nullptr);
  refreshState();
}

void Fpga::reinitialize(std::shared_ptr<Bitfile> bitfile, std::shared_ptr<IIoAccessor> ioAccessor,
                        std::shared_ptr<IAttributeHandler> attributes, bool buildFifos) {
  fifos_.clear();
  attributes_ = std::move(attributes);
  // fifosBuilt_ stays false until createFifos finishes. After a failure there, the next attach of
  // the same signature rebuilds instead of keeping the image.
  fifosBuilt_ = false;
  auto next = std::make_shared<AttachedImage>();
  next->ioAccessor = std::move(ioAccessor);
  try {
    // Building the record reads the bitfile and may throw.
    next->info.emplace(bitfile);
  } catch (...) {
    // The new accessor stays, with no record, as when the record is emptied before it is built.
    publish(std::move(next));
    throw;
  }
  publish(std::move(next));
  if (buildFifos) {
    createFifos(*bitfile);
    fifosBuilt_ = true;
  }
}

void Fpga::createFifos(const Bitfile& bitfile) {
  const std::vector<NamedFifo>& channels = bitfile.getFifos();
  if (channels.empty()) return;
  // Only a bitfile with channels needs the attribute handler.
  if (attributes_ == nullptr) throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
  bool handled = false;
  const uint32_t node = attributes_->getU32Attribute(kAttributeNumaNode, &handled);
  // -1 when the handler does not answer the NUMA attribute.
  const int32_t numaNode = handled ? static_cast<int32_t>(node) : -1;
  const int32_t highest = getHighestNumaNode();
  // The object's address serves as the owner id passed to each FIFO.
  const uint64_t owner = reinterpret_cast<uintptr_t>(this);
  for (const NamedFifo& channel : channels) {
    const auto implementation = static_cast<FifoImplementation>(channel.descriptor.access);
    const bool hostChannel = implementation == FifoImplementation::TargetToHost ||
                             implementation == FifoImplementation::HostToTarget;
    // Peer-to-peer and memory-buffer channels keep their positions with an empty entry.
    fifos_.push_back(hostChannel && channel.userVisible ? fifoFactory_->create(channel, owner, numaNode, highest)
                                                        : nullptr);
  }
}

std::shared_ptr<const Fpga::AttachedImage> Fpga::attachedImage() const {
  std::shared_ptr<const AttachedImage> current = image();
  // Throws unless both an accessor and a record are present. The returned pointer keeps the image
  // alive while the caller uses it.
  if (current == nullptr || current->ioAccessor == nullptr || !current->info) throwError(kErrorNotAttached);
  return current;
}

bool Fpga::refreshState() { return refreshState(*attachedImage()); }

bool Fpga::refreshState(const AttachedImage& attached) {
  const uint32_t word = attached.ioAccessor->read32(attached.info->controlRegister);
  nKXAPALS100::tStatus status;
  // A read of all ones is taken as the device being gone. The status bits are still checked after
  // it.
  if (word == 0xFFFFFFFFu) status.setCode(kErrorDeviceGone, KXAPAL_COMPONENT, kStatusWordSite, 285);
  for (const StatusWordCheck& check : kStatusWordChecks) {
    if ((word & check.bits) != 0) status.setCode(check.code, KXAPAL_COMPONENT, kStatusWordSite, check.line);
  }
  throwIfFatal(status);
  // The low two bits give the state. It is stored before an invalid state throws, so state_ holds
  // that state too.
  const int32_t state = static_cast<int32_t>(word & 3u);
  state_.store(state);
  if (state == kStateInvalid) throwError(kErrorFpgaStateInvalid);
  return state == kStateRunning;
}

std::shared_ptr<IIoAccessor> Fpga::getIoAccessor() const {
  const std::shared_ptr<const AttachedImage> current = image();
  return current != nullptr ? current->ioAccessor : nullptr;
}

void Fpga::start(bool* wasRunning) {
  const std::shared_ptr<const AttachedImage> attached = attachedImage();
  const FpgaBitfileInfo& info = *attached->info;
  const bool running = refreshState();
  if (wasRunning != nullptr) *wasRunning = running;
  // A running logic is left alone and nothing is written.
  if (running) return;
  // A finished logic restarts only when its bitfile permits it.
  if (state_.load() == kStateFinished) {
    if (info.allowImplicitEnableRemoval) throwError(kErrorRestartImplicitEnable);
    if (info.restartRefused) throwError(kErrorRestartRefused);
  }
  for (uint32_t value : {4u, 0u, 2u}) attached->ioAccessor->write32(info.controlRegister, value);
  const int64_t t0 = kxapal::getMonotonicTimeNs();
  // Polls without sleeping until the logic is running or finished. refreshState may throw a device
  // error mid-wait, and once the window passes the state counts as unexpected.
  for (;;) {
    refreshState();
    const int32_t state = state_.load();
    if (state == kStateRunning || state == kStateFinished) return;
    if ((kxapal::getMonotonicTimeNs() - t0) / 1000000 > kStartWindowMs) throwError(kErrorUnexpectedState);
  }
}

void Fpga::run(uint32_t attribute, bool* wasRunning) {
  start(wasRunning);
  // Bit 0 of attribute asks to wait until the logic stops running.
  if ((attribute & 1u) == 0) return;
  // The wait has no limit and takes no side of the gate: an attach, a download or a reset of
  // another session is not shut out for as long as the logic runs.
  while (refreshState()) sched_yield();
}

void Fpga::stopLogic(void (ConfigurationInterface::*stop)(nKXAPALS100::tStatus&)) {
  {
    nKXAPALS100::tStatus status;
    // The preparation runs before the gate is taken, so it does not hold other sessions out.
    configuration_->configuration_prepareControl(status);
    throwIfFatal(status);
  }
  WriteLockGuard writer(gate_);
  nKXAPALS100::tStatus status;
  ((*configuration_).*stop)(status);
  throwIfFatal(status);
  resetFifos();
}

void Fpga::reset() {
  const std::shared_ptr<const AttachedImage> attached = attachedImage();
  const FpgaBitfileInfo& info = *attached->info;
  // Implicit enable removal is refused with its own code before the support flag is checked.
  if (info.allowImplicitEnableRemoval) throwError(kErrorResetRefusedImplicitEnable);
  if (!info.resetSupported) throwError(kErrorNotSupported);
  stopLogic(&ConfigurationInterface::configuration_reset);
}

void Fpga::abort() {
  const std::shared_ptr<const AttachedImage> attached = attachedImage();
  const FpgaBitfileInfo& info = *attached->info;
  if (info.allowImplicitEnableRemoval) throwError(kErrorAbortRefusedImplicitEnable);
  if (!info.abortSupported) throwError(kErrorNotSupported);
  stopLogic(&ConfigurationInterface::configuration_abort);
}

void Fpga::checkImplicitEnable() { checkImplicitEnable(imageUnderGate()); }

void Fpga::checkImplicitEnableWithoutGate() { checkImplicitEnable(image().get()); }

void Fpga::checkImplicitEnable(const AttachedImage* current) {
  // Only a bitfile allowing implicit enable removal whose logic was last seen idle is checked. The
  // control word is reread, and an error is thrown if the logic is still idle.
  if (current == nullptr || !current->info || !current->info->allowImplicitEnableRemoval ||
      state_.load() != kStateIdle)
    return;
  if (current->ioAccessor == nullptr) throwError(kErrorNotAttached);
  refreshState(*current);
  if (state_.load() == kStateIdle) throwError(kErrorNotEnabled);
}

IFifo& Fpga::getFifo(uint32_t index) {
  // Indices follow the bitfile's channel order. Empty entries for non-host or hidden channels are
  // refused like out-of-range indices.
  if (index >= fifos_.size() || fifos_[index] == nullptr) throwError(kxapalerr_invalidParameter);
  return *fifos_[index];
}

void Fpga::resetFifos() {
  for (const std::unique_ptr<IFifo>& fifo : fifos_) {
    if (fifo != nullptr) fifo->resetState();
  }
}

void Fpga::detachSessionFromFifos(uint64_t client) {
  // Takes the read side of the gate, so detaching can run alongside other readers but not during
  // an attach, reset or abort.
  ReadLockGuard reader(gate_);
  for (const std::unique_ptr<IFifo>& fifo : fifos_) {
    if (fifo != nullptr) fifo->detachClient(client);
  }
}

void Fpga::registerMappedRegion(uint32_t key, std::unique_ptr<IMappedRegionCleanup>& cleanup) {
  std::lock_guard<kxapal::Mutex> guard(mappedRegionsMutex_);
  // A duplicate key throws and leaves cleanup with the caller. Otherwise the swap takes it and
  // leaves the caller's pointer empty.
  if (mappedRegions_.count(key) != 0) throwError(kErrorUnexpectedState);
  mappedRegions_[key].swap(cleanup);
}

void Fpga::unregisterMappedRegion(uint32_t key) {
  std::unique_ptr<IMappedRegionCleanup> removed;
  {
    std::lock_guard<kxapal::Mutex> guard(mappedRegionsMutex_);
    const auto found = mappedRegions_.find(key);
    if (found == mappedRegions_.end()) throwError(kxapalerr_resourceNotFound);
    removed = std::move(found->second);
    mappedRegions_.erase(found);
  }
  // Undone outside the map's lock: the cleanup may take locks of its own.
  removed.reset();
}

void Fpga::mappedRegionCleanupCallback(void* cookie, uint32_t key) {
  if (cookie == nullptr) return;
  // Past the null check, the cookie is owned here and deleted on every path, even when
  // unregistering fails.
  std::unique_ptr<MappedRegionCookie> held(static_cast<MappedRegionCookie*>(cookie));
  try {
    held->fpga->unregisterMappedRegion(key);
  } catch (...) {
    // The callback has no result: failures stop here.
  }
}

}  // namespace user
}  // namespace kxzel
