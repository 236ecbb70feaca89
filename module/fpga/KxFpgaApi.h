// The functions of the FPGA interface library (libKxFpga.so.13, linked at load time) that the
// module's sessions call. Every function returns 0 on success, a positive warning or a
// negative error; property numbers, interrupt masks and time-outs are the library's own and
// are passed through unchanged.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// On success writes the session number that every other function here takes as its first argument.
int32_t KxFpgaDll_Open(const char* bitfile, const char* signature, const char* resource, uint32_t attribute,
                       uint32_t* session);
int32_t KxFpgaDll_Close(uint32_t session, uint32_t attribute);
// Looks up a FIFO of the session by name and writes the FIFO number that the FIFO functions take.
int32_t KxFpgaDll_FindFifoPrivate(uint32_t session, const char* name, int32_t reserved, uint32_t* fifo);

// Writes an opaque context pointer; that same pointer goes to WaitOnIrqs and back to
// UnreserveIrqContext, which IRQContextFpgaHw calls in its destructor.
int32_t KxFpgaDll_ReserveIrqContext(uint32_t session, void** context);
int32_t KxFpgaDll_UnreserveIrqContext(uint32_t session, void* context);
// timedOut is a byte, nonzero on time-out; IRQContextFpgaHw turns it into a bool.
int32_t KxFpgaDll_WaitOnIrqs(uint32_t session, void* context, uint32_t irqs, uint32_t timeout,
                             uint32_t* irqsAsserted, uint8_t* timedOut);
// Takes only the session and the mask, no context.
int32_t KxFpgaDll_AcknowledgeIrqs(uint32_t session, uint32_t irqs);

// data must have room for count elements.
int32_t KxFpgaDll_ReadFifoU64(uint32_t session, uint32_t fifo, uint64_t* data, size_t count, uint32_t timeout,
                              size_t* elementsRemaining);
int32_t KxFpgaDll_WriteFifoU64(uint32_t session, uint32_t fifo, const uint64_t* data, size_t count,
                               uint32_t timeout, size_t* emptyElementsRemaining);
// actualDepth receives the depth the library granted, which may differ from requestedDepth.
int32_t KxFpgaDll_ConfigureFifo2(uint32_t session, uint32_t fifo, size_t requestedDepth, size_t* actualDepth);
int32_t KxFpgaDll_StartFifo(uint32_t session, uint32_t fifo);
int32_t KxFpgaDll_StopFifo(uint32_t session, uint32_t fifo);
// Points *elements into the library's FIFO buffer instead of copying; *acquired says how many
// elements that view covers, and they are handed back with ReleaseFifoElements.
int32_t KxFpgaDll_AcquireFifoReadElementsU64(uint32_t session, uint32_t fifo, uint64_t** elements,
                                             size_t count, uint32_t timeout, size_t* acquired,
                                             size_t* elementsRemaining);
int32_t KxFpgaDll_AcquireFifoWriteElementsU64(uint32_t session, uint32_t fifo, uint64_t** elements,
                                              size_t count, uint32_t timeout, size_t* acquired,
                                              size_t* elementsRemaining);
int32_t KxFpgaDll_ReleaseFifoElements(uint32_t session, uint32_t fifo, size_t count);
int32_t KxFpgaDll_GetPeerToPeerFifoEndpoint(uint32_t session, uint32_t fifo, uint32_t* endpoint);

// There is one setter and one getter per value type; the property number is not checked here and
// means whatever the library assigns to it.
int32_t KxFpgaDll_SetFifoPropertyI32(uint32_t session, uint32_t fifo, uint32_t property, int32_t value);
int32_t KxFpgaDll_SetFifoPropertyU32(uint32_t session, uint32_t fifo, uint32_t property, uint32_t value);
int32_t KxFpgaDll_SetFifoPropertyI64(uint32_t session, uint32_t fifo, uint32_t property, int64_t value);
int32_t KxFpgaDll_SetFifoPropertyU64(uint32_t session, uint32_t fifo, uint32_t property, uint64_t value);
int32_t KxFpgaDll_SetFifoPropertyPtr(uint32_t session, uint32_t fifo, uint32_t property, void* value);
int32_t KxFpgaDll_GetFifoPropertyI32(uint32_t session, uint32_t fifo, uint32_t property, int32_t* value);
int32_t KxFpgaDll_GetFifoPropertyU32(uint32_t session, uint32_t fifo, uint32_t property, uint32_t* value);
int32_t KxFpgaDll_GetFifoPropertyI64(uint32_t session, uint32_t fifo, uint32_t property, int64_t* value);
int32_t KxFpgaDll_GetFifoPropertyU64(uint32_t session, uint32_t fifo, uint32_t property, uint64_t* value);
int32_t KxFpgaDll_GetFifoPropertyPtr(uint32_t session, uint32_t fifo, uint32_t property, void** value);
int32_t KxFpgaDll_CommitFifoConfiguration(uint32_t session, uint32_t fifo);

#ifdef __cplusplus
}  // extern "C"
#endif
