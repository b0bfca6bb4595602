-- st.WebSocket's endings as the script sees them: a close right after sends, a peer that
-- never reads, a connection that fails, and a socket left open at the end. The peer that
-- reports what arrives is at arg[1] (its reports are the C++ test's to read), the one that
-- never reads at arg[2]; nobody listens at arg[3].
local report = assert(arg[1], "usage: websocket_close_test.lua ws://REPORTER ws://DEAF ws://REFUSED")
local deaf, refused = assert(arg[2]), assert(arg[3])
local support = require("net_support")
local check, frameUntil, director = support.check, support.frameUntil, support.director

-- A socket whose open and close calls are counted (the functions keep no hold on it).
local function counted(url)
    local ws = st.WebSocket:create(url)
    local seen = { opened = 0, closed = 0 }
    ws:registerScriptHandler(function() seen.opened = seen.opened + 1 end, 0)
    ws:registerScriptHandler(function() seen.closed = seen.closed + 1 end, 2)
    return ws, seen
end

-- ---- two messages, then close in the same frame; the socket is collected at once ----
do
    local ws, seen = counted(report .. "/two")
    frameUntil(function() return seen.opened == 1 end)
    ws:sendString("score 10")
    ws:sendString("bye")
    ws:close()
    check(seen.closed == 1 and ws:getReadyState() == 3, "closed at once")
end
collectgarbage("collect")
collectgarbage("collect")

-- ---- a peer that never reads: close returns, the frames go on ----
do
    local ws, seen = counted(deaf)
    frameUntil(function() return seen.opened == 1 end)
    -- Not UTF-8, so binary: megabytes that the peer never takes stall the writes.
    local block = string.rep("\255", 2 * 1024 * 1024)
    for _ = 1, 16 do ws:sendString(block) end
    ws:close()
    check(seen.closed == 1 and ws:getReadyState() == 3, "a stalled socket closes at once")
    local scheduler, ticks = director:getScheduler(), 0
    local entry = scheduler:scheduleScriptFunc(function() ticks = ticks + 1 end, 0, false)
    for _ = 1, 5 do director:mainLoop() end
    scheduler:unscheduleScriptEntry(entry)
    check(ticks >= 3, "frames after the close: " .. ticks)
    check(seen.closed == 1, "one close")
end
collectgarbage("collect")

-- ---- a failed connection: one close call, in state 3; no open, no error function ----
do
    local ws = st.WebSocket:create(refused)
    local opened, closed, errors, stateAtClose = 0, 0, 0, nil
    ws:registerScriptHandler(function() opened = opened + 1 end, 0)
    ws:registerScriptHandler(function()
        closed = closed + 1
        stateAtClose = ws:getReadyState()
    end, 2)
    ws:registerScriptHandler(function() errors = errors + 1 end, 3)
    frameUntil(function() return closed > 0 end)
    -- Anything more would be waiting by now: a frame delivers one event.
    for _ = 1, 10 do director:mainLoop() end
    check(closed == 1, "one close call: " .. closed)
    check(stateAtClose == 3, "closed when its function runs: " .. tostring(stateAtClose))
    check(ws:getReadyState() == 3, "and after")
    check(opened == 0 and errors == 0, "no open, and the error function is never called")
    ws:close()
    check(closed == 1, "close on a failed socket reports nothing")
end

-- ---- a socket left open: the end of the script closes it after its last message ----
local last, seen = counted(report .. "/last")
frameUntil(function() return seen.opened == 1 end)
last:sendString("last words")

io.write("ok\n")
