// The older command-style FPGA session as the FPGA-device framework calls it. The order of
// the declarations below is the calling contract (one dispatch table, destructor last).
// Every operation takes the caller's platform status last and does nothing when it already
// holds an error; the slots that ignore their arguments leave it untouched.
#pragma once

#include <cstdint>

namespace nKXAPALS100 {
// Only declared here, because the status is taken by reference everywhere.
struct tStatus;
}

namespace kxzel {

// The number in each unsupportedN name is that method's slot position, for example unsupported9 at
// 9 and unsupported38 at 38. This allows the order to be checked against the table. The virtual
// destructor, declared last, takes slots 39 and 40 under the Itanium C++ ABI.
class IFpgaSessionTraditional {
 public:
  // With the three setters and getters after it, this takes slots 0 to 3; downloadImage is slot 4.
  virtual uint32_t getU32Attribute(uint32_t id, nKXAPALS100::tStatus& status) = 0;
  virtual void getStringAttribute(uint32_t id, char* buffer, uint32_t size, int32_t* length,
                                  nKXAPALS100::tStatus& status) = 0;
  virtual void setU32Attribute(uint32_t id, uint32_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void setStringAttribute(uint32_t id, const char* text, nKXAPALS100::tStatus& status) = 0;
  virtual void downloadImage(const void* data, uint32_t size, const char* text, uint32_t textLength,
                             uint32_t kind, nKXAPALS100::tStatus& status) = 0;
  virtual void reset(nKXAPALS100::tStatus& status) = 0;
  virtual void noOperation1(nKXAPALS100::tStatus& status) = 0;
  virtual void noOperation2(nKXAPALS100::tStatus& status) = 0;
  virtual void noOperation3(nKXAPALS100::tStatus& status) = 0;
  virtual void unsupported9(uint32_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void unsupported10(uint32_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void unsupported11(uint32_t first, uint32_t second, nKXAPALS100::tStatus& status) = 0;
  // Unlike configureFifo in IFpgaSession171, the depths here are always 64-bit. The ignored
  // argument still has to stay in the signature, because callers pass it.
  virtual void configureFifo(uint32_t fifo, uint64_t requestedDepth, uint64_t* actualDepth, uint32_t ignored,
                             nKXAPALS100::tStatus& status) = 0;
  virtual void startFifo(uint32_t fifo, nKXAPALS100::tStatus& status) = 0;
  virtual void stopFifo(uint32_t fifo, nKXAPALS100::tStatus& status) = 0;
  // Type codes: 1 I8, 2 I16, 3 I32, 4 I64, 5 U8, 6 U16, 7 U32, 8 U64.
  virtual void readFifo(uint32_t fifo, void* data, uint32_t count, uint32_t* typeCode, int32_t timeout,
                        uint32_t* elementsRead, int32_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
  // typeCode uses the same codes as readFifo, where 5 means U8 and 8 means U64.
  virtual void writeFifo(uint32_t fifo, const void* data, uint32_t count, uint32_t* typeCode, int32_t timeout,
                         int32_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
  // A single slot serves both directions, with write choosing which one. releaseFifoElements at
  // slot 18 returns the elements.
  virtual void acquireFifoElements(uint32_t fifo, void** elements, uint64_t count, uint32_t* typeCode,
                                   bool write, int32_t timeout, uint64_t* acquired, uint64_t* remaining,
                                   nKXAPALS100::tStatus& status) = 0;
  virtual void releaseFifoElements(uint32_t fifo, uint64_t count, nKXAPALS100::tStatus& status) = 0;
  virtual void noOperation4(nKXAPALS100::tStatus& status) = 0;
  virtual void unsupported20(uint32_t first, uint32_t second, uint32_t third,
                             nKXAPALS100::tStatus& status) = 0;
  // Access word: element width code in the low four bits (1, 2, 4, 8), bit 4 passed on.
  virtual void readBlock(uint32_t offset, uint32_t count, void* buffer, uint32_t access,
                         nKXAPALS100::tStatus& status) = 0;
  // This takes the same access word as readBlock. For example, 0x14 carries width code 4 in the
  // low four bits, with bit 4 set and passed on.
  virtual void writeBlock(uint32_t offset, uint32_t count, const void* buffer, uint32_t access,
                          nKXAPALS100::tStatus& status) = 0;
  virtual int64_t unsupported23(uint32_t value, nKXAPALS100::tStatus& status) = 0;
  // Slot 24; write32 at slot 28 is its counterpart.
  virtual uint32_t read32(uint32_t offset, nKXAPALS100::tStatus& status) = 0;
  virtual uint32_t unsupported25(uint32_t value, nKXAPALS100::tStatus& status) = 0;
  virtual uint32_t unsupported26(uint32_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void unsupported27(uint32_t first, uint32_t second, nKXAPALS100::tStatus& status) = 0;
  virtual void write32(uint32_t offset, uint32_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void unsupported29(uint32_t first, uint32_t second, nKXAPALS100::tStatus& status) = 0;
  virtual void unsupported30(uint32_t first, uint32_t second, nKXAPALS100::tStatus& status) = 0;
  virtual int64_t noOperation5(nKXAPALS100::tStatus& status) = 0;
  virtual int64_t unsupported32(uint32_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void reserveIrqContext(nKXAPALS100::tStatus& status) = 0;
  virtual void unreserveIrqContext(nKXAPALS100::tStatus& status) = 0;
  // Unlike waitOnIrqs in IFpgaSession171, this one has no timedOut output, and its timeout is
  // named in milliseconds.
  virtual uint32_t waitOnIrqs(uint32_t mask, uint32_t timeoutMs, nKXAPALS100::tStatus& status) = 0;
  // Deletes the object.
  virtual void destroy() = 0;
  virtual void unsupported37(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth,
                             nKXAPALS100::tStatus& status) = 0;
  virtual void unsupported38(uint32_t value, nKXAPALS100::tStatus& status) = 0;
  // It must remain the final declaration, because under the Itanium ABI its two slots follow
  // unsupported38.
  virtual ~IFpgaSessionTraditional() = default;
};

}  // namespace kxzel
