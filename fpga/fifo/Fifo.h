// The host side of one DMA channel: its properties and ring, start and stop against the
// device, the timed read, write, acquire and release that sessions perform, the table of
// acquired regions that may be released out of order, and the sessions that use it. One
// recursive mutex serializes every operation; it is dropped only while an acquire waits
// for another thread to release elements.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "fpga/bitfile/NamedResource.h"
#include "fpga/bitfile/Type.h"
#include "fpga/fifo/FifoDataAccessStrategy.h"
#include "fpga/fifo/FifoPropertyManager.h"
#include "platform/base/Memory.h"
#include "platform/base/Sync.h"

namespace kxzel {

// client: the calling session's identifier, 0 for none; timeout: milliseconds, -1 waits
// without limit.
class IFifo {
 public:
  virtual ~IFifo() = default;
  virtual void configure(uint64_t requestedDepth, uint64_t* actualDepth, uint64_t client) = 0;
  virtual void setPropertyPointer(uint32_t id, void* value) = 0;
  virtual void setPropertyU32(uint32_t id, uint32_t value) = 0;
  virtual void setPropertyU64(uint32_t id, uint64_t value) = 0;
  virtual void setPropertyI32(uint32_t id, int32_t value) = 0;
  virtual void setPropertyI64(uint32_t id, int64_t value) = 0;
  virtual void* getPropertyPointer(uint32_t id) = 0;
  virtual uint32_t getPropertyU32(uint32_t id) = 0;
  virtual uint64_t getPropertyU64(uint32_t id) = 0;
  virtual int32_t getPropertyI32(uint32_t id) = 0;
  virtual int64_t getPropertyI64(uint32_t id) = 0;
  virtual void commit(uint64_t client) = 0;
  virtual void start(uint64_t client) = 0;
  virtual void stop() = 0;
  virtual void resetState() = 0;
  virtual void unconfigure() = 0;
  virtual void acquireReadElements(const Type& type, void** elements, uint64_t count, int32_t timeout,
                                   bool* timedOut, uint64_t* acquired, uint64_t* remaining,
                                   uint64_t client) = 0;
  virtual void acquireWriteElements(const Type& type, void** elements, uint64_t count, int32_t timeout,
                                    bool* timedOut, uint64_t* acquired, uint64_t* remaining,
                                    uint64_t client) = 0;
  virtual void acquireReadRegion(const Type& type, void** region, void** elements, uint64_t count,
                                 int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining,
                                 uint64_t client) = 0;
  virtual void acquireWriteRegion(const Type& type, void** region, void** elements, uint64_t count,
                                  int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining,
                                  uint64_t client) = 0;
  virtual void releaseElements(uint64_t count) = 0;
  virtual void releaseRegion(void* region) = 0;
  virtual void read(const Type& type, void* destination, uint64_t count, int32_t timeout, bool* timedOut,
                    uint64_t* remaining, uint64_t client) = 0;
  virtual void write(const Type& type, const void* source, uint64_t count, int32_t timeout, bool* timedOut,
                     uint64_t* remaining, uint64_t client) = 0;
  virtual void detachClient(uint64_t client) = 0;
};

// The device's wait for and release of a channel's bytes.
class FifoAcquirerReleaserInterfaceProxy : public IFifoAcquirerReleaser {
 public:
  // Forwards byte-count acquires and releases for one owner and channel number to the device
  // interface shared with the Fifo and the factory.
  FifoAcquirerReleaserInterfaceProxy(std::shared_ptr<FifoInterface> fifoInterface, uint64_t owner,
                                     uint32_t channel)
      : fifoInterface_(std::move(fifoInterface)), owner_(owner), channel_(channel) {}
  // Returns what the device interface reports for the request; a nonzero timeout flag from the
  // device sets *timedOut.
  uint64_t acquire(uint64_t byteCount, uint32_t timeoutMs, bool* timedOut,
                   nKXAPALS100::tStatus& status) override;
  void release(uint64_t byteCount, nKXAPALS100::tStatus& status) override;

