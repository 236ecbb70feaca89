// What the session-registration stand-in libkxajel.so asks of its control library.
#pragma once

#include <cstdint>

#include "kxerr_status.h"
#include "standins/ajel/AjelControl.h"

extern "C" {
void kxajelsim_libraryLoaded(void);
void kxajelsim_libraryUnloaded(void);
// Logs the call, writes a programmed error into the status (through its callback) and gives
// the function's result.
uint64_t kxajelsim_enter(const char* function, const uint64_t* args, uint32_t argCount, kxerr_Status* status);
}
