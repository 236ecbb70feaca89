// The versioned FPGA session handed to the framework: a boundary around the user session it
// owns. Every operation keeps the caller's status chain (nothing runs over an error), needs
// an opened bitfile (-52010), and ends in the catch ladder that turns exceptions into codes.
#pragma once

#include <memory>

#include "fpga/bitfile/Type.h"
#include "fpga/session/SessionFactory.h"
#include "kxzel/FpgaSession.h"

namespace kxzel {

namespace user {
// Only declared here: the class holds it through std::unique_ptr, so the destructor, declared
// here, must be defined where user::Session is a complete type.
class Session;
}

// The element descriptors the composite and region operations hand the FIFO.
Composite compositeType(uint32_t bytes);
// Unlike compositeType, it also takes signedness, matching the isSigned and elementBytes pair that
// the region acquires receive.
Type regionType(bool isSigned, uint32_t bytes);

// Each of these macros declares one override for a single element kind: Name is pasted into the
// method name and T is the element's C++ type, so KXZEL_OVERRIDE_READ(Foo, int32_t) would declare
// int32_t readFoo(...). They are expanded through KXZEL_FPGA_ELEMENT_TYPES inside the class and
// undefined after it, so they don't leak into files that include this header.
#define KXZEL_OVERRIDE_READ(Name, T) T read##Name(uint32_t offset, bool checkStatus, nKXAPALS100::tStatus& status) override;
#define KXZEL_OVERRIDE_WRITE(Name, T) \
  void write##Name(uint32_t offset, T value, bool checkStatus, nKXAPALS100::tStatus& status) override;
// The array forms take a pointer and an element count instead of one value, and the write form
// reads from a const buffer.
#define KXZEL_OVERRIDE_READ_ARRAY(Name, T) \
  void readArray##Name(uint32_t offset, T* data, size_t count, bool checkStatus, nKXAPALS100::tStatus& status) override;
#define KXZEL_OVERRIDE_WRITE_ARRAY(Name, T)                                                    \
  void writeArray##Name(uint32_t offset, const T* data, size_t count, bool checkStatus, \
                        nKXAPALS100::tStatus& status) override;
// The FIFO forms take a FIFO index instead of a register offset, plus a timeout and out pointers
// for the timed-out flag and the number of elements remaining.
#define KXZEL_OVERRIDE_READ_FIFO(Name, T)                                                                     \
  void readFifo##Name(uint32_t fifo, T* data, size_t count, int32_t timeout, bool* timedOut, size_t* remaining, \
                      nKXAPALS100::tStatus& status) override;
#define KXZEL_OVERRIDE_WRITE_FIFO(Name, T)                                                               \
  void writeFifo##Name(uint32_t fifo, const T* data, size_t count, int32_t timeout, bool* timedOut,       \
                       size_t* remaining, nKXAPALS100::tStatus& status) override;
// The acquire forms don't fill a caller buffer; they hand a pointer back through elements (T**),
// along with the acquired and remaining counts.
#define KXZEL_OVERRIDE_ACQUIRE_READ(Name, T)                                                                     \
  void acquireFifoReadElements##Name(uint32_t fifo, T** elements, size_t count, int32_t timeout, bool* timedOut, \
                                     size_t* acquired, size_t* remaining, nKXAPALS100::tStatus& status) override;
#define KXZEL_OVERRIDE_ACQUIRE_WRITE(Name, T)                                                                      \
  void acquireFifoWriteElements##Name(uint32_t fifo, T** elements, size_t count, int32_t timeout, bool* timedOut, \
                                      size_t* acquired, size_t* remaining, nKXAPALS100::tStatus& status) override;

// Every virtual is declared override, so any signature that drifts from IFpgaSession240 fails to
// compile here and not at run time.
class FpgaSession : public IFpgaSession240 {
 public:
  FpgaSession(std::shared_ptr<DeviceInfo> device, ISessionFactory* factory);
  ~FpgaSession() override;
  // Copying is deleted because the owned user session in a unique_ptr can't be shared by two
  // wrappers, and deleting it makes a copy attempt fail at this declaration.
  FpgaSession(const FpgaSession&) = delete;
  FpgaSession& operator=(const FpgaSession&) = delete;

