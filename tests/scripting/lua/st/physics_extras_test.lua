-- The physics functions scripts call with point lists and functions: the point-list
-- factories' defaults, lists that are refused, recentring, the shapes' points, the
-- queries' stop rules, contact functions that accept or reject a contact, joints, the
-- world's scene, the constants, and function ids back to where they started.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")
local count = typechecks.count

local director = typechecks.startScene()
local function v2(x, y) return { x = x, y = y } end
local function near(a, b) return math.abs(a - b) < 1e-4 end
local functionIds = checks.functionIds
local startIds = functionIds()
local square = { v2(0, 0), v2(2, 0), v2(2, 2), v2(0, 2) }
local material = { density = 2, restitution = 0.25, friction = 0.75 }

-- ---- constants ----
check(st.PhysicsWorld.DEBUGDRAW_NONE == 0 and st.PhysicsWorld.DEBUGDRAW_SHAPE == 1 and st.PhysicsWorld.DEBUGDRAW_JOINT == 2
      and st.PhysicsWorld.DEBUGDRAW_CONTACT == 4 and st.PhysicsWorld.DEBUGDRAW_ALL == 7, "the debug-draw bits")
check(PHYSICS_INFINITY == math.huge, "PHYSICS_INFINITY is positive infinity")

-- ---- factories and their defaults ----
local body = st.PhysicsBody:createPolygon(square)
local shape = body:getFirstShape()
check(near(shape:getDensity(), 0.1) and near(shape:getRestitution(), 0.5) and near(shape:getFriction(), 0.5),
      "a body's default material")
local given = st.PhysicsBody:createPolygon(square, material, v2(0, 0)):getFirstShape():getOffset()
check(near(shape:getOffset().x, given.x) and near(shape:getOffset().y, given.y), "the default offset is (0, 0)")
local polygon = st.PhysicsShapePolygon:create(square)
check(tolua.type(polygon) == "st.PhysicsShapePolygon" and polygon:getDensity() == 0, "a shape's default density 0")
check(st.PhysicsShapePolygon:create(square, material, v2(3, 0)):getDensity() == 2, "material given")
local chain = st.PhysicsShapeEdgeChain:create(square, material)
check(tolua.type(chain) == "st.PhysicsShapeEdgeChain" and count(chain:getPoints()) == 1 and #chain:getPoints() == 4,
      "an edge chain's points")
