/* Test control of the session-registration stand-in libkxajel.so (loaded by name from
   build/standins/lib, or from a library set). Its state lives here, in libkxajelsim.so, which
   the test links and the library links too, so loads and unloads of libkxajel.so stay
   countable across them. Every function is thread-safe. */
#ifndef KXAJELSIM_AJEL_CONTROL_H
#define KXAJELSIM_AJEL_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KXAJELSIM_MAX_ARGS 6

typedef struct kxajelsim_Call {
  char function[64]; /* e.g. "kxajel_unregisterSession" */
  uint32_t argCount; /* the arguments before the status */
  uint64_t args[KXAJELSIM_MAX_ARGS];
  int32_t statusCodeOnEntry; /* the caller's status code when the call came in */
} kxajelsim_Call;

/* Empty call log, nothing programmed, results 0. Load and unload counts are kept. */
void kxajelsim_reset(void);
/* How often libkxajel.so was loaded (its constructor ran) and unloaded (its destructor ran). */
int32_t kxajelsim_loads(void);
int32_t kxajelsim_unloads(void);
/* Calls logged since the last reset; call number `index` into *out (0 when there is one, -1
   otherwise). */
uint32_t kxajelsim_callCount(void);
int32_t kxajelsim_call(uint32_t index, kxajelsim_Call* out);
/* The next call of `function` writes `code` and `json` (NULL: none) into the caller's status
   through the status's own reallocation callback, and does nothing else. */
void kxajelsim_program(const char* function, int32_t code, const char* json);
/* What kxajel_registerSessionGetKey and kxajel_getRefTimestamp return. */
void kxajelsim_setResult(const char* function, uint64_t result);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif
