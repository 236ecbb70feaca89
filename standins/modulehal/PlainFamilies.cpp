// Every name the system HAL binds exists in the stand-in: this file gives each one a weak
// default, (handle) -> programmed code, that the families with behaviour or with a declared
// signature (the other files of this folder) replace by their own definition. A name no
// family file models yet keeps this default.
#include "standins/modulehal/ModuleHalSim.h"
#include "system/binding/BindingNames.h"

using namespace kxmodsim;

#define KXMODSIM_DEFAULT(name) \
  KXMODSIM_API __attribute__((weak)) int32_t name(void* session) { return codeCall(#name, session); }
#define KXMODSIM_DEFAULTS(key, ns, Table, Interface, NAMES, alsoModule) NAMES(KXMODSIM_DEFAULT)
KXSYS_FAMILIES(KXMODSIM_DEFAULTS)
