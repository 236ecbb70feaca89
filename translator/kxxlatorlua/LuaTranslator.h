// The translator registered as "mxlator_kx7402HAL": one Lua 5.1 state per translator, with
// fixed libraries and the embedded scripts, answering through the translator script.
#pragma once

#include <cstdint>

#include "platform/base/StatusString.h"
#include "translator/kxxlator/Translator.h"

struct lua_State;

namespace kxxlatorlua {

// {"kxxlatorlua_xlator":"mxlator","kxxlatorlua_settings":{...}}, built at load.
extern kxhtl::StatusString registrationInfoText;

struct LuaTranslator {
  kxxlator::Translator base;  // first, so the record's address is the translator's
  lua_State* state;           // NULL until set-up succeeded

  // Status chaining throughout; on failure the state is closed again.
  void setup(const char* name, const char* registrationInfo, kxerr_Status& status);

  static void destroy(kxxlator::Translator* self);
  static char* getStaticDesc(kxxlator::Translator* self, int32_t code, uint32_t langAde,
                             kxxlator::Allocator allocator, void* context, kxerr_Status* status);
  static char* getDynamicDesc(kxxlator::Translator* self, const char* errorJson, uint32_t langAde,
                              const char* format, kxxlator::Allocator allocator, void* context,
                              kxerr_Status* status);
};

kxxlator::Translator* createLuaTranslator(const char* name, const char* registrationInfo,
                                          kxerr_Status* status);

// Puts every embedded script whose name ends in ".lua" or ".luac" into package.preload;
// 0, or the last compile result when one failed (with its message on top of the stack).
int preloadEmbeddedScripts(lua_State* state);

struct EmbeddedScript {
  const char* fileName;
  const char* text;
  unsigned long size;
};
extern const EmbeddedScript embeddedScripts[];
extern const unsigned embeddedScriptCount;

}  // namespace kxxlatorlua

extern "C" {
// The module "stdint": 64-bit integers i64 and u64.
int luaopen_stdint(lua_State* state);
// The module "kxxlatorluautils": paths, language directories and error files for the scripts.
int luaopen_kxxlatorluautils(lua_State* state);
// Returns its integer argument as a signed 32-bit value; this library maps no codes.
int kxmxl_unmapErrorCode(lua_State* state);
// The searcher of package.path in package.loaders: loads a script file only when trusted
// users alone can change it, and fails naming the file and the reason otherwise. Its
// environment must be the package table.
int loadTrustedScript(lua_State* state);
}
