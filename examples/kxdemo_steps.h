/* What both demo drivers share: each step printed with its result and counted when it fails,
   the status record's buffer a C caller grows for the HAL, the module's path escaped for the
   JSON descriptor, and the look-up of the exported names. A demo defines KXDEMO_STEP_WIDTH,
   the width of its step column, before including this. */
#ifndef KXDEMO_STEPS_H
#define KXDEMO_STEPS_H

#include <dlfcn.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "kxerr_status.h"

#ifndef KXDEMO_STEP_WIDTH
#error "define KXDEMO_STEP_WIDTH before including kxdemo_steps.h"
#endif

static int failures = 0;

static inline int32_t step(const char* what, int32_t code) {
  printf("%-*s %s (%d)\n", KXDEMO_STEP_WIDTH, what, code < 0 ? "FAILED" : "ok", code);
  if (code < 0) ++failures;
  return code;
}

/* The status record a C caller hands to the status-pointer functions. */
static inline bool growJson(kxerr_Status* status, uint32_t capacity) {
  if (capacity == 0) {
    free(status->json);
    status->json = NULL;
    status->capacity = 0;
    return true;
  }
  if (status->json != NULL && capacity <= status->capacity) return true;
  char* grown = realloc(status->json, capacity);
  if (grown == NULL) return false;
  if (status->json == NULL) grown[0] = '\0';
  status->json = grown;
  status->capacity = capacity;
  return true;
}

/* `text` with its backslashes and quotes escaped for a JSON string, cut to fit `size`. */
static inline void escapeJson(const char* text, char* escaped, size_t size) {
  size_t n = 0;
  for (const char* c = text; *c != '\0' && n + 2 < size; ++c) {
    if (*c == '\\' || *c == '"') escaped[n++] = '\\';
    escaped[n++] = *c;
  }
  escaped[n] = '\0';
}

/* Looks `name` up in `lib` into `*slot`; says so on stderr when `library` lacks it. */
static inline bool lookUpName(void* lib, const char* library, const char* name, void** slot) {
  *slot = dlsym(lib, name);
  if (*slot == NULL) fprintf(stderr, "%s does not export %s\n", library, name);
  return *slot != NULL;
}

/* The last line of the demo and its exit code. */
static inline int finish(void) {
  printf("\n%s\n", failures == 0 ? "every step succeeded" : "some steps failed");
  return failures == 0 ? 0 : 1;
}

#endif
