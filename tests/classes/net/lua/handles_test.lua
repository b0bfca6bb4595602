-- Handles: what a call that succeeds returns, destroying twice, connection handles that outlive their net, pending dials.
local H = dofile(arg[0]:match("(.*/)") .. "helpers.lua")
local check, eq, pump = H.check, H.eq, H.pump

-- A call that succeeds returns one value, nil (so `tostring(conn:send_notify(...))` is
-- "nil"), as one that fails returns its text.
local function one(what, ...)
  eq(select("#", ...), 1, what .. ": one result")
  eq(tostring((...)), "nil", what)
end
do
  local n = net.create()
  local c
  one("dialtcp4", n:dialtcp4("127.0.0.1", H.port, function(conn) c = conn end))
  pump(n, function() return c end, "dial")
  one("loop_once", n:loop_once())
  one("reg_notifycb", c:reg_notifycb(function() end))
  one("send_notify", c:send_notify("n", 1, 5001))
  one("send_req", c:send_req("r", 1, 73, function() end))
  n:destory()
end

local n = net.create()
local c = H.dial(n)
local pending
check(c:send_req("p", 1, 70, function(_, _, _, err) pending = err end) == nil)
local derr
check(n:dialtcp4("127.0.0.1", H.port, function(conn, err) derr = err end) == nil)
net.destory(n)
net.destory(n)
n:destory()
eq(pending, "-10", "pending request")
eq(derr, "-10", "pending dial")
check(c:is_close(), "connection of a destroyed net")
eq(c:send_req("x", 1, 1, function() end), "send request failed. errcode : -10", "send after net")
eq(c:send_notify("x", 1, 5001), "send notify failed. errcode : -10", "notify after net")
c:close()
c = nil
local ok, msg = pcall(n.loop_once, n)
check(not ok and msg:find("_dg_net_handle 1 is nil", 1, true), "destroyed net: " .. tostring(msg))

-- Destroying from inside a reply function; dropped handles are collected.
local m = net.create()
local d = H.dial(m)
local e = H.dial(m)
local other
H.command(m, e, "silent", true)
check(e:send_req("o", 1, 71, function(_, _, _, err) other = err end) == nil)
check(d:send_req("r", 1, 72, function() m:destory() end) == nil)
H.pump(m, function() return other ~= nil end, "destroy in callback")
eq(other, "-10", "other request")

local g = net.create()
local dropped = H.dial(g)
dropped = nil
collectgarbage("collect")
g = nil
collectgarbage("collect")
io.write("ok\n")
