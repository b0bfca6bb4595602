-- The value shapes of docs/values.md, each passed through a function that takes it and
-- read back through one that gives it: the Lua form, its fields, the units, and what a
-- missing or wrong field reads as. Run in a headless view with tests/fixtures/scripting/st
-- as the resource folder; the armature comes from the editor suites' fixtures.

local checks = require("checks")
local check = checks.check

local director = st.Director:getInstance()
local scene = st.Scene:createWithPhysics()
director:runWithScene(scene)
director:mainLoop()
director:mainLoop()

local function count(...) return select("#", ...) end
local function near(a, b) return math.abs(a - b) < 1e-4 end

-- The table's fields as "k=v" in key order (nested tables in braces), types marked where
-- a text and a number would look alike.
local function show(value)
    if type(value) == "string" then return string.format("%q", value) end
    if type(value) ~= "table" then return tostring(value) end
    local keys = {}
    for k in pairs(value) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = (type(k) == "string" and k or "[" .. k .. "]") .. "=" .. show(value[k]) end
    return "{" .. table.concat(parts, ", ") .. "}"
end

local function same(got, expected, what)
    check(show(got) == show(expected), what .. ": " .. show(got) .. ", not " .. show(expected))
end

-- ---- numbers, flags and texts ----
do
    local node = st.Node:create()
    -- value given, tag read back (int)
    for _, case in ipairs({ { 3.9, 3 }, { -3.9, -3 }, { "12", 12 }, { 1e10, 2147483647 }, { 0 / 0, 0 } }) do
        node:setTag(case[1])
        check(node:getTag() == case[2], "int " .. tostring(case[1]) .. " gave " .. node:getTag())
    end
    node:setTag(5)
    node:setTag("abc")
    check(node:getTag() == 5, "a text that is no number fails the int form")

    local animation = st.Animation:create()
    animation:setLoops(-5)
    check(animation:getLoops() == 0, "uint clamps at 0: " .. animation:getLoops())
    animation:setLoops(2^40)
    check(animation:getLoops() == 4294967295, "uint clamps at 2^32 - 1")

    local cell = st.TableViewCell:create()
    cell:setIdx(2^40 + 0.5)
    check(cell:getIdx() == 2^40, "ssize keeps 64 bits of the integer part")

    for _, case in ipairs({ { 300, 44 }, { -1, 255 }, { 128.9, 128 } }) do
        node:setOpacity(case[1])  -- ushort into a byte
        check(node:getOpacity() == case[2], "opacity " .. case[1] .. " gave " .. node:getOpacity())
    end
    local frame = sted.ColorFrame:create()
    frame:setAlpha(300)
    check(frame:getAlpha() == 44, "ubyte keeps the low 8 bits")

    node:setScaleX("1.5")
    check(node:getScaleX() == 1.5, "number: a numeric text counts")

    node:setVisible(true)
    node:setVisible(0)
    check(node:isVisible() == true, "bool: 0 fails the form")
    node:setVisible(nil)
    check(node:isVisible() == false, "bool: nil is false")

    node:setName(5)
    check(node:getName() == "5", "string: a number gives its text")
    node:setName(nil)
    check(node:getName() == "", "string: nil gives the empty text")
    node:setName("ab\0cd")
    check(node:getName() == "ab", "string: up to the first zero byte")
    local manager = st.SBAnimationManager:new()
    check(count(manager:getRunningSequenceName()) == 1 and manager:getRunningSequenceName() == nil,
          "a string result without text is nil")
end

