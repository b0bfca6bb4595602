-- Particle displays from scripts: an armature file whose bone shows a particle list, a
-- particle display record added to another bone through addDisplay (copied from the
-- file's record), a particle system node added the same way, and a record naming no
-- readable list: an empty display while the armature plays on.

local stedchecks = require("stedchecks")
local check = stedchecks.check
local director, scene = stedchecks.runScene()

local manager = sted.ArmatureDataManager:getInstance()
manager:addArmatureFileInfo("torch.json")
local torch = sted.Armature:create("torch")
check(torch ~= nil, "the torch armature")
scene:addChild(torch)

-- The file's display: a quad system whose parent is the armature, not one of its children.
local hand = torch:getBone("hand")
check(hand:getDisplayRenderNodeType() == 2, "the hand shows its particle display")
local handSystem = hand:getDisplayRenderNode()
check(tolua.type(handSystem) == "st.ParticleSystemQuad", "a quad system: " .. tolua.type(handSystem))
check(rawequal(handSystem:getParent(), torch), "placed by the armature")
for _, child in ipairs(torch:getChildren()) do
    check(not rawequal(child, handSystem), "but not its child")
end

-- It follows the hand through the movement.
torch:getAnimation():play("swing")
local xs = {}
for i = 1, 20 do
    torch:update(1 / 60)
    if i == 2 or i == 20 then xs[#xs + 1] = handSystem:getPositionX() end
end
check(xs[2] - xs[1] > 80, ("the emitter moved with the hand: %g to %g"):format(xs[1], xs[2]))
check(handSystem:getParticleCount() > 0, "and emits")

-- A record from script: a ParticleDisplayData made here takes the file's list.
local record = sted.ParticleDisplayData:create()
record:copy(hand:getBoneData():getDisplayData(0))
local foot = torch:getBone("foot")
foot:addDisplay(record, 0)
foot:changeDisplayWithIndex(0, true)
check(foot:getDisplayRenderNodeType() == 2, "the foot shows the record's system")
local footSystem = foot:getDisplayRenderNode()
check(tolua.type(footSystem) == "st.ParticleSystemQuad" and not rawequal(footSystem, handSystem),
      "a system of its own")
check(rawequal(footSystem:getParent(), torch), "placed by the armature too")
for _ = 1, 3 do torch:update(1 / 60) end
check(footSystem:getParticleCount() > 0, "it emits")

-- A system node from script.
local loose = st.ParticleSystemQuad:create("spark.plist")
scene:addChild(loose)
foot:addDisplay(loose, 1)
check(loose:getParent() ~= nil and rawequal(loose:getParent(), torch), "taken from the scene, placed by the armature")
foot:changeDisplayWithIndex(1, true)
check(rawequal(foot:getDisplayRenderNode(), loose), "shown")
for _ = 1, 3 do torch:update(1 / 60) end
check(loose:getParticleCount() > 0, "and emits")

-- A record naming nothing readable: the bone shows nothing, the armature plays on.
foot:addDisplay(sted.ParticleDisplayData:create(), 2)
foot:changeDisplayWithIndex(2, true)
check(foot:getDisplayRenderNode() == nil, "an empty display")
torch:getAnimation():play("swing")
torch:update(1 / 60)
local before = handSystem:getPositionX()
for _ = 1, 10 do torch:update(1 / 60) end
check(handSystem:getPositionX() - before > 40, "the hand still moves")
for _ = 1, 3 do director:mainLoop() end

-- The armature goes while scripts still hold its systems: they forget it.
handSystem:retain()
scene:removeAllChildren()
director:mainLoop()
check(handSystem:getParent() == nil, "no parent left behind")
handSystem:release()
director:mainLoop()
io.write("sted particle display: ok\n")
