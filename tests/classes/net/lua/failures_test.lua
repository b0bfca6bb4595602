-- Failures reach the functions: closed connections, peers that go away, bad headers,
-- refused dials and bad arguments.
local H = dofile(arg[0]:match("(.*/)") .. "helpers.lua")
local check, eq, pump = H.check, H.eq, H.pump

local n = net.create()

-- Not a function: refused with a text, nothing sent.
local c = H.dial(n)
eq(c:send_req("abc", 3, 1, 42), "send request failed. callback nil.", "callback nil")
eq(c:reg_notifycb(42), "register notify callback failed. callback nil.", "notify nil")
eq(n:dialtcp4("127.0.0.1", H.port, 42), "dial failed. callback nil.", "dial nil")

-- Lengths beyond the data, negative lengths, data that is no buffer.
local noop = function() end
eq(c:send_req("abc", 4, 1, noop), "send request failed. errcode : -1", "len > size")
eq(c:send_req("abc", -1, 1, noop), "send request failed. errcode : -1", "negative len")
eq(c:send_req({}, 0, 1, noop), "send request failed. errcode : -1", "table data")
eq(c:send_notify("abc", 99, 5001), "send notify failed. errcode : -1", "notify len")
local stale
check(c:send_req("zz", 2, 2, function(body) stale = body end) == nil)
pump(n, function() return stale ~= nil end, "reply")
-- The body pointer is valid only during its call.
eq(c:send_req(stale, 2, 3, noop), "send request failed. errcode : -1", "stale body")
H.command(n, c, "count")
local counted
check(c:reg_notifycb(function(_, len, proto) if proto == 9002 then counted = len end end) == nil)
pump(n, function() return counted ~= nil end, "count")
eq(counted, 3, "only the good request reached the server") -- "1 0"
-- Nor while a later body, which may lie where the old one did, is being handled.
local during
check(c:send_req("yy", 2, 2, function() during = c:send_req(stale, 2, 3, noop) end) == nil)
pump(n, function() return during ~= nil end, "second reply")
eq(during, "send request failed. errcode : -1", "stale body during a later call")

-- Closing with two awaiting requests: both fail with "-10", the notify function too.
H.command(n, c, "silent", true)
local fails, notes = {}, {}
for i = 1, 2 do
  check(c:send_req("w", 1, 50 + i, function(body, len, proto, err)
    fails[#fails + 1] = { body = body, len = len, proto = proto, err = err }
  end) == nil)
end
check(c:reg_notifycb(function(_, _, _, err) notes[#notes + 1] = err end) == nil)
H.passes(n, 3)
c:close()
check(c:is_close())
c:close()
local ok, msg = pcall(c.send_req, c, "x", 1, 1, noop)
check(not ok and msg:find("_dg_conn_handle 1 is nil", 1, true), "closed handle: " .. tostring(msg))
pump(n, function() return #fails == 2 end, "fails")
for i = 1, 2 do
  eq(fails[i].err, "-10", "err")
  eq(fails[i].len, 0, "len")
  eq(fails[i].proto, 0, "proto")
  eq(type(fails[i].body), "userdata", "body")
end
eq(#notes, 1, "notify once")
eq(notes[1], "-10", "notify code")

-- The peer closing, and a header longer than the receive ring: awaiting requests and the
-- notify function hear it once, and the handle acts as closed.
for _, case in ipairs({ { "close", "-14" }, { "oversized 4294967295", "-12" }, { "close-mid", "-14" } }) do
  local d = H.dial(n)
  H.command(n, d, "silent", true)
  local errs, nerrs = {}, {}
  check(d:send_req("q", 1, 60, function(_, _, _, err) errs[#errs + 1] = err end) == nil)
  check(d:reg_notifycb(function(_, _, _, err) nerrs[#nerrs + 1] = err end) == nil)
  H.command(n, d, case[1])
  pump(n, function() return d:is_close() end, case[1])
  eq(#errs, 1, case[1] .. " requests")
  eq(errs[1], case[2], case[1] .. " code")
  eq(#nerrs, 1, case[1] .. " notify once")
  eq(nerrs[1], case[2], case[1] .. " notify code")
  eq(d:send_req("x", 1, 1, noop), "send request failed. errcode : -10", case[1] .. " after")
end

-- A refused dial: a port held by a socket that never listens, so that no other program
-- can take it before the dial is over.
local probe = require("socket.core").tcp()
probe:bind("127.0.0.1", 0)
local _, freePort = probe:getsockname()
local derr
check(n:dialtcp4("127.0.0.1", tonumber(freePort), function(conn, err) derr = err; check(conn == nil) end) == nil)
pump(n, function() return derr ~= nil end, "refused")
check(tonumber(derr) > 0, "refused code " .. derr)
probe:close()

n:destory()
io.write("ok\n")
