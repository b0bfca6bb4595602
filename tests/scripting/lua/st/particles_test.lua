-- Particle systems, the ready-made effects and particle batches: each type's own
-- functions and base, every property read back, systems from property lists, tables and
-- counts, live particles in a running scene, batches taking, inserting and removing
-- systems, positions outside a batch, and calls whose self is not a live object of the
-- class. Run in a headless view with tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director, scene = typechecks.startScene()
local count = typechecks.count
local function v2(x, y) return { x = x, y = y } end


-- ---- each type: its own functions and its base ----

-- The properties of the emitter: name, value word, a value to set.
local properties = {
    { "Duration", "number", 2.5 }, { "SourcePosition", "Vec2", v2(3, -4) }, { "PosVar", "Vec2", v2(5, 6) },
    { "Life", "number", 1.25 }, { "LifeVar", "number", 0.5 }, { "Angle", "number", 90 },
    { "AngleVar", "number", 10 }, { "EmitterMode", "number", 1 }, { "StartSize", "number", 12 },
    { "StartSizeVar", "number", 2 }, { "EndSize", "number", 4 }, { "EndSizeVar", "number", 1 },
    { "StartColor", "Color4F", { r = 0.1, g = 0.2, b = 0.3, a = 0.4 } },
    { "StartColorVar", "Color4F", { r = 0.5, g = 0.6, b = 0.7, a = 0.8 } },
    { "EndColor", "Color4F", { r = 1, g = 0.75, b = 0.5, a = 0.25 } },
    { "EndColorVar", "Color4F", { r = 0, g = 0.125, b = 0.375, a = 1 } },
    { "StartSpin", "number", 30 }, { "StartSpinVar", "number", 3 }, { "EndSpin", "number", 60 },
    { "EndSpinVar", "number", 6 }, { "EmissionRate", "number", 40 }, { "PositionType", "number", 2 },
    { "AtlasIndex", "number", 7 }, { "Gravity", "Vec2", v2(0, -98) }, { "Speed", "number", 55 },
    { "SpeedVar", "number", 5.5 }, { "TangentialAccel", "number", 1.5 }, { "TangentialAccelVar", "number", 0.25 },
    { "RadialAccel", "number", -3 }, { "RadialAccelVar", "number", 0.75 }, { "RotationIsDir", "bool", true },
    { "StartRadius", "number", 100 }, { "StartRadiusVar", "number", 10 }, { "EndRadius", "number", 20 },
    { "EndRadiusVar", "number", 2 }, { "RotatePerSecond", "number", 45 }, { "RotatePerSecondVar", "number", 4.5 },
    { "TotalParticles", "number", 64 },
}
local flags = { "BlendAdditive", "AutoRemoveOnFinish", "OpacityModifyRGB" }

local systemFunctions = { "getParticleCount", "isFull", "isActive", "setRotation", "setScaleX", "setScaleY",
    "setScale", "updateWithNoTime", "stopSystem", "resetSystem", "postStep", "addParticle", "create",
    "createWithTotalParticles", "getTexture", "setTexture", "getBatchNode", "setBatchNode", "setBlendFunc" }
