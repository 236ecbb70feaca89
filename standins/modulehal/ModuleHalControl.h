/* Test control of the module-HAL stand-ins: libkx6906hal.so (the baseband module's HAL, every
   family the system HAL binds) and the stub libkx7402hal.so (the LO/IF families only, in a
   folder of its own). Both builds export these functions under the same names with C linkage.
   The product loads the library by bare name; a test reaches the copy that is loaded with
     void* lib = dlopen("libkx6906hal.so", RTLD_NOW | RTLD_NOLOAD);
     kxmodsim_reset_fn reset = (kxmodsim_reset_fn)dlsym(lib, "kxmodsim_reset");
   or, from C++, with kxmodsim::Control (bottom of this file), which looks them all up at once.
   Never call them through the global scope: both builds define every name.

   What the stand-in does on its own:
   - every exported function journals its call (name, arguments at their C widths, result);
   - device_open makes a device, device_getContext answers per (kind, index), device_close
     frees it; each family open makes a handle that its close frees; a call on an unknown or
     closed handle, or with a NULL output pointer, fails with -52005;
   - reservation_getReservationClientID gives the client ID; rfplat_ gives the serial number,
     texts per (function, component) (module revisions, "daughtercard" among them, firmware
     revisions, ...), connected devices and flash devices as programmed below;
   - listmode_ keeps per session tickets and their word lists, snoops commits, list events
     and triggers into the snooped ticket's list, deploys and reads or writes a list (list
     mode below);
   - every other function answers the programmed code (default 0) and does nothing else.
   A programmed negative code makes a call do nothing but journal itself and report the code:
   return-code functions return it; status functions (a kxerr_Status* last) write it, with its
   JSON detail, into the caller's status through the caller's reallocation callback, as the
   status type works. A positive code (a warning) is reported the same way after the call did
   its work. */
#ifndef KXHAL_STANDIN_MODULEHALCONTROL_H
#define KXHAL_STANDIN_MODULEHALCONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- state ---- */

/* As at load: empty journal, nothing programmed, every device and handle forgotten (handles
   made before are unknown afterwards), client ID 1, serial number "1234ABCD", no connected
   devices, flash devices {"flash0"}, every text "" except "rfplat_getModuleRev" of any
   component "A". Call it in a fixture's SetUp, before the product holds anything of the
   library. */
void kxmodsim_reset(void);
typedef void (*kxmodsim_reset_fn)(void);

/* Handles made by `prefix`'s open and not yet closed ("device_", "reservation_", "rfplat_",
   ...; NULL: all families together). */
uint32_t kxmodsim_openHandles(const char* prefix);
typedef uint32_t (*kxmodsim_openHandles_fn)(const char*);

/* ---- journal ---- */

/* Kinds of a journalled argument. */
enum {
  kKxmodsimSigned = 'i',   /* value: the integer sign-extended to 64 bits */
  kKxmodsimUnsigned = 'u', /* value: the integer zero-extended (bool as 0/1) */
  kKxmodsimReal = 'f',     /* value: the bits of the double */
  kKxmodsimPointer = 'p',  /* value: the address, 0 for NULL */
  kKxmodsimText = 's'      /* value: the address; text: a copy ("" for NULL) */
};

typedef struct kxmodsim_Arg {
  char kind;     /* one of the kinds above */
  uint8_t width; /* the C parameter's size in bytes (1, 2, 4 or 8) */
  uint64_t value;
  const char* text; /* kKxmodsimText only, else NULL */
} kxmodsim_Arg;

#define KXMODSIM_MAX_ARGS 12

typedef struct kxmodsim_Call {
  const char* function; /* the exported name, e.g. "device_getContext" */
  uint32_t argCount;
  kxmodsim_Arg args[KXMODSIM_MAX_ARGS];
  int32_t result; /* returned code, or the code written into the caller's status; 0 for
                     functions without either */
} kxmodsim_Call;

/* Calls journalled since the last reset or clear. */
uint32_t kxmodsim_callCount(void);
typedef uint32_t (*kxmodsim_callCount_fn)(void);
/* Calls of one function. */
uint32_t kxmodsim_callsOf(const char* function);
typedef uint32_t (*kxmodsim_callsOf_fn)(const char*);
/* Call number `index` (0: first) as a record; its texts stay valid until the next reset or
   clear. 0 when there is such a call, -1 otherwise. */