-- ---- geometry ----
do
    local node = st.Node:create()
    node:setPosition({ x = 1.5, y = 2 })
    check(node:getPositionX() == 1.5 and node:getPositionY() == 2, "Vec2 {x, y}")
    local x, y = node:getPosition()
    check(count(node:getPosition()) == 2 and x == 1.5 and y == 2, "getPosition returns two numbers")
    node:setPosition({ x = 3 })
    check(node:getPositionX() == 3 and node:getPositionY() == 0, "Vec2: a missing y is 0")
    node:setPosition({ x = "12", y = "abc" })
    check(node:getPositionX() == 12 and node:getPositionY() == 0, "Vec2: a numeric text counts, another text is 0")
    node:setPosition(setmetatable({}, { __index = { x = 7, y = 7 } }))
    check(node:getPositionX() == 0, "Vec2: fields are read raw")
    node:setPosition(4, 5)
    node:setPosition("left", "top")
    check(node:getPositionX() == 4, "two texts match no form")

    node:setAnchorPoint({ x = 0.25, y = 0.75 })
    same(node:getAnchorPoint(), { x = 0.25, y = 0.75 }, "Vec2 result")
    node:setAnchorPoint(0.5, 0.5)
    same(node:getAnchorPoint(), { x = 0.5, y = 0.5 }, "setAnchorPoint(x, y)")
    node:setAnchorPoint(7)
    same(node:getAnchorPoint(), { x = 0.5, y = 0.5 }, "a number is no Vec2")

    node:setPosition3D({ x = 1, y = 2, z = 3 })
    same(node:getPosition3D(), { x = 1, y = 2, z = 3 }, "Vec3")
    node:setPosition3D({ x = 1, y = 2 })
    same(node:getPosition3D(), { x = 1, y = 2, z = 0 }, "Vec3: a missing z is 0")

    node:setContentSize({ width = 100, height = 50 })
    same(node:getContentSize(), { width = 100, height = 50 }, "Size")
    node:setContentSize({ width = 5 })
    same(node:getContentSize(), { height = 0, width = 5 }, "Size: a missing height is 0")
    node:setContentSize(3, 4)
    same(node:getContentSize(), { height = 4, width = 3 }, "setContentSize(width, height)")

    -- A node's rectangle: origin at its lower left.
    local box = st.Node:create()
    box:setContentSize(10, 20)
    box:setAnchorPoint(0, 0)
    box:setPosition(30, 40)
    same(box:getBoundingBox(), { height = 20, width = 10, x = 30, y = 40 }, "Rect result")
    -- A rectangle cut from a picture: green.png is 4 x 4.
    local sprite = st.Sprite:create("green.png")
    sprite:setTextureRect({ x = 1, y = 2, width = 2, height = 1 })
    same(sprite:getTextureRect(), { height = 1, width = 2, x = 1, y = 2 }, "Rect")
    sprite:setTextureRect({ x = 1, width = 2, height = 3 })
    same(sprite:getTextureRect(), { height = 3, width = 2, x = 1, y = 0 }, "Rect: a missing y is 0")

    -- x' = a x + c y + tx, y' = b x + d y + ty, for a node at the origin.
    local turned = st.Node:create()
    turned:setAdditionalTransform({ a = 1, b = 2, c = 3, d = 4, tx = 10, ty = 20 })
    same(turned:getNodeToParentAffineTransform(), { a = 1, b = 2, c = 3, d = 4, tx = 10, ty = 20 }, "AffineTransform")
    turned:setAdditionalTransform({ tx = 10 })
    same(turned:getNodeToParentAffineTransform(), { a = 0, b = 0, c = 0, d = 0, tx = 10, ty = 0 },
         "AffineTransform: missing fields are 0")

    local matrix = st.Node:create()
    matrix:setPosition(7, 8)
    local m = matrix:getNodeToParentTransform()
    check(#m == 16 and m[1] == 1 and m[6] == 1 and m[11] == 1 and m[16] == 1 and m[13] == 7 and m[14] == 8 and m[15] == 0,
          "Mat4: 16 numbers, column by column: " .. table.concat(m, ","))
    matrix:setNodeToParentTransform({ 2 })
    check(table.concat(matrix:getNodeToParentTransform(), ",") == "2,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1",
          "Mat4: a short table replaces the identity's first elements")

    -- Vec4 goes to shader uniforms only: the form takes it, and refuses a number.
    local state = st.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP")
    check(state ~= nil, "a program state")
    check(count(state:setUniformVec4("u_test", { x = 1, y = 2, z = 3, w = 4 })) == 0, "Vec4 taken")
end

-- ---- colours ----
do
    local node = st.Node:create()
    node:setColor({ r = 255, g = 128, b = 0 })
    same(node:getColor(), { b = 0, g = 128, r = 255 }, "Color3B")
    node:setColor({ r = 300, g = -1 })
    same(node:getColor(), { b = 0, g = 255, r = 44 }, "Color3B: low 8 bits, a missing b is 0")

    local label = st.Label:create()
    label:setTextColor({ r = 255, g = 10, b = 20, a = 128 })
    same(label:getTextColor(), { a = 128, b = 20, g = 10, r = 255 }, "Color4B")
    label:setTextColor({ r = 255, g = 10, b = 20 })
    same(label:getTextColor(), { a = 0, b = 20, g = 10, r = 255 }, "Color4B: without a, transparent")

    local particles = st.ParticleSystemQuad:create()
    particles:setStartColor({ r = 1, g = 0.5, b = 0.25, a = 1 })
    same(particles:getStartColor(), { a = 1, b = 0.25, g = 0.5, r = 1 }, "Color4F")
    particles:setStartColor({ r = 0.5, g = 2 })
    same(particles:getStartColor(), { a = 0, b = 0, g = 2, r = 0.5 }, "Color4F: not clamped, a missing a is 0")
