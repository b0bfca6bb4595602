-- The physics bodies, shapes, contacts and contact listeners of module "st": each type's
-- functions and base, the factories' default materials and borders, material tables with
-- missing fields, bit masks, removal by tag or by shape, polygon points outside the
-- shape, nil where a shape or body is needed, and listeners' hit tests. Run in a headless
-- view with tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director, scene = typechecks.startScene()
local count = typechecks.count
local function v2(x, y) return { x = x, y = y } end
local function size(w, h) return { width = w, height = h } end
local function near(a, b) return math.abs(a - b) < 1e-4 end

-- ---- each type: its own functions and its base ----

typechecks.checkTypes({
    { "PhysicsShape", "Ref", "getFriction setGroup setDensity getMass getMaterial getCollisionBitmask getArea "
        .. "setCategoryBitmask getGroup setMoment containsPoint getCategoryBitmask getType getContactTestBitmask "
        .. "getCenter getDensity setMass getTag calculateDefaultMoment setCollisionBitmask getMoment getOffset "
        .. "getRestitution setFriction setMaterial setTag setContactTestBitmask setRestitution getBody "
        .. "recenterPoints getPolyonCenter" },
    { "PhysicsShapePolygon", "PhysicsShape", "getPointsCount getPoint getPoints create calculateArea calculateMoment" },
    { "PhysicsShapeBox", "PhysicsShapePolygon", "getSize create getPoints" },
    { "PhysicsShapeCircle", "PhysicsShape", "getRadius create calculateArea calculateMoment" },
    { "PhysicsShapeEdgePolygon", "PhysicsShape", "getPointsCount getPoints create" },
    { "PhysicsShapeEdgeChain", "PhysicsShape", "getPointsCount getPoints create" },
    { "PhysicsShapeEdgeSegment", "PhysicsShape", "getPointB getPointA create" },
    { "PhysicsShapeEdgeBox", "PhysicsShapeEdgePolygon", "create getPoints" },
    { "EventListenerPhysicsContact", "EventListenerCustom", "create registerScriptHandler" },
    { "EventListenerPhysicsContactWithGroup", "EventListenerPhysicsContact", "hitTest create" },
    { "EventListenerPhysicsContactWithBodies", "EventListenerPhysicsContact", "hitTest create" },
    { "EventListenerPhysicsContactWithShapes", "EventListenerPhysicsContact", "hitTest create" },
    { "PhysicsContact", "EventCustom", "getContactData getEventCode getPreContactData getShapeA getShapeB" },
})
local bodyFunctions = "isGravityEnabled resetForces getVelocityLimit setGroup getMass getCollisionBitmask "
    .. "getRotationOffset getRotation getMoment applyImpulse setRotationOffset applyForce addShape applyTorque "
    .. "getAngularVelocityLimit setAngularVelocityLimit getVelocity getLinearDamping removeAllShapes "
    .. "setAngularDamping setVelocityLimit setResting getPositionOffset setCategoryBitmask getWorld "
    .. "getAngularVelocity getPosition setGravityEnable getGroup setMoment getTag local2World getCategoryBitmask "
    .. "setDynamic getFirstShape getShapes getContactTestBitmask setAngularVelocity setEnable world2Local isEnabled "
    .. "removeShape setMass addMoment setVelocity setLinearDamping setCollisionBitmask setPositionOffset "
    .. "setRotationEnable isRotationEnabled getAngularDamping getVelocityAtLocalPoint isResting addMass getShape "
    .. "setTag getVelocityAtWorldPoint setContactTestBitmask removeFromWorld isDynamic getNode createBox "
    .. "createEdgeSegment create createEdgeBox createCircle getJoints createPolygon createEdgeChain createEdgePolygon"
typechecks.checkTypes({ { "PhysicsBody", "Ref", bodyFunctions } })
-- The solve views and the debug-draw class are plain types: no base, nothing of st.Ref.
for _, name in ipairs({ "PhysicsContactPreSolve", "PhysicsContactPostSolve", "PhysicsDebugDraw", "PhysicsWorld",
                        "PhysicsJoint" }) do
    check(type(st[name]) == "table" and st[name].retain == nil, "st." .. name .. " is a plain type")
end
check(typechecks.ownFunctions(st.PhysicsContactPreSolve) == typechecks.sorted("getFriction getRestitution "
    .. "setFriction ignore getSurfaceVelocity setSurfaceVelocity setRestitution"), "the pre-solve view")
