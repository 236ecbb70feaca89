// The signal-generator driver (libkxwavo.so), loaded by name: the argument lists of the
// entries the system calls, and the binding table over all 181 names. The driver's stand-in
// compiles against the same declarations.
#pragma once

#include <cstdint>
#include <memory>

#include "kxerr_status.h"
#include "system/binding/WavoNames.h"

// The driver's conventions: a session handle and an attribute id are 32-bit unsigned, a
// boolean is 16-bit (0 false), every function returns a 32-bit status (0 success, negative
// error, positive warning).
using kxWAVO_Session = uint32_t;
using kxWAVO_Boolean = uint16_t;
using kxWAVO_Attr = uint32_t;
using kxWAVO_Status = int32_t;

extern "C" {
using kxWAVO_init_fn = kxWAVO_Status(const char*, kxWAVO_Boolean, kxWAVO_Boolean, kxWAVO_Session*);
using kxWAVO_InitWithOptions_fn = kxWAVO_Status(const char*, kxWAVO_Boolean, kxWAVO_Boolean, const char*,
                                                kxWAVO_Session*);
using kxWAVO_close_fn = kxWAVO_Status(kxWAVO_Session);
using kxWAVO_WaitUntilSettled_fn = kxWAVO_Status(kxWAVO_Session, int32_t);
using kxWAVO_Commit_fn = kxWAVO_Status(kxWAVO_Session);
using kxWAVO_Initiate_fn = kxWAVO_Status(kxWAVO_Session);
using kxWAVO_Abort_fn = kxWAVO_Status(kxWAVO_Session);
using kxWAVO_CreateConfigurationList_fn = kxWAVO_Status(kxWAVO_Session, const char*, int32_t, const int32_t*,
                                                        kxWAVO_Boolean);
using kxWAVO_CreateConfigurationListStep_fn = kxWAVO_Status(kxWAVO_Session, kxWAVO_Boolean);
using kxWAVO_DeleteConfigurationList_fn = kxWAVO_Status(kxWAVO_Session, const char*);
using kxWAVO_ConfigureDigitalEdgeConfigurationListStepTrigger_fn = kxWAVO_Status(kxWAVO_Session, const char*,
                                                                                 int32_t);
using kxWAVO_CheckGenerationStatus_fn = kxWAVO_Status(kxWAVO_Session, kxWAVO_Boolean*);
using kxWAVO_reset_fn = kxWAVO_Status(kxWAVO_Session);
using kxWAVO_ResetDevice_fn = kxWAVO_Status(kxWAVO_Session);
using kxWAVO_ClearError_fn = kxWAVO_Status(kxWAVO_Session);
using kxWAVO_SelfCal_fn = kxWAVO_Status(kxWAVO_Session);
using kxWAVO_GetAttributeViInt32_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr, int32_t*);
using kxWAVO_GetAttributeViInt64_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr, int64_t*);
using kxWAVO_GetAttributeViReal64_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr, double*);
using kxWAVO_GetAttributeViString_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr, int32_t,
                                                     char*);
using kxWAVO_GetAttributeViBoolean_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr,
                                                      kxWAVO_Boolean*);
using kxWAVO_SetAttributeViInt32_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr, int32_t);
using kxWAVO_SetAttributeViInt64_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr, int64_t);
using kxWAVO_SetAttributeViReal64_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr, double);
using kxWAVO_SetAttributeViString_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr, const char*);
using kxWAVO_SetAttributeViBoolean_fn = kxWAVO_Status(kxWAVO_Session, const char*, kxWAVO_Attr,
                                                      kxWAVO_Boolean);
using kxWAVO_ResetWithOption_fn = kxWAVO_Status(kxWAVO_Session, uint64_t);
}

namespace kxwavodynlib {

// Entry indexes, in binding order.
enum WavoEntry : int {
#define KXWAVO_ENTRY(name) kEntry_##name,
  KXWAVO_NAMES(KXWAVO_ENTRY, KXWAVO_ENTRY)
#undef KXWAVO_ENTRY
      kEntryCount
};
static_assert(kEntryCount == kxwavo_nameCount, "one entry per driver name");

// The driver's names in entry order.
extern const char* const kWavoNames[kxwavo_nameCount];

class kxWAVO_APIInterface {
 public:
  virtual ~kxWAVO_APIInterface() = default;
#define KXWAVO_HAS(name) virtual bool has_##name() const = 0;
  KXWAVO_NAMES(KXWAVO_HAS, KXWAVO_HAS)
#undef KXWAVO_HAS
// The typed calls: the bound pointer with the arguments unchanged, its status unchanged.
#define KXWAVO_CALL(name)                                               \
  template <typename... A>                                              \
  kxWAVO_Status name(A... args) const {                                 \
    return reinterpret_cast<name##_fn*>(entry(kEntry_##name))(args...); \
  }
#define KXWAVO_SKIP(name)
  KXWAVO_NAMES(KXWAVO_SKIP, KXWAVO_CALL)
#undef KXWAVO_SKIP
#undef KXWAVO_CALL
  virtual void* entry(int index) const = 0;
};

// All pointers null until bound; a pointer stays null when its name was not found.
class kxWAVO_API : public kxWAVO_APIInterface {
 public:
#define KXWAVO_HAS(name) \
  bool has_##name() const override { return entries_[kEntry_##name] != nullptr; }
  KXWAVO_NAMES(KXWAVO_HAS, KXWAVO_HAS)
#undef KXWAVO_HAS
  void* entry(int index) const override { return entries_[index]; }

  // Looks up every name in the loaded library, in order, whatever failed before; `overall`
  // keeps the first failure, so it names the first missing function.
  void bind(void* library, kxerr_Status& overall);

 private:
  void* entries_[kxwavo_nameCount] = {};
};

// Loads libkxwavo.so (never unloaded) and binds a fresh table over it; throws -52005 with
// the loader's detail, or naming the first missing name, after every name was looked up.
std::unique_ptr<kxWAVO_API> loadWavoApi();

}  // namespace kxwavodynlib