for _, p in ipairs(properties) do
    systemFunctions[#systemFunctions + 1] = "get" .. p[1]
    systemFunctions[#systemFunctions + 1] = "set" .. p[1]
end
for _, name in ipairs(flags) do
    systemFunctions[#systemFunctions + 1] = "is" .. name
    systemFunctions[#systemFunctions + 1] = "set" .. name
end
check(#systemFunctions == 101, "100 generated functions and setBlendFunc")

local presets = { "ParticleSpiral", "ParticleFireworks", "ParticleFire", "ParticleSnow", "ParticleSun",
                  "ParticleFlower", "ParticleSmoke", "ParticleExplosion", "ParticleGalaxy", "ParticleMeteor",
                  "ParticleRain" }
local types = {
    { "ParticleSystem", "Node", table.concat(systemFunctions, " ") },
    { "ParticleSystemQuad", "ParticleSystem", "setDisplayFrame setTextureWithRect listenRendererRecreated create "
        .. "createWithTotalParticles" },
    { "ParticleBatchNode", "Node", "setTexture disableParticle getTexture setTextureAtlas "
        .. "removeAllChildrenWithCleanup getTextureAtlas insertChild removeChildAtIndex create createWithTexture "
        .. "setBlendFunc" },
}
for _, name in ipairs(presets) do types[#types + 1] = { name, "ParticleSystemQuad", "create createWithTotalParticles" } end
typechecks.checkTypes(types)

-- ---- every property reads back what was set ----

local function same(word, got, want)
    if word == "Vec2" then return got.x == want.x and got.y == want.y end
    if word == "Color4F" then
        -- Kept as single-precision floats: within a float's rounding of what was given.
        for _, k in ipairs({ "r", "g", "b", "a" }) do
            if math.abs(got[k] - want[k]) > 1e-7 then return false end
        end
        return true
    end
    return got == want
end

local ps = st.ParticleSystemQuad:create()
check(typechecks.isA(ps, st.ParticleSystemQuad), "create with nothing makes a quad system")
check(ps:getTotalParticles() == 150, "a new quad system has room for 150 particles")
for _, p in ipairs(properties) do
    local name, word, value = p[1], p[2], p[3]
    check(count(ps["set" .. name](ps, value)) == 0, "set" .. name .. " gives nothing")
    check(same(word, ps["get" .. name](ps), value), "get" .. name .. " reads back what was set")
end
for _, name in ipairs(flags) do
    for _, value in ipairs({ true, false, true }) do
        ps["set" .. name](ps, value)
        check(ps["is" .. name](ps) == value, "is" .. name .. " reads back " .. tostring(value))
    end
end
local c = ps:getStartColor()
check(c.r ~= 0.1 and math.abs(c.r - 0.1) < 1e-7, "a colour comes back rounded to single precision")
check(ps:getParticleCount() == 0 and ps:isActive() and not ps:isFull(), "no particles yet")

-- setScale takes one number; the node's two-number form is hidden.
ps:setScale(2)
check(ps:getScaleX() == 2 and ps:getScaleY() == 2, "setScale with one number")
check(count(ps:setScale(3, 4)) == 0 and ps:getScaleX() == 2 and ps:getScaleY() == 2,
      "setScale(3, 4) gives nothing and changes nothing")
ps:setScaleX(5) ps:setScaleY(6) ps:setRotation(15)
check(ps:getScaleX() == 5 and ps:getScaleY() == 6 and ps:getRotation() == 15, "the one-number node setters")
check(count(ps:setRotation(1, 2)) == 0 and ps:getRotation() == 15, "setRotation takes one number")

-- The atlas index is a start in a batch's quads: never negative.
check(count(ps:setAtlasIndex(-1)) == 0 and ps:getAtlasIndex() == 7, "a negative atlas index is refused")

-- ---- systems from counts, tables and property lists ----

local counted = st.ParticleSystemQuad:createWithTotalParticles(33)
scene:addChild(counted)
check(counted:getTotalParticles() == 33, "createWithTotalParticles")
check(typechecks.isA(st.ParticleSystem:createWithTotalParticles(5), st.ParticleSystem), "a plain system")

local fromTable = st.ParticleSystemQuad:create({ maxParticles = 12, particleLifespan = 2, emitterType = 0 })
check(fromTable and fromTable:getTotalParticles() == 12, "a table makes 12 particles")
check(fromTable:getEmissionRate() == 6 and fromTable:getLife() == 2, "at a rate of 12 / 2")

local listed = st.ParticleSystemQuad:create("sparks.plist")
check(listed and listed:getTotalParticles() == 20, "a property list gives its capacity")
local green = st.Sprite:create("green.png"):getTexture()  -- the cached texture of the file
check(listed:getTexture() == green, "and its texture")
check(st.ParticleSystem:create("sparks.plist"):getTotalParticles() == 20, "st.ParticleSystem:create reads it too")
check(st.ParticleSystemQuad:create("missing.plist") == nil, "a missing property list gives nil")
check(st.ParticleSystem:create("missing.plist") == nil, "for either type")
check(st.ParticleSystemQuad:create("green.png") == nil, "a file that is no property list gives nil")

for _, name in ipairs(presets) do
    local made = st[name]:create()
    check(getmetatable(made) == st[name], name .. ":create makes its own type")
    local few = st[name]:createWithTotalParticles(9)
    check(getmetatable(few) == st[name] and few:getTotalParticles() == 9, name .. ":createWithTotalParticles")
end

-- ---- live particles in the running scene ----

local live = st.ParticleSystemQuad:createWithTotalParticles(50)
live:setTexture(green)
live:setDuration(-1)
live:setLife(10)
live:setEmissionRate(10000)
scene:addChild(live)
for _ = 1, 4 do
    director:mainLoop()
end
check(live:getParticleCount() > 0, "a system in the running scene has live particles after four frames")
live:stopSystem()
check(not live:isActive(), "stopSystem")

-- ---- batches ----

local batch = st.ParticleBatchNode:create("green.png")
local explicit = st.ParticleBatchNode:create("green.png", 500)
check(batch and batch:getTexture() == green, "a batch over the texture file")
check(typechecks.isA(st.ParticleBatchNode:createWithTexture(green), st.ParticleBatchNode), "createWithTexture")
check(count(batch:getTextureAtlas()) == 1 and batch:getTextureAtlas() == nil and explicit:getTextureAtlas() == nil,
      "getTextureAtlas gives one nil")
check(count(batch:setTextureAtlas(nil)) == 0, "setTextureAtlas(nil) is refused")

local first = st.ParticleSystemQuad:createWithTotalParticles(10)
local second = st.ParticleSystemQuad:createWithTotalParticles(5)
first:setTexture(green) second:setTexture(green)
batch:addChild(first)
batch:addChild(second)
check(first:getBatchNode() == batch and second:getBatchNode() == batch, "the batch takes systems")
check(second:getAtlasIndex() == 10, "the second system's quads follow the first's")
scene:addChild(batch)
director:mainLoop()

-- A system names only the batch that holds it.
local loose = st.ParticleSystemQuad:createWithTotalParticles(4)
check(count(loose:setBatchNode(batch)) == 0 and loose:getBatchNode() == nil, "a batch that does not hold the system")
check(count(first:setBatchNode(nil)) == 0 and first:getBatchNode() == batch, "nil for a system inside a batch")
check(count(first:setBatchNode(batch)) == 0 and first:getBatchNode() == batch, "its own batch")

-- Positions outside the atlas or the child list give nothing and change nothing.
-- (NaN reads as index 0, as every int argument does.)
for _, index in ipairs({ -1, 15, 1e6, -1e6 }) do
    check(count(batch:disableParticle(index)) == 0, "disableParticle(" .. index .. ")")
    check(count(batch:removeChildAtIndex(index, true)) == 0 and batch:getChildrenCount() == 2,
          "removeChildAtIndex(" .. index .. ") keeps both systems")
end
local outside = st.ParticleSystemQuad:createWithTotalParticles(3)
for _, index in ipairs({ -1, 16, 1e6 }) do
    check(count(batch:insertChild(outside, index)) == 0, "insertChild past the atlas (" .. index .. ")")
end
check(count(batch:insertChild(nil, 0)) == 0, "insertChild(nil, 0) is refused")
check(batch:getChildrenCount() == 2 and second:getAtlasIndex() == 10, "nothing moved")
batch:disableParticle(3)
director:mainLoop()

batch:removeChildAtIndex(0, true)
check(batch:getChildrenCount() == 1 and batch:getChildren()[1] == second, "removeChildAtIndex(0) removes the first")
check(second:getAtlasIndex() == 0, "the second system moves to the front")
batch:removeAllChildrenWithCleanup(true)
check(batch:getChildrenCount() == 0 and second:getBatchNode() == nil, "removeAllChildrenWithCleanup")
director:mainLoop()

check(count(batch:setBlendFunc(1, 0x0303)) == 0 and count(counted:setBlendFunc(0x0302, 1)) == 0, "setBlendFunc")

-- ---- selves that are not live objects of the class ----

local static = { create = true, createWithTotalParticles = true, createWithTexture = true }
local selves = { 5, "x", {}, true, st.Node:create(), st.Sprite:create("green.png"), batch, listed }
local names = { "ParticleSystem", "ParticleSystemQuad", "ParticleBatchNode" }
for _, name in ipairs(presets) do names[#names + 1] = name end
typechecks.checkForeignSelves(names, selves, static, { 1, 2 })

io.write("particles ok\n")
