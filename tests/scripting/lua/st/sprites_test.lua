-- st.Sprite, st.Scene, st.ProtectedNode: sprites from files, textures and frames, flips
-- and rectangles, scenes with and without physics, protected children. Run in a headless
-- view with tests/fixtures/scripting/st as the resource folder.

local function check(condition, message)
    if not condition then error(message, 2) end
end

local function rectIs(r, x, y, w, h)
    return r.x == x and r.y == y and r.width == w and r.height == h
end

local director = st.Director:getInstance()
director:runWithScene(st.Scene:create())
-- The first pass after the start has no time: the scene enters at the second.
director:mainLoop()
director:mainLoop()

-- From files.
local empty = st.Sprite:create()
check(tolua.type(empty) == "st.Sprite", "create() gives an empty sprite")
check(rectIs(empty:getTextureRect(), 0, 0, 0, 0), "an empty sprite's rectangle is empty")
check(st.Sprite:create("missing.png") == nil, "an image that does not load gives nil")
local whole = st.Sprite:create("sheet.png")
check(whole ~= nil and rectIs(whole:getTextureRect(), 0, 0, 64, 32), "a whole image")
local size = whole:getContentSize()
check(size.width == 64 and size.height == 32, "the content size follows the image")
local part = st.Sprite:create("sheet.png", { x = 32, y = 0, width = 32, height = 32 })
check(rectIs(part:getTextureRect(), 32, 0, 32, 32), "a rectangle of an image")
check(st.Sprite:create("sheet.png", 5) == nil, "a number is no rectangle")

-- From textures: one texture for every sprite of one file.
local texture = whole:getTexture()
check(tolua.type(texture) == "st.Texture2D", "the texture")
check(rawequal(texture, part:getTexture()), "one cached texture per file")
local fromTexture = st.Sprite:createWithTexture(texture)
check(rectIs(fromTexture:getTextureRect(), 0, 0, 64, 32), "createWithTexture takes the whole texture")
local twoArgs = st.Sprite:createWithTexture(texture, { x = 0, y = 0, width = 16, height = 8 })
check(not twoArgs:isTextureRectRotated() and rectIs(twoArgs:getTextureRect(), 0, 0, 16, 8),
      "texture and rectangle: not rotated")
local rotated = st.Sprite:createWithTexture(texture, { x = 0, y = 0, width = 16, height = 8 }, true)
check(rotated:isTextureRectRotated(), "the script's rotated flag")
local noTexture = st.Sprite:createWithTexture(nil)
check(noTexture == nil or rectIs(noTexture:getTextureRect(), 0, 0, 0, 0), "nil reaches the engine as no texture")

-- setTexture: the object form first, then a file name.
local switched = st.Sprite:create("green.png")
switched:setTexture(texture)
check(rawequal(switched:getTexture(), texture), "setTexture with a texture object")
switched:setTexture("green.png")
check(not rawequal(switched:getTexture(), texture), "setTexture with a file name")
local green = switched:getTexture()
switched:setTexture({})
check(rawequal(switched:getTexture(), green), "a table is neither a texture nor a name")

-- From frames: a sprite's frame makes another sprite and can be shown by a third.
local frame = part:getSpriteFrame()
check(tolua.type(frame) == "st.SpriteFrame", "the sprite's frame")
local fromFrame = st.Sprite:createWithSpriteFrame(frame)
check(fromFrame ~= nil and rectIs(fromFrame:getTextureRect(), 32, 0, 32, 32), "createWithSpriteFrame")
check(fromFrame:isFrameDisplayed(frame), "the frame is displayed")
local other = st.Sprite:create("green.png")
check(not other:isFrameDisplayed(frame), "another sprite does not display it")
other:setSpriteFrame(frame)
check(other:isFrameDisplayed(frame) and rectIs(other:getTextureRect(), 32, 0, 32, 32), "setSpriteFrame with an object")
other:setSpriteFrame("no such frame")
check(other:isFrameDisplayed(frame), "an unknown frame name changes nothing")
check(st.Sprite:createWithSpriteFrameName("no such frame") == nil, "an unknown frame name gives nil")
check(st.Sprite:createWithSpriteFrame(nil) == nil, "no frame: nil")

