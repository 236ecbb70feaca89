// A DMA FIFO of the module's FPGA, as the list-mode session sees it. Every operation reports
// through the caller's status, which is always the last argument.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error/ApalStatus.h"

namespace kxisl {

// T is the element type; every count and depth in this interface is a number of T elements, not
// bytes.
template <typename T>
class Fifo {
 public:
  virtual ~Fifo() = default;
  // Reads up to count elements into data, waiting up to timeout; the number still queued is
  // written to elementsRemaining.
  virtual void read(T* data, size_t count, uint32_t timeout, size_t* elementsRemaining,
                    nKXAPALS100::tStatus& status) = 0;
  // Writes count elements; the free space left afterwards is written to emptyElementsRemaining.
  virtual void write(const T* data, size_t count, uint32_t timeout, size_t* emptyElementsRemaining,
                     nKXAPALS100::tStatus& status) = 0;
  // The FIFO may set a depth other than the one requested; the depth it sets is written to
  // actualDepth.
  virtual void configure(size_t requestedDepth, size_t* actualDepth, nKXAPALS100::tStatus& status) = 0;
  virtual void restart(nKXAPALS100::tStatus& status) = 0;
  virtual void start(nKXAPALS100::tStatus& status) = 0;
  virtual void stop(nKXAPALS100::tStatus& status) = 0;
  // Hands back pointers into the FIFO's buffer instead of copying elements, and writes the number
  // obtained to acquired.
  virtual void acquireReadElements(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                                   size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
  virtual void acquireWriteElements(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                                    size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
  // Two operations of the interface that no FIFO here supports.
  virtual void unsupportedOperation1(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                                     size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
  virtual void unsupportedOperation2(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                                     size_t* elementsRemaining, nKXAPALS100::tStatus& status) = 0;
  // Gives back elements obtained through the acquire operations.
  virtual void releaseElements(size_t count, nKXAPALS100::tStatus& status) = 0;
  virtual uint32_t getPeerToPeerEndpoint(nKXAPALS100::tStatus& status) = 0;
  // There is one setter and one getter for each value type. The property number chooses the
  // property, and any failure shows only in the status.
  virtual void setPropertyI32(uint32_t property, int32_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void setPropertyU32(uint32_t property, uint32_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void setPropertyI64(uint32_t property, int64_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void setPropertyU64(uint32_t property, uint64_t value, nKXAPALS100::tStatus& status) = 0;
  virtual void setPropertyPtr(uint32_t property, void* value, nKXAPALS100::tStatus& status) = 0;
  virtual int32_t getPropertyI32(uint32_t property, nKXAPALS100::tStatus& status) = 0;
  virtual uint32_t getPropertyU32(uint32_t property, nKXAPALS100::tStatus& status) = 0;
  virtual int64_t getPropertyI64(uint32_t property, nKXAPALS100::tStatus& status) = 0;
  virtual uint64_t getPropertyU64(uint32_t property, nKXAPALS100::tStatus& status) = 0;
  virtual void* getPropertyPtr(uint32_t property, nKXAPALS100::tStatus& status) = 0;
  // Applies the configuration that was set earlier.
  virtual void commitConfiguration(nKXAPALS100::tStatus& status) = 0;
};

}  // namespace kxisl
