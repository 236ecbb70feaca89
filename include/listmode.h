/* List-mode family of the HAL libraries: configuration lists recorded by commit snooping,
   deployed into the list FIFO and played by the list engine of one module (or, in the
   system HAL, of both modules). Every function but listmode_close returns 0 or a negative
   code. */
#ifndef KXHAL_LISTMODE_H
#define KXHAL_LISTMODE_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#include "kxhal_export.h"

KXHAL_EXTERN_C_BEGIN

/* Filled by listmode_getTraits; the four bytes after isPresent are not written. */
typedef struct ListModeTraits {
  uint64_t traitsWord;
  int32_t isPresent; /* 1 when the module has list mode, else 0 */
  uint32_t reserved;
} ListModeTraits;

/* Two words handed to the driver unchanged by listmode_deployListSettings. */
typedef struct ListModeSettings {
  uint64_t first;
  uint64_t second;
} ListModeSettings;

KXHAL_EXPORT int32_t listmode_open(const char* resource, void* context, void** sessionOut);
KXHAL_EXPORT void listmode_close(void* session);

/* Engine. */
KXHAL_EXPORT int32_t listmode_initiate(void* session);
KXHAL_EXPORT int32_t listmode_abort(void* session);
KXHAL_EXPORT int32_t listmode_readStepInProgress(void* session, uint64_t* stepInProgress);
KXHAL_EXPORT int32_t listmode_readIterationInProgress(void* session, uint64_t* iterationInProgress);
KXHAL_EXPORT int32_t listmode_readListIsDone(void* session, bool* isDone);
KXHAL_EXPORT int32_t listmode_readIsFifoUnderflow(void* session, bool* isFifoUnderflow);
KXHAL_EXPORT int32_t listmode_readDeviceStatus(void* session, uint32_t* deviceStatusOut, uint64_t* firstDetailOut,
                                               uint64_t* secondDetailOut);

/* Compiler. */
KXHAL_EXPORT int32_t listmode_getTraits(void* session, ListModeTraits* traits);
KXHAL_EXPORT int32_t listmode_createConfigurationList(void* session, uint32_t* ticketOut);
KXHAL_EXPORT int32_t listmode_startCommitSnooping(void* session, uint32_t ticket);
KXHAL_EXPORT int32_t listmode_generateListEvent(void* session, uint32_t ticket, uint8_t eventID);
KXHAL_EXPORT int32_t listmode_waitForListTrigger(void* session, uint32_t ticket, uint8_t triggerID);
KXHAL_EXPORT int32_t listmode_readyForListTrigger(void* session, uint32_t ticket, uint8_t triggerID);
KXHAL_EXPORT int32_t listmode_setListStepUnderCompile(void* session, uint32_t ticket, uint64_t step);
KXHAL_EXPORT int32_t listmode_stopCommitSnooping(void* session, uint32_t ticket);
KXHAL_EXPORT int32_t listmode_deployList(void* session, uint32_t ticket);
KXHAL_EXPORT int32_t listmode_commit(void* session);
KXHAL_EXPORT int32_t listmode_deployListSettings(void* session, const ListModeSettings* listSettings);
KXHAL_EXPORT int32_t listmode_deleteConfigurationList(void* session, uint32_t ticket);
/* words may be NULL: *wordCount then receives the list's length. */
KXHAL_EXPORT int32_t listmode_debugGetConfigurationList(void* session, uint32_t ticket, uint64_t* words,
                                                        uint64_t* wordCount);
KXHAL_EXPORT int32_t listmode_debugSetConfigurationList(void* session, uint32_t ticket, const uint64_t* words,
                                                        uint64_t wordCount);
/* Only the scheme 0 (none) is supported by a single module. */
KXHAL_EXPORT int32_t listmode_deployCompositeListModeScheme(void* session, const int32_t* scheme);
KXHAL_EXPORT int32_t listmode_sendMessage(void* session, uint32_t ticket, uint32_t message);
KXHAL_EXPORT int32_t listmode_sendExternalDeviceListCompileControlMessage(void* session, int32_t controlMessage);

KXHAL_EXTERN_C_END

#endif
