-- Every function of module "sted" called with hostile arguments: each count from 0 to 7
-- with nil, booleans, numbers far out and NaN, numeric and other strings, tables, class
-- tables, foreign objects, objects made by new (no init), objects already destroyed and
-- the manager kept across destroyInstance, on every kind of receiver; frames run on a
-- scene holding an armature between the classes. Passing means no crash and no sanitizer
-- report.

local stedchecks = require("stedchecks")
local director, scene = stedchecks.runScene()
local manager = stedchecks.loadHero()
local hero = sted.Armature:create("hero")
scene:addChild(hero)
hero:getAnimation():play("walk")

-- Objects whose engine object the autorelease pool has destroyed.
local goneBone = sted.Bone:create("gone")
local goneData = sted.BoneData:create()
local goneArmature = sted.Armature:create("hero")
director:mainLoop()
-- A manager value kept across destroyInstance; the live one loads the file again.
local staleManager = sted.ArmatureDataManager:getInstance()
staleManager:retain()
sted.ArmatureDataManager:destroyInstance()
manager = stedchecks.loadHero()

local classes = {}
for name, class in pairs(sted) do
    if next(class) ~= nil then classes[#classes + 1] = { "sted." .. name, class } end
end
table.sort(classes, function(a, b) return a[1] < b[1] end)

-- Per class: an object made by new (no init) and one by create, both kept.
local kept = {}
local function keep(object)
    if type(object) == "userdata" and object.retain and tolua.type(object) ~= "sted.ArmatureDataManager" then
        object:retain()
        kept[#kept + 1] = object
    end
    return object
end
local objects = stedchecks.ownObjects(classes, keep)
local heroBone = hero:getBone("body")
local bare = {
    tween = sted.Tween:new(), animation = sted.ArmatureAnimation:new(),  -- no retain: alive this frame only
}

local function pack(...) return { n = select("#", ...), ... } end
local skip = { destroyInstance = true }
local calls = 0
for index, entry in ipairs(classes) do
    local class = entry[2]
    -- Fresh processors each class: they cannot be retained from scripts.
    local tween, animation = sted.Tween:create(heroBone), sted.ArmatureAnimation:create(hero)
    local values = pack(nil, true, false, 0, -1, 1, 2, 1e10, -2^31, 0 / 0, "12", "-3.5", "x", "", "walk", "body",
                        "hero.json", {}, { x = 1, y = 2, width = 3, height = 4, r = 5, a = 6 }, { 1, 2, 0, -1 },
                        { "walk", "fly" }, sted.Bone, st.Node:create(), io.stdout, function() end,
                        goneBone, goneData, goneArmature, staleManager, manager, hero, heroBone,
                        hero:getAnimation(), heroBone:getTween(), heroBone:getDisplayManager(),
                        objects["sted.Bone"][1], objects["sted.Bone"][2], objects["sted.Armature"][1],
                        objects["sted.BoneData"][2], objects["sted.FrameData"][1], objects["sted.SpriteDisplayData"][2],
                        objects["sted.ArmatureDisplayData"][1], objects["sted.MovementBoneData"][2],
                        objects["sted.AnimationData"][2], objects["sted.TextureData"][2],
                        objects["sted.ContourData"][2], objects["sted.Skin"][2], tween, animation,
                        bare.tween, bare.animation, class)
    local selves = pack(nil, 5, {}, goneBone, goneArmature, staleManager, st.Node:create(), class, tween, animation,
                        hero, heroBone, hero:getAnimation(), heroBone:getTween(), heroBone:getDisplayManager())
    for _, object in ipairs(objects[entry[1]]) do selves[selves.n + 1] = object; selves.n = selves.n + 1 end
    calls = calls + stedchecks.sweep(class, selves, values, 5, function(result)
        if #kept < 600 then keep(result) end
    end, skip)
    -- Frames with the armature in the scene between classes.
    if hero:getAnimation() then hero:getAnimation():play("walk") end
    director:mainLoop()
    if index % 4 == 0 then bare.tween, bare.animation = sted.Tween:new(), sted.ArmatureAnimation:new() end
end

-- The manager's destroyInstance, then every object built stands in the scene a few frames.
sted.ArmatureDataManager:destroyInstance()
stedchecks.standAndRelease(director, scene, kept)
staleManager:release()
io.write(("sted sweep: %d calls\n"):format(calls))
