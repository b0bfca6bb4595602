-- st.WebSocket against the local script peer (its address is arg[1]): what goes out on
-- the wire, what comes back to the script, handlers, states and argument errors.
local url = assert(arg[1], "usage: websocket_test.lua ws://127.0.0.1:PORT/")
local socket = require("socket")
local support = require("net_support")
local check, frameUntil, hex, liveIds = support.check, support.frameUntil, support.hex, support.liveIds
local director = support.director

-- An open socket whose messages land in `messages`.
local function connect(make)
    local ws = make and make() or st.WebSocket:create(url)
    local state = { messages = {}, opened = 0, closed = 0 }
    ws:registerScriptHandler(function(value)
        check(value == "", "open delivers the empty string")
        state.opened = state.opened + 1
    end, 0)
    ws:registerScriptHandler(function(m) state.messages[#state.messages + 1] = m end, 1)
    ws:registerScriptHandler(function(value)
        check(value == "", "close delivers the empty string")
        state.closed = state.closed + 1
    end, 2)
    frameUntil(function() return state.opened == 1 end)
    check(ws:getReadyState() == 1, "open")
    return ws, state
end

-- The answer to one message; a connection the peer ends instead fails the check at once.
local function exchange(ws, state, message)
    local before = #state.messages
    ws:sendString(message)
    frameUntil(function() return #state.messages > before or ws:getReadyState() ~= 1 end)
    check(#state.messages > before, "the connection ended instead of an answer")
    return state.messages[before + 1]
end

local baseline = liveIds()

-- ---- a socket whose server has not answered ----
do
    -- The script peer answers at once, so a socket to it may be open before any frame; this
    -- server takes the connection and never answers.
    local silent = assert(socket.bind("127.0.0.1", 0))
    local _, port = silent:getsockname()
    local ws = st.WebSocket:create("ws://127.0.0.1:" .. port .. "/")
    local closed = 0
    ws:registerScriptHandler(function() closed = closed + 1 end, 2)
    check(ws:getReadyState() == 0, "a new socket is connecting")
    ws:close()
    check(closed == 1 and ws:getReadyState() == 3, "a connecting socket closes at once")
    silent:close()
end

-- ---- messages both ways ----
do
    local ws, state = connect()
    check(exchange(ws, state, "hello") == "text 5 " .. hex("hello"), "a text goes out as text")
    check(exchange(ws, state, "a\0b") == "binary 3 610062", "a text with a NUL byte goes out as binary")
    check(exchange(ws, state, 42) == "text 2 3432", "a number goes out as its text")
    -- Bytes that are not UTF-8 go out as binary, exactly as they are: the peer (strict)
    -- would fail the connection for a text frame of them. Text follows on the same
    -- connection, still open.
    local sent = {
        { "packed bytes", "\8\150\1\254\255", "binary" },
        { "an overlong form", "\192\175", "binary" },
        { "a surrogate half", "\237\160\128", "binary" },
        { "past U+10FFFF", "\244\144\128\128", "binary" },
        { "cut off inside a character", "ok\226\130", "binary" },
        { "two, three and four bytes", "\195\188\226\130\172\240\159\152\128", "text" },
    }
    for _, case in ipairs(sent) do
        local name, bytes, kind = case[1], case[2], case[3]
        local answer = exchange(ws, state, bytes)
        check(answer == kind .. " " .. #bytes .. " " .. hex(bytes), name .. " goes out as " .. kind .. ": "
            .. tostring(answer))
        check(exchange(ws, state, "after") == "text 5 " .. hex("after"), name .. ": a text after it is text")
        check(ws:getReadyState() == 1, name .. ": the connection stays open")
    end
    local nul = exchange(ws, state, "?nul")
    check(nul == "a\0b" and #nul == 3, "a received text keeps its NUL byte")
    local bytes = exchange(ws, state, "?binary")
    check(type(bytes) == "table" and #bytes == 2 and bytes[1] == 0 and bytes[2] == 255, "binary as a byte table")
    -- Empty messages arrive: binary as an empty table, text as the empty string.
    local empty = exchange(ws, state, "?empty")
    check(type(empty) == "table" and #empty == 0, "an empty binary message is an empty table")
    check(exchange(ws, state, "?emptytext") == "", "an empty text is the empty string")
    -- A message the server sends in fragments reaches the function once, whole: the next
    -- message is the next answer.
    local before = #state.messages
    ws:sendString("?fragments")
    ws:sendString("?binfragments")
    ws:sendString("z")
    frameUntil(function() return #state.messages >= before + 3 end)
    check(state.messages[before + 1] == "fragmented", "a text in fragments arrives whole")
    local joined = state.messages[before + 2]
    check(type(joined) == "table" and #joined == 4 and joined[1] == 0 and joined[3] == 2 and joined[4] == 255,
        "binary in fragments arrives whole")
    check(state.messages[before + 3] == "text 1 7a", "each fragmented message arrives once")
    local big = exchange(ws, state, "?big 70000")
    check(#big == 70000 and big[1] == 0 and big[256] == 255 and big[70000] == (69999 % 256), "a large binary message")
    -- nil sends nothing: the next answer is for the next message.
    ws:sendString(nil)
    check(exchange(ws, state, "x") == "text 1 78", "nil sends nothing")

    -- Only the second of two functions of one kind is called, and the first is released.
    local ids = liveIds()
    local first, second = 0, 0
    ws:registerScriptHandler(function() first = first + 1 end, 1)
    ws:registerScriptHandler(function() second = second + 1 end, 1)
    check(liveIds() == ids, "the replaced functions are released")
    ws:sendString("y")
    frameUntil(function() return second == 1 end)
    check(first == 0, "only the newer function is called")

    -- close: the close function runs before close returns; the state reads 3.
    ws:close()
    check(state.closed == 1 and ws:getReadyState() == 3, "closed at once")
    ws:close()
    check(state.closed == 1, "a closed socket is not reported again")
    ws:sendString("after")  -- dropped, nothing reported
    local ok, message = pcall(ws.close, ws, 1)
    check(not ok and message:find("error in function 'close'.", 1, true), "close with an extra argument: "
        .. tostring(message))
end

-- ---- protocols ----
do
    local ws, state = connect(function() return st.WebSocket:createByAProtocol(url, "chat") end)
    check(exchange(ws, state, "?protocols") == "protocols chat", "one protocol")
    ws:close()
    local names = STArray:create()
    names:addObject(STString:create("superchat"))
    names:addObject(STString:create("chat"))
    ws, state = connect(function() return st.WebSocket:createByProtocolArray(url, names) end)
    check(exchange(ws, state, "?protocols") == "protocols superchat, chat", "two protocols in order")
    ws:close()
    ws, state = connect(function() return st.WebSocket:createByProtocolArray(url, STArray:create()) end)
    check(exchange(ws, state, "?protocols") == "protocols default-protocol", "an empty array offers the default")
    ws:close()
    ws, state = connect(function() return st.WebSocket:createByProtocolArray(url, nil) end)
    check(exchange(ws, state, "?protocols") == "protocols default-protocol", "nil offers the default")
    ws:close()
end

-- ---- nil, errors and objects that are gone ----
do
    check(st.WebSocket.getReadyState(nil) == -1, "nil reads -1")
    st.WebSocket.close(nil)
    st.WebSocket.sendString(nil, "x")
    local cases = {
        { "create", function() return st.WebSocket:create({}) end },
        { "create", function() return st.WebSocket.create(url) end },
        { "createByAProtocol", function() return st.WebSocket:createByAProtocol(url, {}) end },
        { "createByProtocolArray", function() return st.WebSocket:createByProtocolArray(url, st.Node:create()) end },
        { "getReadyState", function() return st.WebSocket.getReadyState(st.Node:create()) end },
        { "sendString", function() return st.WebSocket.sendString(nil, {}) end },
        { "registerScriptHandler", function() return st.WebSocket.registerScriptHandler(nil, "f", 1) end },
        { "unregisterScriptHandler", function() return st.WebSocket.unregisterScriptHandler(nil, "k") end },
    }
    for _, case in ipairs(cases) do
        local ok, message = pcall(case[2])
        check(not ok and message:find("error in function '" .. case[1] .. "'.", 1, true),
            case[1] .. ": " .. tostring(message))
    end
    check(tolua.cast(st.Node:create(), "st.WebSocket") == nil, "a node is never a socket")
    -- A URL the client cannot use: the socket all the same, never open.
    local bad = st.WebSocket:create("http://nowhere")
    check(tolua.type(bad) == "st.WebSocket", "a socket for a bad URL")
    for _ = 1, 10 do director:mainLoop() end
    check(bad:getReadyState() ~= 1, "never open")
    bad:close()
end

-- ---- collected sockets: closed and freed, none of their functions called ----
do
    local called = false
    do
        local ws = connect()
        ws:registerScriptHandler(function() called = true end, 2)
        ws:registerScriptHandler(function() called = true end, 1)
    end
    collectgarbage("collect")
    collectgarbage("collect")
    for _ = 1, 10 do director:mainLoop() end
    check(not called, "no function of a collected socket runs")
end
-- ---- wss:// to a server the system does not trust (its address is arg[2]) ----
if arg[2] then
    local opened = false
    local ws = st.WebSocket:create(arg[2])
    ws:registerScriptHandler(function() opened = true end, 0)
    frameUntil(function() return ws:getReadyState() >= 2 end)
    -- An open would have been queued before the failure: these frames would deliver it.
    for _ = 1, 10 do director:mainLoop() end
    check(not opened, "an untrusted server never opens")
    ws:close()
    -- Dropped here, so that nothing keeps it for the count below: the closure given to
    -- frameUntil shares this variable, and one interpreter may keep that closure a while.
    ws = nil
end

collectgarbage("collect")
check(liveIds() == baseline, "function ids left: " .. (liveIds() - baseline))

io.write("ok\n")