end

-- ---- drawing: blend functions and mesh attributes ----
do
    local model = st.Sprite3D:create("triangle.obj")
    check(model ~= nil, "the model")
    same(model:getBlendFunc(), { dst = 771, src = 770 }, "blendfunc result")
    model:setBlendFunc({ src = 1, dst = 0 })
    same(model:getBlendFunc(), { dst = 0, src = 1 }, "BlendFunc")
    model:setBlendFunc({ src = 770 })
    same(model:getBlendFunc(), { dst = 0, src = 1 }, "BlendFunc: a missing field fails the form")
    same(model:getMesh():getMeshVertexAttribute(0), { attribSizeBytes = 12, size = 3, type = 5126, vertexAttrib = 0 },
         "mesh_vertex_attrib")

    -- The hand-written setBlendFunc takes two numbers.
    local sprite = st.Sprite:create("green.png")
    check(count(sprite:setBlendFunc(1, 771)) == 0, "setBlendFunc(src, dst)")
end

-- ---- text ----
do
    local font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    local label = st.Label:create()
    check(label:setTTFConfig({ fontFilePath = font, fontSize = 20.7 }) == true, "TTFConfig")
    same(label:getTTFConfig(), { customGlyphs = "", distanceFieldEnabled = false, fontFilePath = font, fontSize = 20,
                                 glyphs = 1, outlineSize = 0 }, "TTFConfig: the missing fields")
    check(label:setTTFConfig({ fontSize = 20 }) == false, "TTFConfig without a font file is refused")

    -- FontDefinition: the texture's size tells the defaults from the fields given.
    local function textSize(definition)
        local texture = st.Texture2D:new()
        check(texture:initWithString("Hi", definition) == true, "initWithString " .. show(definition))
        return texture:getContentSize()
    end
    local default = textSize({})
    local large = textSize({ fontSize = 64 })
    check(near(large.height, 2 * default.height), "FontDefinition: size 32 when missing")
    same(textSize({ fontDimensions = { width = 200, height = 100 } }), { height = 100, width = 200 },
         "FontDefinition: fontDimensions is the texture's size")
    local shadowed = textSize({ shadowEnabled = true })
    check(shadowed.width >= default.width and shadowed.height >= default.height, "a shadow")
end

-- ---- variant data ----
do
    local group = st.TMXObjectGroup:new()
    group:setProperties({ n = 1.5, s = "x", b = true, list = { 1, "two" }, map = { k = "v" }, f = print, [3] = "three" })
    same(group:getProperties(), { ["3"] = "three", b = true, list = { "1", "two" }, map = { k = "v" }, n = "1.5", s = "x" },
         "ValueMap: numbers become texts, functions are left out, number keys become texts")
    check(group:getProperty("n") == "1.5", "Value result")
    check(count(group:getProperty("none")) == 1 and group:getProperty("none") == nil, "an empty Value result is nil")

    group:setObjects({ { name = "a", x = 1 }, "text", print, { name = "c" } })
    same(group:getObjects(), { { name = "a", x = "1" }, "text", { name = "c" } }, "ValueVector: the gap closes up")

    local info = st.TMXMapInfo:new()
    info:setTileProperties({ ["7"] = { a = 1 }, x = { b = true } })
    same(info:getTileProperties(), { ["0"] = { b = true }, ["7"] = { a = "1" } }, "ValueMapIntKey: keys by their number")

    -- Numbers the engine holds as numbers come out as numbers.
    local frame = st.AnimationFrame:create(st.SpriteFrame:create("green.png", { x = 0, y = 0, width = 4, height = 4 }),
                                           1, { kind = "step" })
    same(frame:getUserInfo(), { kind = "step" }, "ValueMap argument and result")
end