check(typechecks.ownFunctions(st.PhysicsContactPostSolve) == typechecks.sorted("getFriction getSurfaceVelocity "
    .. "getRestitution"), "the post-solve view")

-- ---- factories and their defaults ----

local circle = st.PhysicsShapeCircle:create(5)
check(getmetatable(circle) == st.PhysicsShapeCircle, "a circle shape")
check(circle:getDensity() == 0 and circle:getRestitution() == 0.5 and circle:getFriction() == 0.5,
      "the shape material {0, 0.5, 0.5}")
check(circle:getType() == 1 and circle:getRadius() == 5, "type 1, radius 5")
local offset = circle:getOffset()
check(offset.x == 0 and offset.y == 0, "offset (0, 0)")
local material = circle:getMaterial()
check(material.density == 0 and material.restitution == 0.5 and material.friction == 0.5, "getMaterial")
local onlyFriction = st.PhysicsShapeCircle:create(5, { friction = 1 })
check(onlyFriction:getDensity() == 0 and onlyFriction:getRestitution() == 0 and onlyFriction:getFriction() == 1,
      "a material table with only friction: the other fields 0")
local moved = st.PhysicsShapeCircle:create(5, { density = 2 }, v2(3, 4))
check(moved:getOffset().x == 3 and moved:getOffset().y == 4 and moved:getDensity() == 2, "material and offset")
check(st.PhysicsShapeCircle:calculateMoment(2, 3) == 9, "calculateMoment takes the mass first")
check(near(st.PhysicsShapeCircle:calculateArea(2), 4 * math.pi), "calculateArea(2) = 4 pi")

local circleBody = st.PhysicsBody:createCircle(5)
check(getmetatable(circleBody) == st.PhysicsBody, "a body")
local bodyShape = circleBody:getFirstShape()
check(getmetatable(bodyShape) == st.PhysicsShapeCircle, "its first shape is pushed as a circle")
check(near(bodyShape:getDensity(), 0.1) and bodyShape:getRestitution() == 0.5, "the body material {0.1, 0.5, 0.5}")
check(st.PhysicsBody:create():getFirstShape() == nil, "a body without shapes has no first shape")
check(st.PhysicsBody:create(3):getMass() == 3, "create(mass)")
local withMoment = st.PhysicsBody:create(3, 7)
check(withMoment:getMass() == 3 and withMoment:getMoment() == 7, "create(mass, moment)")

-- Edge borders: 1 for segments, 0 for the shape's edge box and 1 for the body's.
local segment = st.PhysicsShapeEdgeSegment:create(v2(0, 0), v2(10, 0))
check(getmetatable(segment) == st.PhysicsShapeEdgeSegment and segment:getType() == 4, "an edge segment")
check(segment:getPointB().x == 10, "its end")
local box = st.PhysicsShapeBox:create(size(4, 6))
check(box:getType() == 2 and box:getSize().width == 4 and box:getPointsCount() == 4, "a box shape")
check(getmetatable(st.PhysicsShapeEdgeBox:create(size(4, 6))) == st.PhysicsShapeEdgeBox, "an edge box shape")
local edgeBody = st.PhysicsBody:createEdgeBox(size(4, 6))
check(getmetatable(edgeBody:getFirstShape()) == st.PhysicsShapeEdgeBox, "the body's edge box")
check(getmetatable(st.PhysicsBody:createEdgeSegment(v2(0, 0), v2(1, 1)):getFirstShape()) ==
      st.PhysicsShapeEdgeSegment, "the body's edge segment")
check(getmetatable(st.PhysicsBody:createBox(size(2, 2)):getFirstShape()) == st.PhysicsShapeBox, "the body's box")

-- Polygon points: inside the shape its corners, outside nil (not a crash).
local corner = box:getPoint(0)
check(math.abs(corner.x) == 2 and math.abs(corner.y) == 3, "a corner of the box")
for _, index in ipairs({ -1, 4, 1e10, -1e10 }) do  -- (NaN reads as index 0)
    check(typechecks.oneNil(box:getPoint(index)), "getPoint outside the shape gives one nil: " .. tostring(index))
end

-- ---- bit masks, groups and tags ----

