-- Module "sted": action timelines built from scripts. The four gotoFrameAndPlay forms,
-- timelines and keyframes read back in order under their own kinds, the keyframe
-- accessors, an action timeline run on a tagged node, and the mended faults: nil objects
-- refused, links only to the owner that holds the object, insertion indexes and frame
-- numbers outside the action, and a keyframe keeping its node.

local stedchecks = require("stedchecks")
local check, count = stedchecks.check, stedchecks.count
local director, scene = stedchecks.runScene()

-- Inherited methods (all of the abstract keyframe's): once objects of a kind have looked
-- names up, the kind and its bases let the interpreter walk their tables. A base whose
-- own object then gets a field goes back to reading fields first; the kinds below it
-- still find its methods.
local skews = { sted.RotationSkewFrame:create(), sted.RotationSkewFrame:create() }
for _ = 1, 3 do
    for _, s in ipairs(skews) do s:setSkewX(4) end
end
check(rawget(sted.RotationSkewFrame, "__index") == sted.RotationSkewFrame and
      rawget(sted.SkewFrame, "__index") == sted.SkewFrame and rawget(sted.Frame, "__index") == sted.Frame,
      "the kind and its bases are their own __index")
local plainSkew = sted.SkewFrame:create()
plainSkew.getSkewX = function() return "own" end
check(plainSkew:getSkewX() == "own" and skews[1]:getSkewX() == 4, "a base object's own field, the kind's method")
check(rawget(sted.SkewFrame, "__index") ~= sted.SkewFrame, "that base reads fields first again")
tolua.setpeer(skews[2], { getSkewX = function() return "peer" end })
check(skews[2]:getSkewX() == "peer" and skews[1]:getSkewX() == 4 and skews[1]:getFrameIndex() == 0, "a peer first")

-- The abstract keyframe has neither new nor create; every kind has both.
check(rawget(sted.Frame, "new") == nil and rawget(sted.Frame, "create") == nil, "sted.Frame is abstract")
local kinds = { "VisibleFrame", "TextureFrame", "RotationFrame", "SkewFrame", "RotationSkewFrame", "PositionFrame",
                "ScaleFrame", "AnchorPointFrame", "InnerActionFrame", "ColorFrame", "EventFrame", "ZOrderFrame" }
for _, kind in ipairs(kinds) do
    local made, new = sted[kind]:create(), sted[kind]:new()
    check(tolua.type(made) == "sted." .. kind and tolua.type(new) == "sted." .. kind, kind .. " by create and new")
    check(made:getFrameIndex() == 0 and made:isTween() == true and made:getNode() == nil and made:getTimeline() == nil,
          kind .. " starts at frame 0, tweening, unattached")
    check(tolua.type(made:clone()) == "sted." .. kind, kind .. ":clone() keeps its kind")
end
check(sted.RotationSkewFrame:create().getSkewX ~= nil, "a rotation skew keyframe is a skew keyframe")

-- Accessors: one value each; setScale both scales, setX and setY one coordinate.
local scale = sted.ScaleFrame:create()
scale:setScale(2)
check(scale:getScaleX() == 2 and scale:getScaleY() == 2, "setScale(2) sets both scales")
scale:setScaleY(3)
check(scale:getScaleX() == 2 and scale:getScaleY() == 3, "setScaleY sets one")
local position = sted.PositionFrame:create()
position:setPosition({ x = 4, y = 5 })
position:setX(7)
check(position:getX() == 7 and position:getY() == 5, "setX keeps y")
position:setY(-1)
local p = position:getPosition()
check(p.x == 7 and p.y == -1, "setY keeps x")
local colour = sted.ColorFrame:create()
colour:setAlpha(300)
check(colour:getAlpha() == 44, "setAlpha(300) stores the low 8 bits: " .. colour:getAlpha())
colour:setAlpha(-1)
check(colour:getAlpha() == 255 or colour:getAlpha() == 44, "a negative alpha is refused or wrapped")
colour:setColor({ r = 1, g = 2, b = 3 })
local c = colour:getColor()
check(c.r == 1 and c.g == 2 and c.b == 3, "setColor")
local skew = sted.RotationSkewFrame:create()
skew:setSkewX(10)
skew:setSkewY(20)
check(skew:getSkewX() == 10 and skew:getSkewY() == 20, "skews")
local anchor = sted.AnchorPointFrame:create()
anchor:setAnchorPoint({ x = 0, y = 1 })
check(anchor:getAnchorPoint().x == 0 and anchor:getAnchorPoint().y == 1, "anchor point")
local inner = sted.InnerActionFrame:create()
inner:setInnerActionType(2)
inner:setStartFrameIndex(9)
check(inner:getInnerActionType() == 2 and inner:getStartFrameIndex() == 9, "inner action")
local event, zorder, visible, texture = sted.EventFrame:create(), sted.ZOrderFrame:create(),
    sted.VisibleFrame:create(), sted.TextureFrame:create()
event:setEvent("hit")
zorder:setZOrder(-4)
visible:setVisible(false)
texture:setTextureName("a.png")
check(event:getEvent() == "hit" and zorder:getZOrder() == -4 and visible:isVisible() == false and
      texture:getTextureName() == "a.png", "event, z-order, visibility, texture name")
local rotation = sted.RotationFrame:create()
rotation:setRotation(33)
rotation:setFrameIndex(12)
rotation:setTween(false)
local copy = rotation:clone()
check(tolua.type(copy) == "sted.RotationFrame" and not rawequal(copy, rotation), "clone is a new rotation keyframe")
check(copy:getRotation() == 33 and copy:getFrameIndex() == 12 and copy:isTween() == false, "with the same values")
rotation:setFrameIndex(2^32 - 1)
check(rotation:getFrameIndex() == 2^32 - 1 or rotation:getFrameIndex() == -1, "an unsigned frame index")
check(count(rotation:setFrameIndex(-1)) == 0, "setFrameIndex(-1)")

-- Timelines: keyframes in order under their own kinds; insertion inside 0 to the count only.
local timeline = sted.Timeline:create()
check(type(timeline:getFrames()) == "table" and #timeline:getFrames() == 0, "no keyframes yet")
local first, second = sted.PositionFrame:create(), sted.ScaleFrame:create()
timeline:addFrame(first)
timeline:addFrame(second)
local frames = timeline:getFrames()
check(#frames == 2 and tolua.type(frames[1]) == "sted.PositionFrame" and tolua.type(frames[2]) == "sted.ScaleFrame",
      "getFrames under their own kinds, in order")
check(rawequal(frames[1], first) and rawequal(first:getTimeline(), timeline), "the keyframe's timeline")
for _, outside in ipairs({ -1, 3, 4, 2^31, -2^31, 1e10, -1e10 }) do
    timeline:insertFrame(sted.ZOrderFrame:create(), outside)
    check(#timeline:getFrames() == 2, "insertFrame at " .. tostring(outside) .. " inserts nothing")
end
local front, back = sted.EventFrame:create(), sted.VisibleFrame:create()
timeline:insertFrame(front, 0)
timeline:insertFrame(back, 3)
frames = timeline:getFrames()
check(#frames == 4 and rawequal(frames[1], front) and rawequal(frames[2], first) and rawequal(frames[4], back),
      "insertFrame at 0 and at the count")
timeline:removeFrame(front)
check(#timeline:getFrames() == 3 and front:getTimeline() == nil, "removeFrame")
timeline:setActionTag(5)
check(timeline:getActionTag() == 5, "action tag")
local timelineCopy = timeline:clone()
check(tolua.type(timelineCopy) == "sted.Timeline" and timelineCopy:getActionTag() == 5 and
      #timelineCopy:getFrames() == 3 and not rawequal(timelineCopy:getFrames()[1], first), "a timeline's clone")

-- Nil objects refused; links only to the owner that holds the object.
local node = st.Node:create()
timeline:setNode(node)
check(rawequal(timeline:getNode(), node) and rawequal(first:getNode(), node), "setNode gives the keyframes the node")
for _, call in ipairs({
    function() return timeline:setNode(nil) end, function() return timeline:addFrame(nil) end,
    function() return timeline:insertFrame(nil, 0) end, function() return timeline:removeFrame(nil) end,
    function() return timeline:setActionTimeline(nil) end, function() return first:setNode(nil) end,
    function() return first:setTimeline(nil) end, function() return texture:setNode(nil) end,
}) do
    check(count(call()) == 0, "a nil object gives nothing")
end
check(rawequal(timeline:getNode(), node) and rawequal(first:getNode(), node) and #timeline:getFrames() == 3 and
      rawequal(first:getTimeline(), timeline), "nil objects changed nothing")
local stranger = sted.Timeline:create()
first:setTimeline(stranger)
check(rawequal(first:getTimeline(), timeline), "a timeline that does not hold the keyframe is refused")
front:setTimeline(timeline)
check(front:getTimeline() == nil, "nor one that no longer holds it")
local lone = sted.RotationFrame:create()
check(count(lone:apply(0.5)) == 0 and lone:getRotation() == 0, "apply without a node does nothing")

-- Action timelines: timelines in order, nil refused, the link set only by the holder.
local action = sted.ActionTimeline:create()
check(tolua.type(action) == "sted.ActionTimeline" and action.getTag ~= nil, "an action timeline is an st.Action")
check(#action:getTimelines() == 0 and type(action:getTimelines()) == "table", "no timelines: an empty table")
check(timeline:getActionTimeline() == nil, "a timeline outside an action timeline")
action:addTimeline(timeline)
action:addTimeline(stranger)
action:addTimeline(nil)
action:removeTimeline(nil)
local timelines = action:getTimelines()
check(#timelines == 2 and rawequal(timelines[1], timeline) and rawequal(timelines[2], stranger), "getTimelines in order")
check(rawequal(timeline:getActionTimeline(), action), "the timeline's action timeline")
local other = sted.ActionTimeline:new()
check(other:init() == true and other:getDuration() == 0, "new, then init")
timeline:setActionTimeline(other)
check(rawequal(timeline:getActionTimeline(), action), "an action timeline that does not hold it is refused")
action:removeTimeline(stranger)
check(#action:getTimelines() == 1 and stranger:getActionTimeline() == nil, "removeTimeline")

-- The four gotoFrameAndPlay forms, by count alone; nothing for five arguments.
action:setDuration(60)
action:gotoFrameAndPlay(0)
check(action:getStartFrame() == 0 and action:getEndFrame() == 60 and action:isPlaying(), "one argument: to the end")
action:gotoFrameAndPlay(5, false)
check(action:getStartFrame() == 5 and action:getEndFrame() == 60 and action:getCurrentFrame() == 5, "two arguments")
action:gotoFrameAndPlay(0, 30, true)
check(action:getStartFrame() == 0 and action:getEndFrame() == 30 and action:getCurrentFrame() == 0, "three arguments")
action:gotoFrameAndPlay(0, 30, 10, true)
check(action:getEndFrame() == 30 and action:getCurrentFrame() == 10, "four arguments")
check(count(action:gotoFrameAndPlay(1, 2, 3, true, 5)) == 0 and action:getCurrentFrame() == 10, "five: nothing")
check(count(action:gotoFrameAndPlay()) == 0 and count(action:gotoFrameAndPlay("x")) == 0, "none or no number: nothing")
check(count(action:gotoFrameAndPlay(1, 2, "loop")) == 0 and action:getEndFrame() == 30, "no flag: nothing")
action:pause()
check(not action:isPlaying(), "pause")
action:resume()
check(action:isPlaying(), "resume")
action:setTimeSpeed(2)
check(action:getTimeSpeed() == 2, "time speed")
check(count(action:setFrameEventCallFunc(function() end)) == 0, "setFrameEventCallFunc gives nothing")
check(count(action:setFrameEventCallFunc()) == 0 and count(action:clearFrameEventCallFunc()) == 0, "and clearing")

-- Frame numbers outside the action are clamped to 0 to the duration.
action:gotoFrameAndPlay(-5, 1000, 500, true)
check(action:getStartFrame() == 0 and action:getEndFrame() == 60 and action:getCurrentFrame() == 60,
      "gotoFrameAndPlay clamped: " .. action:getStartFrame() .. " " .. action:getEndFrame())
action:gotoFrameAndPlay(2^31, -2^31, true)
check(action:getStartFrame() == 60 and action:getEndFrame() == 0, "extremes clamped")
action:gotoFrameAndPause(1e10)
check(action:getStartFrame() == 60 and action:getCurrentFrame() == 60 and not action:isPlaying(), "pause clamped")
action:gotoFrameAndPause(-7)
check(action:getCurrentFrame() == 0, "pause below 0")
action:gotoFrameAndPlay(0, 60, true)
action:setCurrentFrame(1000)
check(action:getCurrentFrame() == 60, "setCurrentFrame beyond the duration: " .. action:getCurrentFrame())
action:setCurrentFrame(0 / 0)
check(action:getCurrentFrame() == 0, "NaN reads as 0")

-- The action tag record, and an action timeline run on a tagged node.
local data = sted.ActionTimelineData:create(7)
check(tolua.type(data) == "sted.ActionTimelineData" and data:getActionTag() == 7, "ActionTimelineData:create(7)")
data:setActionTag(8)
check(data:getActionTag() == 8 and count(sted.ActionTimelineData:create()) == 0, "setActionTag; create needs a tag")
local target = st.Node:create()
local child = st.Node:create()
child:setUserObject(sted.ActionTimelineData:create(3))
target:addChild(child)
local run = sted.ActionTimeline:create()
run:setDuration(30)
local moves = sted.Timeline:create()
moves:setActionTag(3)
local from, to = sted.PositionFrame:create(), sted.PositionFrame:create()
from:setPosition({ x = 0, y = 0 })
to:setPosition({ x = 100, y = 50 })
to:setFrameIndex(20)
moves:addFrame(from)
moves:addFrame(to)
run:addTimeline(moves)
-- Off the scene its actions wait, so the steps below are the only ones, at 60 a second.
target:runAction(run)
run:gotoFrameAndPlay(0, false)
check(rawequal(moves:getNode(), child), "the timeline found the tagged child")
for _ = 1, 40 do run:step(1 / 60) end
check(child:getPositionX() == 100 and child:getPositionY() == 50, "played to the last keyframe: " .. child:getPositionX())
run:gotoFrameAndPause(10)
check(math.abs(child:getPositionX() - 50) < 1e-3, "paused half way: " .. child:getPositionX())
target:stopAllActions()  -- the action manager and the target hold each other until then

-- A timeline and its keyframes hold their node: it outlives the pool while they do.
local spin = sted.Timeline:create()
spin:retain()
local still, turned = sted.RotationFrame:create(), sted.RotationFrame:create()
turned:setRotation(90)
turned:setFrameIndex(10)
spin:addFrame(still)
spin:addFrame(turned)
spin:setNode(st.Node:create())
director:mainLoop()
spin:gotoFrame(5)
local spun = spin:getNode()
check(spun ~= nil and math.abs(spun:getRotation() - 45) < 1e-3, "the held node turned half way")
spin:release()
director:mainLoop()
io.write("sted timelines: ok\n")
