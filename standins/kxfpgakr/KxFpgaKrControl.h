// Test control of the graphical environment's FPGA library stand-in (libKxFpgaKr.so). The
// library keeps its own sessions (handles from kFirstSession up), logs every call and
// returns results a test programs. Everything here is exported from the stand-in itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "standins/common/StandinKit.h"

namespace kxfpgakrsim {

// Handles are far from the FPGA interface library stand-in's 1, 2, ..., so a test can tell
// which library opened a session.
constexpr uint32_t kFirstSession = 0x4B000001u;
constexpr int32_t kErrInvalidSession = -62001;   // close of a handle that is not open
constexpr int32_t kErrInvalidArgument = -62005;  // NULL bitfile or session pointer

// One logged call: `args` holds the non-text arguments in order (pointers as addresses, 0 for
// NULL); `texts` the text arguments ("" for NULL).
using Call = kxstandin::Call;

// No sessions, no programmed results, empty log.
void reset();
// `function` ("KxFpgaKr_Open" or "KxFpgaKr_Close") returns `code` for the next `times` calls
// (negative: every call; 0: nothing changes). An error is returned without doing anything; a
// warning after the call did its work.
void setResult(const std::string& function, int32_t code, int times = -1);

std::vector<Call> calls();
std::vector<uint32_t> openSessions();
uint32_t lastSession();  // 0 when none was opened since reset

}  // namespace kxfpgakrsim
