// The native functions the scripts may call: module "kxxlatorluautils" and the global
// kxmxl_unmapErrorCode. Each works with a private status; a failure becomes a Lua error
// whose message is that status's JSON detail.
//
// Lua raises by longjmp, which must not cross a frame holding objects with destructors: the
// work happens in plain functions that hand back a malloc'd outcome, and only the thin
// lua_CFunction around them touches the Lua stack.
#include <lauxlib.h>
#include <lua.h>
#include <stdlib.h>
#include <string.h>

#include "platform/error/Codes.h"
#include "platform/error/JsonCursor.h"
#include "platform/paths/StandardPaths.h"
#include "translator/kxxlator/TranslatorSite.h"
#include "translator/kxxlator/krErrorsParser.h"
#include "translator/kxxlatorlua/LuaTranslator.h"

namespace kxxlatorlua {

namespace {

enum class OutcomeKind { text, nil, error };

// malloc'd text (or NULL for nil); freed by deliver().
struct Outcome {
  OutcomeKind kind;
  char* text;
  size_t length;
};

Outcome copyOut(OutcomeKind kind, const char* text, size_t length) {
  Outcome out{kind, static_cast<char*>(malloc(length + 1)), length};
  if (out.text == nullptr) return Outcome{OutcomeKind::error, nullptr, 0};
  memcpy(out.text, text, length);
  out.text[length] = '\0';
  return out;
}

// The result text, nil, or the status's JSON as an error; releases the status.
Outcome finish(kxerr_Status& status, const kxhtl::StatusString* result) {
  Outcome out;
  if (status.code < 0) {
    const char* json = status.json != nullptr ? status.json : "{}";
    out = copyOut(OutcomeKind::error, json, strlen(json));
  } else if (result == nullptr) {
    out = Outcome{OutcomeKind::nil, nullptr, 0};
  } else {
    out = copyOut(OutcomeKind::text, result->c_str(), result->size());
  }
  kxerr::releaseStatus(status);
  return out;
}

// Pushes the outcome (raising for an error) and frees it.
int deliver(lua_State* L, Outcome out) {
  if (out.kind == OutcomeKind::nil) {
    lua_pushnil(L);
    return 1;
  }
  if (out.text == nullptr) return luaL_error(L, "out of memory");
  lua_pushlstring(L, out.text, out.length);
  free(out.text);
  if (out.kind == OutcomeKind::error) return lua_error(L);
  return 1;
}

Outcome lookupVariableText(const char* name) {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString value;
  const kxsysq::PathVariable* variable = kxsysq::findPathVariable(name);
  if (variable != nullptr) variable->expand(value, status);
  return finish(status, &value);
}

Outcome expandPathText(const char* path) {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString work;
  work.assign(path, status);
  // Scanning resumes after each inserted value: a value holding '$' is not expanded
  // again, so a shared directory such as "/x/$_kxShared32Dir/" cannot loop forever.
  size_t from = 0;
  while (status.code >= 0 && !work.empty()) {
    const char* text = work.c_str();
    const char* dollar = strchr(text + from, '$');
    if (dollar == nullptr) break;
    const char* slash = strchr(dollar, '/');
    if (slash == nullptr) {
      if (kxerr_setCodeWithLocation(&status, kxapalerr_invalidParameter,
                                    KXXLATOR_SITE("kxxlatormgr", kxapalerr_invalidParameter), nullptr)) {
        kxerr::detailCursor(status)
            .openObject("kxxlator_debug")
            .addString("kxxlatordll", "plugin dll path invalid")
            .addString("dllPath", work.c_str())
            .close();
      }
      break;
    }
    kxhtl::StatusString name;
    name.assignRange(dollar + 1, slash, status);
    kxhtl::StatusString value;
    const kxsysq::PathVariable* variable = kxsysq::findPathVariable(name.c_str());
    if (variable != nullptr) variable->expand(value, status);
    kxhtl::StatusString expanded;
    expanded.assignRange(text, dollar, status);
    expanded.append(value.c_str(), status);
    from = expanded.size();
    expanded.append(slash, status);
    if (status.code < 0) break;
    work.swap(expanded);
  }
  return finish(status, &work);
}

Outcome languageDirectoryText(uint32_t language) {
  kxerr_Status status = kxerr::freshStatus();
  const char* directory = kxxlator::krErrorsParser::languageToDirectory(language, status);
  kxhtl::StatusString text;
  text.assign(directory, status);
  return finish(status, &text);
}

Outcome errorsDirDescription(const char* errorsDir, int32_t code, uint32_t language) {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString description;
  kxxlator::krErrorsParser::findDescriptionInErrorsDir(errorsDir, code, language, description, status);
  return finish(status, description.empty() ? nullptr : &description);
}

Outcome dirDescription(const char* directory, int32_t code) {
  kxerr_Status status = kxerr::freshStatus();
  kxhtl::StatusString description;
  kxxlator::krErrorsParser::findDescriptionInDir(directory, code, description, status);
  return finish(status, description.empty() ? nullptr : &description);
}

// Codes and language indexes travel as Lua numbers; their low 32 bits are meant.
int32_t checkInt32(lua_State* L, int index) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(luaL_checkinteger(L, index))));
}

int mbsToUtf8(lua_State* L) {
  luaL_checklstring(L, 2, nullptr);  // texts are UTF-8 already
  lua_pushvalue(L, 2);
  return 1;
}

int lookupVariable(lua_State* L) {
  luaL_checkstring(L, 1);
  const char* name = luaL_checkstring(L, 2);
  return deliver(L, lookupVariableText(name));
}

int expandPath(lua_State* L) {
  luaL_checkstring(L, 1);
  const char* path = luaL_checkstring(L, 2);
  return deliver(L, expandPathText(path));
}

int convertLangToDir(lua_State* L) {
  const uint32_t language = static_cast<uint32_t>(checkInt32(L, 1));
  return deliver(L, languageDirectoryText(language));
}

int findErrorDescriptionFromErrorsDir(lua_State* L) {
  const char* errorsDir = luaL_checkstring(L, 1);
  const int32_t code = checkInt32(L, 2);
  const uint32_t language = static_cast<uint32_t>(checkInt32(L, 3));
  return deliver(L, errorsDirDescription(errorsDir, code, language));
}

// Also serves findErrorDescriptionFromFile: the path is scanned as a directory.
int findErrorDescriptionFromDir(lua_State* L) {
  const char* directory = luaL_checkstring(L, 1);
  const int32_t code = checkInt32(L, 2);
  return deliver(L, dirDescription(directory, code));
}

const luaL_Reg kUtilities[] = {
    {"mbsToUtf8", mbsToUtf8},
    {"lookupVariable", lookupVariable},
    {"expandPath", expandPath},
    {"convertLangToDir", convertLangToDir},
    {"findErrorDescriptionFromErrorsDir", findErrorDescriptionFromErrorsDir},
    {"findErrorDescriptionFromDir", findErrorDescriptionFromDir},
    {"findErrorDescriptionFromFile", findErrorDescriptionFromDir},
    {nullptr, nullptr},
};

}  // namespace

}  // namespace kxxlatorlua

extern "C" int luaopen_kxxlatorluautils(lua_State* L) {
  luaL_register(L, "kxxlatorluautils", kxxlatorlua::kUtilities);
  return 1;
}

extern "C" int kxmxl_unmapErrorCode(lua_State* L) {
  lua_pushinteger(L, kxxlatorlua::checkInt32(L, 1));
  return 1;
}
