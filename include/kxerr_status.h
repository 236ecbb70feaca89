/* The boundary status record: crosses the exported boundary by pointer. */
#ifndef KXERR_STATUS_H
#define KXERR_STATUS_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

typedef struct kxerr_Status kxerr_Status;

/* Grows the JSON buffer to at least newCapacity bytes keeping its text, or frees it
   when newCapacity is 0. Travels with the record so each library frees its own text. */
typedef bool (*kxerr_ReallocJson)(kxerr_Status* status, uint32_t newCapacity);

struct kxerr_Status {
  int32_t code;
  uint32_t capacity;
  kxerr_ReallocJson reallocJson;
  char* json;
};

KXHAL_EXTERN_C_END

#endif
