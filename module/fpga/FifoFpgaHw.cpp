/*
 * Forwards each operation of the 64-bit FIFO to the matching FPGA interface library function. It
 * passes the session and FIFO numbers fixed at construction plus the caller's arguments unchanged,
 * and records the result in the caller's status through KXISL_TAKE, with the library call's line
 * as the site. Because the guarded methods skip their call once the status holds an error, a
 * caller can chain several operations under one status and check it once at the end, as the
 * list-mode session does.
 */
#include "module/fpga/FifoFpgaHw.h"

#include <type_traits>

#include "module/fpga/FpgaStatus.h"
#include "module/fpga/KxFpgaApi.h"

namespace kxisl {

// The library's 64-bit element functions take the FIFO's elements as they are.
static_assert(std::is_same_v<unsigned long, uint64_t>, "64-bit FIFO elements");

using T = FifoFpgaHw<unsigned long>::T;
using Status = nKXAPALS100::tStatus;

// Each operation below makes its one library call only while the status holds no error.

void FifoFpgaHw<T>::read(T* data, size_t count, uint32_t timeout, size_t* elementsRemaining, Status& status) {
  // Only an error stops the call; a positive warning left by an earlier call under the same status
  // does not.
  if (status.isFatal()) return;
  // data must have room for count elements; *elementsRemaining is left untouched when the call is
  // skipped.
  KXISL_TAKE(status, KxFpgaDll_ReadFifoU64(session_, fifo_, data, count, timeout, elementsRemaining));
}

void FifoFpgaHw<T>::write(const T* data, size_t count, uint32_t timeout, size_t* emptyElementsRemaining,
                          Status& status) {
  if (status.isFatal()) return;
  // The list-mode session writes with timeout 0 and does not look at emptyElementsRemaining
  // afterwards.
  KXISL_TAKE(status, KxFpgaDll_WriteFifoU64(session_, fifo_, data, count, timeout, emptyElementsRemaining));
}

void FifoFpgaHw<T>::configure(size_t requestedDepth, size_t* actualDepth, Status& status) {
  if (status.isFatal()) return;
  // The library may grant a depth other than requestedDepth, and *actualDepth carries what it
  // chose; deployList compares the two and raises on a mismatch.
  KXISL_TAKE(status, KxFpgaDll_ConfigureFifo2(session_, fifo_, requestedDepth, actualDepth));
}

void FifoFpgaHw<T>::restart(Status& status) {
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_StopFifo(session_, fifo_));
  // Checked again so that a failed stop leaves the FIFO stopped instead of attempting a start.
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_StartFifo(session_, fifo_));
}

void FifoFpgaHw<T>::start(Status& status) {
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_StartFifo(session_, fifo_));
}

void FifoFpgaHw<T>::stop(Status& status) {
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_StopFifo(session_, fifo_));
}

void FifoFpgaHw<T>::acquireReadElements(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                                        size_t* elementsRemaining, Status& status) {
  if (status.isFatal()) return;
  // On success the library points *elements into its own buffer and reports in *acquired how many
  // elements that view covers; they go back through releaseElements with that count.
  KXISL_TAKE(status, KxFpgaDll_AcquireFifoReadElementsU64(session_, fifo_, elements, count, timeout, acquired,
                                                          elementsRemaining));
}

void FifoFpgaHw<T>::acquireWriteElements(T** elements, size_t count, uint32_t timeout, size_t* acquired,
                                         size_t* elementsRemaining, Status& status) {
  if (status.isFatal()) return;
  // Same protocol for writing: the caller fills the acquired elements in place, then releases
  // them; initiate uses this to hand back a list that is already in the buffer.
  KXISL_TAKE(status, KxFpgaDll_AcquireFifoWriteElementsU64(session_, fifo_, elements, count, timeout,
                                                           acquired, elementsRemaining));
}

// Not guarded: the refusal is reported even over a warning (an existing error stays).
void FifoFpgaHw<T>::unsupportedOperation1(T**, size_t, uint32_t, size_t*, size_t*, Status& status) {
  // Every argument except status is ignored, so outputs such as *acquired keep whatever the caller
  // put there.
  KXISL_TAKE(status, kxapalerr_featureUnsupported);
}