int32_t kxmodsim_call(uint32_t index, kxmodsim_Call* out);
typedef int32_t (*kxmodsim_call_fn)(uint32_t, kxmodsim_Call*);
/* The journal as text, one line per call:
     device_getContext(p:0x55d0c4a0, u32:28, u8:0, p:0x7ffc1230) -> 0
     device_open("{\"pid\":\"31412\"}", "ai/0", p:0x7ffc1238) -> 0
   integers as <i|u><bits>:<decimal>, doubles f64:<%.17g>, pointers p:0x<hex> or p:NULL,
   texts quoted with C escapes. Copies at most `capacity` bytes including a NUL into `buffer`
   (may be NULL with capacity 0) and returns the full length without the NUL. */
size_t kxmodsim_journalText(char* buffer, size_t capacity);
typedef size_t (*kxmodsim_journalText_fn)(char*, size_t);
/* Forgets the journal only. */
void kxmodsim_clearJournal(void);
typedef void (*kxmodsim_clearJournal_fn)(void);
/* Journal on (default) or off, for benchmarks. */
void kxmodsim_setJournal(int32_t on);
typedef void (*kxmodsim_setJournal_fn)(int32_t);

/* ---- programmed results ---- */

/* After `skip` calls of `function`, the next `times` calls (-1: every call) whose key equals
   `match` (NULL: any call) report `code`, with `json` as the status detail where the function
   reports through a status (NULL: {"kxmodsim":{"function":<name>,"code":<code>}}). A call's
   keys are its text arguments, and for the two-call functions "count" (the size or count
   query, NULL buffer) or "fill". Programs queue up: a call takes the first that fits. */
void kxmodsim_program(const char* function, int32_t code, int32_t skip, int32_t times, const char* match,
                      const char* json);
typedef void (*kxmodsim_program_fn)(const char*, int32_t, int32_t, int32_t, const char*, const char*);

/* After each successful call of `function`, `size` bytes are copied to the pointer argument
   number `arg` (0: the first argument), when that pointer is not NULL; size 0 forgets it.
   For families whose outputs the stand-in does not model. */
void kxmodsim_setOutput(const char* function, uint32_t arg, const void* bytes, uint32_t size);
typedef void (*kxmodsim_setOutput_fn)(const char*, uint32_t, const void*, uint32_t);

/* ---- the device ---- */

/* What device_getContext(kind, index) hands out: `context` as given, NULL included (the call
   still returns 0). Until set, a stand-in-owned text "context <kind>/<index>" that is the same
   for the life of the library, distinct per (kind, index). */
void kxmodsim_setContext(uint32_t kind, uint8_t index, const void* context);
typedef void (*kxmodsim_setContext_fn)(uint32_t, uint8_t, const void*);
/* What device_getContext(kind, index) would hand out now. */
const void* kxmodsim_context(uint32_t kind, uint8_t index);
typedef const void* (*kxmodsim_context_fn)(uint32_t, uint8_t);

/* reservation_getReservationClientID's answer. */
void kxmodsim_setClientID(uint32_t clientID);
typedef void (*kxmodsim_setClientID_fn)(uint32_t);

/* The text a text-returning rfplat_ function gives for `component` (NULL: any component
   not set on its own): "rfplat_getModuleRev" (the revision letters; "daughtercard" for the
   daughtercard, "" meaning not fitted), "rfplat_getFirmwareRev", "rfplat_getFirmwareRev2",
   "rfplat_getOldestCompatibleFirmwareRev", "rfplat_getModuleAssemblyNumber",
   "rfplat_getDriverAttribute". */
void kxmodsim_setText(const char* function, const char* component, const char* text);
typedef void (*kxmodsim_setText_fn)(const char*, const char*, const char*);
/* rfplat_getSerialNumber(2)'s text (at most 255 bytes; a longer text than the caller's size
   fails with -52019 and leaves the buffer as it was). */
void kxmodsim_setSerialNumber(const char* serial);
typedef void (*kxmodsim_setSerialNumber_fn)(const char*);

/* rfplat_getConnectedDevices' list: `count` records of 152 bytes each (the layout of
   rfplat_ConnectedDeviceInfo, include/rfplat.h). A fill call whose count differs from the
   list's fails with -52005 in the status. */
void kxmodsim_setConnectedDevices(const void* records, uint32_t count);
typedef void (*kxmodsim_setConnectedDevices_fn)(const void*, uint32_t);
/* A list that changes under the caller: each of the next `queries` count queries (NULL
   array) is answered from the current list, which then swaps with these records, so the fill
   that follows sees the other list and fails; a query after the last swap is answered and
   its fill succeeds. */
void kxmodsim_changeConnectedDevicesAfterCount(const void* records, uint32_t count, uint32_t queries);
typedef void (*kxmodsim_changeConnectedDevicesAfterCount_fn)(const void*, uint32_t, uint32_t);

