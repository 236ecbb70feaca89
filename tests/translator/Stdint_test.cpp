// The stdint module's cases, run as one Lua script in a state with the module opened as the
// translator opens it, and the texts a u64 reads.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <string>

#include "translator/kxxlatorlua/LuaTranslator.h"

namespace {

lua_State* stateWithStdint() {
  lua_State* L = luaL_newstate();
  if (L == nullptr) return nullptr;
  luaL_openlibs(L);
  lua_pushcfunction(L, luaopen_stdint);
  lua_pushstring(L, "stdint");
  if (lua_pcall(L, 1, 0, 0) != 0) {
    lua_close(L);
    return nullptr;
  }
  return L;
}

TEST(Stdint, ScriptCases) {
  lua_State* L = stateWithStdint();
  ASSERT_NE(L, nullptr);
  const int rc = luaL_dofile(L, KXTEST_STDINT_SCRIPT);
  EXPECT_EQ(rc, 0) << lua_tostring(L, -1);
  lua_close(L);
}

// A u64 reads text as "%lu": decimal only, after optional white space and sign, up to the
// first character that is no digit; a negative text wraps as strtoul's does.
TEST(Stdint, U64ReadsTextAsDecimal) {
  lua_State* L = stateWithStdint();
  ASSERT_NE(L, nullptr);
  struct TextCase {
    const char* text;
    const char* result;  // tostring of the u64, or the start of the error message
  };
  const TextCase cases[] = {
      {"010", "10"},
      {"0x10", "0"},
      {"0X1f", "0"},
      {"0777", "777"},
      {" \t42", "42"},
      {"+7", "7"},
      {"12abc", "12"},
      {"-2", "18446744073709551614"},
      {"18446744073709551615", "18446744073709551615"},
      {"018446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "number out of range for a u64"},
      {"x10", "Unable to parse a number out of \"x10\""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    lua_getglobal(L, "tostring");
    lua_getglobal(L, "stdint");
    lua_getfield(L, -1, "u64");
    lua_remove(L, -2);
    lua_pushstring(L, c.text);
    // tostring(stdint.u64(text)), protected: the conversion may raise.
    const int rc = lua_pcall(L, 1, 1, 0);
    if (rc == 0) {
      lua_call(L, 1, 1);
    } else {
      lua_remove(L, -2);
    }
    const std::string result = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "<none>";
    lua_pop(L, 1);
    if (rc == 0) {
      EXPECT_EQ(result, c.result);
    } else {
      EXPECT_NE(result.find(c.result), std::string::npos) << result;
    }
  }
  lua_close(L);
}

}  // namespace
