// Levelled trace lines on standard error, each with a fixed-width prefix naming the
// component, the source file and the line of the call site:
//   [vrk_hal24u|<file, 32 wide>|<line, 4 digits>] message<suffix>
// Used only on exceptional paths. Everything goes through the process-wide hooks
// below so that a host can redirect or silence it; set them before threads start.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

extern "C" {

// One constant record per call site.
struct kxapal_TraceLocation {
  const char* file;
  int32_t line;
  const char* suffix;  // appended to the line; "\n" at every call site
};

// Writes one prefix field at `out` within `room` bytes (NUL included); returns the
// position of the NUL it wrote.
typedef char* (*kxapal_TracePrefixWriter)(char* out, size_t room, const kxapal_TraceLocation* location);
// Receives each finished, NUL-terminated line.
typedef void (*kxapal_TraceSink)(const char* text);
// Formats into a bounded buffer, vsnprintf-style.
typedef int (*kxapal_TraceFormatter)(char* out, size_t room, const char* format, va_list args);
// Called with the assertion text after an assertion report.
typedef void (*kxapal_TraceTrapHook)(const char* assertionText);

struct kxapal_TraceFieldWidths {
  uint32_t line;
  uint32_t file;
  uint32_t component;
};

// Size of every formatted line buffer; lines have at most 511 characters.
enum : size_t { kxapal_traceBufferSize = 512 };

// Process-wide settings (defaults: 4096; open, component, separator, file, separator,
// line, close; {4, 32, 10}; stderr; vsnprintf; SIGTRAP). The system never changes them.
extern int32_t kxapal_traceThreshold;
extern kxapal_TracePrefixWriter kxapal_tracePrefixWriters[8];  // NULL-terminated
extern kxapal_TraceFieldWidths kxapal_traceFieldWidths;
extern kxapal_TraceSink kxapal_traceSink;
extern kxapal_TraceFormatter kxapal_traceFormatter;
extern kxapal_TraceTrapHook kxapal_traceTrapHook;

// Nothing when level < kxapal_traceThreshold; otherwise as kxapal_traceAlways.
void kxapal_trace(int32_t level, const kxapal_TraceLocation* location, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// One prefixed line, no level check.
void kxapal_traceAlways(const kxapal_TraceLocation* location, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The formatted text alone: no prefix, no suffix, no level check.
void kxapal_traceRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Common body of the prefixed forms.
void kxapal_traceFormat(const kxapal_TraceLocation* location, const char* format, va_list args);

// Width 0: the text; shorter than width: fill first; otherwise its last `width`
// characters. Cut to `room` with a NUL always kept; returns the NUL's position.
char* kxapal_traceFitField(char* out, size_t room, const char* text, uint32_t width, char fill);
// Copies the text cut to `room` (NUL included); returns the NUL's position.
char* kxapal_traceCopyBounded(char* out, size_t room, const char* text);

char* kxapal_tracePrefixOpen(char* out, size_t room, const kxapal_TraceLocation* location);
char* kxapal_tracePrefixComponent(char* out, size_t room, const kxapal_TraceLocation* location);
char* kxapal_tracePrefixSeparator(char* out, size_t room, const kxapal_TraceLocation* location);
char* kxapal_tracePrefixFile(char* out, size_t room, const kxapal_TraceLocation* location);
char* kxapal_tracePrefixLine(char* out, size_t room, const kxapal_TraceLocation* location);
char* kxapal_tracePrefixClose(char* out, size_t room, const kxapal_TraceLocation* location);

// Default hooks.
void kxapal_traceSinkStderr(const char* text);
int kxapal_traceVsnprintf(char* out, size_t room, const char* format, va_list args);
void kxapal_traceTrap(const char* assertionText);

// Reports a failed assertion: a raw "[component|path|line] !!ASSERT!!" line, the
// assertion text and a blank line at the site, then the trap hook.
void kxapal_traceAssertionFailed(const kxapal_TraceLocation* location, const char* assertionText);

}  // extern "C"

// The constant location record of the line it stands on.
#define KXAPAL_TRACE_SITE()                                                     \
  ([]() -> const kxapal_TraceLocation* {                                        \
    static const kxapal_TraceLocation kxTraceSite = {__FILE__, __LINE__, "\n"}; \
    return &kxTraceSite;                                                        \
  }())

// Checked in every build: a failed check is reported and then trapped, which ends
// the process unless a debugger or a replaced trap hook takes over.
#define KXAPAL_ASSERT(condition)                                                                  \
  do {                                                                                            \
    if (!(condition)) kxapal_traceAssertionFailed(KXAPAL_TRACE_SITE(), "ASSERT(" #condition ")"); \
  } while (0)
