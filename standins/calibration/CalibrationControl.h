/* Test control of the calibration stand-ins: the two calibration libraries loaded by name
   ("libkxmqt7419cal.so", "libkxmqt7419_8281cal.so") and the run-time engine they need.
   All state lives in libkxcalsim.so, which tests, the calibration libraries and the engine
   builds link; every function is thread-safe. */
#ifndef KXCALSIM_CALIBRATION_CONTROL_H
#define KXCALSIM_CALIBRATION_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Entry numbers, as in the libraries' entry table. */
enum {
  KXCALSIM_SELF_TEST = 1,
  KXCALSIM_SELF_CALIBRATE = 2,
  KXCALSIM_STANDALONE = 3,
  KXCALSIM_ACQO_RANGE = 4,
  KXCALSIM_WAVO_RANGE = 5,
  KXCALSIM_DLL_STATUS = 6,
  KXCALSIM_ENTRY_COUNT = 7
};

/* The engine's counted text; handles point to a pointer to it. */
typedef struct KrStr KrStr;

typedef struct kxcalsim_Call {
  char library[64];
  char resource[256];
  char text[1024];
  int64_t value;
  double d[4];
} kxcalsim_Call;

/* Back to defaults: results 0, no delays, no text, empty logs and counters (library
   loads and the engine's registered clean-up are kept: they happen once per process). */
void kxcalsim_reset(void);
/* What an entry returns (default 0). */
void kxcalsim_setResult(int entry, int32_t result);
/* How long an entry takes before returning. */
void kxcalsim_setDelayMs(int entry, uint32_t ms);
/* The entry throws a C++ exception instead of returning. */
void kxcalsim_setThrows(int entry, int throws);
/* Calls of the entry wait inside it until `parties` calls are inside at once; one that
   waits longer than timeoutMs returns -1 (so a test sees calls that did not overlap). */
void kxcalsim_setRendezvous(int entry, uint32_t parties, uint32_t timeoutMs);
/* The self test's test result and text (NULL: no text handle). */
void kxcalsim_setSelfTest(int32_t testResult, const char* text);

int kxcalsim_callCount(int entry);
int kxcalsim_finishedCount(int entry);
/* Most calls of any entries that were inside at the same time. */
int kxcalsim_maxConcurrent(void);
/* The arguments of the entry's last call; 0 when it was never called. */
int kxcalsim_lastCall(int entry, kxcalsim_Call* out);
/* Text handles handed out and not yet disposed. */
int kxcalsim_outstandingHandles(void);
/* How often the library of that name was loaded (its constructor ran). */
int kxcalsim_libraryLoads(const char* library);

/* Engine: what KrThreadGetId returns (default 0) and KrSetCleanupProc (default 1). */
void kxcalsim_setThreadId(uint32_t id);
void kxcalsim_setCleanupResult(int32_t result);
/* The engine's calls, one a line, e.g. "KrLoadLatestCompatibleEngine(18.0)",
   "KrSetCleanupProc@KRRT_18.0(proc,0,1)", "KrSetCleanupProc(proc,0,1)", "KrDisposeHandle". */
size_t kxcalsim_engineLog(char* out, size_t size);
/* Runs the registered clean-up as the engine does at shut-down; -1 when none is. */
int32_t kxcalsim_runEngineCleanup(void);

/* -- used by the stand-in libraries themselves -- */
int32_t kxcalsim_enterEntry(const char* library, int entry, const char* resource, const char* text, int64_t value,
                            const double* d);
void kxcalsim_selfTestOutputs(int32_t* testResult, KrStr*** textHandle);
void kxcalsim_noteLibraryLoad(const char* library);
void kxcalsim_engineCall(const char* line);
int32_t kxcalsim_registerCleanup(const char* how, int32_t (*proc)(void*), void* context, int32_t mode);
uint32_t kxcalsim_threadId(void);
int32_t kxcalsim_disposeText(KrStr** handle);

#ifdef __cplusplus
}
#endif

#endif
