// The versioned FPGA session as the FPGA-device framework calls it. One dispatch table for
// the whole chain: each revision appends to its predecessor, so the order of the
// declarations below is the calling contract. Every operation that can fail takes the
// caller's platform status last.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nKXAPALS100 {
// Only declared here, because every operation takes the status by reference and so never needs its
// complete type.
struct tStatus;
}

namespace kxzel {

// Only declared here, because openTraditionalSession returns this session type as a pointer and
// needs nothing more of it.
class IFpgaSessionTraditional;

// Element types of the typed families, in family order.
#define KXZEL_FPGA_ELEMENT_TYPES(X) \
  X(Bool, uint8_t)                  \
  X(U8, uint8_t)                    \
  X(U16, uint16_t)                  \
  X(U32, uint32_t)                  \
  X(U64, uint64_t)                  \
  X(I8, int8_t)                     \
  X(I16, int16_t)                   \
  X(I32, int32_t)                   \
  X(I64, int64_t)                   \
  X(Sgl, float)                     \
  X(Dbl, double)

// Release of memory handed out by getFixedBuffer and mapBuffer; of a window of mapP2PSink.
using FpgaMemoryRelease = void (*)(void* context);
using FpgaRegionRelease = void (*)(void* context, uint32_t fifo);

// Each of these macros declares one pure virtual of a family. Given to KXZEL_FPGA_ELEMENT_TYPES, a
// macro yields eleven consecutive slots in the list's order, Bool first and Dbl last. Adding,
// removing or reordering a type in that list therefore moves every later slot of every revision.
// Bool is declared with uint8_t so that its element is always exactly one byte.
#define KXZEL_DECLARE_READ(Name, T) virtual T read##Name(uint32_t offset, bool checkStatus, nKXAPALS100::tStatus& status) = 0;
#define KXZEL_DECLARE_WRITE(Name, T) \
  virtual void write##Name(uint32_t offset, T value, bool checkStatus, nKXAPALS100::tStatus& status) = 0;
#define KXZEL_DECLARE_READ_ARRAY(Name, T)                                                             \
  virtual void readArray##Name(uint32_t offset, T* data, size_t count, bool checkStatus,          \
                               nKXAPALS100::tStatus& status) = 0;
#define KXZEL_DECLARE_WRITE_ARRAY(Name, T)                                                            \
  virtual void writeArray##Name(uint32_t offset, const T* data, size_t count, bool checkStatus,   \
                                nKXAPALS100::tStatus& status) = 0;
#define KXZEL_DECLARE_READ_FIFO(Name, T)                                                              \
  virtual void readFifo##Name(uint32_t fifo, T* data, size_t count, int32_t timeout, bool* timedOut, \
                              size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
#define KXZEL_DECLARE_WRITE_FIFO(Name, T)                                                                   \
  virtual void writeFifo##Name(uint32_t fifo, const T* data, size_t count, int32_t timeout, bool* timedOut, \
                               size_t* emptyElementsRemaining, nKXAPALS100::tStatus& status) = 0;
#define KXZEL_DECLARE_ACQUIRE_READ(Name, T)                                                                \
  virtual void acquireFifoReadElements##Name(uint32_t fifo, T** elements, size_t count, int32_t timeout,  \
                                             bool* timedOut, size_t* elementsAcquired,                    \
                                             size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
#define KXZEL_DECLARE_ACQUIRE_WRITE(Name, T)                                                               \
  virtual void acquireFifoWriteElements##Name(uint32_t fifo, T** elements, size_t count, int32_t timeout, \
                                              bool* timedOut, size_t* elementsAcquired,                   \
                                              size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;

// Revision 0: positions 0 to 49.
class IFpgaSession {
 public:
  // With the five methods after it, this fills slots 0 to 5, so the four typed families start at
  // 6.
  virtual uint32_t getRevision() = 0;
  virtual IFpgaSessionTraditional* openTraditionalSession(uint32_t mode, nKXAPALS100::tStatus& status) = 0;
  virtual IFpgaSession* clone(nKXAPALS100::tStatus& status) = 0;
  virtual void open(const char* bitfile, const char* signature, uint32_t attribute, nKXAPALS100::tStatus& status) = 0;
  virtual void destroy() = 0;
  virtual void close(uint32_t attribute, nKXAPALS100::tStatus& status) = 0;
  // The four register families take eleven slots each: readBool to readDbl at 6 to 16, writes at
  // 17 to 27, readArray at 28 to 38 and writeArray at 39 to 49. Together with slots 0 to 5 that
  // gives exactly the 50 positions of revision 0.
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_DECLARE_READ)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_DECLARE_WRITE)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_DECLARE_READ_ARRAY)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_DECLARE_WRITE_ARRAY)

 protected:
  // A protected non-virtual destructor takes no slot, which keeps revision 0 at 50 positions. It
  // also stops a caller from deleting through this type, so the session is ended with destroy.
  ~IFpgaSession() = default;
};

// Revision 1: positions 50 to 105.
class IFpgaSession171 : public IFpgaSession {
 public:
  // The eleven methods from here to stopFifo take slots 50 to 60. The FIFO families follow:
  // readFifo at 61 to 71, writeFifo at 72 to 82, acquireFifoReadElements at 83 to 93 and
  // acquireFifoWriteElements at 94 to 104. releaseFifoElements ends the revision at 105.
  virtual void download(bool* failed, nKXAPALS100::tStatus& status) = 0;
  virtual void reset(nKXAPALS100::tStatus& status) = 0;
  virtual void abort(nKXAPALS100::tStatus& status) = 0;
  virtual void run(uint32_t attribute, bool* wasRunning, nKXAPALS100::tStatus& status) = 0;
  virtual void reserveIrqContext(nKXAPALS100::tStatus& status) = 0;
  virtual void unreserveIrqContext(nKXAPALS100::tStatus& status) = 0;
  virtual uint32_t waitOnIrqs(uint32_t irqs, uint32_t timeout, bool* timedOut, nKXAPALS100::tStatus& status) = 0;
  virtual void acknowledgeIrqs(uint32_t irqs, nKXAPALS100::tStatus& status) = 0;
  virtual void configureFifo(uint32_t fifo, size_t depth, size_t* actualDepth, nKXAPALS100::tStatus& status) = 0;
  virtual void startFifo(uint32_t fifo, nKXAPALS100::tStatus& status) = 0;
  virtual void stopFifo(uint32_t fifo, nKXAPALS100::tStatus& status) = 0;
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_DECLARE_READ_FIFO)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_DECLARE_WRITE_FIFO)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_DECLARE_ACQUIRE_READ)
  KXZEL_FPGA_ELEMENT_TYPES(KXZEL_DECLARE_ACQUIRE_WRITE)
  virtual void releaseFifoElements(uint32_t fifo, size_t count, nKXAPALS100::tStatus& status) = 0;

 protected:
  // Like the base's destructor, this one is protected and non-virtual. It adds no slot, so
  // revision 2 starts directly at 106.
  ~IFpgaSession171() = default;
};

// Revision 2: positions 106 to 117; the destructor takes 113 and 114.
class IFpgaSession180 : public IFpgaSession171 {
 public:
  // Slots 106 to 112 run from here through queryMemory.
  virtual const char* getBitfileClientText(nKXAPALS100::tStatus& status) = 0;
  virtual void unsupportedOperationA(uint64_t first, uint64_t second, nKXAPALS100::tStatus& status) = 0;
  virtual void getSignature(uint32_t* words, size_t* count, nKXAPALS100::tStatus& status) = 0;
  virtual void findRegister(const char* name, int32_t kind, int32_t* address, nKXAPALS100::tStatus& status) = 0;
  virtual void findFifo(const char* name, int32_t kind, int32_t* fifo, nKXAPALS100::tStatus& status) = 0;
  virtual void getPeerToPeerFifoEndpoint(uint32_t fifo, int32_t* endpoint, nKXAPALS100::tStatus& status) = 0;
  virtual void queryMemory(uint32_t target, uint32_t kind, const void* input, size_t inputSize, void* output,
                           size_t outputSize, nKXAPALS100::tStatus& status) = 0;
  // This is the first virtual destructor in the chain. Under the Itanium C++ ABI a virtual
  // destructor takes two slots, a complete and a deleting one. It has to stay between queryMemory
  // and setFifoProperty: moving it would shift setFifoProperty, getFifoProperty and
  // commitFifoConfiguration off 115 to 117, and every later revision with them.
  virtual ~IFpgaSession180() = default;
  virtual void setFifoProperty(uint32_t fifo, uint32_t property, uint32_t valueKind, void* value, uint32_t unused,
                               nKXAPALS100::tStatus& status) = 0;
  virtual void getFifoProperty(uint32_t fifo, uint32_t property, uint32_t valueKind, void* value, uint32_t unused,
                               nKXAPALS100::tStatus& status) = 0;
  virtual void commitFifoConfiguration(uint32_t fifo, nKXAPALS100::tStatus& status) = 0;
};