  // getRevision and getCapabilityFlag take no status, so they can't report a failure through the
  // chain the other operations use.
  uint32_t getRevision() override;
  IFpgaSessionTraditional* openTraditionalSession(uint32_t mode, nKXAPALS100::tStatus& status) override;
  IFpgaSession* clone(nKXAPALS100::tStatus& status) override;
  void open(const char* bitfile, const char* signature, uint32_t attribute, nKXAPALS100::tStatus& status) override;
  void destroy() override;
  void close(uint32_t attribute, nKXAPALS100::tStatus& status) override;
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_OVERRIDE_READ)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_OVERRIDE_WRITE)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_OVERRIDE_READ_ARRAY)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_OVERRIDE_WRITE_ARRAY)

  void download(bool* failed, nKXAPALS100::tStatus& status) override;
  void reset(nKXAPALS100::tStatus& status) override;
  void abort(nKXAPALS100::tStatus& status) override;
  void run(uint32_t attribute, bool* wasRunning, nKXAPALS100::tStatus& status) override;
  void reserveIrqContext(nKXAPALS100::tStatus& status) override;
  void unreserveIrqContext(nKXAPALS100::tStatus& status) override;
  uint32_t waitOnIrqs(uint32_t irqs, uint32_t timeout, bool* timedOut, nKXAPALS100::tStatus& status) override;
  void acknowledgeIrqs(uint32_t irqs, nKXAPALS100::tStatus& status) override;
  void configureFifo(uint32_t fifo, size_t depth, size_t* actualDepth, nKXAPALS100::tStatus& status) override;
  void startFifo(uint32_t fifo, nKXAPALS100::tStatus& status) override;
  void stopFifo(uint32_t fifo, nKXAPALS100::tStatus& status) override;
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_OVERRIDE_READ_FIFO)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_OVERRIDE_WRITE_FIFO)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_OVERRIDE_ACQUIRE_READ)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_OVERRIDE_ACQUIRE_WRITE)
  void releaseFifoElements(uint32_t fifo, size_t count, nKXAPALS100::tStatus& status) override;

  const char* getBitfileClientText(nKXAPALS100::tStatus& status) override;
  void unsupportedOperationA(uint64_t first, uint64_t second, nKXAPALS100::tStatus& status) override;
  void getSignature(uint32_t* words, size_t* count, nKXAPALS100::tStatus& status) override;
  void findRegister(const char* name, int32_t kind, int32_t* address, nKXAPALS100::tStatus& status) override;
  void findFifo(const char* name, int32_t kind, int32_t* fifo, nKXAPALS100::tStatus& status) override;
  void getPeerToPeerFifoEndpoint(uint32_t fifo, int32_t* endpoint, nKXAPALS100::tStatus& status) override;
  void queryMemory(uint32_t target, uint32_t kind, const void* input, size_t inputSize, void* output,
                   size_t outputSize, nKXAPALS100::tStatus& status) override;
  void setFifoProperty(uint32_t fifo, uint32_t property, uint32_t valueKind, void* value, uint32_t unused,
                       nKXAPALS100::tStatus& status) override;
  void getFifoProperty(uint32_t fifo, uint32_t property, uint32_t valueKind, void* value, uint32_t unused,
                       nKXAPALS100::tStatus& status) override;
  void commitFifoConfiguration(uint32_t fifo, nKXAPALS100::tStatus& status) override;
  uint32_t getFpgaState(nKXAPALS100::tStatus& status) override;
  void readFifoComposite(uint32_t fifo, void* data, uint32_t elementBytes, size_t count, int32_t timeout,
                         bool* timedOut, size_t* remaining, nKXAPALS100::tStatus& status) override;
  void writeFifoComposite(uint32_t fifo, const void* data, uint32_t elementBytes, size_t count, int32_t timeout,
                          bool* timedOut, size_t* remaining, nKXAPALS100::tStatus& status) override;
  void acquireFifoReadElementsComposite(uint32_t fifo, void** elements, uint32_t elementBytes, size_t count,
                                        int32_t timeout, bool* timedOut, size_t* acquired, size_t* remaining,
                                        nKXAPALS100::tStatus& status) override;
  void acquireFifoWriteElementsComposite(uint32_t fifo, void** elements, uint32_t elementBytes, size_t count,
                                         int32_t timeout, bool* timedOut, size_t* acquired, size_t* remaining,
                                         nKXAPALS100::tStatus& status) override;
  uint32_t getCapabilityFlag() override;
  // Gives back both a region handle and an element pointer; the region handle is what
  // releaseFifoRegion takes as its argument.
  void acquireFifoReadRegion(uint32_t fifo, void** region, void** elements, bool isSigned, uint32_t elementBytes,
                             size_t count, int32_t timeout, bool* timedOut, size_t* acquired, size_t* remaining,
                             nKXAPALS100::tStatus& status) override;
  void acquireFifoWriteRegion(uint32_t fifo, void** region, void** elements, bool isSigned, uint32_t elementBytes,
                              size_t count, int32_t timeout, bool* timedOut, size_t* acquired, size_t* remaining,
                              nKXAPALS100::tStatus& status) override;
  void releaseFifoRegion(uint32_t fifo, void* region, nKXAPALS100::tStatus& status) override;
  void unconfigureFifo(uint32_t fifo, nKXAPALS100::tStatus& status) override;
  // The mapping calls return memory as an address, a context and a release function through out
  // parameters. mapBuffer returns two such sets, one for the buffer and one for control.
  void mapP2PSink(uint32_t fifo, uint64_t* size, void** address, void** context, FpgaRegionRelease* release,
                  nKXAPALS100::tStatus& status) override;
  void getFixedBuffer(const char* name, uint64_t* size, void** address, void** context, FpgaMemoryRelease* release,
                      nKXAPALS100::tStatus& status) override;
  void mapBuffer(const char* name, uint64_t* bufferSize, void** bufferAddress, void** bufferContext,
                 FpgaMemoryRelease* bufferRelease, uint64_t* controlSize, void** controlAddress, void** controlContext,
                 FpgaMemoryRelease* controlRelease, nKXAPALS100::tStatus& status) override;
  void unsupportedOperationB(uint32_t value, void* first, void* second, void* third,
                             nKXAPALS100::tStatus& status) override;

 private:
  // Takes a user session that already exists, unlike the public constructor; because it is
  // private, only members of this class can wrap an existing session this way.
  FpgaSession(std::shared_ptr<DeviceInfo> device, ISessionFactory* factory, std::unique_ptr<user::Session> session);

  // Takes two line tags and the value to return when the work gives no result; guardedVoid has the
  // same shape for operations that return nothing.
  template <class R, class Work>
  R guarded(nKXAPALS100::tStatus& status, uint32_t firstLine, uint32_t ladderLine, R failure, Work&& work);
  template <class Work>
  void guardedVoid(nKXAPALS100::tStatus& status, uint32_t firstLine, uint32_t ladderLine, Work&& work);

  std::shared_ptr<DeviceInfo> device_;
  // A raw pointer, so this object doesn't own the factory by type; the factory has to stay alive
  // for as long as this object uses it.
  ISessionFactory* factory_;
  // Owned exclusively and destroyed together with this object.
  std::unique_ptr<user::Session> session_;
};

#undef KXZEL_OVERRIDE_READ
#undef KXZEL_OVERRIDE_WRITE
#undef KXZEL_OVERRIDE_READ_ARRAY
#undef KXZEL_OVERRIDE_WRITE_ARRAY
#undef KXZEL_OVERRIDE_READ_FIFO
#undef KXZEL_OVERRIDE_WRITE_FIFO
#undef KXZEL_OVERRIDE_ACQUIRE_READ
#undef KXZEL_OVERRIDE_ACQUIRE_WRITE

}  // namespace kxzel
