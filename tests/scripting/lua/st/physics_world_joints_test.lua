-- The physics world and the joints of module "st": their functions and bases (plain types,
-- nothing of st.Ref), the world of a physics scene with its guards on speed and rate, bodies
-- found and removed by tag, numeric string or body, shapes at a point, every joint kind
-- constructed and read back, nil where a body or joint is needed, a real contact, and
-- script values whose world or joint the engine has deleted. Run in a headless view with
-- tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director = typechecks.startScene()
local count = typechecks.count
local function v2(x, y) return { x = x, y = y } end
local function near(a, b) return math.abs(a - b) < 1e-3 end
local function frames(n) for _ = 1, n do director:mainLoop() end end

-- ---- each type: its own functions and its base ----

local function checkPlain(name, base, functions)
    local class = st[name]
    check(type(class) == "table", "st." .. name .. " is registered")
    check(rawequal(getmetatable(class), base and st[base] or nil) or (base == nil and getmetatable(class) ~= st.Ref),
          "st." .. name .. " has the base " .. tostring(base))
    local own = typechecks.ownFunctions(class)
    check(own == typechecks.sorted(functions), "st." .. name .. " has " .. own)
    check(class.retain == nil and class.release == nil and class.getReferenceCount == nil,
          "st." .. name .. " has nothing of st.Ref")
end
checkPlain("PhysicsWorld", nil, "getGravity getAllBodies setGravity getSpeed removeBody removeJoint getUpdateRate "
    .. "setSpeed getShapes removeAllJoints getShape removeAllBodies getDebugDrawMask setDebugDrawMask getBody "
    .. "setUpdateRate addJoint getScene queryPoint queryRect rayCast")
checkPlain("PhysicsJoint", nil, "getBodyA getBodyB getMaxForce setMaxForce isEnabled setEnable setCollisionEnable "
    .. "getWorld setTag removeFormWorld isCollisionEnabled getTag destroy")
local kinds = {
    Limit = "setAnchr2 setAnchr1 setMax getAnchr2 getAnchr1 getMin getMax setMin construct",
    Fixed = "construct",
    Motor = "setRate getRate construct",
    Ratchet = "getAngle setAngle setPhase getPhase setRatchet getRatchet construct",
    Distance = "setDistance getDistance construct",
    Pin = "construct",
    Gear = "setRatio getPhase setPhase getRatio construct",
    RotarySpring = "getDamping setRestAngle getStiffness setStiffness setDamping getRestAngle construct",
    Groove = "setAnchr2 setGrooveA setGrooveB getGrooveA getGrooveB getAnchr2 construct",
    RotaryLimit = "getMax setMin setMax getMin construct",
    Spring = "setAnchr2 setAnchr1 getDamping setStiffness getRestLength getAnchr2 getAnchr1 getStiffness "
        .. "setRestLength setDamping construct",
}
for kind, functions in pairs(kinds) do checkPlain("PhysicsJoint" .. kind, "PhysicsJoint", functions) end

-- ---- the world of a physics scene ----

local scene = st.Scene:createWithPhysics()
director:replaceScene(scene)
frames(2)
local world = scene:getPhysicsWorld()
check(tolua.type(world) == "st.PhysicsWorld" and getmetatable(world) == st.PhysicsWorld, "the scene's world")
check(rawequal(world, scene:getPhysicsWorld()), "one script value for one world")
check(world.retain == nil, "a world has no retain")

world:setGravity(v2(0, -50))
check(world:getGravity().y == -50, "gravity")
world:setSpeed(2)
world:setSpeed(-1)
check(world:getSpeed() == 2, "a negative speed is ignored")
world:setUpdateRate(3)
world:setUpdateRate(0)
world:setUpdateRate(-4)
check(world:getUpdateRate() == 3, "a rate below 1 is ignored")
world:setUpdateRate(1)
world:setSpeed(1)
world:setDebugDrawMask(2)
check(world:getDebugDrawMask() == 2, "debug-draw mask")
world:setDebugDrawMask(0)

