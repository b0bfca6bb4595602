-- UI actions from scripts: the keyframes and the actions they build, the action objects
-- and the manager's lookups of a layout file's animations, and the nil objects these
-- functions refuse or ignore.

local stedchecks = require("stedchecks")
local check, count = stedchecks.check, stedchecks.count
local director, scene = stedchecks.runScene()

-- The base keyframe holds its place and easing but builds no action.
local base = sted.ActionFrame:new()
check(tolua.type(base) == "sted.ActionFrame", "ActionFrame:new()")
base:setFrameIndex(12)
base:setFrameTime(0.5)
base:setFrameType(3)
base:setEasingType(2)
check(base:getFrameIndex() == 12 and base:getFrameTime() == 0.5, "index and time read back")
check(base:getFrameType() == 3 and base:getEasingType() == 2, "type and easing read back")
check(base:getAction(1) == nil and count(base:getAction(1)) == 1, "the base keyframe builds no action: nil")
check(base:getAction(1, nil) == nil, "nor with a nil start keyframe")

-- Each kind: its own type, its frame type, its value, and the interval action it builds.
local kinds = {
    { "ActionMoveFrame", 0, function(f) f:setPosition({ x = 30, y = -4 }) end,
      function(f) local p = f:getPosition() return p.x == 30 and p.y == -4 end, "st.MoveTo" },
    { "ActionScaleFrame", 1, function(f) f:setScaleX(2); f:setScaleY(0.5) end,
      function(f) return f:getScaleX() == 2 and f:getScaleY() == 0.5 end, "st.ScaleTo" },
    { "ActionRotationFrame", 2, function(f) f:setRotation(90) end,
      function(f) return f:getRotation() == 90 end, "st.RotateTo" },
    { "ActionTintFrame", 3, function(f) f:setColor({ r = 10, g = 20, b = 30 }) end,
      function(f) local c = f:getColor() return c.r == 10 and c.g == 20 and c.b == 30 end, "st.TintTo" },
    { "ActionFadeFrame", 4, function(f) f:setOpacity(128) end,
      function(f) return f:getOpacity() == 128 end, "st.FadeTo" },
}
for _, k in ipairs(kinds) do
    local frame = sted[k[1]]:new()
    check(tolua.type(frame) == "sted." .. k[1], k[1] .. ":new()")
    check(frame:getFrameType() == k[2], k[1] .. " has frame type " .. k[2])
    k[3](frame)
    check(k[4](frame), k[1] .. " reads its value back")
    local action = frame:getAction(0.5)
    check(tolua.type(action) == k[5], k[1] .. " builds a " .. k[5] .. ", not " .. tolua.type(action))
    check(action:getDuration() == 0.5, k[1] .. "'s action lasts the duration")
    frame:setEasingType(10)
    check(tolua.type(frame:getAction(0.5)) == "st.EaseQuarticActionIn", k[1] .. " eased by its easing type")
end
-- The two-argument form: the rotation keyframe turns by the difference to its start.
local from, to = sted.ActionRotationFrame:new(), sted.ActionRotationFrame:new()
from:setRotation(30)
to:setRotation(100)
check(tolua.type(to:getAction(1, from)) == "st.RotateBy", "rotation from a start keyframe: by the difference")
check(tolua.type(to:getAction(1, nil)) == "st.RotateTo", "a nil start keyframe is ignored")
check(tolua.type(to:getAction(1, sted.ActionMoveFrame:new())) == "st.RotateTo", "a start of another kind too")
check(count(sted.ActionMoveFrame:new():getAction(1, from)) == 0, "the other kinds have one form only")

