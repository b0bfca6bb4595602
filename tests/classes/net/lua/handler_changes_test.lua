-- Functions that replace themselves, or close their connection or net, while they run:
-- the running call keeps what it uses, and the next packet goes to whatever is
-- registered by then.
local H = dofile(arg[0]:match("(.*/)") .. "helpers.lua")
local check, eq, pump = H.check, H.eq, H.pump

local function entry(name, proto, err)
  return name .. ":" .. tostring(err or proto)
end

-- A function that records its calls under name.
local function recorder(log, name)
  return function(_, _, proto, err) log[#log + 1] = entry(name, proto, err) end
end

-- Two pushes written in one send, so that one pass delivers both, the second right after
-- the first function returns.
local function twoPushes(n, c)
  H.command(n, c, "coalesce 2")
  H.command(n, c, "push 41 first")
  H.command(n, c, "push 42 second")
end

-- Runs a case on a fresh net and connection: start(n, c, log) registers and queues, then
-- passes run until the log holds as many entries as want (and a few more), and it must
-- read want. Returns the net, still alive, and the connection handle.
local function run(name, want, start)
  local n = net.create()
  local c = H.dial(n)
  local log = {}
  start(n, c, log)
  local entries = select(2, want:gsub("%S+", ""))
  pump(n, function() return #log >= entries end, name)
  H.passes(n, 5)
  eq(table.concat(log, " "), want, name)
  return n, c, log
end

-- Each case registers the first notify function; the log must read `want` once both
-- pushes are in, and stay so.
local replacing = {
  { "replaces itself", "f1:41 f2:42", function(c, log)
    return function(_, _, proto, err)
      log[#log + 1] = entry("f1", proto, err)
      if err then return end
      check(c:reg_notifycb(recorder(log, "f2")) == nil)
      collectgarbage("collect")  -- nothing else holds the running function now
    end
  end },
  { "replaces itself twice", "f1:41 f3:42", function(c, log)
    return function(_, _, proto, err)
      log[#log + 1] = entry("f1", proto, err)
      if err then return end
      check(c:reg_notifycb(recorder(log, "f2")) == nil)
      check(c:reg_notifycb(recorder(log, "f3")) == nil)
    end
  end },
  { "registers itself again", "f1:41 f1:42", function(c, log)
    local function f1(_, _, proto, err)
      log[#log + 1] = entry("f1", proto, err)
      if err then return end
      check(c:reg_notifycb(f1) == nil)
    end
    return f1
  end },
  { "replaces itself and raises", "f1:41 f2:42", function(c, log)
    return function(_, _, proto, err)
      log[#log + 1] = entry("f1", proto, err)
      if err then return end
      check(c:reg_notifycb(recorder(log, "f2")) == nil)
      error("raised after replacing")
    end
  end },
  { "tries to clear itself", "f1:41 f1:42", function(c, log)
    return function(_, _, proto, err)
      log[#log + 1] = entry("f1", proto, err)
      if err then return end
      eq(c:reg_notifycb(nil), "register notify callback failed. callback nil.", "clearing")
    end
  end },
}

for _, case in ipairs(replacing) do
  local name, want, make = case[1], case[2], case[3]
  local n, _, log = run(name, want, function(n, c, log)
    check(c:reg_notifycb(make(c, log)) == nil)
    twoPushes(n, c)
  end)
  n:destory()
  eq(table.concat(log, " "), want .. " " .. want:match("(%w+):%d+$") .. ":-10", name .. " at the end")
end

-- Closing from inside a notify function: it hears "-10" once when its call is over, the
-- second push is never delivered, and the handle refuses a new function.
do
  local refused
  local n, c = run("close in a notify", "f1:41 f1:-10", function(n, c, log)
    check(c:reg_notifycb(function(_, _, proto, err)
      log[#log + 1] = entry("f1", proto, err)
      if err then return end
      c:close()
      local ok, msg = pcall(c.reg_notifycb, c, recorder(log, "f2"))
      refused = not ok and msg
    end) == nil)
    twoPushes(n, c)
  end)
  check(refused and refused:find("_dg_conn_handle 1 is nil", 1, true), "register after close: " .. tostring(refused))
  check(c:is_close(), "closed")
  n:destory()
end

-- Closing from inside a reply function: the next awaiting request and the notify function
-- hear "-10" in the same pass.
run("close in a reply", "r1:61 n:-10 r2:-10", function(n, c, log)
  check(c:reg_notifycb(recorder(log, "n")) == nil)
  H.command(n, c, "coalesce 2", true)  -- requests go out before notifies
  check(c:send_req("a", 1, 61, function(_, _, proto, err)
    log[#log + 1] = entry("r1", proto, err)
    c:close()
    c:close()
  end) == nil)
  check(c:send_req("b", 1, 62, recorder(log, "r2")) == nil)
end):destory()

-- Closing from inside the dial function, after queueing a request there.
do
  local n = net.create()
  local log, conn = {}, nil
  check(n:dialtcp4("127.0.0.1", H.port, function(c, err)
    conn = c
    check(c:reg_notifycb(recorder(log, "n")) == nil)
    check(c:send_req("d", 1, 63, recorder(log, "r")) == nil)
    c:close()
  end) == nil)
  pump(n, function() return #log >= 2 end, "close in the dial function")
  H.passes(n, 5)
  eq(table.concat(log, " "), "r:-10 n:-10", "close in the dial function")
  check(conn:is_close(), "closed in the dial function")
  n:destory()
end

-- Told of the peer closing, the notify function registers another and closes the handle:
-- the new one hears "-10" once when the connection is reaped.
run("failure call", "f1:41 f1:-14 f2:-10", function(n, c, log)
  check(c:reg_notifycb(function(_, _, proto, err)
    log[#log + 1] = entry("f1", proto, err)
    if not err then return end
    check(c:reg_notifycb(recorder(log, "f2")) == nil)
    c:close()
  end) == nil)
  H.command(n, c, "push 41 first")
  H.command(n, c, "close")
end):destory()

-- A notify function that registers itself again at every failure, until the net goes.
do
  local n = net.create()
  local c = H.dial(n)
  local log = {}
  local function f(_, _, proto, err)
    log[#log + 1] = entry("f", proto, err)
    if err then check(c:reg_notifycb(f) == nil) end
  end
  check(c:reg_notifycb(f) == nil)
  n:destory()
  eq(table.concat(log, " "), "f:-10 f:-10", "registered again at every failure")
  check(c:is_close(), "net gone")
end

-- Functions that queue again at every failure, until the net goes: a reply function
-- re-sending its request, a notify function sending a notify and registering itself.
do
  local n = net.create()
  local c = H.dial(n)
  local log = {}
  local function r(_, _, proto, err)
    log[#log + 1] = entry("r", proto, err)
    if err then check(c:send_req("again", 5, 64, r) == nil) end
  end
  local function f(_, _, proto, err)
    log[#log + 1] = entry("f", proto, err)
    if err then
      check(c:send_notify("again", 5, 5001) == nil)
      check(c:reg_notifycb(f) == nil)
    end
  end
  H.command(n, c, "silent", true)
  check(c:send_req("first", 5, 64, r) == nil)
  check(c:reg_notifycb(f) == nil)
  n:destory()
  eq(table.concat(log, " "), "r:-10 f:-10 r:-10 f:-10 f:-10", "queued again at every failure")
end

-- Destroying the net from inside a notify function.
do
  local n = net.create()
  local c = H.dial(n)
  local log = {}
  check(c:reg_notifycb(function(_, _, proto, err)
    log[#log + 1] = entry("f1", proto, err)
    if not err then n:destory() end
  end) == nil)
  twoPushes(n, c)
  pump(n, function() return #log >= 1 end, "destroy in a notify")
  eq(table.concat(log, " "), "f1:41 f1:-10", "destroy in a notify")
  check(c:is_close(), "net destroyed")
end

io.write("ok\n")