check(count(st.PhysicsShapeEdgeChain:create(square, material, "wide")) == 0, "a border that is no number: nothing")
check(tolua.type(st.PhysicsBody:createEdgeChain(square, material, 2)) == "st.PhysicsBody", "an edge chain body")
check(tolua.type(st.PhysicsBody:createEdgePolygon(square)) == "st.PhysicsBody", "an edge polygon body")
check(#st.PhysicsShapeEdgePolygon:create(square):getPoints() == 4, "an edge polygon's points")
check(#st.PhysicsShapeBox:create({ width = 4, height = 2 }):getPoints() == 4, "a box's four points")
check(#st.PhysicsShapeEdgeBox:create({ width = 4, height = 2 }):getPoints() == 4, "an edge box's points")
check(#polygon:getPoints() == 4, "a polygon's points")

-- Lists that are refused: no value; lists too short for the engine: nil.
for _, bad in ipairs({ 5, "x", { v2(0, 0), 7, v2(1, 1) }, nil }) do
    check(count(st.PhysicsBody:createPolygon(bad)) == 0 and count(st.PhysicsShapePolygon:create(bad)) == 0
          and count(st.PhysicsShape:recenterPoints(bad)) == 0, "a list that gives no array: no value")
end
local huge = {}
for i = 1, 65537 do huge[i] = v2(i, i % 7) end
check(count(st.PhysicsBody:createEdgeChain(huge)) == 0, "more than 65,536 points: refused")
for _, short in ipairs({ {}, { v2(0, 0) } }) do
    check(count(st.PhysicsBody:createPolygon(short)) == 1 and st.PhysicsBody:createPolygon(short) == nil,
          "a polygon body of " .. #short .. " points: nil")
    check(st.PhysicsShapeEdgeChain:create(short) == nil and st.PhysicsBody:createEdgePolygon(short) == nil,
          "an edge line of " .. #short .. " points: nil")
end
check(st.PhysicsShapePolygon:create({ v2(0, 0), v2(1, 0) }) == nil, "a polygon of two points: nil")
local empty = st.PhysicsShape:recenterPoints({})
check(type(empty) == "table" and #empty == 0, "no points recentred: an empty table")
local centre = st.PhysicsShape:getPolyonCenter({})
check(centre.x == 0 and centre.y == 0, "the centre of no points: (0, 0)")
check(st.PhysicsShapePolygon:calculateArea({}) == 0 and st.PhysicsShapePolygon:calculateMoment(1, {}) == 0,
      "area and moment of no points: 0")
check(count(st.PhysicsShapePolygon:calculateMoment("heavy", square)) == 0, "a mass that is no number: nothing")
check(near(st.PhysicsShapePolygon:calculateArea(square), 4), "the square's area")

-- recenterPoints and getPolyonCenter.
local function pointsAre(points, expected)
    if #points ~= #expected then return false end
    for i, p in ipairs(expected) do
        if not (near(points[i].x, p[1]) and near(points[i].y, p[2])) then return false end
    end
    return true
end
check(pointsAre(st.PhysicsShape:recenterPoints(square), { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } }), "recentred")
check(pointsAre(st.PhysicsShape:recenterPoints(square, v2(5, 5)), { { 4, 4 }, { 6, 4 }, { 6, 6 }, { 4, 6 } }),
      "recentred on (5, 5)")
centre = st.PhysicsShape:getPolyonCenter(square)
check(near(centre.x, 1) and near(centre.y, 1), "the square's centre")

-- Class functions need their class, methods their object.
for _, case in ipairs({
    { st.PhysicsBody.createPolygon, st.Node:create(), "createPolygon" },
    { st.PhysicsShape.recenterPoints, 5, "recenterPoints" },
    { st.PhysicsShapePolygon.getPoints, st.Node:create(), "getPoints" },
    { st.PhysicsWorld.queryRect, nil, "queryRect" },
    { st.PhysicsBody.getJoints, st.Node:create(), "getJoints" },
}) do
    local ok, message = pcall(case[1], case[2], square)
    check(not ok and tostring(message):find(case[3], 1, true), case[3] .. " on a wrong self: " .. tostring(message))
end

-- ---- a world: queries, scene, joints ----
local scene = st.Scene:createWithPhysics()
director:replaceScene(scene)
director:mainLoop()
director:mainLoop()
local world = scene:getPhysicsWorld()
world:setGravity(v2(0, 0))
check(world:getScene() == scene, "the world's scene")
local boxes = {}
for i = 1, 3 do
    local node = st.Node:create()
    node:setPosition(100 + 40 * i, 100)
    node:setPhysicsBody(st.PhysicsBody:createBox({ width = 10, height = 10 }))
    node:getPhysicsBody():setDynamic(false)
    scene:addChild(node)
    boxes[i] = node
end
local stacked = st.Node:create()
stacked:setPosition(140, 100)
stacked:setPhysicsBody(st.PhysicsBody:createCircle(5))
stacked:getPhysicsBody():setDynamic(false)  -- overlapping, kept in place
scene:addChild(stacked)
scene:update(1 / 60)

local calls = 0
local function no() calls = calls + 1 return false end
local function yes(w, s)
    check(w == world or tolua.type(w) == "st.PhysicsWorld", "the world comes first")
    calls = calls + 1
    return true
end
world:queryRect(yes, { x = 0, y = 0, width = 480, height = 320 })
check(calls == 4, "queryRect answering true sees every shape: " .. calls)
calls = 0
world:queryRect(no, { x = 0, y = 0, width = 480, height = 320 })
check(calls == 1, "queryRect stops at the first false: " .. calls)
calls = 0
world:queryPoint(yes, v2(140, 100))
check(calls == 2, "queryPoint finds both shapes at the point: " .. calls)
-- A point query's answers do not stop it: false, nothing and errors alike.
local defaultTraceback, raised = __G__TRACKBACK__, 0
__G__TRACKBACK__ = function(message) raised = raised + 1 return message end
for _, answer in ipairs({ no, function() calls = calls + 1 end, function() calls = calls + 1 error("raised") end }) do
    calls = 0
    world:queryPoint(answer, v2(140, 100))
    check(calls == 2, "queryPoint goes on whatever the function answers: " .. calls)
end
__G__TRACKBACK__ = defaultTraceback
check(raised == 2, "each raised error reaches the traceback handler: " .. raised)
local hits = 0
world:rayCast(function(w, info)
    hits = hits + 1
    check(info.shape ~= nil and info.fraction >= 0 and info.contact.y == 100, "the ray-cast record")
end, v2(0, 100), v2(480, 100))
check(hits == 1, "a ray-cast function returning nothing stops after the first hit: " .. hits)
calls = 0
world:queryRect("no function", { x = 0, y = 0, width = 480, height = 320 })
check(count(world:queryRect(yes, 5)) == 0 and count(world:queryPoint(yes)) == 0, "forms that do not convert")

local joint = st.PhysicsJointFixed:construct(boxes[1]:getPhysicsBody(), boxes[2]:getPhysicsBody(), v2(160, 100))
world:addJoint(joint)
local joints = boxes[1]:getPhysicsBody():getJoints()
check(#joints == 1 and tolua.type(joints[1]) == "st.PhysicsJointFixed", "a body's joints")
check(#boxes[3]:getPhysicsBody():getJoints() == 0, "no joints: an empty table")

-- ---- contact functions ----
local function collide(accept)
    scene:removeAllChildren()
    local a, b = st.Node:create(), st.Node:create()
    a:setPosition(300, 200)
    b:setPosition(300, 230)
    for _, node in ipairs({ a, b }) do
        node:setPhysicsBody(st.PhysicsBody:createCircle(10))
        node:getPhysicsBody():setContactTestBitmask(-1)
        scene:addChild(node)
    end
    b:getPhysicsBody():setVelocity(v2(0, -300))
    local listener = st.EventListenerPhysicsContact:create()
    local seen = { begin = 0, pre = 0, post = 0, separate = 0 }
    listener:registerScriptHandler(function(contact)
        check(tolua.type(contact) == "st.PhysicsContact", "the contact")
        seen.begin = seen.begin + 1
        if accept then return true end
    end, 53)
    listener:registerScriptHandler(function(contact, solve)
        check(tolua.type(solve) == "st.PhysicsContactPreSolve", "the pre-solve record")
        seen.pre = seen.pre + 1
        return true
    end, 54)
    listener:registerScriptHandler(function() seen.post = seen.post + 1 end, 55)
    listener:registerScriptHandler(function() seen.separate = seen.separate + 1 end, 56)
    listener:registerScriptHandler(function() error("kind 57 is no contact phase") end, 57)
    scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)
    for _ = 1, 60 do scene:update(1 / 60) end
    scene:getEventDispatcher():removeEventListener(listener)
    scene:removeAllChildren()
    return seen
end
local accepted = collide(true)
check(accepted.begin >= 1 and accepted.pre >= 1 and accepted.post >= 1, "an accepted contact is solved")
local rejected = collide(false)
check(rejected.begin >= 1 and rejected.pre == 0 and rejected.post == 0, "a begin function returning nothing rejects")

world = nil
director:replaceScene(st.Scene:create())
for _ = 1, 3 do director:mainLoop() end
collectgarbage()
check(functionIds() == startIds, ("function ids back to %d, not %d"):format(startIds, functionIds()))
io.write("physics extras: passed\n")
