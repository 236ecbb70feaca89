// Exact 64-bit integers for the scripts: i64 (signed) and u64 (unsigned), each a full
// userdata of 8 bytes with its own metatable. Lua raises by longjmp, so nothing here holds
// an object with a destructor.
#include <errno.h>
#include <inttypes.h>
#include <lauxlib.h>
#include <lua.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "translator/kxxlatorlua/LuaTranslator.h"

namespace {

constexpr const char kI64[] = "i64";
constexpr const char kU64[] = "u64";

constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

struct Traits {
  const char* name;
  bool isSigned;
};
constexpr Traits kSigned{kI64, true};
constexpr Traits kUnsigned{kU64, false};

uint64_t* push(lua_State* L, const Traits& t, uint64_t value) {
  uint64_t* slot = static_cast<uint64_t*>(lua_newuserdata(L, sizeof(uint64_t)));
  *slot = value;
  luaL_getmetatable(L, t.name);
  lua_setmetatable(L, -2);
  return slot;
}

// A number truncated toward zero; NaN, infinities and values the type cannot hold are
// refused (a u64 also takes negative values down to -2^63, as their two's complement).
uint64_t fromNumber(lua_State* L, const Traits& t, lua_Number x) {
  const double truncated = trunc(x);
  if (t.isSigned) {
    if (!(truncated >= -kTwo63 && truncated < kTwo63)) luaL_error(L, "number out of range for an i64");
    return static_cast<uint64_t>(static_cast<int64_t>(truncated));
  }
  if (!(truncated >= -kTwo63 && truncated < kTwo64)) luaL_error(L, "number out of range for a u64");
  if (truncated < 0) return static_cast<uint64_t>(static_cast<int64_t>(truncated));
  return static_cast<uint64_t>(truncated);
}

// An i64 reads text as "%li" does (decimal, 0x hexadecimal or leading-0 octal), a u64 as
// "%lu" does (decimal only: "010" is ten, and "0x10" reads as 0); a value the type cannot
// hold is refused rather than clamped.
uint64_t fromString(lua_State* L, const Traits& t, const char* text) {
  char* end = nullptr;
  errno = 0;
  const uint64_t value =
      t.isSigned ? static_cast<uint64_t>(strtoll(text, &end, 0)) : strtoull(text, &end, 10);
  if (end == text) luaL_error(L, "Unable to parse a number out of \"%s\"", text);
  if (errno == ERANGE)
    luaL_error(L, "number out of range for a%s %s: \"%s\"", t.isSigned ? "n" : "", t.name, text);
  return value;
}

int construct(lua_State* L, const Traits& t) {
  uint64_t value = 0;
  if (lua_gettop(L) == 1) {
    switch (lua_type(L, 1)) {
      case LUA_TNUMBER:
        value = fromNumber(L, t, lua_tonumber(L, 1));
        break;
      case LUA_TSTRING:
        value = fromString(L, t, lua_tostring(L, 1));
        break;
      default:
        return luaL_error(L, "%s constructor arg must be a number or a string", t.name);
    }
  }
  push(L, t, value);
  return 1;
}

// An operand: a number converted as the constructor does, or a userdata of exactly this type.
uint64_t operand(lua_State* L, const Traits& t, int index) {
  if (lua_type(L, index) == LUA_TNUMBER) return fromNumber(L, t, lua_tonumber(L, index));
  if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
    luaL_getmetatable(L, t.name);
    const bool own = lua_rawequal(L, -1, -2) != 0;
    luaL_getmetatable(L, t.isSigned ? kU64 : kI64);
    const bool other = lua_rawequal(L, -1, -3) != 0;
    lua_pop(L, 3);
    if (own) return *static_cast<uint64_t*>(lua_touserdata(L, index));
    if (other) luaL_typerror(L, index, t.name);
  }
  luaL_error(L, "Can't get a %s from argument", t.name);
  return 0;
}

uint64_t self(lua_State* L, const Traits& t) {
  return *static_cast<uint64_t*>(luaL_checkudata(L, 1, t.name));
}

