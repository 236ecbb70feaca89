// The FPGA of one device, shared by every user session on it: the attached bitfile's facts,
// the last execution state, one FIFO object per host DMA channel, the reader/writer gate
// that keeps register and FIFO traffic apart from structural changes, the register access,
// the host-memory manager and the mapped peer-to-peer regions.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/FpgaSignature.h"
#include "fpga/device/AttributeHandler.h"
#include "fpga/device/HMBVirtualMemoryManager.h"
#include "fpga/device/IoAccessor.h"
#include "fpga/device/PersonalityConfigurer.h"
#include "fpga/device/SessionCloseRecord.h"
#include "fpga/device/TargetClassChecker.h"
#include "fpga/fifo/Fifo.h"
#include "platform/base/ReaderWriterLock.h"
#include "platform/base/Sync.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {
namespace user {

// Bits of the open attribute word.
constexpr uint32_t kOpenDoNotStart = 0x1;
constexpr uint32_t kOpenNoPointer = 0x1000000;   // read by the session
constexpr uint32_t kOpenKeepImage = 0x2000000;   // no FIFO objects; keep the image unless downloaded
constexpr uint32_t kOpenSkipSignature = 0x80000000u;

// Execution states: the low two bits of the status word.
enum FpgaState : int32_t { kStateIdle = 0, kStateInvalid = 1, kStateRunning = 2, kStateFinished = 3 };

// The record of the attached bitfile.
struct FpgaBitfileInfo {
  // The signature text must hold four 8-digit hexadecimal words (-52005).
  explicit FpgaBitfileInfo(std::shared_ptr<Bitfile> attached);

  std::shared_ptr<Bitfile> bitfile;
  FpgaSignature signature;
  uint32_t controlRegister;
  uint32_t interruptStatusRegister;
  bool allowImplicitEnableRemoval;
  bool resetSupported;
  bool abortSupported;
  bool restartRefused;
  bool autoRunWhenDownloaded;
};

// Undoes one mapping when destroyed.
class IMappedRegionCleanup {
 public:
  virtual ~IMappedRegionCleanup() = default;
};

class Fpga {
 public:
  using ConfigurationInterface = vrkhal::iInterfaceProxy_atomiczelddk_configuration;

  // Handed out with mappedRegionCleanupCallback; keeps the object alive until the release.
  struct MappedRegionCookie {
    Fpga* fpga;
    std::shared_ptr<Fpga> self;
  };

  Fpga(std::shared_ptr<ConfigurationInterface> configuration, std::unique_ptr<IFifoFactory> fifoFactory);
  virtual ~Fpga();
  Fpga(const Fpga&) = delete;
  Fpga& operator=(const Fpga&) = delete;

  // Signature (unless skipped by the flags) and target class; throws on refusal.
  void verifyBitfile(const Bitfile& bitfile, ITargetClassChecker& checker, const char* signature, uint32_t flags);
  // Verifies, then under the writer side configures the personality, attaches the bitfile
  // (keeping or rebuilding the image and FIFOs) and starts the logic unless told not to.
  // The record returned is the device's, which the next attach replaces: a session keeps a
  // record of its own bitfile instead.
  const FpgaBitfileInfo* attachSession(SessionCloseRecord& closeRecord, std::shared_ptr<IIoAccessor> ioAccessor,
                                       std::shared_ptr<IAttributeHandler> attributes, std::shared_ptr<Bitfile> bitfile,
                                       IPersonalityConfigurer& configurer, ITargetClassChecker& checker,
                                       const char* signature, uint32_t flags);

  // Reads the status word; true while the logic runs. It takes no side of the gate: it reads
  // the attached record and the accessor from the image that an attach publishes whole.
  bool refreshState();
  // The state last read; sessions read it without the gate.
  const std::atomic<int32_t>* getStatePointer() const { return &state_; }
  int32_t getState() const { return state_.load(); }

  // start and run take no side of the gate, so that a writer waiting for a long interrupt
  // wait does not hold them up; reset and abort check the record before the writer side.
  void start(bool* wasRunning = nullptr);
  // Bit 0 of the attribute: wait until the logic stops by itself.
  void run(uint32_t attribute, bool* wasRunning = nullptr);
  virtual void reset();
  void abort();
  // -61214 when implicit enable removal is in force and the logic was never started. The
  // caller holds a side of the gate, so the image is read in place: no lock, no reference.
  void checkImplicitEnable();
  // The same for a caller without the gate: it holds the image it loads for the check.
  void checkImplicitEnableWithoutGate();

