-- The protobufl module: every field type, repeated and nested, through the write and
-- read functions, the table decoder and patterns; arg[1] is the descriptor set of the
-- fixture .proto files, arg[2] protoc's encoding of the message built below.
local P = protobufl

local function check(cond, msg) if not cond then error(msg or "check failed", 2) end end
local function eq(a, b, what)
  if a ~= b then error(string.format("%s: expected %s, got %s", what or "value", tostring(b), tostring(a)), 2) end
end
local function raises(pattern, f, ...)
  local ok, msg = pcall(f, ...)
  check(not ok, "no error for " .. pattern)
  check(tostring(msg):find(pattern, 1, true), "error '" .. tostring(msg) .. "' lacks '" .. pattern .. "'")
end
local function readFile(path)
  local f = assert(io.open(path, "rb"))
  local s = f:read("*a")
  f:close()
  return s
end
local function le64(lo, hi)
  local t = {}
  for i = 0, 3 do t[#t + 1] = string.char(math.floor(lo / 256 ^ i) % 256) end
  for i = 0, 3 do t[#t + 1] = string.char(math.floor(hi / 256 ^ i) % 256) end
  return table.concat(t)
end

local env = P._env_new()
P._env_register(env, readFile(arg[1]))
raises("register fail", P._env_register, env, "\10\2\10")
eq(type(P._last_error(env)), "string", "last error")
eq(P._env_type(env, "game.AllTypes"), true, "type known")
eq(P._env_type(env, "game.Nope"), false, "type unknown")
local code, tn = P._env_type(env, "game.AllTypes", "r_item")
eq(code, 6 + 128, "repeated message code")
eq(tn, "game.Item", "message type name")
eq(P._env_type(env, "game.AllTypes", "nothing"), 0, "unknown field")

-- Build the reference message field by field.
local w = P._wmessage_new(env, "game.AllTypes")
P._wmessage_real(w, "f_double", 1.5)
P._wmessage_real(w, "f_float", -2.25)
P._wmessage_int52(w, "f_int64", -9000000000)
P._wmessage_int64(w, "f_uint64", le64(1, 0x200000))  -- 2^53 + 1, beyond a double
P._wmessage_integer(w, "f_int32", -1)
P._wmessage_int52(w, "f_fixed64", 1234567890123)
P._wmessage_uint52(w, "f_fixed32", 4000000000)
P._wmessage_integer(w, "f_bool", 1)
P._wmessage_string(w, "f_string", "h\195\169llo")
local item = P._wmessage_message(w, "f_item")
P._wmessage_integer(item, "id", 7)
P._wmessage_string(item, "name", "sword")
P._wmessage_string(w, "f_bytes", "\0\1")
P._wmessage_uint52(w, "f_uint32", 4000000000)
P._wmessage_string(w, "f_colour", "BLUE")
P._wmessage_integer(w, "f_sfixed32", -5)
P._wmessage_int52(w, "f_sfixed64", -6)
P._wmessage_integer(w, "f_sint32", -300)
P._wmessage_int52(w, "f_sint64", -9007199254740992)
for _, v in ipairs({ 1, -1, 300 }) do P._wmessage_integer(w, "r_int32", v) end
P._wmessage_string(w, "r_string", "a")
P._wmessage_string(w, "r_string", "")
P._wmessage_integer(P._wmessage_message(w, "r_item"), "id", 1)
local two = P._wmessage_message(w, "r_item")
P._wmessage_integer(two, "id", 2)
P._wmessage_string(two, "name", "two")
P._wmessage_string(w, "r_colour", "RED")
P._wmessage_string(w, "r_colour", "BLUE")
P._wmessage_real(w, "r_double", 0.5)
P._wmessage_real(w, "r_double", 2)
P._wmessage_int52(w, "r_sint64", -3)
P._wmessage_int52(w, "r_sint64", 3)
for _, v in ipairs({ 4, 5, 6 }) do P._wmessage_integer(w, "p_int32", v) end
P._wmessage_uint52(w, "p_fixed32", 1)
P._wmessage_uint52(w, "p_fixed32", 2)
P._wmessage_string(w, "p_colour", "GREEN")
local inner = P._wmessage_message(w, "inner")
P._wmessage_integer(inner, "depth", 1)
P._wmessage_integer(P._wmessage_message(inner, "next"), "depth", 2)

local ref = readFile(arg[2])
local bytes = P._wmessage_buffer_string(w)
eq(#bytes, #ref, "encoding length")
check(bytes == ref, "encoding differs from protoc's")
local buf, len = P._wmessage_buffer(w)
eq(type(buf), "userdata", "buffer")
eq(len, #ref, "buffer length")

-- Decode into tables, nested messages through the decoder function.
local function decode(typename, body, blen)
  local t = {}
  local ok
  if blen then ok = P._decode(env, decode, t, typename, body, blen) else ok = P._decode(env, decode, t, typename, body) end
  check(ok, "decode " .. typename)
  return t
end
local t = decode("game.AllTypes", buf, len)  -- straight from the encoder's buffer
eq(t.f_double, 1.5, "double")
eq(t.f_float, -2.25, "float")
eq(t.f_int64, -9000000000, "int64")
eq(t.f_uint64, 9007199254740992, "uint64 as a number")
eq(t.f_int32, -1, "int32")
eq(t.f_fixed64, le64(1234567890123 % 2 ^ 32, math.floor(1234567890123 / 2 ^ 32)), "fixed64 as 8 bytes")
eq(type(t.f_fixed32), "userdata", "fixed32 as light userdata")
eq(t.f_bool, true, "bool")
eq(t.f_string, "h\195\169llo", "string")
eq(t.f_item.id, 7, "nested id")
eq(t.f_item.name, "sword", "nested name")
eq(t.f_bytes, "\0\1", "bytes")
eq(t.f_uint32, -294967296, "uint32 read as signed 32 bits")
eq(t.f_colour, "BLUE", "enum by name")
eq(type(t.f_sfixed32), "userdata", "sfixed32 as light userdata")
eq(t.f_sint32, -300, "sint32")
eq(t.f_sint64, "-9007199254740992", "2^53 in magnitude as text")
eq(#t.r_int32, 3, "repeated count")
eq(t.r_int32[2], -1, "repeated value")
eq(t.r_string[1] .. "|" .. t.r_string[2], "a|", "repeated strings")
eq(t.r_item[2].name, "two", "repeated messages")
eq(t.r_colour[2], "BLUE", "repeated enums")
eq(t.r_double[2], 2, "repeated doubles")
eq(t.r_sint64[1], -3, "repeated sint64")
eq(#t.p_int32, 3, "packed")
eq(t.p_int32[3], 6, "packed value")
eq(t.p_colour[1], "GREEN", "packed enum")
eq(t.inner.next.depth, 2, "deeply nested")

-- A fresh list for each repeated field, even over an old one.
local old = { r_int32 = { 9, 9, 9, 9, 9 } }
check(P._decode(env, decode, old, "game.AllTypes", ref))
eq(#old.r_int32, 3, "list replaced")
check(not P._decode(env, decode, {}, "game.AllTypes", "\8"), "malformed gives false")

-- 2^53 and -5 in a signed 64-bit field.
local w2 = P._wmessage_new(env, "game.AllTypes")
P._wmessage_int64(w2, "f_int64", le64(0, 0x200000))
P._wmessage_int52(w2, "f_sint64", -5)
P._wmessage_int64(w2, "f_fixed64", "12345678")
local t2 = decode("game.AllTypes", P._wmessage_buffer_string(w2))
eq(t2.f_int64, "9007199254740992", "2^53 as text")
eq(t2.f_sint64, -5, "-5 as a number")
eq(t2.f_fixed64, "12345678", "int64 string written as it stands")
raises("Need an 8 length string for int64", P._wmessage_int64, w2, "f_fixed64", "1234567")
raises("Need an int64 type", P._wmessage_int64, w2, "f_fixed64", {})
raises("Need a lightuserdata for int32", P._wmessage_int32, w2, "f_fixed32", 5)
raises("negative number : -1 passed to unsigned field", P._wmessage_uint52, w2, "k", -1)
raises("Write string error : PURPLE", P._wmessage_string, w2, "f_colour", "PURPLE")
P._wmessage_delete(w2)

-- A fixed32 field is written from a number through _wmessage_integer (its low 32 bits,
-- so 4000000000 and -294967296 write the same), or from the light userdata it decodes
-- to through _wmessage_int32; _wmessage_integer refuses that light userdata.
local function fixed32(write, value)
  local w3 = P._wmessage_new(env, "game.AllTypes")
  write(w3, "f_fixed32", value)
  local m3 = P._rmessage_new(env, "game.AllTypes", P._wmessage_buffer_string(w3))
  P._wmessage_delete(w3)
  local read = P._rmessage_uint52(m3, "f_fixed32", 0)
  P._rmessage_delete(m3)
  return read
end
eq(fixed32(P._wmessage_integer, 4000000000), 4000000000, "fixed32 from a number")
eq(fixed32(P._wmessage_integer, -294967296), 4000000000, "fixed32 from its signed form")
eq(fixed32(P._wmessage_int32, t.f_fixed32), 4000000000, "fixed32 from its decoded light userdata")
local w4 = P._wmessage_new(env, "game.AllTypes")
raises("number expected, got userdata", P._wmessage_integer, w4, "f_fixed32", t.f_fixed32)
P._wmessage_delete(w4)

-- Read messages.
local m = P._rmessage_new(env, "game.AllTypes", ref)
check(m, "rmessage")
eq(P._rmessage_integer(m, "f_int32", 0), -1, "integer")
eq(P._rmessage_int52(m, "f_int64", 0), -9000000000, "int52")
eq(P._rmessage_uint52(m, "f_uint32", 0), 4000000000, "uint52")
eq(P._rmessage_int64(m, "f_uint64", 0), le64(1, 0x200000), "int64 bytes")
eq(type(P._rmessage_int32(m, "f_fixed32", 0)), "userdata", "int32")
eq(P._rmessage_real(m, "f_float", 0), -2.25, "real")
eq(P._rmessage_string(m, "f_colour", "x"), "BLUE", "enum string, index not a number")
eq(P._rmessage_string(m, "r_string", 0), "a", "repeated string")
eq(P._rmessage_size(m, "r_item"), 2, "size")
local sub = P._rmessage_message(m, "r_item", 1)
eq(P._rmessage_string(sub, "name", 0), "two", "nested read")
eq(P._rmessage_string(m, "d_string", 0), "hello", "default")
eq(P._rmessage_integer(m, "d_int32", 0), -7, "default int")
eq(P._rmessage_new(env, "game.AllTypes", "\8"), nil, "bad bytes give nothing")

-- Patterns.
eq(P._pattern_size("iis"), 24, "size iis")
eq(P._pattern_size("IS"), 128, "size IS")
local fmt = "isIr"
local size = P._pattern_size(fmt)
local p = P._pattern_new(env, "game.AllTypes", "f_int32 %i f_string %s r_int32 %I f_double %r")
local long = string.rep("z", 300)
local packed = P._pattern_pack(p, fmt, size, -9, long, { 1, 2, 3 }, 0.25)
local pt = decode("game.AllTypes", packed)
eq(pt.f_int32, -9, "pattern int")
eq(pt.f_string, long, "pattern 300-byte string")
eq(#pt.r_int32, 3, "pattern array")
local a, b, c, d = P._pattern_unpack(p, fmt, size, packed)
eq(a, -9, "unpack int")
eq(b, long, "unpack string")
eq(c[3], 3, "unpack array")
eq(d, 0.25, "unpack real")
eq(select("#", P._pattern_unpack(p, fmt, size, "\8")), 0, "bad bytes unpack to nothing")
raises("need table for array type", P._pattern_pack, p, fmt, size, 1, "s", 5, 0)
raises("too small", P._pattern_pack, p, fmt, size - 1, 1, "s", {}, 0)
raises("does not match", P._pattern_pack, p, "iiIr", size, 1, 2, {}, 0)
raises("Need a userdata", P._pattern_unpack, p, fmt, size, 42)
raises("userdata 1 is nil", P._pattern_pack, env, fmt, size, 1, "s", {}, 0)
raises("create patten game.AllTypes (f_int32 %s) failed", P._pattern_new, env, "game.AllTypes", "f_int32 %s")
local px = P._pattern_new(env, "game.AllTypes", "f_fixed64 %x f_item %m")
raises("8 bytes", P._pattern_pack, px, "xm", 24, "short", "")
local xp = P._pattern_pack(px, "xm", 24, "abcdefgh", "\8\5")
local x1, m1 = P._pattern_unpack(px, "xm", 24, xp)
eq(x1, "abcdefgh", "x round trip")
eq(type(m1[1]), "userdata", "m slice")
eq(m1[2], 2, "m length")
-- The sub-message slice can be decoded until the pattern unpacks again. The next
-- unpack's sub-message may well lie where the old one did: the old slice still names
-- nothing, so it never reads the new bytes.
eq(decode("game.Item", m1[1], m1[2]).id, 5, "decode m slice")
local xp2 = P._pattern_pack(px, "xm", 24, "abcdefgh", "\8\6")
local _, m2 = P._pattern_unpack(px, "xm", 24, xp2)
eq(m2[2], 2, "second m length")
raises("userdata 5 is nil", P._decode, env, decode, {}, "game.Item", m1[1], m1[2])
raises("userdata 3 is nil", P._rmessage_new, env, "game.Item", m1[1], m1[2])
raises("userdata 4 is nil", P._pattern_unpack, px, "xm", 24, m1[1], m1[2])
raises("userdata 5 is nil", P._pattern_pack, px, "xm", 24, "abcdefgh", m1)
raises("userdata 5 is nil", P._pattern_pack, px, "xm", 24, "abcdefgh", { m, 1 })  -- an object, no buffer
eq(decode("game.Item", m2[1], m2[2]).id, 6, "decode the new m slice")
-- A live sub-message slice packs into another message as it stands.
local _, m3 = P._pattern_unpack(px, "xm", 24, P._pattern_pack(px, "xm", 24, "abcdefgh", m2))
eq(decode("game.Item", m3[1], m3[2]).id, 6, "m slice packed again")
P._pattern_delete(px)
raises("userdata 1 is nil", P._pattern_unpack, px, "xm", 24, xp)
P._pattern_delete(px)  -- again: nothing

-- Slices: a buffer handed out for reading and no more than it holds. Objects that are no
-- byte buffers, made-up addresses and buffers that are gone name nothing.
raises("out of range", P._rmessage_new, env, "game.AllTypes", buf, len + 1)
raises("out of range", P._rmessage_new, env, "game.AllTypes", buf, -1)
raises("userdata 5 is nil", P._decode, env, decode, {}, "game.AllTypes", P._rmessage_int32(m, "f_fixed32", 0), 4)
raises("userdata 5 is nil", P._decode, env, decode, {}, "game.AllTypes", nil, 4)
for _, other in ipairs({ w, m, env, p }) do
  raises("userdata 3 is nil", P._rmessage_new, env, "game.AllTypes", other, 1)
end
check(P._rmessage_new(env, "game.AllTypes", buf, len), "buffer slice")
local w2 = P._wmessage_new(env, "game.Item")
P._wmessage_integer(w2, "id", 9)
local buf2, len2 = P._wmessage_buffer(w2)
check(buf2 ~= buf, "each buffer its own token")
raises("out of range", P._rmessage_new, env, "game.AllTypes", buf2, len)  -- another buffer's length
P._wmessage_integer(w, "f_int32", 5)  -- a change: the handed-out buffer is gone
raises("userdata 3 is nil", P._rmessage_new, env, "game.AllTypes", buf, len)
local buf3 = P._wmessage_buffer(w)
check(buf3 ~= buf, "a new buffer of the same message gets a new token")
P._wmessage_delete(w2)
raises("userdata 3 is nil", P._rmessage_new, env, "game.Item", buf2, len2)
P._wmessage_delete(w)
raises("userdata 1 is nil", P._wmessage_integer, w, "f_int32", 1)
P._wmessage_delete(w)

-- A deleted object stays refused even when a new one takes its address, and a gc object
-- never deletes a newer object in place of one deleted already.
local wOld = P._wmessage_new(env, "game.Item")
P._wmessage_delete(wOld)
local wNew = P._wmessage_new(env, "game.Item")
check(wNew ~= wOld, "a new write message, a new handle")
raises("userdata 1 is nil", P._wmessage_integer, wOld, "id", 1)
P._wmessage_integer(wNew, "id", 4)
eq(decode("game.Item", P._wmessage_buffer_string(wNew)).id, 4, "the new write message")
P._wmessage_delete(wNew)
local env2 = P._env_new()
P._env_register(env2, readFile(arg[1]))
local g2 = P._gc(env2)
local pOld = P._pattern_new(env, "game.Item", "id %i")
P._add_pattern(g2, pOld)
P._pattern_delete(pOld)
local pNew = P._pattern_new(env, "game.Item", "id %i")
raises("userdata 1 is nil", P._pattern_pack, pOld, "i", 4, 1)
g2 = nil
collectgarbage("collect")
collectgarbage("collect")
raises("userdata 1 is nil", P._env_type, env2, "game.Item")
eq(P._pattern_unpack(pNew, "i", 4, P._pattern_pack(pNew, "i", 4, 3)), 3, "the newer pattern outlives the gc object")
P._pattern_delete(pNew)

-- The gc object deletes what was registered with it, then the env.
local g = P._gc(env)
P._add_pattern(g, p)
P._add_rmessage(g, m)
raises("not a gc object", P._add_pattern, {}, p)
g = nil
collectgarbage("collect")
collectgarbage("collect")
raises("userdata 1 is nil", P._rmessage_integer, m, "f_int32", 0)
raises("userdata 1 is nil", P._env_type, env, "game.AllTypes")
io.write("ok\n")