 private:
  std::shared_ptr<FifoInterface> fifoInterface_;
  uint64_t owner_;
  uint32_t channel_;
};

// Keeps one channel's state behind mutex_. Properties change only while stopped, and any access
// starts the channel on first use.
class Fifo : public IFifo, public NamedFifo, private kxhtl::NonCopyableT<Fifo> {
 public:
  // Fails with -52005 for a channel that is neither target-to-host nor host-to-target.
  Fifo(const NamedFifo& channel, std::shared_ptr<FifoInterface> fifoInterface,
       std::shared_ptr<IFifoDataAccessStrategy> strategy, uint64_t owner, int32_t numaNode,
       int32_t highestNumaNode);
  // Removes the channel's configuration from the device (status ignored).
  ~Fifo() override;

  // Sets and commits a new depth, stopping a started channel first. Fails while elements are held
  // or when the stored depth is below the request.
  void configure(uint64_t requestedDepth, uint64_t* actualDepth, uint64_t client) override;
  // The setters are refused while the channel is started.
  void setPropertyPointer(uint32_t id, void* value) override;
  void setPropertyU32(uint32_t id, uint32_t value) override;
  void setPropertyU64(uint32_t id, uint64_t value) override;
  void setPropertyI32(uint32_t id, int32_t value) override;
  void setPropertyI64(uint32_t id, int64_t value) override;
  // The getters work in any state.
  void* getPropertyPointer(uint32_t id) override;
  uint32_t getPropertyU32(uint32_t id) override;
  uint64_t getPropertyU64(uint32_t id) override;
  int32_t getPropertyI32(uint32_t id) override;
  int64_t getPropertyI64(uint32_t id) override;
  // Applies the set properties; refused while started.
  void commit(uint64_t client) override;
  // If already started, only records the client. Otherwise commits, makes a fresh region table,
  // starts the device and initializes the strategy, in that order.
  void start(uint64_t client) override;
  // Refused while elements are acquired. A device error is thrown unless an exception is already
  // propagating.
  void stop() override;
  // Marks the channel stopped and clears the strategy without calling the device; used after a
  // fatal error or a lost channel.
  void resetState() override;
  // Stops the channel, resets the properties, forgets every client and unconfigures the device.
  void unconfigure() override;
  // Refused while regions are outstanding. Null outputs are allowed, except remaining, which goes
  // to the strategy unchanged.
  void acquireReadElements(const Type& type, void** elements, uint64_t count, int32_t timeout, bool* timedOut,
                           uint64_t* acquired, uint64_t* remaining, uint64_t client) override;
  void acquireWriteElements(const Type& type, void** elements, uint64_t count, int32_t timeout,
                            bool* timedOut, uint64_t* acquired, uint64_t* remaining,
                            uint64_t client) override;
  // Stores the acquired count under a numeric handle in the region table; a zero count records
  // nothing, and a full table refuses the acquire.
  void acquireReadRegion(const Type& type, void** region, void** elements, uint64_t count, int32_t timeout,
                         bool* timedOut, uint64_t* acquired, uint64_t* remaining, uint64_t client) override;
  void acquireWriteRegion(const Type& type, void** region, void** elements, uint64_t count, int32_t timeout,
                          bool* timedOut, uint64_t* acquired, uint64_t* remaining, uint64_t client) override;
  // Gives count elements back through the strategy and wakes acquirers waiting for room.
  void releaseElements(uint64_t count) override;
  // Regions may be released in any order, but elements return to the strategy only when the oldest
  // outstanding region is released, together with every later region already released.
  void releaseRegion(void* region) override;
  void read(const Type& type, void* destination, uint64_t count, int32_t timeout, bool* timedOut,
            uint64_t* remaining, uint64_t client) override;
  void write(const Type& type, const void* source, uint64_t count, int32_t timeout, bool* timedOut,
             uint64_t* remaining, uint64_t client) override;
  // The last known client to detach stops the channel, resets its properties and unconfigures it,
  // even if stopping fails.
  void detachClient(uint64_t client) override;