  IFifo& getFifo(uint32_t index);
  void resetFifos();
  void detachSessionFromFifos(uint64_t client);

  // A fresh reference, without the gate; empty before the first attach.
  std::shared_ptr<IIoAccessor> getIoAccessor() const;
  // With a side of the gate held: the attached accessor, valid while the side is held.
  IIoAccessor* ioAccessorUnderGate() const {
    const AttachedImage* current = imageUnderGate();
    return current != nullptr ? current->ioAccessor.get() : nullptr;
  }
  std::shared_ptr<HMBVirtualMemoryManager> getHmbManager() const { return hmbManager_; }
  ReaderWriterLock& getGate() { return gate_; }
  // The attached record; valid with a side of the gate held, until the next attach.
  const FpgaBitfileInfo* getBitfileInfo() const;
  // FIFO entries, empty ones included (tests and diagnostics).
  size_t fifoSlotCount() const { return fifos_.size(); }

  // Takes the caller's object into the map under a new key; a used key gives -61499 and
  // leaves the caller's object with the caller.
  void registerMappedRegion(uint32_t key, std::unique_ptr<IMappedRegionCleanup>& cleanup);
  // Destroys the key's object; an absent key gives -52006.
  void unregisterMappedRegion(uint32_t key);
  // Release of a region handed out with a MappedRegionCookie; reports nothing, frees the cookie.
  static void mappedRegionCleanupCallback(void* cookie, uint32_t key);

 private:
  Fpga(std::shared_ptr<ConfigurationInterface> configuration, std::unique_ptr<IFifoFactory> fifoFactory,
       nKXAPALS100::tStatus&& gateStatus);

  void attachBitfile(bool downloaded, std::shared_ptr<IIoAccessor> ioAccessor,
                     std::shared_ptr<IAttributeHandler> attributes, std::shared_ptr<Bitfile> bitfile, uint32_t flags);
  void reinitialize(std::shared_ptr<Bitfile> bitfile, std::shared_ptr<IIoAccessor> ioAccessor,
                    std::shared_ptr<IAttributeHandler> attributes, bool buildFifos);
  void createFifos(const Bitfile& bitfile);
  // The accessor and the record attached together: an attach replaces the whole image under
  // the writer side, and the calls that take no side of the gate load it atomically and hold
  // it for the call, so that neither goes away under them. A caller holding a side of the
  // gate reads it in place: nothing can replace it meanwhile, and the atomic load would take
  // a mutex and touch the shared count on every register access.
  struct AttachedImage {
    std::shared_ptr<IIoAccessor> ioAccessor;
    std::optional<FpgaBitfileInfo> info;
  };
  std::shared_ptr<const AttachedImage> image() const { return std::atomic_load(&image_); }
  const AttachedImage* imageUnderGate() const { return image_.get(); }
  void publish(std::shared_ptr<const AttachedImage> next) { std::atomic_store(&image_, std::move(next)); }
  // The image with both parts; -52010 before an attach filled them.
  std::shared_ptr<const AttachedImage> attachedImage() const;
  bool refreshState(const AttachedImage& attached);
  void checkImplicitEnable(const AttachedImage* current);
  // prepare (method 13), then under the writer side the stop itself and the FIFO reset.
  void stopLogic(void (ConfigurationInterface::*stop)(nKXAPALS100::tStatus&));

  ReaderWriterLock gate_;
  std::atomic<int32_t> state_{kStateInvalid};
  std::shared_ptr<ConfigurationInterface> configuration_;
  std::unique_ptr<IFifoFactory> fifoFactory_;
  std::shared_ptr<IAttributeHandler> attributes_;
  std::shared_ptr<const AttachedImage> image_;
  std::vector<std::unique_ptr<IFifo>> fifos_;
  bool fifosBuilt_ = false;
  std::shared_ptr<HMBVirtualMemoryManager> hmbManager_;
  // Changed by peer-to-peer registration under the reader side and by releases on any thread.
  kxapal::Mutex mappedRegionsMutex_;
  std::map<uint32_t, std::unique_ptr<IMappedRegionCleanup>> mappedRegions_;
};

}  // namespace user
}  // namespace kxzel