-- Bodies on nodes in the scene, found by tag.
local function bodyAt(tag, x, y, dynamic)
    local node = st.Node:create()
    node:setPosition(x, y)
    local body = st.PhysicsBody:createBox({ width = 20, height = 20 })
    body:setTag(tag)
    body:setDynamic(dynamic ~= false)
    node:setPhysicsBody(body)
    check(node:getPhysicsBody() == body and body:getNode() == node, "setPhysicsBody passes the body")
    scene:addChild(node)
    return body, node
end
local b1 = bodyAt(1, 100, 100, false)
local b2 = bodyAt(2, 200, 100, false)
local b3, n3 = bodyAt(3, 300, 100, false)
frames(1)
check(#world:getAllBodies() == 3 and world:getBody(2) == b2 and world:getBody(9) == nil, "bodies by tag")
check(b1:getWorld() == world, "a body's world is the scene's")
check(getmetatable(world:getShape(v2(100, 100))) == st.PhysicsShapeBox and
      world:getShape(v2(100, 100)):getBody() == b1, "the shape at a point")
check(#world:getShapes(v2(200, 100)) == 1 and #world:getShapes(v2(20, 300)) == 0 and
      world:getShape(v2(20, 300)) == nil, "shapes at a point")

check(count(world:removeBody(nil)) == 0 and #world:getAllBodies() == 3, "removeBody(nil) changes nothing")
world:removeBody(1)
check(#world:getAllBodies() == 2 and world:getBody(1) == nil, "removeBody by tag")
world:removeBody("2")
check(#world:getAllBodies() == 1 and world:getBody(2) == nil, "removeBody by numeric string goes by tag")
world:removeBody(b3)
check(#world:getAllBodies() == 0 and b3:getWorld() == nil, "removeBody by body")
n3:setPhysicsBody(nil)
check(n3:getPhysicsBody() == nil and b3:getNode() == nil, "setPhysicsBody(nil) takes the body away")
world:removeAllBodies()

-- ---- joints ----

local a, na = bodyAt(11, 100, 200)
local b, nb = bodyAt(12, 160, 200)
frames(1)

local constructs = {
    { "Limit", { v2(0, 0), v2(0, 0) } },
    { "Pin", { v2(130, 200) } },
    { "Distance", { v2(0, 0), v2(0, 0) } },
    { "Spring", { v2(1, 0), v2(0, 1), 5, 0.5 } },
    { "Groove", { v2(0, 0), v2(10, 0), v2(0, 1) } },
    { "RotarySpring", { 4, 0.25 } },
    { "RotaryLimit", {} },
    { "Ratchet", { 0.5, 0.25 } },
    { "Gear", { 0.5, 2 } },
    { "Motor", { 1.5 } },
    { "Fixed", { v2(130, 200) } },
}
for _, entry in ipairs(constructs) do
    local class = st["PhysicsJoint" .. entry[1]]
    local joint = class:construct(a, b, unpack(entry[2]))
    check(getmetatable(joint) == class and tolua.type(joint) == "st.PhysicsJoint" .. entry[1],
          "construct gives a joint pushed as its own class: " .. entry[1])
    check(joint.retain == nil and joint:getBodyA() == a and joint:getBodyB() == b, "its bodies: " .. entry[1])
    check(typechecks.oneNil(class:construct(nil, b, unpack(entry[2])))
          and typechecks.oneNil(class:construct(a, nil, unpack(entry[2]))),
          "construct with a nil body is refused: " .. entry[1])
    st.PhysicsJoint:destroy(joint)
    check(count(joint:getTag()) == 0 and count(joint:getBodyA()) == 0, "a destroyed joint answers nothing: " .. entry[1])
end

-- Each kind's values read back (the fixed joint put both nodes on its anchor).
na:setPosition(100, 200)
nb:setPosition(160, 200)
frames(1)
local limit = st.PhysicsJointLimit:construct(a, b, v2(0, 0), v2(0, 0))
check(limit:getMin() == 0 and near(limit:getMax(), 60), "limit: minimum 0, maximum the anchors' distance")
limit:setMin(1)
limit:setMax(70)
limit:setAnchr1(v2(2, 3))
check(limit:getMin() == 1 and limit:getMax() == 70 and limit:getAnchr1().x == 2, "limit setters")
st.PhysicsJoint:destroy(limit)
local limit6 = st.PhysicsJointLimit:construct(a, b, v2(0, 0), v2(1, 1), 5, 9)
check(limit6:getMin() == 5 and limit6:getMax() == 9 and limit6:getAnchr2().y == 1, "limit with six arguments")
st.PhysicsJoint:destroy(limit6)
check(count(st.PhysicsJointLimit:construct(a, b, v2(0, 0), v2(0, 0), 5)) == 0, "limit with five arguments")
local rotary = st.PhysicsJointRotaryLimit:construct(a, b)
check(rotary:getMin() == 0 and rotary:getMax() == 0, "rotary limit of two bodies: 0 and 0")
st.PhysicsJoint:destroy(rotary)
rotary = st.PhysicsJointRotaryLimit:construct(a, b, -1, 2)
check(rotary:getMin() == -1 and rotary:getMax() == 2, "rotary limit with bounds")
st.PhysicsJoint:destroy(rotary)
local spring = st.PhysicsJointSpring:construct(a, b, v2(1, 0), v2(0, 1), 5, 0.5)
spring:setRestLength(12)
check(spring:getStiffness() == 5 and spring:getDamping() == 0.5 and spring:getRestLength() == 12 and
      spring:getAnchr1().x == 1 and spring:getAnchr2().y == 1, "spring values")
st.PhysicsJoint:destroy(spring)
local groove = st.PhysicsJointGroove:construct(a, b, v2(0, 0), v2(10, 0), v2(0, 1))
check(groove:getGrooveB().x == 10 and groove:getAnchr2().y == 1, "groove values")
st.PhysicsJoint:destroy(groove)
local ratchet = st.PhysicsJointRatchet:construct(a, b, 0.5, 0.25)
check(ratchet:getPhase() == 0.5 and ratchet:getRatchet() == 0.25, "ratchet values")
st.PhysicsJoint:destroy(ratchet)
local gear = st.PhysicsJointGear:construct(a, b, 0.5, 2)
check(gear:getPhase() == 0.5 and gear:getRatio() == 2, "gear values")
st.PhysicsJoint:destroy(gear)
local motor = st.PhysicsJointMotor:construct(a, b, 1.5)
motor:setRate(3)
check(motor:getRate() == 3, "motor rate")
st.PhysicsJoint:destroy(motor)
local rspring = st.PhysicsJointRotarySpring:construct(a, b, 4, 0.25)
check(rspring:getStiffness() == 4 and rspring:getDamping() == 0.25, "rotary spring values")
st.PhysicsJoint:destroy(rspring)
local distance = st.PhysicsJointDistance:construct(a, b, v2(0, 0), v2(0, 0))
check(near(distance:getDistance(), 60), "distance of the anchors")
st.PhysicsJoint:destroy(distance)

-- The base functions on a joint in the world.
local pin = st.PhysicsJointPin:construct(a, b, v2(130, 200))
check(pin:getWorld() == nil, "a new joint is in no world")
check(count(world:addJoint(nil)) == 0 and count(world:removeJoint(nil)) == 0 and count(world:removeJoint(nil, true)) == 0,
      "addJoint and removeJoint refuse nil")
world:addJoint(pin)
check(pin:getWorld() == world and pin:isEnabled(), "addJoint: the joint is in the world, enabled")
pin:setTag(42)
pin:setMaxForce(100)
pin:setCollisionEnable(false)
check(pin:getTag() == 42 and pin:getMaxForce() == 100 and not pin:isCollisionEnabled(), "base values")
frames(2)
pin:destroy()
check(pin:getTag() == 42, "destroy with the joint as self and nothing after it does nothing")
pin:removeFormWorld()
check(pin:getWorld() == nil and pin:getTag() == 42, "removeFormWorld keeps the joint")
world:addJoint(pin)
world:removeJoint(pin, false)
check(pin:getWorld() == nil and pin:getTag() == 42, "removeJoint with destroy false keeps the joint")
world:addJoint(pin)
world:removeJoint(pin)
check(count(pin:getTag()) == 0 and count(pin:getWorld()) == 0, "removeJoint destroys the joint when omitted")
check(count(world:addJoint(pin)) == 0 and count(world:removeJoint(pin)) == 0 and count(st.PhysicsJoint:destroy(pin)) == 0,
      "a destroyed joint as argument does nothing")
local j1 = st.PhysicsJointDistance:construct(a, b, v2(0, 0), v2(0, 0))
local j2 = st.PhysicsJointMotor:construct(a, b, 1)
world:addJoint(j1)
world:addJoint(j2)
world:removeAllJoints()
check(count(j1:getDistance()) == 0 and count(j2:getRate()) == 0 and count(j2:getTag()) == 0,
      "removeAllJoints destroys them")

-- A joint goes with either body.
local loose1, loose2 = st.PhysicsBody:createCircle(1), st.PhysicsBody:createCircle(1)
local orphan = st.PhysicsJointGear:construct(loose1, loose2, 0, 1)
check(orphan:getRatio() == 1, "a joint of two loose bodies")
frames(1)  -- the autorelease pool ends both bodies
check(count(orphan:getRatio()) == 0 and count(orphan:getBodyA()) == 0, "a joint whose bodies are gone answers nothing")
-- A joint whose body leaves the world goes with the world's removal.
local held = st.PhysicsJointPin:construct(a, b, v2(130, 200))
world:addJoint(held)
world:removeBody(a)
check(count(held:getTag()) == 0, "removing a body from the world destroys its joints")

-- ---- a real contact ----

scene:removeAllChildren()
world:setGravity(v2(0, -400))
local floor = st.Node:create()
floor:setPhysicsBody(st.PhysicsBody:createEdgeSegment(v2(0, 50), v2(480, 50)))
floor:getPhysicsBody():setContactTestBitmask(-1)
scene:addChild(floor)
local ball = st.Node:create()
ball:setPosition(240, 70)
ball:setPhysicsBody(st.PhysicsBody:createCircle(10))
ball:getPhysicsBody():setVelocity(v2(0, -200))
ball:getPhysicsBody():setContactTestBitmask(-1)
scene:addChild(ball)
local codes, beginData, beginPre = {}, nil, "unset"
local listener = st.EventListenerCustom:create("PhysicsContactEvent", function(event)
    check(getmetatable(event) == st.PhysicsContact, "the contact reaches scripts as st.PhysicsContact")
    local code = event:getEventCode()
    codes[code] = true
    if code == 1 and not beginData then
        beginData = event:getContactData()
        beginPre = event:getPreContactData()
        check(event:getShapeA() ~= nil and event:getShapeB() ~= nil, "the contact's shapes")
    end
end)
scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)
-- Stepped by hand on a fixed clock: the director's frames take the wall clock's time.
for _ = 1, 120 do
    scene:update(1 / 60)
    if codes[1] then break end
end
check(codes[1], "the ball touched the floor")
-- Contact data is made only for a listener with callbacks, which scripts cannot set here.
check(beginData == nil and beginPre == nil, "no contact data made: nil")
scene:getEventDispatcher():removeEventListener(listener)

-- ---- values that outlive their world ----

local other = st.Scene:createWithPhysics()
other:retain()
local otherWorld = other:getPhysicsWorld()
local p1, p2 = st.PhysicsBody:createCircle(1), st.PhysicsBody:createCircle(1)
local n1, n2 = st.Node:create(), st.Node:create()
n1:setPhysicsBody(p1)
n2:setPhysicsBody(p2)
other:addChild(n1)
other:addChild(n2)
local kept = st.PhysicsJointPin:construct(p1, p2, v2(0, 0))
otherWorld:addJoint(kept)
check(otherWorld:getSpeed() == 1 and kept:getWorld() == otherWorld, "a second physics scene")
other:release()
frames(1)
check(count(otherWorld:getSpeed()) == 0 and count(otherWorld:getAllBodies()) == 0 and
      count(otherWorld:setGravity(v2(1, 1))) == 0, "a world whose scene is gone answers nothing")
check(count(kept:getTag()) == 0, "nor do its joints")
check(count(st.PhysicsWorld.getSpeed(world)) == 1, "the live world still answers")

scene:removeAllChildren()
director:mainLoop()
io.write("physics world and joints: ok\n")
