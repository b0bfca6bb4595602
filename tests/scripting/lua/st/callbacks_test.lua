-- Script functions the engine keeps: node events, per-frame updates, scheduler entries,
-- call actions, child enumeration, one-shot texture and capture callbacks, event
-- listeners and the layer input switches. Every function id taken here is counted: none
-- may be left once the objects holding them are gone.

local function check(condition, message)
    if not condition then error(message, 2) end
end

local function liveIds()
    local n = 0
    for _ in pairs(debug.getregistry()["toluafix_refid_function_mapping"]) do n = n + 1 end
    return n
end

local director = st.Director:getInstance()
local scene = st.Scene:create()
director:runWithScene(scene)
local function frame() director:mainLoop() end
frame()
frame()
local dispatcher = director:getEventDispatcher()
local baseline = liveIds()

-- ---- node events ----
do
    local seen = {}
    local node = st.Node:create()
    node:registerScriptHandler(function(event) seen[#seen + 1] = "first:" .. event end)
    node:registerScriptHandler(function(event) seen[#seen + 1] = event end)
    check(liveIds() == baseline + 1, "a replaced handler is released")
    check(node:registerScriptHandler("not a function") == nil and liveIds() == baseline + 1, "a non-function takes no id")
    scene:addChild(node)
    node:removeFromParent()
    check(table.concat(seen, ",") == "enter,enterTransitionFinish,exitTransitionStart,exit,cleanup",
          "node events: " .. table.concat(seen, ","))
    node:unregisterScriptHandler()
    check(liveIds() == baseline, "unregistered")
end

-- A node that dies takes its handler with it.
do
    local node = st.Node:create()
    node:registerScriptHandler(function() end)
    check(liveIds() == baseline + 1, "registered")
end
frame()
check(liveIds() == baseline, "the dead node's handler is released")

-- ---- per-frame updates ----
do
    local node = st.Node:create()
    node:retain()  -- lives across frames before it joins the scene
    local updates, lastDt = 0, nil
    node:scheduleUpdateWithPriorityLua(function(dt) updates = updates + 1 lastDt = dt end, 0)
    check(liveIds() == baseline + 1, "the update function is kept")
    node:scheduleUpdateWithPriorityLua(function() end, "no priority")
    check(liveIds() == baseline + 1, "a priority that does not convert takes no id")
    frame()
    check(updates == 0, "paused while the node is not running")
    scene:addChild(node)
    frame()
    frame()
    check(updates == 2 and type(lastDt) == "number" and lastDt > 0, "updates with dt: " .. updates)
    node:unscheduleUpdate()
    check(liveIds() == baseline, "unscheduleUpdate releases the function")
    frame()
    check(updates == 2, "no update after unscheduling")
    node:removeFromParent()
    node:release()
end

-- ---- scheduler entries ----
do
    local scheduler = director:getScheduler()
    local calls = {}
    local entry = scheduler:scheduleScriptFunc(function(dt) calls[#calls + 1] = dt end, 0, false)
    check(type(entry) == "number" and entry > 0, "an entry id")
    check(scheduler:scheduleScriptFunc(function() end, 0) == nil, "three arguments or nothing")
    check(liveIds() == baseline + 1, "a refused call takes no id")
    frame()  -- the timer starts
    frame()
    frame()
    check(#calls == 2 and calls[1] > 0, "called each frame with dt")
    scheduler:unscheduleScriptEntry(entry + 1000)
    scheduler:unscheduleScriptEntry(-1)
    scheduler:unscheduleScriptEntry(0 / 0)
    frame()
    check(#calls == 3, "unknown ids change nothing")
    scheduler:unscheduleScriptEntry(entry)
    frame()
    frame()
    check(#calls == 3, "unscheduled")
    check(liveIds() == baseline, "an unscheduled entry releases its function")
    -- A paused entry does not fire.
    local pausedCalls = 0
    local pausedEntry = scheduler:scheduleScriptFunc(function() pausedCalls = pausedCalls + 1 end, 0, true)
    frame()
    check(pausedCalls == 0, "paused")
    scheduler:unscheduleScriptEntry(pausedEntry)
    frame()
    check(liveIds() == baseline, "released")
end

-- ---- call actions ----
do
    local runs = {}
    local data = { value = 42 }
    local node = st.Node:create()
    scene:addChild(node)
    local action = st.CallFunc:create(function(target, extra)
        runs[#runs + 1] = { target = target, extra = extra }
    end, data)
    check(tolua.type(action) == "st.CallFunc", "CallFunc:create gives st.CallFunc: " .. tolua.type(action))
    action:retain()
    node:runAction(action)
    frame()
    node:runAction(action)
    frame()
    check(#runs == 2, "two runs: " .. #runs)
    check(runs[1].target == node and runs[1].extra == data, "the first run gets (node, table)")
    check(runs[2].target == node and runs[2].extra == nil, "later runs get the node alone")
    local numberRuns = {}
    local withNumber = st.CallFunc:create(function(...) numberRuns[#numberRuns + 1] = select("#", ...) end, 5)
    node:runAction(withNumber)
    frame()
    check(#numberRuns == 1 and numberRuns[1] == 1, "a number as data: the node alone")
    check(st.CallFunc:create() == nil and st.CallFunc:create(function() end, 1, 2) == nil, "wrong counts")
    check(st.CallFunc:create("nope") == nil, "not a function")
    action:release()
    node:removeFromParent()
end
frame()
check(liveIds() == baseline, "call actions release their functions when they go")

-- ---- child enumeration ----
do
    local parent = st.Node:create()
    for i = 1, 3 do
        local child = st.Node:create()
        child:setName("kid")
        parent:addChild(child)
    end
    local count = 0
    parent:enumerateChildren("kid", function(child) count = count + 1 end)
    check(count == 3, "every matching child: " .. count)
    count = 0
    parent:enumerateChildren("kid", function(child)
        count = count + 1
        return true
    end)
    check(count == 1, "true stops the search")
    count = 0
    local errors, handler = 0, __G__TRACKBACK__
    __G__TRACKBACK__ = function(message) errors = errors + 1 return message end
    parent:enumerateChildren("kid", function() count = count + 1 error("boom") end)
    __G__TRACKBACK__ = handler
    check(count == 3 and errors == 3, "an error goes on with the search")
    check(liveIds() == baseline, "the enumeration's function is released")
end

-- ---- one-shot texture load and screen capture ----
do
    local socket = require("socket")
    local textures = {}
    director:getTextureCache():addImageAsync("green.png", function(texture) textures[#textures + 1] = texture end)
    check(liveIds() == baseline + 1, "the load keeps its function")
    -- The loader thread's work: wait for it, with a limit a loaded machine keeps.
    local limit = socket.gettime() + 60
    while #textures == 0 and socket.gettime() < limit do
        socket.sleep(0.005)
        frame()
    end
    frame()
    check(#textures == 1 and tolua.type(textures[1]) == "st.Texture2D", "the texture arrives once")
    check(liveIds() == baseline, "then the function is released")

    local captures = {}
    st.utils:captureScreen(function(ok, path) captures[#captures + 1] = { ok, path } end, "callbacks-capture.png")
    frame()
    frame()
    check(#captures == 1 and captures[1][1] == true, "captured once")
    check(type(captures[1][2]) == "string" and captures[1][2]:find("callbacks%-capture%.png$"), "the output path")
    check(liveIds() == baseline, "the capture's function is released")
end

-- ---- listeners ----
do
    local keys = {}
    local keyboard = st.EventListenerKeyboard:create()
    check(tolua.type(keyboard) == "st.EventListenerKeyboard", "keyboard listener")
    check(st.EventListenerKeyboard:create(1) == nil, "an argument gives nothing")
    keyboard:registerScriptHandler(function(code, event) keys[#keys + 1] = "released:" .. code end, 39)
    keyboard:registerScriptHandler(function() keys[#keys + 1] = "wrong" end, 41)
    check(liveIds() == baseline + 1, "a kind of another listener takes no id")
    dispatcher:addEventListenerWithFixedPriority(keyboard, 1)
    dispatcher:dispatchEvent(st.EventKeyboard:new(30, false))
    check(table.concat(keys, ",") == "released:30", "key released: " .. table.concat(keys, ","))
    local copy = keyboard:clone()
    check(tolua.type(copy) == "st.EventListenerKeyboard" and liveIds() == baseline + 2, "the clone has its own id")
    dispatcher:removeEventListener(keyboard)
    dispatcher:addEventListenerWithFixedPriority(copy, 1)
    dispatcher:dispatchEvent(st.EventKeyboard:new(31, false))
    check(keys[#keys] == "released:31", "the clone calls the same function")
    dispatcher:removeEventListener(copy)

    check(st.EventListenerMouse:create() == nil, "mouse: one argument")
    local mouse = st.EventListenerMouse:create(true)
    check(tolua.type(mouse) == "st.EventListenerMouse", "mouse listener")

    -- One touch at a time: an unclaimed touch is not followed.
    local touches = {}
    local oneByOne = st.EventListenerTouchOneByOne:create()
    oneByOne:registerScriptHandler(function(touch, event)
        local x = touch:getLocationInView().x
        touches[#touches + 1] = "began:" .. x
        return x == 20
    end, 40)
    oneByOne:registerScriptHandler(function(touch) touches[#touches + 1] = "moved:" .. touch:getLocationInView().x end, 41)
    local oneCopy = oneByOne:clone()
    dispatcher:addEventListenerWithFixedPriority(oneCopy, -5)
    stagelua.touch("began", 1, 10, 10)
    stagelua.touch("moved", 1, 12, 12)
    stagelua.touch("ended", 1, 12, 12)
    stagelua.touch("began", 2, 20, 20)
    stagelua.touch("moved", 2, 22, 22)
    stagelua.touch("ended", 2, 22, 22)
    check(table.concat(touches, ",") == "began:10,began:20,moved:22", "claimed touches only: " .. table.concat(touches, ","))
    dispatcher:removeEventListener(oneCopy)

    local customListener = st.EventListenerCustom:create("callbacks.ping", function() end)
    check(tolua.type(customListener) == "st.EventListenerCustom", "custom listener")
    check(st.EventListenerCustom:create("callbacks.ping") == nil, "custom: name and function")
end
frame()
check(liveIds() == baseline, "listeners release their functions when they go")

-- ---- layer switches ----
do
    local layer = st.Layer:create()
    scene:addChild(layer)
    check(layer:isTouchEnabled() == nil and layer:getTouchMode() == nil, "a fresh layer has no settings")
    local events = {}
    layer:registerScriptTouchHandler(function(phase, x, y)
        events[#events + 1] = string.format("%s:%.0f,%.0f", phase, x, y)
        return true
    end)
    check(layer:getTouchMode() == 1 and layer:isSwallowsTouches() == true, "one at a time, swallowing")
    check(layer:isTouchEnabled() == false, "registering does not switch touch on")
    layer:setTouchEnabled(true)
    check(layer:isTouchEnabled() == true, "on")
    stagelua.touch("began", 5, 100, 20)
    stagelua.touch("ended", 5, 100, 20)
    check(table.concat(events, " ") == "began:100,300 ended:100,300", "layer touches in GL points: " .. table.concat(events, " "))

    -- Several touches at once.
    events = {}
    layer:registerScriptTouchHandler(function(phase, points)
        local words = {}
        for i, v in ipairs(points) do words[i] = string.format("%.0f", v) end
        events[#events + 1] = phase .. ":" .. table.concat(words, ",")
    end, true)
    check(layer:getTouchMode() == 0, "all at once")
    stagelua.touch("began", 6, 40, 20)
    check(table.concat(events, " ") == "began:40,300,0", "touches: " .. table.concat(events, " "))
    layer:unregisterScriptTouchHandler()
    events = {}
    stagelua.touch("ended", 6, 40, 20)
    check(#events == 0, "unregistered")

    local keys = {}
    layer:registerScriptKeypadHandler(function(word) keys[#keys + 1] = word end)
    layer:setKeyboardEnabled(true)
    layer:setKeyboardEnabled(true)
    dispatcher:dispatchEvent(st.EventKeyboard:new(7, true))
    dispatcher:dispatchEvent(st.EventKeyboard:new(7, false))
    dispatcher:dispatchEvent(st.EventKeyboard:new(15, false))
    check(table.concat(keys, ",") == "backClicked,menuClicked", "keypad on release, once: " .. table.concat(keys, ","))
    check(layer:isKeyboardEnabled() == true, "keyboard on")

    local readings = {}
    layer:registerScriptAccelerateHandler(function(x, y, z, t) readings[#readings + 1] = { x, y, z, t } end)
    layer:setAccelerometerEnabled(true)
    check(layer:isAccelerometerEnabled() == true, "accelerometer on")
    stagelua.accelerate(0.25, 0.5, -1, 3)
    check(#readings == 1 and readings[1][3] == -1 and readings[1][4] == 3, "a reading reaches the layer")
    layer:setAccelerometerEnabled(false)
    stagelua.accelerate(0.25, 0.5, -1, 4)
    check(#readings == 1, "off")

    -- The layer's own user object is the script's.
    local mine = st.Node:create()
    layer:setUserObject(mine)
    layer:setTouchMode(1)
    layer:setSwallowsTouches(false)
    check(layer:getTouchMode() == 1 and layer:isSwallowsTouches() == false and layer:isTouchEnabled() == true,
          "settings stay apart from the user object")
    layer:removeFromParent()
end
frame()
check(liveIds() == baseline, "the layer's functions go with it")

io.write("callbacks ok\n")