  bool isStarted() const { return started_; }

  // One access on the caller's stack, run by the timed access.
  class IFifoAccessOperation {
   public:
    virtual ~IFifoAccessOperation() = default;
    // Called once per attempt with the slice timeout; accessWithTimeout may call it again after a
    // restart or a wait.
    virtual void execute(IFifoDataAccessStrategy& strategy, uint32_t timeoutMs, bool* timedOut,
                         nKXAPALS100::tStatus& status) = 0;
  };
  class FifoAccessOperationAcquire;
  class FifoAccessOperationRead;
  class FifoAccessOperationWrite;

 private:
  // Ring of the counts of acquired regions, defined with the implementation.
  struct RegionTable;
  // Pairs with the calloc that allocates the region records.
  struct FreeDeleter {
    void operator()(void* p) const { ::free(p); }
  };

  // The status is shared by the mutex and event constructors and checked in the constructor body.
  Fifo(const NamedFifo& channel, std::shared_ptr<FifoInterface> fifoInterface,
       std::shared_ptr<IFifoDataAccessStrategy> strategy, uint64_t owner, int32_t numaNode,
       int32_t highestNumaNode, nKXAPALS100::tStatus&& syncStatus);

  enum class Access { read, write };
  void checkTypeAndDirection(const Type& type, Access access) const;
  // The caller must hold mutex_, which this call drops while it waits for a release.
  void accessWithTimeout(IFifoAccessOperation& operation, int32_t timeout, bool* timedOut);
  void acquireRegion(const Type& type, Access access, void** region, void** elements, uint64_t count,
                     int32_t timeout, bool* timedOut, uint64_t* acquired, uint64_t* remaining,
                     uint64_t client);
  void acquireElements(const Type& type, Access access, void** elements, uint64_t count, int32_t timeout,
                       bool* timedOut, uint64_t* acquired, uint64_t* remaining, uint64_t client);
  // Called with mutex_ held. It sets releaseEvent_ even when the release fails.
  void releaseThroughStrategy(uint64_t count);
  bool regionsOutstanding() const;
  // Before the first start, the answer comes from the configured table size.
  bool regionTableFullForNextAcquire();
  void addClient(uint64_t client);

  std::shared_ptr<FifoInterface> fifoInterface_;
  uint64_t owner_;
  // Recursive, since public methods call each other while holding it.
  kxapal::Mutex mutex_;
  // Set on every release; acquirers short of room wait on it.
  kxapal::Event releaseEvent_;
  // Set only after the device start and strategy initialization succeed; cleared by resetState.
  bool started_ = false;
  std::shared_ptr<IFifoDataAccessStrategy> strategy_;
  FifoPropertyManager properties_;
  // Null until the first start, replaced at each start and kept across stop.
  std::unique_ptr<RegionTable> regionTable_;
  // Sessions that have used the channel; detachClient unconfigures the channel when the last one
  // leaves.
  std::set<uint64_t> clients_;
};

class IFifoFactory {
 public:
  virtual std::unique_ptr<IFifo> create(const NamedFifo& channel, uint64_t owner, int32_t numaNode,
                                        int32_t highestNumaNode) = 0;
  virtual ~IFifoFactory() = default;
};

// Builds each Fifo with a device proxy and a FifoDataAccessStrategyPivar, all over one shared
// device interface.
class FifoFactory : public IFifoFactory, private kxhtl::NonCopyableT<FifoFactory> {
 public:
  explicit FifoFactory(std::shared_ptr<FifoInterface> fifoInterface)
      : fifoInterface_(std::move(fifoInterface)) {}
  std::unique_ptr<IFifo> create(const NamedFifo& channel, uint64_t owner, int32_t numaNode,
                                int32_t highestNumaNode) override;

 private:
  std::shared_ptr<FifoInterface> fifoInterface_;
};

}  // namespace kxzel
