/* The error translator: turns an error code, or the JSON detail of an error, into a
   localized message text. A translator is created by name, used through the function
   pointers of its record by one thread at a time, and released with its destroy. */
#ifndef KXHAL_KXXLATOR_H
#define KXHAL_KXXLATOR_H

#include <stddef.h>
#include <stdint.h>

#include "kxerr_status.h"
#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* Returns size bytes for a result text, which then belongs to the caller; previous is
   always NULL. A failure is reported in status, or by returning NULL. */
typedef void* (*kxxlator_Allocator)(void* previous, size_t size, void* context, kxerr_Status* status);

typedef struct kxxlator_Translator kxxlator_Translator;

/* langAde: language in bits 0-7 (0 English, 1 French, 2 German, 3 Japanese, 4 Korean,
   5 Simplified Chinese), development environment in bits 8-11 (0 none, 1-3). */
struct kxxlator_Translator {
  uint32_t structSize; /* 32: the size of this public part */
  void (*destroy)(kxxlator_Translator* self);
  char* (*getStaticDesc)(kxxlator_Translator* self, int32_t code, uint32_t langAde, kxxlator_Allocator allocator,
                         void* allocatorContext, kxerr_Status* status);
  /* May be NULL in a translator that offers no dynamic descriptions. */
  char* (*getDynamicDesc)(kxxlator_Translator* self, const char* errorJson, uint32_t langAde, const char* format,
                          kxxlator_Allocator allocator, void* allocatorContext, kxerr_Status* status);
};

/* The translator registered under exactly this name; NULL with -52005 for an unknown one.
   A script folder named in registrationInfo's "kxxlatorlua_path" must belong to root or the
   process's effective user and be writable by nobody else (or be root's and sticky), and each
   script in it a regular file of the same owners that nobody else can write; any other script
   found there fails its require. */
KXHAL_EXPORT kxxlator_Translator* kxxlator_exported_create(const char* name, const char* registrationInfo,
                                                           kxerr_Status* status);

KXHAL_EXTERN_C_END

#endif
