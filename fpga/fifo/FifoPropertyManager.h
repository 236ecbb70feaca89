// The ten properties of one FIFO's host side on the attribute framework, their lazy
// derivation, and the commit that allocates (or adopts) the ring and configures the
// channel in the device. Not locked: the FIFO serializes every call.
#pragma once

#include <cstdint>
#include <memory>

#include "fpga/attributes/Attribute.h"
#include "fpga/attributes/AttributeRegistry.h"
#include "fpga/attributes/EnumRange.h"
#include "fpga/attributes/NotSettable.h"
#include "fpga/fifo/FifoDataAccessStrategy.h"
#include "fpga/fifo/FifoRanges.h"
#include "fpga/fifo/HostBuffer.h"
#include "platform/driver/DriverRecords.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"

namespace kxzel {

// The allocated type clears the buffer address during derivation. The user type makes granularity
// 1 and, unless they were set, depth and mirror 0.
enum FifoBufferType : int32_t {
  kAllocatedBuffer = 1,  // allocated here at commit
  kUserBuffer = 2,       // the caller's, given as property 6
};

// Handed to the device unchanged; with 2 the ring must fit into 2^32 bytes.
enum FlowControlType : int32_t {
  kFlowControlUnbounded = 1,
  kFlowControlBounded = 2,
};

// Public ids that set and get look attributes up by; each must match the id its attribute was
// built with.
enum FifoPropertyId : uint32_t {
  kElementSize = 1,
  kGranularity = 2,
  kDepth = 3,
  kMirrorElements = 4,
  kBufferType = 5,
  kBuffer = 6,
  kFlowControl = 7,
  kElementsAcquired = 8,
  kNumaNode = 9,
  kRegionTableSize = 10,
};

// The configuration last sent to the device, in the driver's layout.
using FifoConfigurationBlock = vrkhal::tFifoConfigurationRecord;
// A change to the driver's record that moves these fields stops the build instead of sending the
// device a block it would misread.
static_assert(sizeof(FifoConfigurationBlock) == 32, "configuration block");
static_assert(offsetof(FifoConfigurationBlock, ringBytes) == 8, "ring size");
static_assert(offsetof(FifoConfigurationBlock, mirrorBytes) == 16, "mirror size");
static_assert(offsetof(FifoConfigurationBlock, bufferType) == 24, "buffer type");
static_assert(offsetof(FifoConfigurationBlock, flowControl) == 28, "flow control");

using FifoInterface = vrkhal::iInterfaceProxy_atomiczelddk_fifo;

// Typed access by property id: the type chosen must match the attribute's public type. Nothing
// reaches the device until commit.
class IFifoPropertyManager {
 public:
  virtual ~IFifoPropertyManager() = default;
  virtual void setPointer(uint32_t id, void* value) = 0;
  virtual void setU32(uint32_t id, uint32_t value) = 0;
  virtual void setU64(uint32_t id, uint64_t value) = 0;
  virtual void setI32(uint32_t id, int32_t value) = 0;
  virtual void setI64(uint32_t id, int64_t value) = 0;
  virtual void* getPointer(uint32_t id) = 0;
  virtual uint32_t getU32(uint32_t id) = 0;
  virtual uint64_t getU64(uint32_t id) = 0;
  virtual int32_t getI32(uint32_t id) = 0;
  virtual int64_t getI64(uint32_t id) = 0;
  virtual void commit() = 0;
  virtual void resetAll() = 0;
};

// Property 8 reads the strategy's live count.
class ElementsCurrentlyAcquiredGetter : public atat::Getter<unsigned long> {
 public:
  // The strategy is not owned and may be null, in which case the property reads 0; when given, it
  // must outlive this getter.
  explicit ElementsCurrentlyAcquiredGetter(const IFifoDataAccessStrategy* strategy) : strategy_(strategy) {}
  void beforeGet(iattr::AttributeInterface<unsigned long>&) override {}
  void refresh(iattr::AttributeInterface<unsigned long>& attribute) override {
    attribute.setCoerced(strategy_ != nullptr ? strategy_->getElementsAcquired() : 0);
  }

