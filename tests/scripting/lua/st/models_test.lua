-- Components and the 3D types: each type's own functions and base, a component's name,
-- flag and owner, a one-triangle model's sprite and mesh, blend functions, its animation
-- played on the sprite, and calls whose self is not a live object of the class. Run in a
-- 480 x 320 headless view with tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")
local count = typechecks.count

local director, scene = typechecks.startScene()

-- ---- each type: its own functions and its base ----

typechecks.checkTypes({
    { "Sprite3D", "Node", "setTexture getMesh getBlendFunc setBlendFunc create" },
    { "Mesh", "Ref", "restore getMeshVertexAttribCount getIndexFormat getVertexSizeInBytes getPrimitiveType "
        .. "getIndexCount getVertexBuffer getMeshVertexAttribute getIndexBuffer hasVertexAttrib" },
    { "Animation3D", "Ref", "getDuration create" },
    { "Component", "Ref", "setEnabled setName isEnabled update getOwner init setOwner getName create" },
    { "Animate3D", "ActionInterval", "setSpeed setWeight getSpeed getWeight create" },
})

-- ---- components: name, flag, and the owner a node gives ----

local component = st.Component:create()
check(tolua.type(component) == "st.Component", "Component.create")
check(component:init() == true, "init")
check(component:isEnabled() == true, "enabled when made")
component:setEnabled(false)
check(component:isEnabled() == false, "setEnabled(false) reads back")
component:setEnabled(true)
component:setName("mover")
check(component:getName() == "mover", "setName reads back")
component:update(0.5)
check(component:getOwner() == nil, "no owner before a node adds it")
local holder = st.Node:create()
local stranger = st.Node:create()
-- A node that does not hold the component is refused as its owner: the owner is not
-- retained, so it could die under the component.
component:setOwner(stranger)
check(component:getOwner() == nil, "a node not holding the component is no owner")
check(holder:addComponent(component), "the node adds the component")
check(rawequal(component:getOwner(), holder), "the owner is the node that added it")
component:setOwner(stranger)
check(rawequal(component:getOwner(), holder), "still that node after a stranger was offered")
component:setOwner(nil)
check(component:getOwner() == nil, "nil clears the owner")
component:setOwner(holder)
check(rawequal(component:getOwner(), holder), "the holding node may be set again")
holder:removeComponent("mover")
check(component:getOwner() == nil, "removed: no owner")

-- ---- a one-triangle model: sprite and mesh ----

local GL_FLOAT, GL_UNSIGNED_SHORT, GL_TRIANGLES = 5126, 5123, 4
local sprite = st.Sprite3D:create("triangle.c3t")
check(tolua.type(sprite) == "st.Sprite3D", "Sprite3D.create of a .c3t model")
check(st.Sprite3D:create("missing.c3t") == nil, "a missing model gives nil")
check(tolua.type(st.Sprite3D:create("triangle.c3t", "green.png")) == "st.Sprite3D", "a model and a texture")
scene:addChild(sprite)
sprite:setPosition({ x = 100, y = 100 })

local mesh = sprite:getMesh()
check(tolua.type(mesh) == "st.Mesh", "getMesh")
check(mesh:getMeshVertexAttribCount() == 1, "one attribute")
local attribute = mesh:getMeshVertexAttribute(0)
check(attribute.size == 3 and attribute.type == GL_FLOAT and attribute.vertexAttrib == 0
      and attribute.attribSizeBytes == 12, "the position attribute {3, GL_FLOAT, 0, 12}")
