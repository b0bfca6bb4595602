-- How objects find their methods once calls have been made: functions a script adds to,
-- replaces in or removes from any class table of the chain (by assignment or rawset) are
-- seen at the next call, objects keep their own fields first, and a wrapper of a base
-- class still refuses objects of other classes. Run in a headless view with
-- tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check

local function count(...) return select("#", ...) end

local v = { x = 1, y = 2 }
local node = st.Node:create()
local moveTo = st.MoveTo:create(1, v)         -- MoveTo, MoveBy, ActionInterval, FiniteTimeAction, Action
local moveBy = st.MoveBy:create(1, v)
local speed = st.Speed:create(st.MoveBy:create(1, v), 1)  -- Speed, Action
moveTo:setTag(5)
speed:setTag(6)

-- Calls through every object first, so that each class has looked its names up.
local function warm()
    for _ = 1, 3 do
        moveTo:getTag()
        moveBy:getTag()
        speed:getTag()
        speed:getSpeed()
        moveTo:getDuration()
    end
end
warm()
local generatedGetTag = rawget(st.Action, "getTag")
check(moveTo:getTag() == 5 and speed:getTag() == 6, "the generated getTag")

-- A function added by assignment to a class between the object's class and the one
-- that had the name.
st.MoveBy.getTag = function() return "MoveBy" end
check(moveTo:getTag() == "MoveBy" and moveBy:getTag() == "MoveBy", "an addition to a base class is seen at once")
check(speed:getTag() == 6, "a sibling class is not affected")
warm()

-- One added to the object's own class, then removed again: the base's comes back.
st.MoveTo.getTag = function() return "MoveTo" end
check(moveTo:getTag() == "MoveTo" and moveBy:getTag() == "MoveBy", "an addition to the own class")
st.MoveTo.getTag = nil
check(moveTo:getTag() == "MoveBy", "a removal makes the next class's function visible")
st.MoveBy.getTag = nil
check(moveTo:getTag() == 5, "the generated function again")
warm()

-- Added with rawset, which passes by the class tables' own assignment handling.
rawset(st.ActionInterval, "getTag", function() return "ActionInterval" end)
check(moveTo:getTag() == "ActionInterval" and speed:getTag() == 6, "a rawset addition is seen at once")
rawset(st.ActionInterval, "getTag", nil)
check(moveTo:getTag() == 5, "a rawset removal")
warm()

-- Replaced where it was found (the name already exists there).
st.Action.getTag = function(self) return "Action " .. tostring(generatedGetTag(self)) end
check(moveTo:getTag() == "Action 5" and speed:getTag() == "Action 6", "a replacement in the class that has the name")
st.Action.getTag = generatedGetTag
check(moveTo:getTag() == 5, "the generated function put back")
warm()

-- New names on the root class and then nearer the object, after calls found the first.
function st.Ref:describe() return "Ref" end
check(moveTo:describe() == "Ref" and node:describe() == "Ref", "a name new to the root class")
warm()
moveTo:describe()
function st.FiniteTimeAction:describe() return "FiniteTimeAction" end
check(moveTo:describe() == "FiniteTimeAction" and speed:describe() == "Ref" and node:describe() == "Ref",
      "a name added between the object's class and the root")
st.FiniteTimeAction.describe = nil
st.Ref.describe = nil
check(moveTo.describe == nil and count(pcall(function() return moveTo:describe() end)) == 2, "both removed")

-- An object's own field comes before its class chain, and only for that object.
moveBy.getTag = function() return "this object" end
check(moveBy:getTag() == "this object" and moveTo:getTag() == 5, "an object's own field")

-- rawset still behaves as rawset.
local t = {}
check(rawequal(rawset(t, "a", 1), t) and t.a == 1, "rawset returns its table")
check(not pcall(rawset, 1, "a", 1), "rawset refuses a value that is not a table")

-- A base class's wrapper, called on objects of several classes in turn, still refuses
-- objects outside its class.
local getElapsed, getTag = st.ActionInterval.getElapsed, generatedGetTag
for _ = 1, 3 do
    check(count(getElapsed(moveTo)) == 1 and count(getElapsed(speed)) == 0, "getElapsed: interval actions only")
    check(count(getTag(speed)) == 1 and count(getTag(node)) == 0, "getTag: actions only")
end

-- Class tables still inherit their bases' functions.
check(st.MoveTo.getTag == generatedGetTag and st.CatmullRomTo.new == st.CardinalSplineTo.new,
      "inherited functions through a class table")

-- An object the script holds comes back as the same value, under its own type.
moveTo:startWithTarget(node)
local getTarget = moveTo.getTarget
for _ = 1, 3 do
    check(rawequal(getTarget(moveTo), node) and tolua.type(getTarget(moveTo)) == "st.Node", "the held target")
end
local scene = st.Scene:create()
moveTo:setTarget(scene)
check(rawequal(moveTo:getTarget(), scene) and tolua.type(moveTo:getTarget()) == "st.Scene", "another target")

-- Once its objects have looked names up, a class without peers lets the interpreter walk
-- its tables; an object that then gets fields of its own (by assignment or tolua.setpeer),
-- or arrives under that class with them, still finds them first.
local sprites = { st.Sprite:create(), st.Sprite:create(), st.Sprite:create() }
for _ = 1, 3 do
    for _, sprite in ipairs(sprites) do sprite:setTag(7) end
end
check(rawequal(getmetatable(sprites[1]).__index, getmetatable(sprites[1])), "a class without peers: its own __index")
local getSpriteTag = st.Sprite.getTag
st.Node.getTag = function() return "replaced" end
check(sprites[1]:getTag() == "replaced", "a function replaced in a base class table")
st.Node.getTag = getSpriteTag
check(sprites[1]:getTag() == 7, "and restored")
sprites[2].getTag = function() return "own" end
check(sprites[2]:getTag() == "own" and sprites[1]:getTag() == 7, "a field set on an object after the switch")
local peer = { getTag = function() return "peer" end }
tolua.setpeer(sprites[3], peer)
check(sprites[3]:getTag() == "peer" and sprites[1]:getTag() == 7, "a peer set on an object")
local labels = { st.Label:create(), st.Label:create() }
for _ = 1, 3 do labels[1]:getString() end
tolua.setpeer(labels[2], { getString = function() return "peer" end })
check(labels[2]:getString() == "peer", "a peer set after the class switched")
local nodeWithField = st.Node:create()
nodeWithField.getTag = function() return "held" end
node:addChild(nodeWithField)
local layer = st.Layer:create()
for _ = 1, 3 do layer:getTag() end
check(node:getChildren()[1]:getTag() == "held", "an object with fields read back")

io.write("class lookup: ok\n")
