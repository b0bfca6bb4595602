-- The armature runtime from scripts: the data manager's maps and file infos, armatures
-- built from a file and from bones added by script, displays, display managers, the two
-- processors, and the faults mended: nil objects refused, unknown movements logged
-- no-ops, a tween outliving its animation, processors outliving their owners, a manager
-- value kept across destroyInstance.

local stedchecks = require("stedchecks")
local check, count, oneNil = stedchecks.check, stedchecks.count, stedchecks.oneNil
local director, scene = stedchecks.runScene()

-- The singleton and its maps, keyed by the names given.
local manager = stedchecks.loadHero()
check(rawequal(manager, sted.ArmatureDataManager:getInstance()), "one singleton, one userdata")
check(manager:isAutoLoadSpriteFile() == true, "a one-path file info loads its sheets")
check(tolua.type(manager:getArmatureData("hero")) == "sted.ArmatureData", "the file's armature")
check(tolua.type(manager:getAnimationData("hero")) == "sted.AnimationData", "the file's animation")
check(manager:getArmatureData("nobody") == nil and manager:getTextureData("nothing") == nil, "nil for unknown names")
local extra = sted.ArmatureData:create()
manager:addArmatureData("extra", extra)
manager:addArmatureData("extra2", extra, "somefile.json")
manager:addArmatureData("refused", nil)
manager:addAnimationData("moves", sted.AnimationData:create())
manager:addAnimationData("refused", nil, "x")
manager:addTextureData("tex", sted.TextureData:create())
manager:addTextureData("refused", nil)
local function keys(map)
    local names = {}
    for name, value in pairs(map) do names[#names + 1] = name .. "=" .. tolua.type(value) end
    table.sort(names)
    return table.concat(names, " ")
end
check(keys(manager:getArmatureDatas()) == "extra2=sted.ArmatureData extra=sted.ArmatureData hero=sted.ArmatureData",
      "armature map: " .. keys(manager:getArmatureDatas()))
check(keys(manager:getAnimationDatas()) == "hero=sted.AnimationData moves=sted.AnimationData", "animation map")
check(keys(manager:getTextureDatas()) == "tex=sted.TextureData", "texture map")
manager:removeArmatureData("extra2")
manager:removeAnimationData("moves")
manager:removeTextureData("tex")
check(manager:getArmatureData("extra2") == nil and manager:getAnimationData("moves") == nil and
      manager:getTextureData("tex") == nil, "removed by name")
check(count(manager:addArmatureFileInfo("a", "b")) == 0, "two paths: no form")
check(count(manager:addSpriteFrameFromFile("none.plist", "none.png")) == 0, "sprite frames, file omitted")

-- An armature from the file plays its movement.
local hero = sted.Armature:create("hero")
scene:addChild(hero)
check(tolua.type(hero:getBone("body")) == "sted.Bone" and hero:getBone("nobody") == nil, "bones by name")
check(keys(hero:getBoneDic()) == "body=sted.Bone head=sted.Bone", "the bone map")
check(rawequal(hero:getBone("head"):getParentBone(), hero:getBone("body")), "head under body")
local animation = hero:getAnimation()
check(animation:getMovementCount() == 2, "two movements")
check(tolua.type(animation:getAnimationData()) == "sted.AnimationData", "its animation data")
animation:play("walk")
check(animation:getCurrentMovementID() == "walk", "plays walk")
for _ = 1, 3 do director:mainLoop() end
animation:playWithIndex(1)
check(animation:getCurrentMovementID() == "jump", "plays the movement at index 1")
animation:playWithNames({ "walk", "jump" })
check(animation:getCurrentMovementID() == "walk", "plays the first of the names")
animation:playWithIndexes({ 1 }, 2, false)
check(animation:getCurrentMovementID() == "jump", "plays the index list")
animation:setSpeedScale(2)
check(animation:getSpeedScale() == 2, "speed scale")
animation:pause()
animation:resume()
animation:gotoAndPause(1)
animation:gotoAndPlay(0)
animation:update(0.1)
-- Unknown movements and indexes: nothing changes.
animation:play("walk")
for _, call in ipairs({ function() animation:play("fly") end, function() animation:playWithIndex(2) end,
                        function() animation:playWithIndex(-1, 5, 1) end,
                        function() animation:playWithIndexes({ 0, 9 }) end,
                        function() animation:playWithNames({ "walk", "fly" }, -1, true) end }) do
    call()
    check(animation:getCurrentMovementID() == "walk", "an unknown movement is a no-op")
end
for _ = 1, 3 do director:mainLoop() end
check(animation:getCurrentMovementID() == "walk", "and the movement list stays empty")
animation:stop()

-- Armatures with a name and a parent bone, empty, and refused.
local parentBone = sted.Bone:create("holder")
local nested = sted.Armature:create("hero", parentBone)
check(rawequal(nested:getParentBone(), parentBone), "a parent bone")
local empty = sted.Armature:create()
check(tolua.type(empty) == "sted.Armature" and keys(empty:getBoneDic()) == "", "an empty armature")
check(oneNil(sted.Armature:create("hero", nil)), "create(name, nil) is refused")
check(empty:getParentBone() == nil and empty:getBatchNode() == nil, "nothing set")
empty:setVersion(2.5)
check(empty:getVersion() == 2.5, "version")

-- An armature built from bones added by script.
local built = sted.Armature:create()
scene:addChild(built)
local body, head = sted.Bone:create("body"), sted.Bone:create("head")
built:addBone(body, "")
built:addBone(head, "body")
check(keys(built:getBoneDic()) == "body=sted.Bone head=sted.Bone", "getBoneDic keyed by bone name")
check(rawequal(head:getParentBone(), body) and rawequal(head:getArmature(), built), "the tree")
built:addBone(nil, "body")
built:removeBone(nil, true)
built:changeBoneParent(nil, "body")
body:addChildBone(nil)
body:removeChildBone(nil, true)
check(keys(built:getBoneDic()) == "body=sted.Bone head=sted.Bone", "nil bones refused")
check(tolua.type(body:getTween()) == "sted.Tween" and tolua.type(body:getDisplayManager()) == "sted.DisplayManager",
      "a bone's tween and display manager")
check(tolua.type(body:getTweenData()) == "sted.FrameData" and tolua.type(body:getWorldInfo()) == "sted.BaseData",
      "tween data and world info")

-- Displays in both forms, and the display manager.
local node = st.Sprite:create()
body:addDisplay(node, 0)
body:changeDisplayWithIndex(0, true)
check(rawequal(body:getDisplayRenderNode(), node), "the node form")
body:addDisplay(sted.SpriteDisplayData:create(), 1)
body:addDisplay(nil, 2)
local displays = body:getDisplayManager()
displays:changeDisplayWithIndex(1, true)
check(displays:getCurrentDisplayIndex() == 1, "the display record form added index 1")
check(count(displays:changeDisplayWithIndex(2, true)) == 0 and displays:getCurrentDisplayIndex() ~= 2,
      "addDisplay(nil, 2) added nothing")
displays:changeDisplayWithIndex(0, true)
check(type(displays:containPoint({ x = 10, y = 20 })) == "boolean", "containPoint by Vec2")
check(type(displays:containPoint(10, 20)) == "boolean", "containPoint by two numbers")
local list = displays:getDecorativeDisplayList()
check(type(list) == "table" and #list == 0 and next(list) == nil, "the decorative display list is empty")
local size, box = displays:getContentSize(), displays:getBoundingBox()
check(type(size.width) == "number" and type(box.x) == "number", "size and box")
displays:setVisible(false)
check(displays:isVisible() == false, "visibility")
displays:setVisible(true)
check(oneNil(sted.DisplayManager:create(nil)) and oneNil(sted.DisplayManager:new():init(nil)),
      "a display manager without bone is refused")
check(tolua.type(sted.DisplayManager:create(body)) == "sted.DisplayManager", "one for a bone")

-- Transforms: a new table of 16 numbers each call.
local m1, m2 = body:getNodeToArmatureTransform(), body:getNodeToArmatureTransform()
check(#m1 == 16 and not rawequal(m1, m2), "two tables of 16 numbers")
for i = 1, 16 do check(type(m1[i]) == "number" and m1[i] == m2[i], "equal contents") end
local skin = sted.Skin:create()
check(#skin:getNodeToWorldTransformAR() == 16, "a skin's transform")
skin:setBone(body)
check(rawequal(skin:getBone(), body), "a skin's bone")

-- The collider detector's type is registered nowhere: exactly one nil.
check(count(body:getColliderDetector()) == 1 and body:getColliderDetector() == nil, "one nil")

-- Processors refuse nil owners and tracks.
check(oneNil(sted.Tween:create(nil)) and oneNil(sted.Tween:new():init(nil)), "a tween needs a bone")
check(oneNil(sted.ArmatureAnimation:create(nil)) and oneNil(sted.ArmatureAnimation:new():init(nil)),
      "an animation needs an armature")
check(count(body:getTween():play(nil, 1, 1, 1, 1)) == 0, "play(nil, ...) refused")
body:getTween():play(sted.MovementBoneData:create(), 1, 1, 1, 1)

-- A tween whose animation goes: its link is cleared, not left dangling. (A tween has no
-- retain: the bone holds its own.)
local tween = body:getTween()
do
    local own = sted.ArmatureAnimation:create(built)
    tween:setAnimation(own)
    check(rawequal(tween:getAnimation(), own), "the animation set")
end
director:mainLoop()  -- the pool drops the animation
collectgarbage()
check(tween:getAnimation() == nil, "the link is cleared when the animation goes")
tween:gotoAndPlay(0)
tween:gotoAndPause(0)

-- Processors and display managers a script made for an armature or bone that goes
-- first forget their owner: they play and change nothing, and do not touch it.
local doomed = sted.Armature:create("hero")
scene:addChild(doomed)
director:mainLoop()  -- only the scene holds it now
local orphanAnimation = sted.ArmatureAnimation:create(doomed)
orphanAnimation:setAnimationData(doomed:getAnimation():getAnimationData())
local orphanTween = sted.Tween:create(doomed:getBone("body"))
local orphanDisplays = sted.DisplayManager:create(doomed:getBone("body"))
doomed:removeFromParent()
check(count(doomed:getBoneDic()) == 0, "the armature is gone")
orphanAnimation:play("walk")
check(orphanAnimation:getCurrentMovementID() == "", "an orphan animation plays nothing")
orphanAnimation:update(0.1)
orphanTween:play(sted.MovementBoneData:create(), 1, 1, 1, 1)
orphanTween:gotoAndPlay(1)
orphanDisplays:addDisplay(sted.SpriteDisplayData:create(), 0)
orphanDisplays:changeDisplayWithIndex(0, true)
director:mainLoop()

-- Another armature's animation is refused; the armature keeps its own.
local mine = built:getAnimation()
built:setAnimation(hero:getAnimation())
check(rawequal(built:getAnimation(), mine), "another armature's animation is refused")

-- A bone made by new (no init) is whole: its tween, display manager and data exist.
local bareBone = sted.Bone:new()
check(tolua.type(bareBone:getTween()) == "sted.Tween" and tolua.type(bareBone:getDisplayManager()) ==
      "sted.DisplayManager" and tolua.type(bareBone:getBoneData()) == "sted.BoneData", "a bare bone's parts")
bareBone:changeDisplayWithName("none", true)
bareBone:addDisplay(sted.SpriteDisplayData:create(), 0)
check(bareBone:getDisplayRenderNodeType() ~= nil and bareBone:getColliderDetector() == nil, "and they answer")

-- Batch node.
local batch = sted.BatchNode:create()
check(tolua.type(batch) == "sted.BatchNode" and batch:init() == true, "a batch node")

-- A manager value kept across destroyInstance does nothing.
manager:retain()
sted.ArmatureDataManager:destroyInstance()
check(count(manager:getArmatureData("hero")) == 0 and count(manager:init()) == 0, "the stale manager answers nothing")
manager:addArmatureFileInfo("hero.json")
local fresh = sted.ArmatureDataManager:getInstance()
check(not rawequal(fresh, manager), "a new singleton")
check(fresh:getArmatureData("hero") == nil, "the stale call loaded nothing")
manager:release()
scene:removeAllChildren()
director:mainLoop()
io.write("sted armature: ok\n")