// Revision 3: positions 118 to 122.
class IFpgaSession185 : public IFpgaSession180 {
 public:
  // Slots 118 to 122.
  virtual uint32_t getFpgaState(nKXAPALS100::tStatus& status) = 0;
  // The composite variants take no element type. Instead the element size comes as elementBytes
  // and the data as untyped memory, so one slot per direction serves every composite element.
  virtual void readFifoComposite(uint32_t fifo, void* data, uint32_t elementBytes, size_t count, int32_t timeout,
                                 bool* timedOut, size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
  virtual void writeFifoComposite(uint32_t fifo, const void* data, uint32_t elementBytes, size_t count,
                                  int32_t timeout, bool* timedOut, size_t* emptyElementsRemaining,
                                  nKXAPALS100::tStatus& status) = 0;
  virtual void acquireFifoReadElementsComposite(uint32_t fifo, void** elements, uint32_t elementBytes, size_t count,
                                                int32_t timeout, bool* timedOut, size_t* elementsAcquired,
                                                size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
  virtual void acquireFifoWriteElementsComposite(uint32_t fifo, void** elements, uint32_t elementBytes, size_t count,
                                                 int32_t timeout, bool* timedOut, size_t* elementsAcquired,
                                                 size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
};

// Revision 4: positions 123 to 126.
class IFpgaSession200 : public IFpgaSession185 {
 public:
  // Slots 123 to 126.
  virtual uint32_t getCapabilityFlag() = 0;
  // The region returned here is the handle that releaseFifoRegion takes back for the same fifo. It
  // is separate from elements, which point at the acquired data.
  virtual void acquireFifoReadRegion(uint32_t fifo, void** region, void** elements, bool isSigned,
                                     uint32_t elementBytes, size_t count, int32_t timeout, bool* timedOut,
                                     size_t* elementsAcquired, size_t* elementsRemaining,
                                     nKXAPALS100::tStatus& status) = 0;
  virtual void acquireFifoWriteRegion(uint32_t fifo, void** region, void** elements, bool isSigned,
                                      uint32_t elementBytes, size_t count, int32_t timeout, bool* timedOut,
                                      size_t* elementsAcquired, size_t* elementsRemaining,
                                      nKXAPALS100::tStatus& status) = 0;
  virtual void releaseFifoRegion(uint32_t fifo, void* region, nKXAPALS100::tStatus& status) = 0;
};

// Revision 5: positions 127 and 128.
class IFpgaSession207 : public IFpgaSession200 {
 public:
  // Slots 127 and 128.
  virtual void unconfigureFifo(uint32_t fifo, nKXAPALS100::tStatus& status) = 0;
  // The window is handed back by calling the returned release with the returned context and the
  // fifo. That is why this call uses FpgaRegionRelease, whose release takes the fifo, rather than
  // FpgaMemoryRelease.
  virtual void mapP2PSink(uint32_t fifo, uint64_t* size, void** address, void** context, FpgaRegionRelease* release,
                          nKXAPALS100::tStatus& status) = 0;
};

// Revision 6: positions 129 to 131.
class IFpgaSession240 : public IFpgaSession207 {
 public:
  // Slots 129 to 131. The memory given here is released by calling release with context.
  virtual void getFixedBuffer(const char* name, uint64_t* size, void** address, void** context,
                              FpgaMemoryRelease* release, nKXAPALS100::tStatus& status) = 0;
  // This call returns two separate memories, a buffer and a control area. Each comes with its own
  // size, address, context and release, and each is released with its own pair.
  virtual void mapBuffer(const char* name, uint64_t* bufferSize, void** bufferAddress, void** bufferContext,
                         FpgaMemoryRelease* bufferRelease, uint64_t* controlSize, void** controlAddress,
                         void** controlContext, FpgaMemoryRelease* controlRelease, nKXAPALS100::tStatus& status) = 0;
  virtual void unsupportedOperationB(uint32_t value, void* first, void* second, void* third,
                                     nKXAPALS100::tStatus& status) = 0;
};

#undef KXZEL_DECLARE_READ
#undef KXZEL_DECLARE_WRITE
#undef KXZEL_DECLARE_READ_ARRAY
#undef KXZEL_DECLARE_WRITE_ARRAY
#undef KXZEL_DECLARE_READ_FIFO
#undef KXZEL_DECLARE_WRITE_FIFO
#undef KXZEL_DECLARE_ACQUIRE_READ
#undef KXZEL_DECLARE_ACQUIRE_WRITE

}  // namespace kxzel