template <const Traits& T>
int add(lua_State* L) {
  const uint64_t a = operand(L, T, 1), b = operand(L, T, 2);
  push(L, T, a + b);
  return 1;
}
template <const Traits& T>
int sub(lua_State* L) {
  const uint64_t a = operand(L, T, 1), b = operand(L, T, 2);
  push(L, T, a - b);
  return 1;
}
template <const Traits& T>
int mul(lua_State* L) {
  const uint64_t a = operand(L, T, 1), b = operand(L, T, 2);
  push(L, T, a * b);
  return 1;
}
template <const Traits& T>
int divide(lua_State* L) {
  const uint64_t a = operand(L, T, 1), b = operand(L, T, 2);
  if (b == 0) return luaL_error(L, "%s division by zero", T.name);
  if (!T.isSigned) {
    push(L, T, a / b);
    return 1;
  }
  const int64_t sa = static_cast<int64_t>(a), sb = static_cast<int64_t>(b);
  if (sa == INT64_MIN && sb == -1) return luaL_error(L, "i64 division overflows");
  push(L, T, static_cast<uint64_t>(sa / sb));
  return 1;
}
template <const Traits& T>
int mod(lua_State* L) {
  const uint64_t a = operand(L, T, 1), b = operand(L, T, 2);
  if (b == 0) return luaL_error(L, "%s remainder by zero", T.name);
  if (!T.isSigned) {
    push(L, T, a % b);
    return 1;
  }
  const int64_t sa = static_cast<int64_t>(a), sb = static_cast<int64_t>(b);
  // The smallest value by -1 leaves no remainder, and the machine's division would trap.
  push(L, T, sb == -1 ? 0 : static_cast<uint64_t>(sa % sb));
  return 1;
}
template <const Traits& T>
int unm(lua_State* L) {
  push(L, T, 0 - operand(L, T, 1));
  return 1;
}
template <const Traits& T>
int eq(lua_State* L) {
  lua_pushboolean(L, operand(L, T, 1) == operand(L, T, 2));
  return 1;
}
template <const Traits& T>
int lt(lua_State* L) {
  const uint64_t a = operand(L, T, 1), b = operand(L, T, 2);
  lua_pushboolean(L, T.isSigned ? static_cast<int64_t>(a) < static_cast<int64_t>(b) : a < b);
  return 1;
}
template <const Traits& T>
int tostring(lua_State* L) {
  const uint64_t value = self(L, T);
  char text[32];
  const int n = T.isSigned ? snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(value))
                           : snprintf(text, sizeof text, "%" PRIu64, value);
  if (n < 0 || n >= static_cast<int>(sizeof text))
    return luaL_error(L, "Failed to convert %s to string", T.name);
  lua_pushlstring(L, text, static_cast<size_t>(n));
  return 1;
}
template <const Traits& T>
int hexstring(lua_State* L) {
  const uint64_t value = self(L, T);
  char text[32];
  const int n = snprintf(text, sizeof text, "%" PRIx64, value);
  if (n < 0 || n >= static_cast<int>(sizeof text))
    return luaL_error(L, "Failed to print hex value of %s", T.name);
  lua_pushlstring(L, text, static_cast<size_t>(n));
  return 1;
}

template <const Traits& T>
void newMetatable(lua_State* L) {
  const luaL_Reg methods[] = {
      {"__tostring", tostring<T>}, {"__add", add<T>},    {"__sub", sub<T>},
      {"__mul", mul<T>},           {"__div", divide<T>}, {"__mod", mod<T>},
      {"__unm", unm<T>},           {"__eq", eq<T>},      {"__lt", lt<T>},
      {nullptr, nullptr},
  };
  luaL_newmetatable(L, T.name);
  luaL_register(L, nullptr, methods);
  lua_newtable(L);
  lua_pushcfunction(L, hexstring<T>);
  lua_setfield(L, -2, "hexstring");
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

int newU64(lua_State* L) { return construct(L, kUnsigned); }
int newI64(lua_State* L) { return construct(L, kSigned); }

}  // namespace

extern "C" int luaopen_stdint(lua_State* L) {
  newMetatable<kSigned>(L);
  newMetatable<kUnsigned>(L);
  const luaL_Reg constructors[] = {{"u64", newU64}, {"i64", newI64}, {nullptr, nullptr}};
  luaL_register(L, "stdint", constructors);
  return 1;
}
