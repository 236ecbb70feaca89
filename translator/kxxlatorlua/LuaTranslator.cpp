/*
 * Builds and drives the Lua translator: each record owns one Lua state, which setup fills with the
 * fixed libraries, the embedded scripts as preloaded modules and the environment set up by the
 * "kxxlatorlua" module. The description calls unpack langAde, run the named function of the global
 * kxxlatorlua_xlator table through scriptCallProtected and copy its string into the caller's
 * memory. createLuaTranslator allocates and sets up a record and hands out its base; destroy
 * closes the state and frees the record. Each failure becomes a status holding the Lua result code
 * and message.
 */
#include "translator/kxxlatorlua/LuaTranslator.h"

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <stdio.h>
#include <string.h>

#include <cstdint>
#include <new>

// The openers of Debian's LuaFileSystem and lua-cjson archives (their headers bring macros
// we do not want).
extern "C" int luaopen_lfs(lua_State* L);
extern "C" int luaopen_cjson(lua_State* L);

#include "platform/error/Codes.h"
#include "platform/error/JsonCursor.h"
#include "translator/kxxlator/TranslatorSite.h"

// Every Lua call that may raise runs inside lua_cpcall: an unprotected error would end the
// process through Lua's panic handler. The protected functions hold no object with a
// destructor, since Lua raises by longjmp.

namespace kxxlatorlua {

namespace {

// The name is passed to the opener as its argument and used as the package.loaded key.
struct Library {
  const char* name;
  lua_CFunction open;
};

// In this order; "" is the base library.
const Library kLibraries[] = {
    {"", luaopen_base},
    {LUA_LOADLIBNAME, luaopen_package},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_IOLIBNAME, luaopen_io},
    {LUA_OSLIBNAME, luaopen_os},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math},
    {LUA_DBLIBNAME, luaopen_debug},
    {"lfs", luaopen_lfs},
    {"stdint", luaopen_stdint},
    {"cjson", luaopen_cjson},
    {"kxxlatorluautils", luaopen_kxxlatorluautils},
};

// Reads the error object on top of the stack without popping it; lua_tostring also turns a number
// message into text.
const char* messageOf(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  return message != nullptr ? message : "(error object is not a string)";
}

// -52003 with the Lua result and message, then our own debug member (extended by `more`).
template <class More>
void setLuaError(kxerr_Status& status, int rc, const char* message, const char* debug, More&& more) {
  if (!kxerr_setCodeWithLocation(&status, kxapalerr_softwareFaultAPALInternalUseOnly,
                                 KXXLATOR_SITE("kxxlatorlua", kxapalerr_softwareFaultAPALInternalUseOnly),
                                 nullptr))
    return;
  kxerr::JsonCursor at = kxerr::detailCursor(status);
  at.openObject("internal_error").addString("api", "lua").addInt("code", rc);
  if (message != nullptr) at.addString("string", message);
  at.close().openObject("kxxlatorlua_debug").addString("debug", debug);
  more(at);
  at.close();
}
void setLuaError(kxerr_Status& status, int rc, const char* message, const char* debug) {
  setLuaError(status, rc, message, debug, [](kxerr::JsonCursor&) {});
}

// ---- set-up ----

extern "C" int openLibraryProtected(lua_State* L) {
  // lua_cpcall passes its pointer as a light userdata at index 1.
  const Library* library = static_cast<const Library*>(lua_touserdata(L, 1));
  lua_pushcfunction(L, library->open);
  lua_pushstring(L, library->name);
  // The opener is called as luaL_openlibs calls it, with its name as the only argument; its one
  // return value stays on top for the checks below.
  lua_call(L, 1, 1);
  // Openers that only return their table (lua-cjson) become loadable by require as well.
  if (library->name[0] != '\0' && lua_istable(L, -1)) {
    lua_getglobal(L, LUA_LOADLIBNAME);
    if (lua_istable(L, -1)) {
      lua_getfield(L, -1, "loaded");
      lua_getfield(L, -1, library->name);
      if (lua_isnil(L, -1)) {
        // The stack holds the opener's table, package, package.loaded and nil; -4 is the opener's
        // table, stored as loaded[name] so require finds it without searching.
        lua_pushvalue(L, -4);
        lua_setfield(L, -3, library->name);
      }
      lua_pop(L, 2);
    }
    lua_pop(L, 1);
  }
  // luaopen_package returns the package table, which is therefore at -1 for the edits below.
  if (library->open == luaopen_package) {
    // No compiled extension modules: no loadlib, and only the preload and Lua searchers.
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_getfield(L, -1, "loaders");
    // Entries are cleared from the end down to index 3 so the array never has a hole; in Lua 5.1
    // this keeps entry 1 (preload) and entry 2 (the Lua file searcher), and entry 2 is replaced
    // next.
    for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
      lua_pushnil(L);
      lua_rawseti(L, -2, i);
    }
    // Script files only from where trusted users alone can change them; it reads
    // package.path from its environment, as the standard searcher does.
    lua_pushcfunction(L, loadTrustedScript);
    // The package table, now two slots below the copy, becomes the searcher's environment, where
    // loadTrustedScript finds package.path.
    lua_pushvalue(L, -3);
    lua_setfenv(L, -2);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 1);
  }
  return 0;
}

