-- Script functions on the timeline classes: a
-- timeline frame listener receives its event frame under the frame's registered type, a
-- second listener silences the first, a listener replacing itself finishes its call, a
-- value that is no function calls nothing, the two singletons, and function ids back to
-- their start after replaced listeners and a destroyed timeline.

local stedchecks = require("stedchecks")
local check, count = stedchecks.check, stedchecks.count
local functionIds = stedchecks.functionIds
local director, scene = stedchecks.runScene()
local startIds = functionIds()

-- A node tagged 7 under the scene and a timeline of tag 7 with an event frame at 2.
local function eventTimeline(duration)
    local node = st.Node:create()
    node:setUserObject(sted.ActionTimelineData:create(7))
    scene:addChild(node)
    local frame = sted.EventFrame:create()
    frame:setEvent("ding")
    frame:setFrameIndex(2)
    local line = sted.Timeline:create()
    line:setActionTag(7)
    line:addFrame(frame)
    local action = sted.ActionTimeline:create()
    action:addTimeline(line)
    action:setDuration(duration)
    return node, action
end

local function play(node, action)
    node:runAction(action)
    action:gotoFrameAndPlay(0, true)
end

local function runUntil(done)
    for _ = 1, 600 do
        director:mainLoop()
        if done() then return true end
    end
    return false
end

-- The frame under its registered type; nothing else comes with it.
local node, action = eventTimeline(4)
local seen = {}
action:setFrameEventCallFunc(function(frame, extra)
    seen[#seen + 1] = { frame = frame, extra = extra }
end)
play(node, action)
check(runUntil(function() return #seen >= 1 end), "the event frame is heard")
check(tolua.type(seen[1].frame) == "sted.EventFrame" and seen[1].frame:getEvent() == "ding" and seen[1].extra == nil,
      "the frame, as sted.EventFrame: " .. tolua.type(seen[1].frame))

-- A second listener silences the first.
local second = 0
action:setFrameEventCallFunc(function() second = second + 1 end)
seen = {}
check(runUntil(function() return second >= 2 end) and #seen == 0, "only the second listener hears")

-- A listener that replaces itself finishes its call.
local finished, successor = false, 0
action:setFrameEventCallFunc(function()
    action:setFrameEventCallFunc(function() successor = successor + 1 end)
    collectgarbage()
    finished = true
end)
check(runUntil(function() return successor >= 1 end) and finished, "the replaced listener finished its call")

-- Not a function, or another count: nothing called, no results, no errors.
for _, value in ipairs({ 5, "f", {}, true }) do
    action:setFrameEventCallFunc(value)
    director:mainLoop()
end
check(count(action:setFrameEventCallFunc()) == 0 and count(action:setFrameEventCallFunc(print, 1)) == 0,
      "other counts do nothing")
local ok, message = pcall(action.setFrameEventCallFunc, st.Node:create(), print)
check(not ok and tostring(message):find("setFrameEventCallFunc", 1, true), "another self is refused")

-- The singletons.
for _, name in ipairs({ "ActionTimelineCache", "NodeReader" }) do
    local class = sted[name]
    check(tolua.type(class:getInstance()) == "sted." .. name and rawequal(class:getInstance(), class:getInstance()),
          name .. ": one singleton")
    check(count(class:getInstance(1)) == 0, name .. ": an argument besides the class table gives nothing")
end

-- Replaced listeners and a destroyed timeline leave no function ids.
for _ = 1, 30 do action:setFrameEventCallFunc(function() end) end
node:stopAllActions()
node:removeFromParent()
local other, otherAction = eventTimeline(4)
otherAction:setFrameEventCallFunc(function() end)
other:removeFromParent()
director:mainLoop()
director:mainLoop()
collectgarbage()
check(functionIds() == startIds, ("function ids back to %d, not %d"):format(startIds, functionIds()))
io.write("timeline events: passed\n")