local keys = {}
for key in pairs(attribute) do keys[#keys + 1] = key end
table.sort(keys)
check(table.concat(keys, " ") == "attribSizeBytes size type vertexAttrib", "the attribute's keys")
-- Indices outside the list are refused: nil.
for _, index in ipairs({ 1, -1, 1e6, -1e6 }) do
    check(typechecks.oneNil(mesh:getMeshVertexAttribute(index)), "attribute index " .. index .. " gives nil")
end
check(mesh:getIndexCount() == 3, "3 indices")
check(mesh:getIndexFormat() == GL_UNSIGNED_SHORT, "unsigned short indices")
check(mesh:getPrimitiveType() == GL_TRIANGLES, "triangles")
check(mesh:getVertexSizeInBytes() == 12, "12 bytes a vertex")
check(mesh:getVertexBuffer() > 0 and mesh:getIndexBuffer() > 0, "GL buffers")
check(mesh:hasVertexAttrib(0) == true and mesh:hasVertexAttrib(2) == false, "has a position, no texture coordinates")
mesh:restore()
check(mesh:getVertexBuffer() > 0 and mesh:getIndexCount() == 3, "restored buffers")

-- ---- blend functions: exactly {src, dst}; only such a table sets one ----

local blend = sprite:getBlendFunc()
local blendKeys = {}
for key in pairs(blend) do blendKeys[#blendKeys + 1] = key end
table.sort(blendKeys)
check(table.concat(blendKeys, " ") == "dst src" and blend.src == 770 and blend.dst == 771,
      "getBlendFunc is {src = 770, dst = 771}")
sprite:setBlendFunc({ src = 1, dst = 0 })
blend = sprite:getBlendFunc()
check(blend.src == 1 and blend.dst == 0, "setBlendFunc({src = 1, dst = 0}) sets it")
for _, bad in ipairs({ {}, { src = 770 }, { src = "x", dst = 0 }, 5, "blend" }) do
    check(count(sprite:setBlendFunc(bad)) == 0, "a bad blend function gives nothing")
    blend = sprite:getBlendFunc()
    check(blend.src == 1 and blend.dst == 0, "and changes nothing")
end
check(count(sprite:setBlendFunc()) == 0, "no argument gives nothing")

-- ---- textures: an object, a file, and nil ----

local texture = director:getTextureCache():addImage("green.png")
sprite:setTexture(texture)
director:mainLoop()
sprite:setTexture("rgba4x2.png")
director:mainLoop()
sprite:setTexture(nil)
director:mainLoop()  -- draws without a texture

-- ---- an OBJ triangle ----

local obj = st.Sprite3D:create("triangle.obj")
check(tolua.type(obj) == "st.Sprite3D", "an .obj triangle loads")
check(obj:getMesh():getIndexCount() == 3, "with 3 indices")

-- ---- the model's animation and its action ----

local animation = st.Animation3D:create("triangle.c3t")
check(tolua.type(animation) == "st.Animation3D", "Animation3D.create of the model")
check(math.abs(animation:getDuration() - 2) < 1e-6, "it lasts 2 s")
check(rawequal(animation, st.Animation3D:create("triangle.c3t", "")), "the same object by file and empty name")
check(st.Animation3D:create("triangle.obj") == nil, "a model without animation gives nil")

local animate = st.Animate3D:create(animation)
check(tolua.type(animate) == "st.Animate3D", "Animate3D.create")
check(animate:getSpeed() == 1 and animate:getWeight() == 1, "speed and weight 1")
animate:setSpeed(-2)
check(animate:getSpeed() == -2, "setSpeed(-2) reads -2")
animate:setWeight(-0.5)
check(animate:getWeight() == 0.5, "setWeight(-0.5) reads 0.5")
animate:setSpeed(1)
animate:setWeight(1)
local part = st.Animate3D:create(animation, 0.5, 1)
check(tolua.type(part) == "st.Animate3D" and math.abs(part:getDuration() - 1) < 1e-6, "a part of the animation")
check(typechecks.oneNil(st.Animate3D:create(nil)), "a nil animation is refused: nil")
check(typechecks.oneNil(st.Animate3D:create(nil, 0, 1)), "also with a range")
check(typechecks.oneNil(st.Animate3D:create(animation, 0 / 0, 1)), "a NaN start is refused")
check(typechecks.oneNil(st.Animate3D:create(animation, 0, 0 / 0)), "a NaN duration is refused")

sprite:runAction(animate)
for _ = 1, 3 do director:mainLoop() end
check(sprite:getNumberOfRunningActions() == 1, "the sprite runs it for three frames")

-- ---- selves that are not live objects of the class: nothing, no error ----

local node = st.Node:create()
typechecks.checkForeignSelves({ "Sprite3D", "Mesh", "Animation3D", "Component", "Animate3D" },
    { 5, "s", {}, node, io.stdout, st.Node, component, mesh, animation, animate, sprite },
    { create = true }, { 0, 1 })
io.write("models: ok\n")