struct PreloadCall {
  int result;
};

extern "C" int preloadProtected(lua_State* L) {
  PreloadCall* call = static_cast<PreloadCall*>(lua_touserdata(L, 1));
  call->result = preloadEmbeddedScripts(L);
  // The result is stored before raising because lua_cpcall reports any raised error as LUA_ERRRUN,
  // while setup reports the compile result.
  if (call->result != 0) return lua_error(L);  // carries the message on top
  return 0;
}

struct SetupCall {
  const char* name;
  const char* registrationInfo;
};

extern "C" int setupProtected(lua_State* L) {
  const SetupCall* call = static_cast<const SetupCall*>(lua_touserdata(L, 1));
  // require runs before kxxlatorlua_setupEnv is looked up, so that global must exist once the
  // module has loaded.
  lua_getglobal(L, "require");
  lua_pushstring(L, "kxxlatorlua");
  lua_call(L, 1, 0);
  lua_getglobal(L, "kxxlatorlua_setupEnv");
  lua_pushstring(L, call->name);  // NULL pushes nil
  lua_pushstring(L, call->registrationInfo);
  lua_call(L, 2, 0);
  // Set only after setupEnv returned, so scripts running during setupEnv cannot call it as a
  // global yet.
  lua_register(L, "kxmxl_unmapErrorCode", kxmxl_unmapErrorCode);
  return 0;
}

// ---- calls into the translator script ----

struct ScriptCall {
  const char* function;
  int32_t code;
  const char* errorJson;
  const char* format;
  uint32_t lang;
  uint32_t ade;
  kxxlator::Allocator allocator;
  void* context;
  kxerr_Status* status;
  bool dynamic;     // getDynamicDesc(errorJson, lang, ade, format), else getStaticDesc(code, lang, ade)
  int innerResult;  // result of the script's own protected call
  bool isNumber;    // the script answered with a number
  lua_Number number;
  // Caller-allocated copy of the script's string; it stays NULL when a number came back or the
  // copy failed.
  char* text;
};

extern "C" int scriptCallProtected(lua_State* L) {
  ScriptCall* call = static_cast<ScriptCall*>(lua_touserdata(L, 1));
  // 0 tells lua_pcall to use no message handler; when kxxlatorlua_errHandler is a function, its
  // stack index is used instead.
  int handler = 0;
  lua_getglobal(L, "kxxlatorlua_errHandler");
  if (lua_isfunction(L, -1)) {
    handler = lua_gettop(L);
  } else {
    lua_pop(L, 1);
  }
  lua_getglobal(L, "kxxlatorlua_xlator");
  lua_getfield(L, -1, call->function);
  // The table is removed so that the function sits directly below its arguments.
  lua_remove(L, -2);
  if (call->dynamic) {
    lua_pushstring(L, call->errorJson);  // NULL pushes nil
  } else {
    lua_pushinteger(L, call->code);
  }
  lua_pushinteger(L, static_cast<lua_Integer>(call->lang));
  lua_pushinteger(L, static_cast<lua_Integer>(call->ade));
  if (call->dynamic) lua_pushstring(L, call->format);
  const int arguments = call->dynamic ? 4 : 3;
  // One result is requested, so a script that returns nothing yields nil.
  call->innerResult = lua_pcall(L, arguments, 1, handler);
  // The script's error is raised again with its message so that lua_cpcall fails and runScript can
  // report it; innerResult keeps the exact code.
  if (call->innerResult != 0) return lua_error(L);
  // lua_isnumber also accepts a string convertible to a number, so such a string is taken as a
  // code too.
  if (call->dynamic && lua_isnumber(L, -1)) {
    call->isNumber = true;
    call->number = lua_tonumber(L, -1);
    return 0;
  }
  size_t length = 0;
  // Any result that is neither a string nor a number becomes an empty description; a number from
  // getStaticDesc is turned into its text by lua_tolstring.
  const char* text = lua_isstring(L, -1) ? lua_tolstring(L, -1, &length) : "";
  // When the copy fails it returns NULL with the error in the caller's status, and the protected
  // call still ends normally.
  call->text = kxxlator::copyToCallerMemory(text, length, call->allocator, call->context, call->status);
  return 0;
}

