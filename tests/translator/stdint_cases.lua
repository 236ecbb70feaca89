-- Cases of the stdint module; each failure names its line.
local i64, u64 = stdint.i64, stdint.u64

local function raises(pattern, f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok, "expected an error matching: " .. pattern)
  assert(string.find(tostring(err), pattern, 1, true), "expected '" .. pattern .. "', got: " .. tostring(err))
end

local max = u64("18446744073709551615")
local i64min = i64("-9223372036854775808")

-- Construction and text.
assert(tostring(max) == "18446744073709551615")
assert(max:hexstring() == "ffffffffffffffff")
assert(i64(-1):hexstring() == "ffffffffffffffff")
assert(i64(255):hexstring() == "ff")
assert(tostring(i64("0x10")) == "16")
assert(tostring(i64("-010")) == "-8")
assert(tostring(i64(-2.9)) == "-2", "numbers truncate toward zero")
assert(tostring(u64(-1)) == "18446744073709551615", "a negative number gives its two's complement")
assert(tostring(u64(2 ^ 63)) == "9223372036854775808")
assert(tostring(u64(2 ^ 64 - 2 ^ 11)) == "18446744073709549568")
assert(tostring(i64(-2 ^ 63)) == "-9223372036854775808")
assert(tostring(u64("-1")) == "18446744073709551615")
assert(tostring(i64()) == "0" and tostring(i64(1, 2)) == "0")
assert(tostring(u64()) == "0" and tostring(u64(1, 2)) == "0")
raises('Unable to parse a number out of "abc"', i64, "abc")
raises('Unable to parse a number out of ""', u64, "")
raises("i64 constructor arg must be a number or a string", i64, true)
raises("u64 constructor arg must be a number or a string", u64, {})
raises("i64 constructor arg must be a number or a string", i64, nil)

-- NaN, infinities and numbers outside the type are refused, in constructors and operands.
for _, x in ipairs({ 0 / 0, 1 / 0, -1 / 0, 2 ^ 63, -2 ^ 63 - 2 ^ 11 }) do
  raises("out of range for an i64", i64, x)
end
for _, x in ipairs({ 0 / 0, 1 / 0, -1 / 0, 2 ^ 64, -2 ^ 64 }) do
  raises("out of range for a u64", u64, x)
end
raises("out of range for an i64", function() return i64(1) + 2 ^ 63 end)
raises("out of range for a u64", function() return 0 / 0 * u64(1) end)
raises("out of range for an i64", i64, "9223372036854775808")
raises("out of range for a u64", u64, "18446744073709551616")

-- Arithmetic wraps in 64 bits, in the type of the metatable.
assert(u64(1) - u64(2) == max)
assert(u64(5) + 7 == u64(12) and 7 + u64(5) == u64(12))
assert(tostring(u64(3) * u64(4)) == "12")
assert(i64("9223372036854775807") + 1 == i64min)
assert(-i64min == i64min)
assert(tostring(-u64(1)) == "18446744073709551615")
assert(tostring(i64(-7) % i64(2)) == "-1")
assert(tostring(i64(-7) / i64(2)) == "-3")
assert(tostring(i64(7) % i64(-2)) == "1")
assert(tostring(max / u64(2)) == "9223372036854775807", "u64 divides unsigned")
assert(tostring(max % u64(10)) == "5")
assert(tostring(i64min % -1) == "0")

-- Division and remainder outside the domain.
raises("i64 division by zero", function() return i64(1) / 0 end)
raises("u64 division by zero", function() return u64(1) / u64(0) end)
raises("i64 remainder by zero", function() return i64(1) % i64(0) end)
raises("u64 remainder by zero", function() return u64(1) % 0 end)
raises("i64 division overflows", function() return i64min / -1 end)

-- Comparison: signed for i64, unsigned for u64; no __le, so a <= b is not (b < a).
assert(u64(5) < u64(7) and not (u64(7) < u64(5)))
assert(u64(5) <= u64(5))
assert(u64(1) < max, "unsigned")
assert(i64(-1) < i64(0), "signed")
assert(u64(5) == u64(5) and u64(5) ~= u64(6))
raises("attempt to compare", function() return u64(5) < 7 end)

-- Operand rules.
raises("bad argument", function() return u64(1) + i64(1) end)
raises("bad argument", function() return i64(1) * u64(1) end)
raises("Can't get a u64 from argument", function() return u64(1) + "1" end)
raises("Can't get a i64 from argument", function() return i64(1) - {} end)
raises("bad argument", function() return getmetatable(u64(1)).__tostring(i64(1)) end)
raises("bad argument", function() return getmetatable(i64(1)).__index.hexstring(u64(1)) end)
