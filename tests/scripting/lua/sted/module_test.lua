-- Module "sted": the 53 class tables in their places with their bases, the functions of
-- the armature classes, the two processors outside the "st.Ref" chain, and the armature
-- data records read and written from scripts.

local stedchecks = require("stedchecks")
local check, count = stedchecks.check, stedchecks.count

-- name, base, own functions (0 for the classes whose functions come later)
local classes = {
    { "ActionFrame", "st.Ref", 11 }, { "ActionRotationFrame", "sted.ActionFrame", 4 }, { "NodeReader", nil, 12 },
    { "Frame", "st.Ref", 10 }, { "ScaleFrame", "sted.Frame", 7 }, { "Tween", "sted.ProcessBase", 8 },
    { "ContourData", "st.Ref", 4 }, { "ComAudio", "st.Component", 28 }, { "ActionTimeline", "st.Action", 21 },
    { "InnerActionFrame", "sted.Frame", 6 }, { "ActionTimelineData", "st.Ref", 3 }, { "DisplayData", "st.Ref", 4 },
    { "ArmatureDisplayData", "sted.DisplayData", 2 }, { "MovementData", "st.Ref", 4 },
    { "ArmatureDataManager", "st.Ref", 20 }, { "ColorFrame", "sted.Frame", 6 }, { "BatchNode", "st.Node", 2 },
    { "BaseData", "st.Ref", 4 }, { "FrameData", "sted.BaseData", 3 }, { "Timeline", "st.Ref", 15 },
    { "ComController", "st.Component", 3 }, { "BoneData", "sted.BaseData", 5 }, { "ComRender", "st.Component", 4 },
    { "SkewFrame", "sted.Frame", 6 }, { "RotationSkewFrame", "sted.SkewFrame", 2 },
    { "ParticleDisplayData", "sted.DisplayData", 2 }, { "ActionFadeFrame", "sted.ActionFrame", 4 },
    { "VisibleFrame", "sted.Frame", 4 }, { "PositionFrame", "sted.Frame", 8 }, { "RotationFrame", "sted.Frame", 4 },
    { "ArmatureData", "st.Ref", 5 }, { "ActionObject", "st.Ref", 18 }, { "Skin", "st.Sprite", 10 },
    { "MovementBoneData", "st.Ref", 5 }, { "EventFrame", "sted.Frame", 4 }, { "DisplayManager", "st.Ref", 20 },
    { "GUIReader", "st.Ref", 7 }, { "ArmatureAnimation", "sted.ProcessBase", 21 }, { "Armature", "st.Node", 22 },
    { "SpriteDisplayData", "sted.DisplayData", 3 }, { "ActionManagerEx", "st.Ref", 5 }, { "Bone", "st.Node", 35 },
    { "ZOrderFrame", "sted.Frame", 4 }, { "ActionTintFrame", "sted.ActionFrame", 4 }, { "TextureData", "st.Ref", 5 },
    { "ActionMoveFrame", "sted.ActionFrame", 4 }, { "SceneReader", nil, 7 }, { "ActionTimelineCache", nil, 8 },
    { "AnimationData", "st.Ref", 5 }, { "AnchorPointFrame", "sted.Frame", 4 }, { "ActionScaleFrame", "sted.ActionFrame", 6 },
    { "TextureFrame", "sted.Frame", 5 }, { "ComAttribute", "st.Component", 11 },
}

local ownFunctions, typeName = stedchecks.ownFunctions, stedchecks.typeName
local registry = debug.getregistry()
-- The script types an object of the class passes type tests for, besides its own.
local function supers(class) return registry.tolua_super[class] or {} end

local n = 0
for _ in pairs(sted) do n = n + 1 end
check(n == 53, "sted holds 53 class tables, not " .. n)
local total = 0
for _, c in ipairs(classes) do
    local class = sted[c[1]]
    check(type(class) == "table" and typeName(class) == "sted." .. c[1], "the class table of sted." .. c[1])
    local base = getmetatable(class)
    if c[2] == "sted.ProcessBase" then
        -- Named with a base no module registers: linked to none, typed as it.
        check(base == nil, "sted." .. c[1] .. " is linked to no base")
        check(supers(class)["sted.ProcessBase"] and not supers(class)["st.Ref"], c[1] .. " is a ProcessBase, no Ref")
    elseif c[2] then
        check(base ~= nil and typeName(base) == c[2], "the base of sted." .. c[1] .. " is " .. c[2])
        check(supers(class)[c[2]], "sted." .. c[1] .. " passes the test of " .. c[2])
    else
        check(rawequal(base, getmetatable(st.Ref)), "sted." .. c[1] .. " is a plain usertype")
        check(not supers(class)["st.Ref"], "sted." .. c[1] .. " is no Ref")
    end
    local own = ownFunctions(class)
    check(own == c[3], ("sted.%s has %d functions, not %d"):format(c[1], c[3], own))
    total = total + own