// Runs the call; false with the Lua result and message in the status detail.
bool runScript(lua_State* L, ScriptCall& call, const char* debug) {
  const int rc = lua_cpcall(L, scriptCallProtected, &call);
  if (rc == 0) return true;
  // A script error that was raised again makes lua_cpcall return LUA_ERRRUN, so innerResult is
  // preferred when set, keeping a code such as LUA_ERRMEM from the script's own call.
  setLuaError(*call.status, call.innerResult != 0 ? call.innerResult : rc, messageOf(L), debug);
  // The message is popped so repeated calls do not grow the state's stack.
  lua_pop(L, 1);
  return false;
}

// Valid because base is the first member of LuaTranslator, so the translator's address is the
// record's.
LuaTranslator* self(kxxlator::Translator* translator) { return reinterpret_cast<LuaTranslator*>(translator); }

}  // namespace

int preloadEmbeddedScripts(lua_State* L) {
  lua_getglobal(L, LUA_LOADLIBNAME);
  lua_getfield(L, -1, "preload");
  lua_remove(L, -2);
  // The absolute index is kept because failure messages pile up above the preload table during the
  // loop.
  const int preload = lua_gettop(L);
  int result = 0;
  for (unsigned i = 0; i < embeddedScriptCount; ++i) {
    const EmbeddedScript& script = embeddedScripts[i];
    const char* dot = strrchr(script.fileName, '.');
    if (dot == nullptr || (strcmp(dot, ".lua") != 0 && strcmp(dot, ".luac") != 0)) continue;
    char chunkName[256];
    // The "@" prefix makes Lua treat the chunk name as a file name in its messages.
    snprintf(chunkName, sizeof chunkName, "@%s", script.fileName);
    const int rc = luaL_loadbuffer(L, script.text, script.size, chunkName);
    if (rc != 0) {
      fprintf(stderr, "ERROR: Failed to load \"%s\": %s\n", script.fileName, messageOf(L));
      // Only the last failure's message stays on the stack, for the report.
      if (result != 0) lua_remove(L, -2);
      result = rc;
      continue;
    }
    char moduleName[256];
    // The module name is the file name up to its last dot, so "kxxlatorlua.lua" registers as
    // "kxxlatorlua"; snprintf cuts names beyond 255 characters.
    snprintf(moduleName, sizeof moduleName, "%.*s", static_cast<int>(dot - script.fileName), script.fileName);
    // lua_setfield pops the compiled chunk, so a success leaves the stack as it was.
    lua_setfield(L, preload, moduleName);
  }
  return result;
}

void LuaTranslator::setup(const char* name, const char* registrationInfo, kxerr_Status& status) {
  // The function table is filled and state cleared first, so destroy works on a record whose setup
  // stopped part-way.
  base = kxxlator::Translator{kxxlator::kTranslatorStructSize, &LuaTranslator::destroy,
                              &LuaTranslator::getStaticDesc, &LuaTranslator::getDynamicDesc};
  state = nullptr;
  lua_State* L = luaL_newstate();
  if (L == nullptr) {
    if (kxerr_setCodeWithLocation(&status, kxapalerr_memoryFull,
                                  KXXLATOR_SITE("kxxlatorlua", kxapalerr_memoryFull), nullptr)) {
      kxerr::detailCursor(status)
          .openObject("kxxlatorlua_debug")
          .addString("debug", "failed to create lua state")
          .close();
    }
    return;
  }
  // Libraries open in kLibraries order; with package second, every later library that returns a
  // table is recorded in package.loaded.
  for (const Library& library : kLibraries) {
    const int rc = lua_cpcall(L, openLibraryProtected, const_cast<Library*>(&library));
    if (rc != 0) {
      setLuaError(status, rc, messageOf(L), "failed to load lua lib",
                  [&](kxerr::JsonCursor& at) { at.addString("lib", library.name); });
      lua_close(L);
      return;
    }
  }
  PreloadCall preload{0};
  if (lua_cpcall(L, preloadProtected, &preload) != 0) {
    // preload.result is nonzero only for a compile failure; any other failure is reported as
    // LUA_ERRRUN.
    setLuaError(status, preload.result != 0 ? preload.result : LUA_ERRRUN, messageOf(L),
                "failed to add embedded modules to preload table");
    lua_close(L);
    return;
  }
  SetupCall call{name, registrationInfo};
  const int rc = lua_cpcall(L, setupProtected, &call);
  if (rc != 0) {
    setLuaError(status, rc, messageOf(L), "lua setupEnv failed", [&](kxerr::JsonCursor& at) {
      if (name != nullptr) at.addString("name", name);
      if (registrationInfo != nullptr) at.addString("registrationInfo", registrationInfo);
    });
    lua_close(L);
    return;
  }
  // state is set only after every step succeeded; after each earlier return it stays NULL and the
  // Lua state is already closed.
  state = L;
}

