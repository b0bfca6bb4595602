-- Draw nodes, shader programs and their states, sprite batches, render textures: each
-- type's own functions and base, shapes read back as pixels, programs from sources and
-- files, batch indices outside the batch, render textures cleared, shown and saved, and
-- calls whose self is not a live object of the class. Run in a 480 x 320 headless view with
-- tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director, scene = typechecks.startScene()
local count = typechecks.count
local function v2(x, y) return { x = x, y = y } end


-- ---- each type: its own functions and its base ----

local types = {
    { "DrawNode", "Node", "drawQuadraticBezier onDraw clear drawTriangle drawDot drawCubicBezier drawSegment create "
        .. "drawPolygon setBlendFunc" },
    { "GLProgram", "Ref", nil },  -- the hand-written functions vary; the generated ones are checked below
    { "SpriteBatchNode", "Node", "appendChild addSpriteWithoutQuad reorderBatch removeAllChildrenWithCleanup "
        .. "lowestAtlasIndexInChild atlasIndexForChild setTextureAtlas getTexture increaseAtlasCapacity getTextureAtlas "
        .. "insertQuadFromSprite setTexture rebuildIndexInOrder highestAtlasIndexInChild removeChildAtIndex "
        .. "removeSpriteFromAtlas create createWithTexture getDescendants setBlendFunc" },
    { "GLProgramState", "Ref", "setUniformTexture setUniformMat4 applyUniforms applyGLProgram getUniformCount "
        .. "applyAttributes setUniformFloat setUniformVec3 setUniformInt getVertexAttribCount setUniformVec4 setGLProgram "
        .. "setUniformVec2 getVertexAttribsFlags apply getGLProgram create getOrCreateWithGLProgramName "
        .. "getOrCreateWithGLProgram setVertexAttribPointer" },
    { "RenderTexture", "Node", "new setVirtualViewport clearStencil getClearDepth getClearStencil end setClearStencil "
        .. "setSprite getSprite isAutoDraw setKeepMatrix setClearFlags begin saveToFile setAutoDraw setClearColor "
        .. "endToLua beginWithClear clearDepth getClearColor clear getClearFlags newImage setClearDepth "
        .. "initWithWidthAndHeight create" },
}
typechecks.checkTypes(types)
for name in ("new getFragmentShaderLog initWithByteArrays initWithFilenames use getVertexShaderLog "
             .. "setUniformsForBuiltins updateUniforms setUniformLocationI32 reset bindAttribLocation "
             .. "getAttribLocation link createWithByteArrays createWithFilenames"):gmatch("%S+") do
    check(type(rawget(st.GLProgram, name)) == "function", "st.GLProgram." .. name)
end
check(rawget(st.GLProgram, "setUniformLocationWith1i") == nil, "setUniformLocationWith1i is no script name")

-- ---- pixels: a probe drawn after the shapes reads the frame back ----

local frame = typechecks.pixelProbe(scene)

local shapes = st.DrawNode:create()
scene:addChild(shapes)
shapes:drawDot(v2(40, 40), 10, { r = 1, g = 0, b = 0, a = 1 })
shapes:drawSegment(v2(100, 20), v2(100, 80), 4, { r = 0, g = 1, b = 0, a = 1 })
shapes:drawTriangle(v2(150, 20), v2(210, 20), v2(180, 80), { r = 0, g = 0, b = 1, a = 1 })
check(count(shapes:drawDot(v2(300, 40), 10)) == 0, "drawDot without a colour matches nothing")
check(count(shapes:drawSegment(v2(1, 1), v2(2, 2), 1)) == 0, "drawSegment without a colour")
local got = frame({ dot = { 40, 40 }, segment = { 100, 50 }, triangle = { 180, 40 }, none = { 300, 40 } })
check(got.dot == "255,0,0,255", "the dot is red: " .. tostring(got.dot))
check(got.segment == "0,255,0,255", "the segment is green: " .. tostring(got.segment))
check(got.triangle == "0,0,255,255", "the triangle is blue: " .. tostring(got.triangle))
check(got.none == "0,0,0,255", "no dot without a colour: " .. tostring(got.none))
shapes:clear()
got = frame({ dot = { 40, 40 }, triangle = { 180, 40 } })
check(got.dot == "0,0,0,255" and got.triangle == "0,0,0,255", "clear removes them")
shapes:drawQuadraticBezier(v2(0, 0), v2(5, 5), v2(10, 0), 8, { r = 1, g = 1, b = 1, a = 1 })
shapes:drawCubicBezier(v2(0, 0), v2(5, 5), v2(6, 6), v2(10, 0), 8, { r = 1, g = 1, b = 1, a = 1 })
shapes:removeFromParent()