local masked = st.PhysicsShapeCircle:create(1)
masked:setCategoryBitmask(4294967295)
check(masked:getCategoryBitmask() == 2147483647, "4294967295 clamps to 2147483647")
masked:setCollisionBitmask(-1)
check(masked:getCollisionBitmask() == -1, "-1 sets all 32 bits")
masked:setContactTestBitmask(0 / 0)
check(masked:getContactTestBitmask() == 0, "NaN reads as 0")
circleBody:setCategoryBitmask(-1)
check(circleBody:getCategoryBitmask() == -1, "a body's mask")

-- ---- shapes on a body ----

local holder = st.PhysicsBody:create()
holder:retain()
local a, b = st.PhysicsShapeCircle:create(1), st.PhysicsShapeBox:create(size(1, 1))
a:setTag(7)
b:setTag(8)
check(getmetatable(holder:addShape(a)) == st.PhysicsShapeCircle, "addShape gives the shape as its own class")
holder:addShape(b, false)
check(#holder:getShapes() == 2 and holder:getShape(8) == b and a:getBody() == holder, "two shapes")
check(typechecks.oneNil(holder:addShape(nil)) and typechecks.oneNil(holder:addShape(nil, true)) and #holder:getShapes() == 2,
      "addShape(nil) is refused")
check(count(holder:removeShape(nil)) == 0 and count(holder:removeShape(nil, true)) == 0 and #holder:getShapes() == 2,
      "removeShape(nil) is refused")
holder:removeShape(7, {})
check(#holder:getShapes() == 2, "a tag with a second argument that is no boolean removes nothing")
holder:removeShape("8")
check(#holder:getShapes() == 1 and holder:getShape(8) == nil, "removeShape with a numeric string goes by tag")
holder:removeShape(a, true)
check(#holder:getShapes() == 0, "removeShape with the shape")
holder:addShape(a)
holder:addShape(b)
holder:removeAllShapes()
check(holder:getFirstShape() == nil, "removeAllShapes")

-- Damping.
holder:setAngularDamping(0.5)
holder:setLinearDamping(0)
check(holder:getAngularDamping() == 0.5 and holder:getLinearDamping() == 0, "damping values")

-- ---- contact listeners ----

local any = st.EventListenerPhysicsContact:create()
check(getmetatable(any) == st.EventListenerPhysicsContact, "a contact listener")
local bodyA, bodyB = st.PhysicsBody:createCircle(1), st.PhysicsBody:createCircle(1)
local shapeA, shapeB = bodyA:getFirstShape(), bodyB:getFirstShape()
local loose = st.PhysicsShapeCircle:create(1)
local withBodies = st.EventListenerPhysicsContactWithBodies:create(bodyA, bodyB)
check(getmetatable(withBodies) == st.EventListenerPhysicsContactWithBodies, "a listener for two bodies")
check(withBodies:hitTest(shapeA, shapeB) == true and withBodies:hitTest(shapeB, shapeA) == true,
      "it answers for its bodies' shapes")
check(withBodies:hitTest(shapeA, loose) == false, "and not for another shape")
local withShapes = st.EventListenerPhysicsContactWithShapes:create(shapeA, loose)
check(withShapes:hitTest(shapeA, loose) == true and withShapes:hitTest(shapeA, shapeB) == false,
      "a listener for two shapes")
shapeA:setGroup(5)
loose:setGroup(5)
local withGroup = st.EventListenerPhysicsContactWithGroup:create("5")
check(withGroup:hitTest(shapeA, loose) == true and withGroup:hitTest(shapeB, shapeA) == true and
      withGroup:hitTest(shapeB, st.PhysicsShapeCircle:create(1)) == false,
      "a listener for a group answers when either shape is in it; the group given as a numeric string")
check(typechecks.oneNil(st.EventListenerPhysicsContactWithBodies:create(nil, bodyB)) and
      typechecks.oneNil(st.EventListenerPhysicsContactWithShapes:create(shapeA, nil)) and
      count(st.EventListenerPhysicsContactWithGroup:create(nil)) == 0, "create with nil is refused")
for _, listener in ipairs({ withBodies, withShapes, withGroup }) do
    check(typechecks.oneNil(listener:hitTest(nil, shapeB)) and typechecks.oneNil(listener:hitTest(shapeA, nil)),
          "hitTest with nil is refused")
end

scene:removeAllChildren()
holder:release()
director:mainLoop()
io.write("physics shapes and bodies: ok\n")