-- Flags, rectangles, atlas.
check(not whole:isFlippedX(), "not flipped")
whole:setFlippedX()
check(not whole:isFlippedX(), "setFlippedX without an argument changes nothing")
whole:setFlippedX(true)
whole:setFlippedY(true)
check(whole:isFlippedX() and whole:isFlippedY(), "flipped both ways")
whole:setTextureRect({ x = 8, y = 4, width = 16, height = 8 })
check(rectIs(whole:getTextureRect(), 8, 4, 16, 8), "setTextureRect")
whole:setTextureRect({ x = 0, y = 0, width = 8, height = 8 }, true, { width = 10, height = 12 })
local untrimmed = whole:getContentSize()
check(whole:isTextureRectRotated() and untrimmed.width == 10 and untrimmed.height == 12,
      "setTextureRect with a rotated flag and an untrimmed size")
check(whole:getBatchNode() == nil and whole:getTextureAtlas() == nil, "no batch node, no atlas")
whole:setTextureAtlas(nil)
check(whole:getTextureAtlas() == nil, "an atlas can only be nil here")
whole:setAtlasIndex(12)
check(whole:getAtlasIndex() == 12, "atlas index")
whole:setDirty(true)
check(whole:isDirty(), "dirty")
local offset = whole:getOffsetPosition()
check(type(offset.x) == "number", "offset position")
whole:setDisplayFrameWithAnimationName("no such animation", 3)

-- Sprites draw: one texture, one batch.
local scene = director:getRunningScene()
for _, sprite in ipairs({ part, fromTexture, fromFrame }) do scene:addChild(sprite) end
director:mainLoop()
check(scene:getChildrenCount() == 3, "three sprites in the scene")

-- Scenes.
local sized = st.Scene:createWithSize({ width = 100, height = 50 })
local sceneSize = sized:getContentSize()
check(sceneSize.width == 100 and sceneSize.height == 50, "createWithSize")
check(st.Scene:createWithSize(7) == nil, "a number is no size")
check(st.Scene:create():getPhysicsWorld() == nil, "a scene without physics has no world")
local physical = st.Scene:createWithPhysics()
check(physical == nil or tolua.type(physical) == "st.Scene", "createWithPhysics gives a scene or nil")
if physical then
    -- The world is pushed under "st.PhysicsWorld", which only the physics module registers.
    local world = physical:getPhysicsWorld()
    check(world == nil or tolua.type(world) == "st.PhysicsWorld", "the world")
end

-- Protected children: three forms of adding, removal by tag with and without clean-up.
local holder = st.ProtectedNode:create()
check(tolua.type(holder) == "st.ProtectedNode", "ProtectedNode:create")
local one, two, three = st.Node:create(), st.Node:create(), st.Node:create()
holder:addProtectedChild(one)
holder:addProtectedChild(two, 5)
holder:addProtectedChild(three, 3, 7)
check(two:getLocalZOrder() == 5, "local z order")
check(three:getLocalZOrder() == 3 and three:getTag() == 7, "local z order and tag")
check(rawequal(holder:getProtectedChildByTag(7), three), "getProtectedChildByTag")
check(holder:getProtectedChildByTag(99) == nil, "an unknown tag gives nil")
check(holder:getChildrenCount() == 0, "protected children are no children")
holder:reorderProtectedChild(two, 1)
check(two:getLocalZOrder() == 1, "reorderProtectedChild")
holder:addProtectedChild(nil)
holder:addProtectedChild(one)
check(rawequal(one:getParent(), holder), "a child is added once")
holder:removeProtectedChildByTag(7)
check(three:getParent() == nil and holder:getProtectedChildByTag(7) == nil, "removeProtectedChildByTag")
three:setTag(8)
holder:addProtectedChild(three, 3, 8)
holder:removeProtectedChildByTag(8, false)
check(three:getParent() == nil, "removeProtectedChildByTag without clean-up")
holder:removeProtectedChild(two)
check(two:getParent() == nil, "removeProtectedChild")
holder:removeAllProtectedChildren()
check(one:getParent() == nil, "removeAllProtectedChildren")
holder:addProtectedChild(one)
holder:removeAllProtectedChildrenWithCleanup(true)
check(one:getParent() == nil, "removeAllProtectedChildrenWithCleanup")
holder:sortAllProtectedChildren()
holder:disableCascadeColor()

io.write("ok\n")