-- A render texture cleared blue shows blue through its sprite.
local target = st.RenderTexture:create(32, 32)
check(tolua.type(target) == "st.RenderTexture" and tolua.type(target:getSprite()) == "st.Sprite", "create")
target:beginWithClear(0, 0, 1, 1)
target:endToLua()
target:setPosition(400, 200)
scene:addChild(target)
got = frame({ inside = { 400, 200 }, outside = { 440, 200 } })
check(got.inside == "0,0,255,255", "the render texture shows blue: " .. tostring(got.inside))
check(got.outside == "0,0,0,255", "only inside its sprite: " .. tostring(got.outside))

-- Saved into the writable folder: RGBA and RGB PNGs and a JPEG.
local writable = st.FileUtils:getInstance():getWritablePath()
local function bytes(name)
    local f = io.open(writable .. name, "rb")
    if not f then return nil end
    local data = f:read("*a")
    f:close()
    return data
end
for _, name in ipairs({ "rt_rgba.png", "rt_rgb.png", "rt.jpg", "rt_default.png" }) do os.remove(writable .. name) end
check(target:saveToFile("rt_rgba.png", 1) == true, "saveToFile with a format")
check(target:saveToFile("rt_rgb.png", false) == true, "saveToFile with the RGBA flag")
check(target:saveToFile("rt.jpg", 0) == true, "saveToFile as JPEG")
check(target:saveToFile("rt_default.png") == true, "saveToFile with a name alone")
check(count(target:saveToFile("x.png", 1, true, 1)) == 0, "four arguments")
frame({})
frame({})
local rgba, rgb, jpeg = bytes("rt_rgba.png"), bytes("rt_rgb.png"), bytes("rt.jpg")
check(rgba and rgba:sub(2, 4) == "PNG" and rgba:byte(26) == 6, "an RGBA PNG")
check(rgb and rgb:sub(2, 4) == "PNG" and rgb:byte(26) == 2, "an RGB PNG")
check(jpeg and jpeg:byte(1) == 0xFF and jpeg:byte(2) == 0xD8, "a JPEG")
check(bytes("rt_default.png"):byte(26) == 6, "the name alone saves RGBA")

-- newImage: the script owns its one reference.
local copy = target:newImage()
check(tolua.type(copy) == "st.Image" and copy:getWidth() == 32, "newImage")
frame({})
check(copy:getReferenceCount() == 1, "the image keeps its one reference after the frame")
check(copy:saveToFile(writable .. "copy.png") == true and bytes("copy.png"):byte(26) == 2,
      "Image:saveToFile with a name alone writes RGB")
copy:release()
check(count(st.RenderTexture:new():newImage()) == 1 and st.RenderTexture:new():newImage() == nil,
      "no texture, no image")
target:setClearColor({ r = 0.5, g = 0, b = 0, a = 1 })
check(target:getClearColor().r == 0.5, "clear colour")
target:setClearDepth(0.25)
target:setClearStencil(3)
target:setClearFlags(0x4000)
check(target:getClearDepth() == 0.25 and target:getClearStencil() == 3 and target:getClearFlags() == 0x4000,
      "clear values")
target:setAutoDraw(true)
check(target:isAutoDraw(), "auto draw")
local held = target:getSprite()
target:setSprite(held)
check(rawequal(target:getSprite(), held), "setSprite with the sprite held keeps it")
target:setSprite(nil)
check(target:getSprite() == nil, "setSprite(nil)")
target:removeFromParent()
check(st.RenderTexture:new():initWithWidthAndHeight(16, 16, 2) == true, "initWithWidthAndHeight")
check(count(st.RenderTexture:new():initWithWidthAndHeight(-1, 1e9, 99)) == 1, "a hostile size answers")

-- ---- shader programs ----

local vertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }\0 not shader text"
local fragment = "void main() { gl_FragColor = vec4(1.0); }\0 not shader text"
local program = st.GLProgram:createWithByteArrays(vertex, fragment)
check(tolua.type(program) == "st.GLProgram", "a program from sources cut at a zero byte")
check(program:getAttribLocation("a_position") == 0, "a_position at 0")
check(program:getAttribLocation("a_unknown") == -1, "-1 for an unknown attribute")
program:use()
program:setUniformsForBuiltins()
program:setUniformsForBuiltins({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 })
check(count(program:setUniformsForBuiltins(1, 2)) == 0, "two arguments do nothing")
program:setUniformLocationI32(-1, 3)
local bare = st.GLProgram:new()
check(bare:initWithByteArrays(vertex, fragment) == true and bare:link() == true, "init and link")
check(bare:initWithFilenames("missing.vsh", "missing.fsh") == false, "unreadable files answer false")
check(count(st.GLProgram:createWithFilenames("missing.vsh", "missing.fsh")) == 1
      and st.GLProgram:createWithFilenames("missing.vsh", "missing.fsh") == nil, "and create gives nil")

-- Program states: nil programs are refused.
local state = st.GLProgramState:create(program)
check(tolua.type(state) == "st.GLProgramState" and rawequal(state:getGLProgram(), program), "a new state")
check(typechecks.oneNil(st.GLProgramState:create(nil)), "create(nil)")
check(typechecks.oneNil(st.GLProgramState:getOrCreateWithGLProgram(nil)), "getOrCreateWithGLProgram(nil)")
check(count(state:setGLProgram(nil)) == 0 and rawequal(state:getGLProgram(), program), "setGLProgram(nil)")
local shared = st.GLProgramState:getOrCreateWithGLProgram(program)
check(rawequal(shared, st.GLProgramState:getOrCreateWithGLProgram(program)) and not rawequal(shared, state),
      "the shared state")
check(st.GLProgramState:getOrCreateWithGLProgramName("no such program") == nil, "an unknown name")
state:setUniformFloat(-1, 1.5)
state:setUniformFloat("u_missing", 1.5)
state:setUniformTexture(7, st.Sprite:create("sheet.png"):getTexture())
state:applyAttributes()
check(count(state:applyAttributes(true, true)) == 0, "applyAttributes with two arguments does nothing")

-- ---- sprite batches ----

local batch = st.SpriteBatchNode:create("sheet.png")
check(tolua.type(batch) == "st.SpriteBatchNode", "create with a file alone")
check(tolua.type(st.SpriteBatchNode:createWithTexture(batch:getTexture())) == "st.SpriteBatchNode", "with a texture")
local first = st.Sprite:createWithTexture(batch:getTexture())
local second = st.Sprite:createWithTexture(batch:getTexture())
batch:addChild(first)
batch:addChild(second)
check(typechecks.oneNil(batch:rebuildIndexInOrder(first, 9999)), "rebuildIndexInOrder past the quads")
check(typechecks.oneNil(batch:rebuildIndexInOrder(first, -1)), "rebuildIndexInOrder before them")
check(batch:rebuildIndexInOrder(first, 0) == 1, "rebuildIndexInOrder inside")
local loose = st.Sprite:createWithTexture(batch:getTexture())
for _, index in ipairs({ -1, 3, 9999, 2^40 }) do
    check(count(batch:insertQuadFromSprite(loose, index)) == 0, "insertQuadFromSprite at " .. index)
    check(count(batch:removeChildAtIndex(index, true)) == 0, "removeChildAtIndex at " .. index)
end
check(batch:getChildrenCount() == 2 and loose:getBatchNode() == nil, "nothing changed")
check(count(batch:setTextureAtlas(nil)) == 0, "setTextureAtlas(nil) is refused")
check(batch:getTexture() ~= nil, "the batch keeps its atlas")
check(rawequal(batch:addSpriteWithoutQuad(st.Sprite:createWithTexture(batch:getTexture()), 5, 9), batch),
      "addSpriteWithoutQuad returns the batch")
scene:addChild(batch)
frame({})
batch:removeChildAtIndex(0, true)
check(batch:getChildrenCount() == 2, "removeChildAtIndex inside")

-- ---- selves that are not live objects of the class ----

local static = { new = true, create = true, createWithTexture = true, createWithByteArrays = true,
                 createWithFilenames = true, getOrCreateWithGLProgramName = true, getOrCreateWithGLProgram = true }
local selves = { 5, "x", {}, true, st.Node:create(), st.DelayTime:create(1), program, state, batch,
                 st.DrawNode:create(), st.Sprite:create("sheet.png") }
typechecks.checkForeignSelves({ "DrawNode", "SpriteBatchNode", "GLProgramState", "RenderTexture", "GLProgram" },
                               selves, static, { "x", 1 })

io.write("drawing ok\n")