void FifoFpgaHw<T>::unsupportedOperation2(T**, size_t, uint32_t, size_t*, size_t*, Status& status) {
  KXISL_TAKE(status, kxapalerr_featureUnsupported);
}

void FifoFpgaHw<T>::releaseElements(size_t count, Status& status) {
  if (status.isFatal()) return;
  // initiate passes exactly the count its acquireWriteElements reported.
  KXISL_TAKE(status, KxFpgaDll_ReleaseFifoElements(session_, fifo_, count));
}

uint32_t FifoFpgaHw<T>::getPeerToPeerEndpoint(Status& status) {
  // Zero is also what a skipped call returns, so a zero endpoint alone does not show success; the
  // status does.
  uint32_t endpoint = 0;
  if (status.isFatal()) return endpoint;
  KXISL_TAKE(status, KxFpgaDll_GetPeerToPeerFifoEndpoint(session_, fifo_, &endpoint));
  return endpoint;
}

void FifoFpgaHw<T>::setPropertyI32(uint32_t property, int32_t value, Status& status) {
  if (status.isFatal()) return;
  // Property numbers are the library's own and go through unchecked; the list-mode session uses
  // the I32 and U32 setters once, when it is built.
  KXISL_TAKE(status, KxFpgaDll_SetFifoPropertyI32(session_, fifo_, property, value));
}

void FifoFpgaHw<T>::setPropertyU32(uint32_t property, uint32_t value, Status& status) {
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_SetFifoPropertyU32(session_, fifo_, property, value));
}

void FifoFpgaHw<T>::setPropertyI64(uint32_t property, int64_t value, Status& status) {
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_SetFifoPropertyI64(session_, fifo_, property, value));
}

void FifoFpgaHw<T>::setPropertyU64(uint32_t property, uint64_t value, Status& status) {
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_SetFifoPropertyU64(session_, fifo_, property, value));
}

void FifoFpgaHw<T>::setPropertyPtr(uint32_t property, void* value, Status& status) {
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_SetFifoPropertyPtr(session_, fifo_, property, value));
}

// A getter returns whatever the library left in the value, also after a failure.

int32_t FifoFpgaHw<T>::getPropertyI32(uint32_t property, Status& status) {
  int32_t value = 0;
  // value starts at zero, so a skipped call returns 0 rather than an indeterminate value.
  if (status.isFatal()) return value;
  KXISL_TAKE(status, KxFpgaDll_GetFifoPropertyI32(session_, fifo_, property, &value));
  return value;
}

uint32_t FifoFpgaHw<T>::getPropertyU32(uint32_t property, Status& status) {
  uint32_t value = 0;
  if (status.isFatal()) return value;
  KXISL_TAKE(status, KxFpgaDll_GetFifoPropertyU32(session_, fifo_, property, &value));
  return value;
}

int64_t FifoFpgaHw<T>::getPropertyI64(uint32_t property, Status& status) {
  int64_t value = 0;
  if (status.isFatal()) return value;
  KXISL_TAKE(status, KxFpgaDll_GetFifoPropertyI64(session_, fifo_, property, &value));
  return value;
}

uint64_t FifoFpgaHw<T>::getPropertyU64(uint32_t property, Status& status) {
  uint64_t value = 0;
  if (status.isFatal()) return value;
  KXISL_TAKE(status, KxFpgaDll_GetFifoPropertyU64(session_, fifo_, property, &value));
  return value;
}

void* FifoFpgaHw<T>::getPropertyPtr(uint32_t property, Status& status) {
  void* value = nullptr;
  if (status.isFatal()) return value;
  KXISL_TAKE(status, KxFpgaDll_GetFifoPropertyPtr(session_, fifo_, property, &value));
  return value;
}

void FifoFpgaHw<T>::commitConfiguration(Status& status) {
  if (status.isFatal()) return;
  KXISL_TAKE(status, KxFpgaDll_CommitFifoConfiguration(session_, fifo_));
}

}  // namespace kxisl
