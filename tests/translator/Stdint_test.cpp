// The stdint module's cases, run as one Lua script in a state with the module opened as the
// translator opens it.
#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "translator/kxxlatorlua/LuaTranslator.h"

namespace {

TEST(Stdint, ScriptCases) {
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  luaL_openlibs(L);
  lua_pushcfunction(L, luaopen_stdint);
  lua_pushstring(L, "stdint");
  ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
  const int rc = luaL_dofile(L, KXTEST_STDINT_SCRIPT);
  EXPECT_EQ(rc, 0) << lua_tostring(L, -1);
  lua_close(L);
}

}  // namespace