end
-- 184 of the armature classes, 127 of the UI actions, the components and the readers, 116
-- of the action timelines, 8 script extras (events, singletons, the bone's flag), one of
-- which takes the place of the timeline's generated frame event function
check(total == 184 + 127 + 116 + 8 - 1, "434 functions bound so far, not " .. total)

-- The processors answer their own functions only.
local tween, animation = sted.Tween:new(), sted.ArmatureAnimation:new()
check(tween.play and animation.play and animation.getCurrentMovementID, "their own functions")
check(tween.retain == nil and animation.retain == nil and animation.getReferenceCount == nil, "no Ref functions")
check(tolua.type(tween) == "sted.Tween" and tolua.type(animation) == "sted.ArmatureAnimation", "their types")

-- Each record by create and by new, on the class table with a colon.
for _, name in ipairs({ "BaseData", "DisplayData", "SpriteDisplayData", "ArmatureDisplayData", "ParticleDisplayData",
                        "BoneData", "ArmatureData", "FrameData", "MovementBoneData", "MovementData", "AnimationData",
                        "ContourData", "TextureData" }) do
    local class = sted[name]
    check(tolua.type(class:create()) == "sted." .. name, name .. ":create()")
    check(tolua.type(class:new()) == "sted." .. name, name .. ":new()")
    check(count(class:create(1)) == 0, name .. ":create with an argument gives nothing")
    check(class:create().retain ~= nil, name .. " is a Ref")
end
for _, name in ipairs({ "BoneData", "ArmatureData", "MovementBoneData", "ContourData", "TextureData" }) do
    check(sted[name]:create():init() == true, name .. ":init()")
end

-- Colours: alpha 0 when omitted; a new table of four fields each time.
local base = sted.BaseData:create()
base:setColor({ r = 10, g = 20, b = 30 })
local colour = base:getColor()
check(colour.r == 10 and colour.g == 20 and colour.b == 30 and colour.a == 0, "alpha 0 when omitted")
base:setColor({ r = 1, g = 2, b = 3, a = 4 })
check(base:getColor().a == 4 and base:getColor() ~= base:getColor(), "a new table each call")

-- copy across subclasses: a BoneData into a FrameData, an armature display into a sprite display.
local bone = sted.BoneData:create()
bone:setColor({ r = 7, g = 8, b = 9, a = 255 })
local frame = sted.FrameData:create()
frame:copy(bone)
local copied = frame:getColor()
check(copied.r == 7 and copied.g == 8 and copied.b == 9 and copied.a == 255, "a BoneData copied into a FrameData")
check(count(frame:copy(sted.DisplayData:create())) == 0, "a display record is no BaseData")
local sprite = sted.SpriteDisplayData:create()
check(count(sprite:copy(sted.ArmatureDisplayData:create())) == 0, "an armature display copies into a sprite display")
check(type(sted.DisplayData:changeDisplayToTexture("hero.png")) == "string", "static changeDisplayToTexture")
check(sted.DisplayData:changeDisplayToTexture("hero.png") == "hero", "the name without its extension")

-- Lookups by index: nil outside the list, and the entries in order inside it.
local cases = {
    { sted.BoneData, "addDisplayData", "getDisplayData", sted.SpriteDisplayData, sted.ArmatureDisplayData },
    { sted.MovementBoneData, "addFrameData", "getFrameData", sted.FrameData, sted.FrameData },
    { sted.TextureData, "addContourData", "getContourData", sted.ContourData, sted.ContourData },
}
for _, c in ipairs(cases) do
    local record = c[1]:create()
    check(record[c[3]](record, 0) == nil, c[3] .. " on an empty list")
    local first, second = c[4]:create(), c[5]:create()
    record[c[2]](record, first)
    record[c[2]](record, second)
    record[c[2]](record, nil)  -- refused
    check(rawequal(record[c[3]](record, 0), first) and rawequal(record[c[3]](record, 1), second), c[3] .. " in order")
    for _, outside in ipairs({ -1, 2, 3, 2^31, -2^31, 1e10 }) do
        check(record[c[3]](record, outside) == nil, c[3] .. " outside the list: " .. tostring(outside))
    end
end

-- Lookups by name.
local armatureData = sted.ArmatureData:create()
local body = sted.BoneData:create()
armatureData:addBoneData(body)
check(armatureData:getBoneData("") ~= nil, "a bone data under its (empty) name")
check(armatureData:getBoneData("nobody") == nil, "nil for a name it does not hold")
local track = sted.MovementBoneData:create()
local movement = sted.MovementData:create()
movement:addMovementBoneData(track)
check(rawequal(movement:getMovementBoneData(""), track) and movement:getMovementBoneData("x") == nil,
      "movement bone data by name")
local animationData = sted.AnimationData:create()
check(animationData:getMovementCount() == 0, "no movements yet")
animationData:addMovement(movement)
animationData:addMovement(nil)
check(animationData:getMovementCount() == 1 and rawequal(animationData:getMovement(""), movement), "one movement")
check(animationData:getMovement("walk") == nil, "nil for an unknown movement")
local contour = sted.ContourData:create()
check(count(contour:addVertex({ x = 1, y = 2 })) == 0, "addVertex")

-- Nil objects are refused and change nothing.
check(count(sted.DisplayData:create():copy(nil)) == 0 and count(frame:copy(nil)) == 0, "copy(nil)")
check(frame:getColor().r == 7, "copy(nil) changed nothing")
armatureData:addBoneData(nil)
movement:addMovementBoneData(nil)
bone:addDisplayData(nil)
check(bone:getDisplayData(0) == nil, "addDisplayData(nil) added nothing")
io.write("sted module: ok\n")
