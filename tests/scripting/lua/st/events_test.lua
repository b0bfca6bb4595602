-- st.Ref, st.Console, st.Event and its kinds, st.EventDispatcher, st.Touch: reference
-- counts through the frame's pool, touches, custom listeners, constructors.

local function check(condition, message)
    if not condition then error(message, 2) end
end

local director = st.Director:getInstance()
director:runWithScene(st.Scene:create())
-- The first pass after the start has no time: the scene enters at the second.
director:mainLoop()
director:mainLoop()

-- "new" objects are autoreleased: the frame's pool drains them unless a script retains.
local kept, dropped = st.Touch:new(), st.Touch:new()
check(kept:getReferenceCount() == 1, "a new object holds one reference")
check(st.Touch:new(1) == nil, "new takes no argument")
kept:retain()
check(kept:getReferenceCount() == 2, "retain")
director:mainLoop()
check(kept:getReferenceCount() == 1, "the retained object survives the drain with one reference")
check(tolua.isnull(dropped), "the other is destroyed")
check(dropped:getId() == nil, "a destroyed object's call returns nothing")

-- setTouchInfo: start, current and previous points in view.
local touch = kept
touch:setTouchInfo(1, 10, 20)
local function at(p, x, y) return p.x == x and p.y == y end
check(touch:getId() == 1, "the id")
check(at(touch:getLocationInView(), 10, 20), "current point")
check(at(touch:getStartLocationInView(), 10, 20), "start point")
check(at(touch:getPreviousLocationInView(), 0, 0), "previous point is the initial one")
touch:setTouchInfo(1, 30, 40)
check(at(touch:getLocationInView(), 30, 40), "moved")
check(at(touch:getPreviousLocationInView(), 10, 20), "previous after a move")
check(at(touch:getStartLocationInView(), 10, 20), "the start stays")
local gl = touch:getLocation()
local expected = director:convertToGL({ x = 30, y = 40 })
check(math.abs(gl.x - expected.x) < 1e-3 and math.abs(gl.y - expected.y) < 1e-3, "locations without InView are GL points")
local delta = touch:getDelta()
check(math.abs(delta.x - 20) < 0.1 and math.abs(delta.y + 20) < 0.1, "delta " .. delta.x .. "," .. delta.y)
-- A failed conversion of any of the three leaves the touch as it was.
touch:setTouchInfo(2, "x", 50)
touch:setTouchInfo("y", 60, 70)
touch:setTouchInfo(3, 80)
check(touch:getId() == 1 and at(touch:getLocationInView(), 30, 40), "refused arguments move nothing")
touch:setTouchInfo("4", "90", 100.5)
check(touch:getId() == 4 and at(touch:getLocationInView(), 90, 100.5), "numeric strings are numbers")
touch:release()

-- Events made by scripts.
local touchEvent = st.EventTouch:new()
check(tolua.type(touchEvent) == "st.EventTouch", "EventTouch:new")
check(touchEvent:getCurrentTarget() == nil, "a new event has no target")
check(touchEvent:getEventCode() == 0 and not touchEvent:isStopped(), "began, not stopped")
touchEvent:setEventCode(2)
check(touchEvent:getEventCode() == 2, "setEventCode")
touchEvent:setEventCode("nope")
check(touchEvent:getEventCode() == 2, "a string that is no number changes nothing")
touchEvent:stopPropagation()
check(touchEvent:isStopped(), "stopPropagation")
local keyboard = st.EventKeyboard:new(65, true)
check(tolua.type(keyboard) == "st.EventKeyboard", "EventKeyboard:new(key, pressed)")
check(keyboard:getType() ~= touchEvent:getType(), "keyboard and touch events differ in type")
check(st.EventKeyboard:new() == nil, "EventKeyboard:new() gives nothing")
check(st.EventKeyboard:new(65) == nil, "one argument gives nothing")
check(st.EventKeyboard:new({}, true) == nil, "a key code that is no number gives nothing")

-- The dispatcher.
local dispatcher = director:getEventDispatcher()
check(dispatcher:isEnabled(), "the director's dispatcher is on")
local own = st.EventDispatcher:new()
own:setEnabled(false)
check(not own:isEnabled(), "setEnabled(false)")
own:setEnabled(true)

-- addCustomEventListener ignores the function: the listener it returns is never added.
local calls = 0
local listener = dispatcher:addCustomEventListener("game.ping", function() calls = calls + 1 end)
check(tolua.type(listener) == "st.EventListenerCustom", "a custom listener: " .. tostring(tolua.type(listener)))
check(listener:checkAvailable() == false, "not available: its callback is empty")
check(listener:isEnabled(), "enabled")
listener:setEnabled(false)
check(not listener:isEnabled(), "setEnabled")
check(dispatcher:addCustomEventListener("game.ping") == nil, "a name alone gives nothing")
check(dispatcher:addCustomEventListener({}, function() end) == nil, "a table is no name")
local clone = listener:clone()
check(clone == nil or tolua.type(clone) == "st.EventListenerCustom", "a clone keeps its most derived type")
dispatcher:dispatchEvent(touchEvent)
dispatcher:dispatchEvent(nil)
dispatcher:removeCustomEventListeners("game.ping")
check(calls == 0, "the script function is never called")

-- Target-node calls accept nodes and nil alike.
local node = st.Node:create()
dispatcher:pauseEventListenersForTarget(node)
dispatcher:pauseEventListenersForTarget(node, true)
dispatcher:resumeEventListenersForTarget(node)
dispatcher:removeEventListenersForTarget(node, false)
dispatcher:pauseEventListenersForTarget(nil)
dispatcher:addEventListenerWithFixedPriority(listener, 1)
dispatcher:setPriority(listener, 2)
dispatcher:removeEventListener(listener)
dispatcher:removeEventListenersForType(9)
check(dispatcher:pauseEventListenersForTarget(touchEvent) == nil, "an event is no node")

-- The console.
local console = director:getConsole()
console:log("hello from a script")
console:stop()

io.write("ok\n")