void LuaTranslator::destroy(kxxlator::Translator* translator) {
  if (translator == nullptr) return;
  LuaTranslator* record = self(translator);
  if (record->state != nullptr) lua_close(record->state);
  // The record must come from new, as createLuaTranslator makes it.
  delete record;
}

char* LuaTranslator::getStaticDesc(kxxlator::Translator* translator, int32_t code, uint32_t langAde,
                                   kxxlator::Allocator allocator, void* context, kxerr_Status* status) {
  if (status == nullptr || status->code < 0 || translator == nullptr) return nullptr;
  ScriptCall call{};
  call.function = "getStaticDesc";
  call.code = code;
  // langAde holds the language in bits 0-7 and ade in bits 8-11: 0x0201 gives lang 1 and ade 2;
  // higher bits are ignored.
  call.lang = langAde & 0xFFu;
  call.ade = (langAde >> 8) & 0xFu;
  call.allocator = allocator;
  call.context = context;
  call.status = status;
  // A false return leaves the Lua error in status; after a success text may still be NULL if the
  // copy failed.
  if (!runScript(self(translator)->state, call, "failed to get static desc")) return nullptr;
  return call.text;
}

char* LuaTranslator::getDynamicDesc(kxxlator::Translator* translator, const char* errorJson, uint32_t langAde,
                                    const char* format, kxxlator::Allocator allocator, void* context,
                                    kxerr_Status* status) {
  if (status == nullptr || status->code < 0 || translator == nullptr) return nullptr;
  ScriptCall call{};
  call.function = "getDynamicDesc";
  call.dynamic = true;
  call.errorJson = errorJson;
  call.format = format;
  call.lang = langAde & 0xFFu;
  call.ade = (langAde >> 8) & 0xFu;
  call.allocator = allocator;
  call.context = context;
  call.status = status;
  if (!runScript(self(translator)->state, call, "failed to get dynamic desc")) return nullptr;
  if (!call.isNumber) return call.text;
  // A number that is no 32-bit code is a fault of the script.
  const bool fits = call.number >= INT32_MIN && call.number <= INT32_MAX;
  const int32_t code = fits ? static_cast<int32_t>(call.number) : kxapalerr_softwareFaultAPALInternalUseOnly;
  // A code of 0 records nothing, so the call returns NULL with status unchanged; any other code is
  // set with this site.
  if (code != 0 && kxerr_setCodeWithLocation(status, code, KXXLATOR_SITE("kxxlatorlua", code), nullptr)) {
    kxerr::detailCursor(*status)
        .openObject("kxxlatorlua_debug")
        .addString("debug", "failed to get dynamic desc")
        .close();
  }
  return nullptr;
}

kxxlator::Translator* createLuaTranslator(const char* name, const char* registrationInfo,
                                          kxerr_Status* status) {
  // An error already in status means no translator is made.
  if (status == nullptr || status->code < 0) return nullptr;
  LuaTranslator* record = new (std::nothrow) LuaTranslator;
  if (record == nullptr) return nullptr;
  record->setup(name, registrationInfo, *status);
  // setup has already closed its Lua state on failure, so only the record is freed here.
  if (status->code < 0) {
    delete record;
    return nullptr;
  }
  // The address of base equals the record's, which destroy and the description calls rely on when
  // they cast back.
  return &record->base;
}

}  // namespace kxxlatorlua
