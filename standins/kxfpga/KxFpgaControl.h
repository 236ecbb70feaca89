// Test control of the FPGA interface library stand-in (libKxFpga.so.13). The library models
// FPGA sessions, interrupt contexts and DMA FIFOs in memory, logs every call and returns
// results a test programs. Everything here is exported from the stand-in itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "standins/common/StandinKit.h"

namespace kxfpgasim {

// The stand-in's own failure codes (values of its choice).
constexpr int32_t kErrInvalidSession = -61001;   // handle not open (or closed)
constexpr int32_t kErrInvalidContext = -61002;   // interrupt context not reserved on that session
constexpr int32_t kErrInvalidFifo = -61003;      // FIFO number not registered
constexpr int32_t kErrFifoState = -61004;        // not configured, running, wrong direction, ...
constexpr int32_t kErrInvalidArgument = -61005;  // NULL out-pointer, zero depth, over-release
constexpr int32_t kErrFifoTimeout = -61006;      // not enough elements or space within the time-out
constexpr int32_t kErrFifoNotFound = -52006;     // FindFifoPrivate with a name the bitfile lacks

// Time-outs are milliseconds; this value waits for ever.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// One logged call. `args` holds every non-text argument in order (session and FIFO first where
// the function has them; pointers as their address, 0 for NULL); `texts` holds the text
// arguments in order ("" for NULL, whose address in `args` order is not kept).
using Call = kxstandin::Call;

enum class Direction { HostToTarget, TargetToHost };

// Back to the state of a fresh process: no sessions, no FIFOs, no programmed results, empty log.
void reset();

// From now on `function` (e.g. "KxFpgaDll_StopFifo") returns `code`, for the next `times`
// calls (negative: every call; 0: nothing changes). An error is returned without doing
// anything; a warning is returned after the call did its work (an error of the call itself
// wins).
void setResult(const std::string& function, int32_t code, int times = -1);
void clearResults();

std::vector<Call> calls();
std::vector<Call> calls(const std::string& function);
size_t callCount(const std::string& function);
void clearCalls();

// Sessions and interrupts.
std::vector<uint32_t> openSessions();
uint32_t lastSession();  // 0 when none was opened since reset
size_t reservedContexts();
// Raises interrupt bits on every open session (or one); they stay asserted until acknowledged.
void assertIrq(uint32_t mask);
void assertIrq(uint32_t session, uint32_t mask);
uint32_t assertedIrqs(uint32_t session);
// Number of callers currently blocked in KxFpgaDll_WaitOnIrqs.
size_t blockedWaiters();

// FIFOs of "the bitfile": names are known to every session; numbers count from 0.
uint32_t addFifo(const std::string& name, Direction direction = Direction::HostToTarget);
// Depth the next configurations of that FIFO number get, whatever was requested (0: as requested).
void setActualDepth(uint32_t fifo, size_t depth);

struct FifoState {
  bool configured = false;
  bool started = false;
  bool committed = false;
  size_t depth = 0;
  size_t filled = 0;             // written and not yet taken by the FPGA / sent and not yet read
  size_t acquired = 0;           // acquired by the host, not yet released
  std::vector<uint64_t> buffer;  // the host buffer; kept across stop and start
};
std::optional<FifoState> fifoState(uint32_t session, uint32_t fifo);
// Words the FPGA has taken out of a host-to-target FIFO, in order.
std::vector<uint64_t> received(uint32_t session, uint32_t fifo);
// The FPGA sends words into a started target-to-host FIFO; false when it is not started or
// has no room.
bool fpgaSend(uint32_t session, uint32_t fifo, const std::vector<uint64_t>& words);
// Last value set for a property, as its raw 64 bits (pointers as addresses).
std::optional<uint64_t> fifoProperty(uint32_t session, uint32_t fifo, uint32_t property);

}  // namespace kxfpgasim