/* rfplat_getFlashDevices' names, in order (each at most 255 bytes). */
void kxmodsim_setFlashDevices(const char* const* names, uint32_t count);
typedef void (*kxmodsim_setFlashDevices_fn)(const char* const*, uint32_t);

/* ---- reservation ---- */

/* A policy the reservation family knows: reservation_findReservationPolicyID of `descriptor`
   (compared with its length) gives `policyID`, reservation_findReservationPolicyIDDescriptor
   of the ID gives the text (written with its NUL, cut at the caller's capacity; the size
   reported is always the whole text's), and its reservable children are `children`. Unknown
   policies and descriptors give -52006. */
void kxmodsim_addPolicy(const char* descriptor, uint32_t policyID, const uint32_t* children, uint32_t childCount);
typedef void (*kxmodsim_addPolicy_fn)(const char*, uint32_t, const uint32_t*, uint32_t);
/* reservation_findDeviceActivityContextID of `descriptor` gives `contextID` (unknown: -52006). */
void kxmodsim_addContext(const char* descriptor, uint32_t contextID);
typedef void (*kxmodsim_addContext_fn)(const char*, uint32_t);
/* Another client holds the policy (0: nobody). A reserve (or reserveCache) that includes it
   fails with -52031 and the error information (clientID << 32) | policyID, reserving nothing;
   otherwise every policy is held by this library's client, its dirty flag 1 when it was not
   held before. */
void kxmodsim_setHolder(uint32_t policyID, uint32_t clientID);
typedef void (*kxmodsim_setHolder_fn)(uint32_t, uint32_t);
/* reservation_findReservationClientIDDescriptor's text for a client ID (unknown: -52006). */
void kxmodsim_setClientDescriptor(uint32_t clientID, const char* descriptor);
typedef void (*kxmodsim_setClientDescriptor_fn)(uint32_t, const char*);
/* The policies this library's client holds now, in reserve order: at most `capacity` into
   `out` (may be NULL); returns their number. */
uint32_t kxmodsim_heldPolicies(uint32_t* out, uint32_t capacity);
typedef uint32_t (*kxmodsim_heldPolicies_fn)(uint32_t*, uint32_t);

/* ---- data access ---- */

/* da_getAccessorDescriptor, any accessor: the size query reports the length of `queryName`
   plus 1 (0 when it is NULL); the fill writes `fillName` (a longer one than the query saw
   fails with -1074097935, as a name that grew between the calls) and `type`. Until set: "",
   "" and 0. */
void kxmodsim_setAccessorDescriptor(int32_t type, const char* queryName, const char* fillName);
typedef void (*kxmodsim_setAccessorDescriptor_fn)(int32_t, const char*, const char*);

/* ---- list mode ---- */

/* What every listmode_ session answers (ListModeFamily.cpp). listmode_getTraits writes
   `traitsWord` and `present` into the caller's record, or, with `fills` 0, succeeds and writes
   nothing. With `present` 0 every operation but getTraits, the two message functions and
   deployCompositeListModeScheme fails with 0xBFFA8710. Until set: 0x00000000FFFFFFFF, 1, 1. */
void kxmodsim_setListModeTraits(uint64_t traitsWord, int32_t present, int32_t fills);
typedef void (*kxmodsim_setListModeTraits_fn)(uint64_t, int32_t, int32_t);
/* What readStepInProgress, readIterationInProgress, readListIsDone and readIsFifoUnderflow
   give. Until set: 0, 0, 0, 0. */
void kxmodsim_setListModeProgress(uint64_t step, uint64_t iteration, int32_t done, int32_t underflow);
typedef void (*kxmodsim_setListModeProgress_fn)(uint64_t, uint64_t, int32_t, int32_t);
/* The next createConfigurationList of any session issues `ticket` (once), unless that session
   already has it; otherwise a session issues 0 first, then its largest ticket + 1. */
void kxmodsim_setListModeNextTicket(uint32_t ticket);
typedef void (*kxmodsim_setListModeNextTicket_fn)(uint32_t);

#ifdef __cplusplus
}  // extern "C"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kxmodsim {

