-- The action script types: each type's own functions and base, the edge cases of the
-- action roots, frame animations, interval, eased, instant and spline actions, the nil
-- objects they refuse, and calls whose self is not a live object of the class. Run in a
-- headless view with tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check

local director = st.Director:getInstance()
director:runWithScene(st.Scene:create())
director:mainLoop()
director:mainLoop()

local function count(...) return select("#", ...) end
local function near(a, b) return math.abs(a - b) < 1e-5 end
local function v2(x, y) return { x = x, y = y } end

-- ---- each type: its own functions and its base ----

local typechecks = require("typechecks")
local ownFunctions, sorted = typechecks.ownFunctions, typechecks.sorted
local oneNil = typechecks.oneNil

local C = "create"
local types = {
    -- type, base, own functions (those registered after the module included)
    { "Action", "Ref", "startWithTarget setOriginalTarget clone getOriginalTarget stop update getTarget step setTag getTag setTarget isDone reverse" },
    { "FiniteTimeAction", "Action", "setDuration getDuration" },
    { "ActionInterval", "FiniteTimeAction", "getAmplitudeRate setAmplitudeRate getElapsed" },
    { "ActionManager", "Ref", "new getActionByTag removeActionByTag removeAllActions addAction resumeTarget update getNumberOfRunningActionsInTarget removeAllActionsFromTarget resumeTargets removeAction pauseTarget pauseAllRunningActions" },
    { "Follow", "Action", "setBoudarySet isBoundarySet create" },
    { "Speed", "Action", "setInnerAction setSpeed getInnerAction getSpeed create" },
    { "AnimationFrame", "Ref", "setSpriteFrame getUserInfo setDelayUnits clone getSpriteFrame getDelayUnits setUserInfo create" },
    { "SpriteFrame", "Ref", "clone setRotated setTexture getOffset setRectInPixels getTexture getRect setOffsetInPixels getRectInPixels setOriginalSize getOriginalSizeInPixels setOriginalSizeInPixels setOffset isRotated setRect getOffsetInPixels getOriginalSize create createWithTexture" },
    { "Animate", "ActionInterval", "getAnimation setAnimation create" },
    { "Animation", "Ref", "getLoops addSpriteFrame setRestoreOriginalFrame clone getDuration setFrames getFrames setLoops setDelayPerUnit addSpriteFrameWithFile getTotalDelayUnits getDelayPerUnit getRestoreOriginalFrame addSpriteFrameWithTexture create createWithSpriteFrames" },
    { "RotateTo", "ActionInterval", C }, { "RotateBy", "ActionInterval", C }, { "MoveBy", "ActionInterval", C },
    { "MoveTo", "MoveBy", C }, { "SkewTo", "ActionInterval", C }, { "SkewBy", "SkewTo", C },
    { "JumpBy", "ActionInterval", C }, { "JumpTo", "JumpBy", C }, { "ScaleTo", "ActionInterval", C },
    { "ScaleBy", "ScaleTo", C }, { "Blink", "ActionInterval", C }, { "FadeTo", "ActionInterval", C },
    { "TintTo", "ActionInterval", C }, { "TintBy", "ActionInterval", C }, { "DelayTime", "ActionInterval", C },
    { "OrbitCamera", "ActionCamera", "create sphericalRadius" },
    { "Repeat", "ActionInterval", "setInnerAction getInnerAction create" },
    { "RepeatForever", "ActionInterval", "setInnerAction getInnerAction create" },
    { "FadeIn", "FadeTo", "setReverseAction create" }, { "FadeOut", "FadeTo", "setReverseAction create" },
    { "TargetedAction", "ActionInterval", "getForcedTarget setForcedTarget create" },
    { "ActionCamera", "ActionInterval", "new setEye getEye setUp getCenter setCenter getUp reverse" },
    { "Sequence", "ActionInterval", C }, { "Spawn", "ActionInterval", C },
    { "BezierBy", "ActionInterval", C }, { "BezierTo", "BezierBy", C },
    { "ActionEase", "ActionInterval", "getInnerAction" },
    { "EaseRateAction", "ActionEase", "setRate getRate" },
    { "EaseElastic", "ActionEase", "setPeriod getPeriod" },
    { "EaseBounce", "ActionEase", "" },
    { "EaseBezierAction", "ActionEase", "setBezierParamer create" },
    { "ActionInstant", "FiniteTimeAction", "" },
    { "Show", "ActionInstant", C }, { "Hide", "ActionInstant", C }, { "ToggleVisibility", "ActionInstant", C },
    { "RemoveSelf", "ActionInstant", C }, { "FlipX", "ActionInstant", C }, { "FlipY", "ActionInstant", C },
    { "Place", "ActionInstant", C },
    { "CallFunc", "ActionInstant", "execute getTargetCallback setTargetCallback create" },
    { "CardinalSplineTo", "ActionInterval", "new getPoints updatePosition initWithDuration" },
    { "CardinalSplineBy", "CardinalSplineTo", "new create" },
    { "CatmullRomTo", "CardinalSplineTo", "initWithDuration create" },
    { "CatmullRomBy", "CardinalSplineBy", "initWithDuration create" },
}
local eases = {
    A = { "EaseIn", "EaseOut", "EaseInOut" },
    B = { "EaseElasticIn", "EaseElasticOut", "EaseElasticInOut" },
    C = { "EaseExponentialIn", "EaseExponentialOut", "EaseExponentialInOut", "EaseSineIn", "EaseSineOut",
          "EaseSineInOut", "EaseBounceIn", "EaseBounceOut", "EaseBounceInOut", "EaseBackIn", "EaseBackOut",
          "EaseBackInOut" },
}
for _, kind in ipairs({ "Quadratic", "Quartic", "Quintic", "Circle", "Cubic" }) do
    for _, way in ipairs({ "In", "Out", "InOut" }) do table.insert(eases.C, "Ease" .. kind .. "Action" .. way) end