 private:
  const IFifoDataAccessStrategy* strategy_;
};

// A set only records a desired value; derivation and the device see it at the next get or commit.
// Gets return coerced values after derivation.
class FifoPropertyManager : public IFifoPropertyManager {
 public:
  // Starting values. strategy is the source of property 8 and may be null. NUMA nodes outside 0 to
  // highestNumaNode become -1.
  struct Defaults {
    uint64_t depth;
    uint64_t mirrorElements;
    int32_t numaNode;
    int32_t highestNumaNode;
    uint32_t regionTableSize;
    const IFifoDataAccessStrategy* strategy;
  };

  FifoPropertyManager(std::shared_ptr<FifoInterface> fifoInterface, uint64_t owner, uint32_t channel,
                      uint32_t elementSize, uint32_t granularityDefault, const Defaults& defaults);
  FifoPropertyManager(const FifoPropertyManager&) = delete;
  FifoPropertyManager& operator=(const FifoPropertyManager&) = delete;
  // Frees the host buffer; sends nothing.
  ~FifoPropertyManager() override = default;

  void setPointer(uint32_t id, void* value) override { set<void*>(id, value); }
  void setU32(uint32_t id, uint32_t value) override { set<unsigned int>(id, value); }
  void setU64(uint32_t id, uint64_t value) override { set<unsigned long>(id, value); }
  void setI32(uint32_t id, int32_t value) override { set<int>(id, value); }
  void setI64(uint32_t id, int64_t value) override { set<long>(id, value); }
  void* getPointer(uint32_t id) override { return get<void*>(id); }
  uint32_t getU32(uint32_t id) override { return get<unsigned int>(id); }
  uint64_t getU64(uint32_t id) override { return get<unsigned long>(id); }
  int32_t getI32(uint32_t id) override { return get<int>(id); }
  int64_t getI64(uint32_t id) override { return get<long>(id); }
  void commit() override;
  void resetAll() override;

  // The block as last recorded by commit; after a failed allocation it is back to nothing
  // committed.
  const FifoConfigurationBlock& committedConfiguration() const { return committed_; }

 private:
  // Any set, even of an unchanged value, makes derivation stale. If the lookup throws, the flag is
  // left as it was.
  template <class P>
  void set(uint32_t id, P value) {
    registry_.getPublicAttribute<P>(id, nullptr).set(value);
    derivedValid_ = false;
  }
  template <class P>
  P get(uint32_t id) {
    ensureDerived();
    return registry_.getPublicAttribute<P>(id, nullptr).get();
  }

  void ensureDerived();
  void deriveAll();
  void deriveBufferType();
  void deriveGranularity();
  void deriveDepth();
  void deriveMirror();
  bool isChangedSinceCommit() const;
  void clearDeviceConfiguration(bool throwOnError);
  uint64_t elementsPerPage() const;

  std::shared_ptr<FifoInterface> fifoInterface_;
  uint64_t owner_;
  uint32_t channel_;
  // Resolves public ids to attributes. Built with the codes for an unknown id, a wrong type and an
  // internal fault.
  atat::AttributeRegistry registry_;
  ElementsCurrentlyAcquiredGetter elementsGetter_;
  atat::NotSettable<unsigned int> notSettableU32_;
  atat::NotSettable<unsigned long> notSettableU64_;
  // Rounds granularity up to a power of two, which the mask rounding in deriveDepth relies on.
  RangePowerOf2 granularityRange_;
  RangeNuma numaRange_;
  atat::EnumRange<FifoBufferType> bufferTypeRange_;
  atat::EnumRange<FlowControlType> flowControlRange_;
  atat::Attribute<unsigned int> elementSize_;
  atat::Attribute<unsigned int> granularity_;
  atat::Attribute<unsigned long> depth_;
  atat::Attribute<unsigned long> mirrorElements_;
  atat::Attribute<FifoBufferType> bufferType_;
  atat::Attribute<void*> buffer_;
  atat::Attribute<FlowControlType> flowControl_;
  atat::Attribute<unsigned long> elementsAcquired_;
  atat::Attribute<int> numaNode_;
  atat::Attribute<unsigned int> regionTableSize_;
  // False after any set or reset; ensureDerived sets it.
  bool derivedValid_ = false;
  // The raised depth did not fit into 64 bits; commit refuses the ring.
  bool depthOverflow_ = false;
  // Owns an allocated ring; holds nothing for a user buffer.
  HostBuffer hostBuffer_;
  // Last block recorded for the device; address 0 means nothing is configured.
  FifoConfigurationBlock committed_;
};

}  // namespace kxzel
