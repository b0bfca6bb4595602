-- Requests, replies, pushes, split and coalesced packets.
local H = dofile(arg[0]:match("(.*/)") .. "helpers.lua")
local check, eq, pump = H.check, H.eq, H.pump

local n = net.create()
local c = H.dial(n)
local env = H.env()
local decode = H.decoder(env)

-- A protobuf body sent through the encoder's buffer pointer, echoed, decoded in the reply.
local w = protobufl._wmessage_new(env, "game3.Login")
protobufl._wmessage_integer(w, "uid", 77)
protobufl._wmessage_string(w, "token", "secret")
local buf, len = protobufl._wmessage_buffer(w)
local replies = {}
check(c:send_req(buf, len, 1001, function(body, blen, proto, err)
  replies[#replies + 1] = { kind = type(body), len = blen, proto = proto, err = err, msg = decode("game3.Login", body, blen) }
end) == nil)
pump(n, function() return #replies == 1 end, "reply")
eq(replies[1].kind, "userdata", "body")
eq(replies[1].len, len, "len")
eq(replies[1].proto, 1001, "proto")
eq(replies[1].err, nil, "err")
eq(replies[1].msg.uid, 77, "uid")
eq(replies[1].msg.token, "secret", "token")
H.passes(n, 20)
eq(#replies, 1, "called once")
protobufl._wmessage_delete(w)

-- Pushes go to the notify function; a string body and a prefix-free request alongside.
local pushes, got = {}, {}
check(c:reg_notifycb(function(body, blen, proto, err) pushes[#pushes + 1] = { len = blen, proto = proto, err = err } end) == nil)
H.command(n, c, "push 42 hi")
check(c:send_req("abc", 3, 7, function(_, blen, proto, err) got[#got + 1] = { blen, proto, err } end) == nil)
pump(n, function() return #pushes == 1 and #got == 1 end, "push")
eq(pushes[1].proto, 42, "push proto")
eq(pushes[1].len, 2, "push len")
eq(got[1][1], 3, "reply len")

-- Byte by byte.
H.command(n, c, "bytewise", true)
local body = string.rep("x", 200)
local split = {}
check(c:send_req(body, #body, 8, function(_, blen) split[#split + 1] = blen end) == nil)
pump(n, function() return #split == 1 end, "split reply")
eq(split[1], 200, "split len")

-- Coalesced: three replies in one write all come out of one loop_once.
local c2 = H.dial(n)
H.command(n, c2, "coalesce 3", true)
local order = {}
for i = 1, 3 do
  check(c2:send_req("m" .. i, 2, 100 + i, function(_, _, proto) order[#order + 1] = proto end) == nil)
end
local perPass
pump(n, function()
  if #order > 0 and not perPass then perPass = #order end
  return #order == 3
end, "coalesced")
eq(perPass, 3, "delivered in one pass")
eq(order[1] .. order[2] .. order[3], "101102103", "order")

-- Calling loop_once from a reply function.
local inner
check(c2:send_req("r", 1, 9, function() inner = n:loop_once() end) == nil)
pump(n, function() return inner ~= nil end, "inner")
eq(inner, "net loop once err. errcode : -1", "reentry")

-- A reply function registered inside a coroutine that has finished.
local co_reply
local co = coroutine.create(function()
  check(c2:send_req("co", 2, 31, function(_, blen, proto) co_reply = proto end) == nil)
end)
assert(coroutine.resume(co))
eq(coroutine.status(co), "dead", "coroutine")
co = nil
collectgarbage("collect")
pump(n, function() return co_reply ~= nil end, "coroutine reply")
eq(co_reply, 31, "coroutine reply proto")

-- An error in a reply function is printed and the net goes on.
local after
check(c2:send_req("e", 1, 32, function() error("boom") end) == nil)
check(c2:send_req("f", 1, 33, function(_, _, proto) after = proto end) == nil)
pump(n, function() return after ~= nil end, "after error")

n:destory()
io.write("ok\n")