-- A curve easing needs four parameters: with fewer the move is linear.
for _, parameters in ipairs({ {}, { 0.5 }, { 0.1, 0.2, 0.3 }, { 0, 0.3, 0.6, 1 } }) do
    local frame = sted.ActionMoveFrame:new()
    frame:setEasingType(-1)
    frame:setEasingParameter(parameters)
    local action = frame:getAction(1)
    local kind = #parameters < 4 and "st.MoveTo" or "st.EaseBezierAction"
    check(tolua.type(action) == kind, #parameters .. " curve parameters: " .. kind)
    local node = st.Node:create()
    scene:addChild(node)
    node:runAction(action)
    for _ = 1, 3 do director:mainLoop() end
    local x, y = node:getPositionX(), node:getPositionY()
    check(x == x and y == y, "the curve moves the node to numbers")
    node:removeFromParent()
end

-- An action object by itself.
local object = sted.ActionObject:new()
check(tolua.type(object) == "sted.ActionObject", "ActionObject:new()")
object:setName("walk")
object:setUnitTime(0.25)
object:setLoop(true)
object:setCurrentTime(2)
check(object:getName() == "walk" and object:getUnitTime() == 0.25, "name and unit time")
check(object:getLoop() == true and object:getCurrentTime() == 2, "loop and current time")
check(object:getTotalTime() == 0 and object:isPlaying() == false, "an empty object lasts nothing")
-- No script value is an action node: nil changes nothing, anything else is no form.
check(count(object:addActionNode(nil)) == 0 and count(object:removeActionNode(nil)) == 0, "nil nodes")
check(count(object:addActionNode(sted.ActionObject:new())) == 0, "another object is no action node")
check(object:getTotalTime() == 0, "still no nodes")
object:play()
object:pause()
object:stop()
object:updateToFrameByTime(0.5)
-- An object without nodes is done at once: a looping one plays again.
object:simulationActionUpdate(0.1)
check(object:isPlaying(), "looped")
object:stop()
check(count(object:play(nil)) == 0 and not object:isPlaying(), "play(nil) is refused")
check(count(object:play(st.Node:create())) == 0 and not object:isPlaying(), "play with no action is refused")

-- The manager: the layout's animation "slide" moves the image of action tag 7.
local reader = sted.GUIReader:getInstance()
local root = reader:widgetFromJsonFile("layout.json")
check(root ~= nil, "the layout loads")
scene:addChild(root)
director:mainLoop()
local manager = sted.ActionManagerEx:getInstance()
check(tolua.type(manager) == "sted.ActionManagerEx", "the manager's type")
check(rawequal(manager, sted.ActionManagerEx:getInstance()), "one manager")
check(manager:getActionByName("layout.json", "nothing") == nil, "nil for an unknown action")
check(manager:getActionByName("other.json", "slide") == nil, "nil for an unknown file")
check(manager:playActionByName("layout.json", "nothing") == nil, "playing an unknown action gives nil")
local slide = manager:getActionByName("layout.json", "slide")
check(tolua.type(slide) == "sted.ActionObject" and slide:getName() == "slide", "the layout's action")
check(math.abs(slide:getTotalTime() - 1) < 1e-4, "ten frames of 0.1 s: " .. slide:getTotalTime())
-- A third argument that is no action plays nothing.
for _, third in ipairs({ nil, 5, "x", {}, st.Node:create(), function() end }) do
    check(count(manager:playActionByName("layout.json", "slide", third)) == 0, "no form for a third argument")
end
check(not slide:isPlaying(), "nothing played")
-- With a completion action: it runs when the animation ends.
local done = 0
local finished = st.CallFunc:create(function() done = done + 1 end)
check(rawequal(manager:playActionByName("layout.json", "slide", finished), slide), "plays the action itself")
check(slide:isPlaying(), "playing")
local image = root:getChildByName("img")
-- Frames until it ends (the clock sped up; the frame count only bounds a hang).
local scheduler = director:getScheduler()
scheduler:setTimeScale(20)
local frames = 0
while done == 0 and frames < 100000 do director:mainLoop(); frames = frames + 1 end
for _ = 1, 3 do director:mainLoop() end
scheduler:setTimeScale(1)
check(done == 1, "the completion action ran once, not " .. done)
check(math.abs(image:getPositionX() - 50) < 1e-3, "the image moved to 50: " .. image:getPositionX())
check(rawequal(manager:playActionByName("layout.json", "slide"), slide) and slide:isPlaying(), "plays again")
slide:stop()
manager:releaseActions()
check(manager:getActionByName("layout.json", "slide") == nil, "released: no actions")

-- A manager value kept across destroyInstance is no longer the manager.
manager:retain()
sted.ActionManagerEx:destroyInstance()
check(count(manager:getActionByName("layout.json", "slide")) == 0, "the old manager's calls do nothing")
check(count(manager:releaseActions()) == 0, "nor releaseActions")
local live = sted.ActionManagerEx:getInstance()
check(not rawequal(live, manager) and live:getActionByName("layout.json", "slide") == nil, "a new manager")
manager:release()
director:mainLoop()
io.write("sted ui actions: ok\n")
