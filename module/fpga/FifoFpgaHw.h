// One FIFO of an FPGA session, reached through the FPGA interface library. Holds no library
// resource: destroying it neither stops nor releases the FIFO.
#pragma once

#include <cstdint>

#include "module/fpga/Fifo.h"

namespace kxisl {

// Only declared: the 64-bit specialization below is the sole definition, so using the class with
// any other element type fails to compile.
template <typename T>
class FifoFpgaHw;

// 64-bit elements, the only width the module's FIFOs have.
template <>
class FifoFpgaHw<unsigned long> : public Fifo<unsigned long> {
 public:
  using T = unsigned long;
  using Status = nKXAPALS100::tStatus;

  // Stores the two numbers as given and calls nothing; they go with every library call, so they
  // must name an open session and a FIFO found in it.
  FifoFpgaHw(uint32_t session, uint32_t fifo) : session_(session), fifo_(fifo) {}
  ~FifoFpgaHw() override = default;

  void read(T* data, size_t count, uint32_t timeout, size_t* elementsRemaining, Status& status) override;
  void write(const T* data, size_t count, uint32_t timeout, size_t* emptyElementsRemaining,
             Status& status) override;
  // *actualDepth is written only when the library call actually runs.
  void configure(size_t requestedDepth, size_t* actualDepth, Status& status) override;
  void restart(Status& status) override;
  void start(Status& status) override;
  void stop(Status& status) override;
  void acquireReadElements(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                           size_t* elementsRemaining, Status& status) override;
  void acquireWriteElements(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                            size_t* elementsRemaining, Status& status) override;
  // Both unsupported operations only set the feature-unsupported code in status, and none of their
  // outputs is touched.
  void unsupportedOperation1(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                             size_t* elementsRemaining, Status& status) override;
  void unsupportedOperation2(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                             size_t* elementsRemaining, Status& status) override;
  void releaseElements(size_t count, Status& status) override;
  // Returns 0 when the status already holds an error.
  uint32_t getPeerToPeerEndpoint(Status& status) override;
  void setPropertyI32(uint32_t property, int32_t value, Status& status) override;
  void setPropertyU32(uint32_t property, uint32_t value, Status& status) override;
  void setPropertyI64(uint32_t property, int64_t value, Status& status) override;
  void setPropertyU64(uint32_t property, uint64_t value, Status& status) override;
  void setPropertyPtr(uint32_t property, void* value, Status& status) override;
  int32_t getPropertyI32(uint32_t property, Status& status) override;
  uint32_t getPropertyU32(uint32_t property, Status& status) override;
  int64_t getPropertyI64(uint32_t property, Status& status) override;
  uint64_t getPropertyU64(uint32_t property, Status& status) override;
  void* getPropertyPtr(uint32_t property, Status& status) override;
  void commitConfiguration(Status& status) override;

 private:
  // Set once in the constructor and never changed, so one object always addresses the same FIFO.
  uint32_t session_;
  uint32_t fifo_;
};

}  // namespace kxisl