-- ---- lists ----
do
    local files = st.FileUtils:getInstance()
    local before = files:getSearchResolutionsOrder()
    files:setSearchResolutionsOrder({ "hd", 5, true, "sd" })
    local order = files:getSearchResolutionsOrder()
    check(order[1] == "hd/" and order[2] == "5/" and order[3] == "sd/", "string[]: numbers as text, others skipped: " .. show(order))
    files:setSearchResolutionsOrder(before)

    local frames = {}
    for i = 1, 2 do frames[i] = st.SpriteFrame:create("green.png", { x = 0, y = 0, width = i, height = i }) end
    local animation = st.Animation:createWithSpriteFrames({ frames[1], "not a frame", st.Node:create(), frames[2] }, 0.1)
    check(#animation:getFrames() == 2, "st.T[]: other elements are skipped")

    -- number[]: a custom easing takes its four parameters from the list.
    local move = sted.ActionMoveFrame:new()
    move:setPosition({ x = 10, y = 0 })
    move:setEasingType(-1)
    move:setEasingParameter({ 0.1, "skipped", 0.2, 0.3 })
    check(tolua.type(move:getAction(1)) ~= "st.EaseBezierAction", "three numbers are too few")
    move:setEasingParameter({ 0.1, 0.2, 0.3, 0.4 })
    check(tolua.type(move:getAction(1)) == "st.EaseBezierAction", "number[] of four")

    -- int[]: the armature plays its movements by index.
    st.FileUtils:getInstance():addSearchPath(arg[0]:match("^(.*/)") .. "../../../fixtures/scripting/sted")
    sted.ArmatureDataManager:getInstance():addArmatureFileInfo("hero.json")
    local hero = sted.Armature:create("hero")
    check(hero ~= nil, "the armature")
    local animation3 = hero:getAnimation()
    local names = {}
    for i = 0, animation3:getMovementCount() - 1 do
        animation3:playWithIndexes({ i, "skipped" }, 0, false)
        names[#names + 1] = animation3:getCurrentMovementID()
    end
    check(#names >= 1 and names[1] ~= "", "int[]: " .. table.concat(names, ","))
    animation3:playWithIndexes({ 0.9 }, 0, false)
    check(animation3:getCurrentMovementID() == names[1], "int[]: the integer part")

    local bones = hero:getBoneDic()
    local any = next(bones)
    check(type(any) == "string" and tolua.type(bones[any]) == "sted.Bone", "st.T{}: objects under text keys")
end

-- ---- physics ----
do
    local box = st.PhysicsShapeBox:create({ width = 10, height = 10 }, { density = 2, restitution = 0.25, friction = 0.5 })
    same(box:getMaterial(), { density = 2, friction = 0.5, restitution = 0.25 }, "PhysicsMaterial")
    box = st.PhysicsShapeBox:create({ width = 10, height = 10 }, { density = 2 })
    same(box:getMaterial(), { density = 2, friction = 0, restitution = 0 }, "PhysicsMaterial: missing fields are 0")
    box = st.PhysicsShapeBox:create({ width = 10, height = 10 })
    same(box:getMaterial(), { density = 0, friction = 0.5, restitution = 0.5 }, "a shape's material when left out")
    local body = st.PhysicsBody:createBox({ width = 10, height = 10 })
    local material = body:getShapes()[1]:getMaterial()
    check(near(material.density, 0.1) and material.restitution == 0.5 and material.friction == 0.5,
          "a body's material when left out: " .. show(material))

    -- Two boxes that overlap from the start: their contact's data.
    scene:getPhysicsWorld():setGravity({ x = 0, y = 0 })
    local data
    local listener = st.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function(contact)
        data = data or contact:getContactData()
        return true
    end, 53)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)
    for i = 1, 2 do
        local node = st.Node:create()
        node:setPosition(100 + 8 * i, 100)
        local b = st.PhysicsBody:createBox({ width = 10, height = 10 })
        b:setContactTestBitmask(-1)
        node:setPhysicsBody(b)
        scene:addChild(node)
    end
    for _ = 1, 500 do
        director:mainLoop()
        if data then break end
    end
    check(type(data) == "table" and data.POINT_MAX == 4 and #data.points >= 1 and #data.points <= 4 and
          type(data.points[1].x) == "number" and type(data.normal.x) == "number" and type(data.normal.y) == "number",
          "PhysicsContactData: " .. show(data))

    -- A ray across both boxes: the record its function receives.
    local record
    scene:getPhysicsWorld():rayCast(function(world, info)
        record = info
        return false
    end, { x = 0, y = 100 }, { x = 300, y = 100 })
    check(type(record) == "table" and tolua.type(record.shape):find("^st%.PhysicsShape") and
          record.start.x == 0 and record.ended.x == 300 and type(record.contact.x) == "number" and
          type(record.normal.y) == "number" and record.fraction > 0 and record.fraction < 1,
          "the ray cast record: " .. show(record))
end

-- ---- objects ----
do
    local parent = st.Node:create()
    local sprite = st.Sprite:create("green.png")
    parent:addChild(sprite, 0, "green")
    check(rawequal(parent:getChildByName("green"), sprite) and tolua.type(parent:getChildByName("green")) == "st.Sprite",
          "an object comes back as the same value, typed by its own class")
    parent:addChild(nil)
    check(parent:getChildrenCount() == 1, "st.T takes nil as none")
    check(count(st.Animate:create(nil)) == 1 and st.Animate:create(nil) == nil, "st.T!: nil is refused with one nil")
    check(count(st.Animate:create("text")) == 0, "st.T!: a text matches no form")
end