// The control functions of one loaded build, looked up by dlsym on the library already in the
// process (RTLD_NOLOAD: a test never loads it itself unless it asks to).
struct Control {
  explicit Control(const char* library = "libkx6906hal.so", bool load = false) {
    handle = dlopen(library, RTLD_NOW | RTLD_GLOBAL | (load ? 0 : RTLD_NOLOAD));
    if (handle == nullptr) throw std::runtime_error(std::string(library) + " is not loaded");
    get(reset, "kxmodsim_reset");
    get(openHandles, "kxmodsim_openHandles");
    get(callCount, "kxmodsim_callCount");
    get(callsOf, "kxmodsim_callsOf");
    get(call, "kxmodsim_call");
    get(journalText, "kxmodsim_journalText");
    get(clearJournal, "kxmodsim_clearJournal");
    get(setJournal, "kxmodsim_setJournal");
    get(program, "kxmodsim_program");
    get(setOutput, "kxmodsim_setOutput");
    get(setContext, "kxmodsim_setContext");
    get(context, "kxmodsim_context");
    get(setClientID, "kxmodsim_setClientID");
    get(setText, "kxmodsim_setText");
    get(setSerialNumber, "kxmodsim_setSerialNumber");
    get(setConnectedDevices, "kxmodsim_setConnectedDevices");
    get(changeConnectedDevicesAfterCount, "kxmodsim_changeConnectedDevicesAfterCount");
    get(setFlashDevices, "kxmodsim_setFlashDevices");
    get(addPolicy, "kxmodsim_addPolicy");
    get(addContext, "kxmodsim_addContext");
    get(setHolder, "kxmodsim_setHolder");
    get(setClientDescriptor, "kxmodsim_setClientDescriptor");
    get(heldPolicies, "kxmodsim_heldPolicies");
    get(setAccessorDescriptor, "kxmodsim_setAccessorDescriptor");
    get(setListModeTraits, "kxmodsim_setListModeTraits");
    get(setListModeProgress, "kxmodsim_setListModeProgress");
    get(setListModeNextTicket, "kxmodsim_setListModeNextTicket");
  }
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  ~Control() { dlclose(handle); }  // drops only this reference

  // The journal, one string per line.
  std::vector<std::string> lines() const {
    std::string all(journalText(nullptr, 0), '\0');
    journalText(&all[0], all.size() + 1);
    std::vector<std::string> result;
    size_t start = 0;
    while (start < all.size()) {
      const size_t end = all.find('\n', start);
      result.push_back(all.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return result;
  }
  // The calls of one function as records.
  std::vector<kxmodsim_Call> callsNamed(const std::string& function) const {
    std::vector<kxmodsim_Call> result;
    const uint32_t n = callCount();
    for (uint32_t i = 0; i < n; ++i) {
      kxmodsim_Call c{};
      if (call(i, &c) == 0 && function == c.function) result.push_back(c);
    }
    return result;
  }

  void* handle = nullptr;
  kxmodsim_reset_fn reset = nullptr;
  kxmodsim_openHandles_fn openHandles = nullptr;
  kxmodsim_callCount_fn callCount = nullptr;
  kxmodsim_callsOf_fn callsOf = nullptr;
  kxmodsim_call_fn call = nullptr;
  kxmodsim_journalText_fn journalText = nullptr;
  kxmodsim_clearJournal_fn clearJournal = nullptr;
  kxmodsim_setJournal_fn setJournal = nullptr;
  kxmodsim_program_fn program = nullptr;
  kxmodsim_setOutput_fn setOutput = nullptr;
  kxmodsim_setContext_fn setContext = nullptr;
  kxmodsim_context_fn context = nullptr;
  kxmodsim_setClientID_fn setClientID = nullptr;
  kxmodsim_setText_fn setText = nullptr;
  kxmodsim_setSerialNumber_fn setSerialNumber = nullptr;
  kxmodsim_setConnectedDevices_fn setConnectedDevices = nullptr;
  kxmodsim_changeConnectedDevicesAfterCount_fn changeConnectedDevicesAfterCount = nullptr;
  kxmodsim_setFlashDevices_fn setFlashDevices = nullptr;
  kxmodsim_addPolicy_fn addPolicy = nullptr;
  kxmodsim_addContext_fn addContext = nullptr;
  kxmodsim_setHolder_fn setHolder = nullptr;
  kxmodsim_setClientDescriptor_fn setClientDescriptor = nullptr;
  kxmodsim_heldPolicies_fn heldPolicies = nullptr;
  kxmodsim_setAccessorDescriptor_fn setAccessorDescriptor = nullptr;
  kxmodsim_setListModeTraits_fn setListModeTraits = nullptr;
  kxmodsim_setListModeProgress_fn setListModeProgress = nullptr;
  kxmodsim_setListModeNextTicket_fn setListModeNextTicket = nullptr;

  // The policies held now.
  std::vector<uint32_t> held() const {
    std::vector<uint32_t> ids(heldPolicies(nullptr, 0));
    heldPolicies(ids.data(), static_cast<uint32_t>(ids.size()));
    return ids;
  }

 private:
  template <typename F>
  void get(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(handle, name));
    if (f == nullptr) throw std::runtime_error(std::string("no ") + name);
  }
};

}  // namespace kxmodsim
#endif

#endif
