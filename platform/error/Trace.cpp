/*
 * Builds each trace line in a 512-byte stack buffer: the prefix writers fill the prefix in table
 * order, the formatter appends the message after it, the message is cut so the location's suffix
 * fits, and the sink receives the finished text. The formatted forms share kxapal_traceFormat,
 * while the raw form skips prefix and suffix.
 */
#include "platform/error/Trace.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/error/Codes.h"

extern "C" {

int32_t kxapal_traceThreshold = 4096;
// kxapal_traceFormat stops only at the first NULL entry, so a replaced table must keep a NULL
// within its eight slots.
kxapal_TracePrefixWriter kxapal_tracePrefixWriters[8] = {
    kxapal_tracePrefixOpen,      kxapal_tracePrefixComponent,
    kxapal_tracePrefixSeparator, kxapal_tracePrefixFile,
    kxapal_tracePrefixSeparator, kxapal_tracePrefixLine,
    kxapal_tracePrefixClose,     nullptr};
// Members run line, file, component, so the line field is 4 wide, the file 32 and the component
// 10.
kxapal_TraceFieldWidths kxapal_traceFieldWidths = {4, 32, 10};
kxapal_TraceSink kxapal_traceSink = kxapal_traceSinkStderr;
kxapal_TraceFormatter kxapal_traceFormatter = kxapal_traceVsnprintf;
kxapal_TraceTrapHook kxapal_traceTrapHook = kxapal_traceTrap;

char* kxapal_traceCopyBounded(char* out, size_t room, const char* text) {
  if (out == nullptr || room == 0) return out;
  if (text == nullptr) text = "";
  // Reads at most room - 1 bytes, so the source needs no NUL inside that span and the NUL always
  // fits; room 3 with "abcd" writes "ab".
  const size_t n = strnlen(text, room - 1);
  memcpy(out, text, n);
  out[n] = '\0';
  return out + n;
}

char* kxapal_traceFitField(char* out, size_t room, const char* text, uint32_t width, char fill) {
  if (out == nullptr || room == 0) return out;
  if (text == nullptr) text = "";
  const size_t length = strlen(text);
  size_t pad = 0;
  if (width != 0) {
    if (length < width) {
      pad = width - length;
    } else {
      // A longer text keeps its tail: a 40-character path at width 32 loses its first 8
      // characters, so the file name survives.
      text += length - width;
    }
  }
  size_t left = room - 1;
  const size_t fillCount = pad < left ? pad : left;
  memset(out, fill, fillCount);
  out += fillCount;
  left -= fillCount;
  // left + 1 is the room still free, NUL included; when the fill took all of it, only the NUL is
  // written.
  return kxapal_traceCopyBounded(out, left + 1, text);
}

char* kxapal_tracePrefixOpen(char* out, size_t room, const kxapal_TraceLocation*) {
  return kxapal_traceCopyBounded(out, room, "[");
}

char* kxapal_tracePrefixComponent(char* out, size_t room, const kxapal_TraceLocation*) {
  return kxapal_traceFitField(out, room, KXAPAL_COMPONENT, kxapal_traceFieldWidths.component, ' ');
}

char* kxapal_tracePrefixSeparator(char* out, size_t room, const kxapal_TraceLocation*) {
  return kxapal_traceCopyBounded(out, room, "|");
}

char* kxapal_tracePrefixFile(char* out, size_t room, const kxapal_TraceLocation* location) {
  const char* file = location != nullptr ? location->file : nullptr;
  return kxapal_traceFitField(out, room, file, kxapal_traceFieldWidths.file, ' ');
}

char* kxapal_tracePrefixLine(char* out, size_t room, const kxapal_TraceLocation* location) {
  char digits[16];
  snprintf(digits, sizeof digits, "%d", location != nullptr ? location->line : 0);
  return kxapal_traceFitField(out, room, digits, kxapal_traceFieldWidths.line, '0');
}

char* kxapal_tracePrefixClose(char* out, size_t room, const kxapal_TraceLocation*) {
  return kxapal_traceCopyBounded(out, room, "] ");
}

void kxapal_traceSinkStderr(const char* text) { fputs(text, stderr); }

int kxapal_traceVsnprintf(char* out, size_t room, const char* format, va_list args) {
  return vsnprintf(out, room, format, args);
}

void kxapal_traceTrap(const char*) { raise(SIGTRAP); }

void kxapal_traceFormat(const kxapal_TraceLocation* location, const char* format, va_list args) {
  char buffer[kxapal_traceBufferSize];
  char* const limit = buffer + sizeof buffer;
  const char* suffix = location != nullptr && location->suffix != nullptr ? location->suffix : "";
  const size_t suffixLength = strlen(suffix);

  buffer[0] = '\0';
  char* end = buffer;
  // Each writer starts at the previous writer's NUL, with only the bytes left before limit as its
  // room.
  for (const kxapal_TracePrefixWriter* writer = kxapal_tracePrefixWriters; *writer != nullptr; ++writer) {
    char* next = (*writer)(end, static_cast<size_t>(limit - end), location);
    // A replaced writer that does not keep to its room ends the prefix here.
    if (next == nullptr || next < end || next >= limit) break;
    end = next;
  }
  *end = '\0';

  if (kxapal_traceFormatter != nullptr && format != nullptr) {
    // vsnprintf cuts and terminates a long message; a negative result leaves the contents
    // undefined, so the message is dropped.
    if (kxapal_traceFormatter(end, static_cast<size_t>(limit - end), format, args) < 0) *end = '\0';
  }

  // The message is cut first, so the suffix always fits.
  buffer[suffixLength < sizeof buffer - 1 ? sizeof buffer - 1 - suffixLength : 0] = '\0';
  // With the default suffix "\n", buffer[510] is cleared, the text keeps at most 510 characters,
  // and the line ends at 511.
  const size_t textLength = strlen(buffer);
  kxapal_traceCopyBounded(buffer + textLength, sizeof buffer - textLength, suffix);

  if (kxapal_traceSink != nullptr) kxapal_traceSink(buffer);
}

void kxapal_trace(int32_t level, const kxapal_TraceLocation* location, const char* format, ...) {
  // With the default threshold, levels below 4096 print nothing.
  if (level < kxapal_traceThreshold) return;
  va_list args;
  va_start(args, format);
  kxapal_traceFormat(location, format, args);
  va_end(args);
}

void kxapal_traceAlways(const kxapal_TraceLocation* location, const char* format, ...) {
  va_list args;
  va_start(args, format);
  kxapal_traceFormat(location, format, args);
  va_end(args);
}

void kxapal_traceRaw(const char* format, ...) {
  char buffer[kxapal_traceBufferSize];
  buffer[0] = '\0';
  if (kxapal_traceFormatter != nullptr && format != nullptr) {
    va_list args;
    va_start(args, format);
    if (kxapal_traceFormatter(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
    va_end(args);
  }
  // Terminates the buffer even when a replaced formatter does not.
  buffer[sizeof buffer - 1] = '\0';
  if (kxapal_traceSink != nullptr) kxapal_traceSink(buffer);
}

void kxapal_traceAssertionFailed(const kxapal_TraceLocation* location, const char* assertionText) {
  const char* file = location != nullptr && location->file != nullptr ? location->file : "";
  const int line = location != nullptr ? location->line : 0;
  // This header uses a literal format, so replaced prefix writers and field widths do not change
  // it.
  kxapal_traceRaw("[%s|%s|%d] !!ASSERT!!\n", KXAPAL_COMPONENT, file, line);
  kxapal_traceAlways(location, "%s", assertionText != nullptr ? assertionText : "");
  kxapal_traceAlways(location, " ");
  // Runs after all three lines reach the sink; the default raises SIGTRAP.
  if (kxapal_traceTrapHook != nullptr) kxapal_traceTrapHook(assertionText);
}

}  // extern "C"