end
for shape, names in pairs(eases) do
    for _, name in ipairs(names) do
        local base = shape == "A" and "EaseRateAction" or shape == "B" and "EaseElastic"
            or name:find("^EaseBounce") and "EaseBounce" or "ActionEase"
        types[#types + 1] = { name, base, C }
    end
end
check(#types == 87, "87 script types, not " .. #types)
for _, entry in ipairs(types) do
    local name, base, functions = entry[1], entry[2], entry[3]
    local class = st[name]
    check(type(class) == "table", "st." .. name .. " is registered")
    check(rawequal(getmetatable(class), st[base]), "st." .. name .. " has the base st." .. base)
    check(ownFunctions(class) == sorted(functions),
          "st." .. name .. " has " .. ownFunctions(class) .. ", not " .. sorted(functions))
end

-- ---- action roots ----

local node = st.Node:create()
director:getRunningScene():addChild(node)
local move = st.MoveBy:create(1, v2(10, 0))
check(tolua.type(move:clone()) == "st.MoveBy", "a clone keeps its type")
check(tolua.type(move:reverse()) == "st.MoveBy", "a reverse keeps its type")
check(tolua.type(st.MoveTo:create(1, v2(1, 1)):clone()) == "st.MoveTo", "the clone of a MoveTo")

local before = node:getReferenceCount()
move:setTarget(node)
check(rawequal(move:getTarget(), node), "setTarget, getTarget")
check(node:getReferenceCount() == before, "setTarget keeps the count")
move:setTarget(nil)
check(move:getTarget() == nil, "no target")
move:setTag(7)
check(move:getTag() == 7, "the tag")

move:setDuration(0)
check(move:getDuration() == 0, "a duration of 0 stays 0")
move:setAmplitudeRate(5)
check(move:getAmplitudeRate() == 0, "the amplitude rate reads 0")

local manager = st.ActionManager:new()
check(tolua.type(manager) == "st.ActionManager", "a new manager")
check(#manager:pauseAllRunningActions() == 0, "nothing to pause")
local mover = st.Node:create()
mover:setPosition(0, 0)
local walk = st.MoveBy:create(1, v2(100, 0))
walk:setTag(1)
manager:addAction(walk, mover, false)
manager:update(0)
manager:update(0.5)
check(near(mover:getPositionX(), 50), "half-way after update(0.5): " .. mover:getPositionX())
check(rawequal(manager:getActionByTag(1, mover), walk), "the action by tag")
check(count(manager:getActionByTag(mover, 1)) == 0, "the node first gives nothing")
check(manager:getNumberOfRunningActionsInTarget(mover) == 1, "one running action")
local paused = manager:pauseAllRunningActions()
check(#paused == 1 and rawequal(paused[1], mover), "the paused targets")
manager:resumeTargets(paused)
manager:removeActionByTag(1, mover)
check(manager:getNumberOfRunningActionsInTarget(mover) == 0, "removed by tag")
-- Nil action or node: refused, nothing added.
check(count(manager:addAction(nil, mover, false)) == 0, "addAction with a nil action")
check(count(manager:addAction(st.DelayTime:create(1), nil, false)) == 0, "addAction with a nil node")
check(manager:getNumberOfRunningActionsInTarget(mover) == 0, "nothing added")

local follow = st.Follow:create(node)
check(tolua.type(follow) == "st.Follow" and not follow:isBoundarySet(), "no rectangle, no boundary")
check(st.Follow:create(node, { x = 0, y = 0, width = 10, height = 10 }):isBoundarySet(), "a boundary")
follow:setBoudarySet(true)
check(follow:isBoundarySet(), "setBoudarySet")
check(oneNil(st.Follow:create(nil)), "Follow with a nil node")

local speed = st.Speed:create(move, 2)
check(speed:getSpeed() == 2 and rawequal(speed:getInnerAction(), move), "speed and inner action")
check(oneNil(st.Speed:create(nil, 2)), "Speed with a nil action")
speed:setInnerAction(nil)
check(rawequal(speed:getInnerAction(), move), "setInnerAction(nil) changes nothing")

-- ---- frame animations ----

local sheet = st.Sprite:create("sheet.png")
local texture = sheet:getTexture()
local frame = st.SpriteFrame:createWithTexture(texture, { x = 0, y = 0, width = 16, height = 16 })
check(tolua.type(frame:clone()) == "st.SpriteFrame", "a frame's clone")
local pixels = frame:getOriginalSizeInPixels()
frame:setOriginalSize({ width = 3, height = 4 })
local after = frame:getOriginalSizeInPixels()
check(after.width == pixels.width and after.height == pixels.height, "setOriginalSize leaves the pixel size")
frame:setRect({ x = 1, y = 2, width = 3, height = 4 })
check(frame:getRectInPixels().width == 3 * director:getContentScaleFactor(), "setRect keeps the pixel form in step")

local animationFrame = st.AnimationFrame:create(frame, 2, {})
check(next(animationFrame:getUserInfo()) == nil, "empty user information")
animationFrame:setUserInfo({ a = 1 })
local info = animationFrame:getUserInfo()
info.a = 2
check(tostring(animationFrame:getUserInfo().a) == "1", "the user information is a copy")
check(count(st.AnimationFrame:create(frame, 2)) == 0, "create needs all three arguments")

local empty = st.Animation:createWithSpriteFrames({})
check(#empty:getFrames() == 0 and empty:getDuration() == 0, "no frames, duration 0")
local looped = st.Animation:create({ animationFrame }, 0.1)
check(looped:getLoops() == 1, "one loop when omitted")
local bare = st.Animation:create()
bare:setFrames({ animationFrame, animationFrame:clone() })
check(bare:getTotalDelayUnits() == 0 and #bare:getFrames() == 2, "setFrames keeps the delay units")
bare:addSpriteFrame(frame)
check(bare:getTotalDelayUnits() == 1, "addSpriteFrame adds one unit")
local fromFrames = st.Animation:createWithSpriteFrames({ frame, frame }, 0.5)
check(fromFrames:getLoops() == 1 and fromFrames:getDuration() == 1, "delay and one loop")
local animate = st.Animate:create(fromFrames)
check(rawequal(animate:getAnimation(), fromFrames), "the animation")
check(oneNil(st.Animate:create(nil)), "Animate with nil")
animate:setAnimation(nil)
check(rawequal(animate:getAnimation(), fromFrames), "setAnimation(nil) changes nothing")

-- ---- interval actions ----

check(count(st.ScaleTo:create(1, 2, 3, 4, 5)) == 0 and count(st.ScaleTo:create(1)) == 0, "ScaleTo takes 2 to 4")
check(tolua.type(st.ScaleBy:create(1, 2, 3, 4)) == "st.ScaleBy", "ScaleBy with four")
check(tolua.type(st.RotateBy:create(1, { x = 1, y = 2, z = 3 })) == "st.RotateBy", "RotateBy with a Vec3")
check(tolua.type(st.RotateBy:create(1, 90)) == "st.RotateBy", "RotateBy with a number")

local fader = st.Sprite:create("sheet.png")
director:getRunningScene():addChild(fader)
local fade = st.FadeTo:create(1, 256)
fade:startWithTarget(fader)
fade:update(1)
check(fader:getOpacity() == 0, "FadeTo 256 fades to 0: " .. fader:getOpacity())
fade = st.FadeTo:create(1, 255)
fader:setOpacity(0)
fade:startWithTarget(fader)
fade:update(1)
check(fader:getOpacity() == 255, "FadeTo 255")

fader:setColor({ r = 10, g = 10, b = 10 })
local tint = st.TintBy:create(1, 65535, 0, 0)
tint:startWithTarget(fader)
tint:update(1)
check(fader:getColor().r == 9, "TintBy 65535 takes 10 to 9: " .. fader:getColor().r)

local inner = st.DelayTime:create(1)
local rep = st.Repeat:create(inner, 3)
local held = inner:getReferenceCount()
rep:setInnerAction(inner)
check(inner:getReferenceCount() == held, "the held action again keeps the count")
check(oneNil(st.Repeat:create(nil, 3)) and oneNil(st.RepeatForever:create(nil)), "repeats of nil")
rep:setInnerAction(nil)
check(rawequal(rep:getInnerAction(), inner), "Repeat:setInnerAction(nil) changes nothing")
local forever = st.RepeatForever:create(inner)
forever:setInnerAction(nil)
check(rawequal(forever:getInnerAction(), inner), "RepeatForever:setInnerAction(nil) changes nothing")

local targeted = st.TargetedAction:create(node, inner)
check(rawequal(targeted:getForcedTarget(), node), "the node first")
check(oneNil(st.TargetedAction:create(nil, inner)) and oneNil(st.TargetedAction:create(node, nil)),
      "TargetedAction with nil")
check(count(st.TargetedAction:create(inner, node)) == 0, "the action first")

local camera = st.ActionCamera:new()
camera:setEye(1, 2, 3)
local eye = camera:getEye()
check(eye.x == 1 and eye.y == 2 and eye.z == 3, "setEye with three numbers")
camera:setEye({ x = 4, y = 5, z = 6 })
check(camera:getEye().z == 6, "setEye with a Vec3")
check(tolua.type(st.Sequence:create(inner, inner:clone())) == "st.Sequence", "Sequence's hand-written create")

-- ---- eases ----

check(count(st.EaseIn:create(move)) == 0, "the rate is required")
check(near(st.EaseElasticOut:create(move):getPeriod(), 0.3), "period 0.3 when omitted")
check(near(st.EaseElasticOut:create(move, 0.45):getPeriod(), 0.45), "a period of 0.45")
check(count(st.EaseBounceIn:create(move, 1)) == 0, "shape C takes one argument")
check(rawequal(st.EaseSineIn:create(move):getInnerAction(), move), "the inner action")
check(near(st.EaseIn:create(move, 2.5):getRate(), 2.5), "the rate")
for shape, names in pairs(eases) do
    for _, name in ipairs(names) do
        local class = st[name]
        -- Refused where a form has that count (one nil), no form else (nothing).
        local one, two = count(class:create(nil)), count(class:create(nil, 2))
        check(one == (shape == "A" and 0 or 1) and two == (shape == "C" and 0 or 1) and class:create(nil) == nil
              and class:create(nil, 2) == nil, name .. " with a nil inner action")
        local ease = shape == "A" and class:create(move, 2) or class:create(move)
        check(tolua.type(ease) == "st." .. name, name .. " makes its own type")
    end
end
local bezier = st.EaseBezierAction:create(move)
bezier:setBezierParamer(0, 0.5, 0.5, 1)
check(oneNil(st.EaseBezierAction:create(nil)), "EaseBezierAction with nil")

-- ---- instants ----

local parent = st.Node:create()
local child = st.Node:create()
parent:addChild(child)
child:runAction(st.DelayTime:create(5))
local remove = st.RemoveSelf:create()
remove:startWithTarget(child)
remove:update(1)
check(child:getParent() == nil and child:getNumberOfRunningActions() == 0, "RemoveSelf() cleans up")
local kept = st.Node:create()
parent:addChild(kept)
kept:runAction(st.DelayTime:create(5))
remove = st.RemoveSelf:create(false)
remove:startWithTarget(kept)
remove:update(1)
check(kept:getParent() == nil and kept:getNumberOfRunningActions() == 1, "RemoveSelf(false) does not")
kept:stopAllActions()  -- the manager and a node outside the scene would hold each other
check(count(st.RemoveSelf:create(true, true)) == 0, "two arguments")
check(count(st.FlipX:create()) == 0, "FlipX needs its flag")

local call = st.CallFunc:create(function() end)
local target = st.Node:create()
local base = target:getReferenceCount()
call:setTargetCallback(target)
call:setTargetCallback(target)
check(target:getReferenceCount() == base + 1, "retained once")
call:setTargetCallback(nil)
check(call:getTargetCallback() == nil and target:getReferenceCount() == base, "released")
local ran = 0
local counted = st.CallFunc:create(function() ran = ran + 1 end)
counted:execute()
check(ran == 1, "execute runs the function")
counted:execute(1)
check(ran == 1, "execute with an argument does nothing")

-- ---- splines ----

local spline = st.CardinalSplineTo:new()
check(tolua.type(spline) == "st.CardinalSplineTo", "new")
check(count(st.CardinalSplineTo:new(1)) == 0, "new takes no argument")
check(tolua.type(st.CatmullRomTo:new()) == "st.CardinalSplineTo", "the inherited new builds the base class")
check(tolua.type(st.CatmullRomBy:new()) == "st.CardinalSplineBy", "the inherited new of CatmullRomBy")
check(count(spline:getPoints()) == 1 and spline:getPoints() == nil, "no points: one nil")
check(oneNil(spline:initWithDuration(1, nil, 0.5)), "a nil point array is refused")
check(count(spline:initWithDuration(1, nil)) == 0, "the tension is required")
check(oneNil(st.CatmullRomTo:new():initWithDuration(1, nil, 0.5)), "the base's three arguments, nil refused")
local pointed = st.CardinalSplineBy:create(1, { v2(0, 0), v2(10, 10) }, 0.5)
check(count(pointed:getPoints()) == 1 and pointed:getPoints() == nil, "an unregistered array pushes one nil")
check(count(spline:updatePosition(v2(1, 1))) == 0, "updatePosition without a target")
local runner = st.Node:create()
pointed:startWithTarget(runner)
pointed:updatePosition(v2(3, 4))
check(runner:getPositionX() == 3, "updatePosition with a target")
pointed:stop()
runner:setPosition(0, 0)
pointed:updatePosition(v2(5, 5))
check(runner:getPositionX() == 0, "updatePosition after stop changes nothing")
spline:startWithTarget(runner)
spline:update(0.5)
check(spline:clone() == nil and spline:reverse() == nil, "an action without points has no copy")

-- ---- selves that are not live objects of the class ----

local isA = typechecks.isA

local handWritten = { create = true, new = true, createWithTexture = true, createWithSpriteFrames = true,
                      sphericalRadius = true }
local selves = { 5, "x", {}, true, st.Node:create(), st.Animation:create(), st.DelayTime:create(1),
                 st.Speed:create(st.DelayTime:create(1), 1), st.ActionManager:new(), st.CardinalSplineBy:new(),
                 st.EaseSineIn:create(st.DelayTime:create(1)), st.Show:create(), frame }
for _, entry in ipairs(types) do
    local class = st[entry[1]]
    for name, fn in pairs(class) do
        if type(fn) == "function" and name:sub(1, 1) ~= "." and name:sub(1, 2) ~= "__" and not handWritten[name]
            and not (entry[1] == "ActionCamera" and name == "reverse") then
            for _, self in ipairs(selves) do
                if not isA(self, class) then
                    local ok, results = pcall(function() return count(fn(self, 1, 2, 3)) end)
                    check(ok and results == 0, "st." .. entry[1] .. "." .. name .. " with a foreign self")
                    ok, results = pcall(function() return count(fn(self)) end)
                    check(ok and results == 0, "st." .. entry[1] .. "." .. name .. " with a foreign self")
                end
            end
        end
    end
end

io.write("actions ok\n")
