-- Every function of the physics classes of module "st" called with hostile arguments: each
-- count from 0 to 7 with nil, booleans, numbers (NaN, +-1e10), numeric and other strings,
-- tables, foreign objects, destroyed joints and a world whose scene is gone, on its own
-- class's objects and on foreign selves, with frames of a physics scene drawn in between.
-- Passing means no crash and no sanitizer report. Run with tests/fixtures/scripting/st as
-- the resource folder.

local typechecks = require("typechecks")
local director = typechecks.startScene()
local scene = st.Scene:createWithPhysics()
director:replaceScene(scene)
director:mainLoop()
director:mainLoop()
local world = scene:getPhysicsWorld()

local function v2(x, y) return { x = x, y = y } end
local function size(w, h) return { width = w, height = h } end
local nan = 0 / 0

-- Bodies on nodes in the scene (one resting on a floor), and loose ones.
local bodies = {}
for i, at in ipairs({ v2(100, 100), v2(140, 100), v2(240, 60) }) do
    local node = st.Node:create()
    node:setPosition(at.x, at.y)
    local body = i == 3 and st.PhysicsBody:createEdgeBox(size(400, 20)) or st.PhysicsBody:createCircle(8)
    body:setTag(i)
    node:setPhysicsBody(body)
    scene:addChild(node)
    bodies[i] = body
end
local a, b = bodies[1], bodies[2]
local loose = st.PhysicsBody:createBox(size(4, 4))
loose:retain()

-- One joint of each kind, some in the world; one destroyed; one of a gone world.
local joints = {
    st.PhysicsJointPin:construct(a, b, v2(120, 100)),
    st.PhysicsJointLimit:construct(a, b, v2(0, 0), v2(0, 0)),
    st.PhysicsJointDistance:construct(a, b, v2(0, 0), v2(0, 0)),
    st.PhysicsJointSpring:construct(a, b, v2(0, 0), v2(0, 0), 2, 0.5),
    st.PhysicsJointGroove:construct(a, b, v2(0, 0), v2(5, 0), v2(0, 0)),
    st.PhysicsJointRotarySpring:construct(a, b, 2, 0.5),
    st.PhysicsJointRotaryLimit:construct(a, b),
    st.PhysicsJointRatchet:construct(a, b, 0, 1),
    st.PhysicsJointGear:construct(a, b, 0, 1),
    st.PhysicsJointMotor:construct(a, b, 1),
    st.PhysicsJointFixed:construct(a, b, v2(120, 100)),
}
for i = 1, #joints, 2 do world:addJoint(joints[i]) end
local destroyed = st.PhysicsJointMotor:construct(a, b, 1)
st.PhysicsJoint:destroy(destroyed)
local gone = st.Scene:createWithPhysics()
local goneWorld = gone:getPhysicsWorld()
local gn1, gn2 = st.Node:create(), st.Node:create()
gn1:setPhysicsBody(st.PhysicsBody:createCircle(1))
gn2:setPhysicsBody(st.PhysicsBody:createCircle(1))
gone:addChild(gn1)
gone:addChild(gn2)
local goneJoint = st.PhysicsJointPin:construct(gn1:getPhysicsBody(), gn2:getPhysicsBody(), v2(0, 0))
goneWorld:addJoint(goneJoint)
gone, gn1, gn2 = nil, nil, nil
director:mainLoop()  -- the autorelease pool ends the scene and its world

local shapes = { a:getFirstShape(), bodies[3]:getFirstShape(), st.PhysicsShapeCircle:create(3),
                 st.PhysicsShapeBox:create(size(2, 2)), st.PhysicsShapeEdgeSegment:create(v2(0, 0), v2(1, 1)),
                 st.PhysicsShapeEdgeBox:create(size(3, 3)) }
for _, shape in ipairs(shapes) do shape:retain() end
local listeners = { st.EventListenerPhysicsContact:create(), st.EventListenerPhysicsContactWithBodies:create(a, b),
                    st.EventListenerPhysicsContactWithShapes:create(shapes[1], shapes[2]),
                    st.EventListenerPhysicsContactWithGroup:create(2) }
for _, listener in ipairs(listeners) do listener:retain() end
local sprite = st.Sprite:create("green.png")
sprite:retain()

local function pack(...) return { n = select("#", ...), ... } end
local values = pack(nil, true, false, 0, -1, 1, 2, 7.5, 1e10, -1e10, nan, 2 ^ 31, -2 ^ 31, "12", "-3.5", "x", "",
                    {}, v2(1, 1), v2(1e10, -1e10), v2(nan, nan), size(1e10, 1e10), size(nan, 2), size(-5, -5),
                    { density = nan, restitution = 1e10 }, { density = -1, friction = 1e10 }, { 1, 2 },
                    function() end, io.stdout, world, goneWorld, joints[1], joints[4], destroyed, goneJoint, a, b,
                    loose, bodies[3], shapes[1], shapes[3], shapes[5], listeners[2], st.PhysicsJoint, sprite)
local foreign = pack(nil, 5, {}, io.stdout, goneWorld, destroyed, goneJoint, sprite, world, a, shapes[3],
                     joints[2], listeners[1])
local own = { world, a, b, loose, bodies[3], destroyed, goneJoint, goneWorld }
for _, list in ipairs({ joints, shapes, listeners }) do
    for _, object in ipairs(list) do own[#own + 1] = object end
end

local calls = 0
local names = {}
for typeName, class in pairs(st) do
    if type(class) == "table" and (typeName:find("^Physics") or typeName:find("^EventListenerPhysics")) then
        for name, fn in pairs(class) do
            if type(fn) == "function" and name:sub(1, 2) ~= "__" and name:sub(1, 1) ~= "." and
               name ~= "retain" and name ~= "release" and name ~= "autorelease" then
                names[#names + 1] = { typeName, name, fn }
            end
        end
    end
end
table.sort(names, function(x, y) return x[1] .. "." .. x[2] < y[1] .. "." .. y[2] end)
for _, entry in ipairs(names) do
    local class, fn = st[entry[1]], entry[3]
    -- Its own class's objects (and the class table, for the static functions), then foreign.
    local selves = { n = 1, class }
    for _, object in ipairs(own) do
        if typechecks.isA(object, class) then
            selves.n = selves.n + 1
            selves[selves.n] = object
        end
    end
    for s = 1, foreign.n do
        selves.n = selves.n + 1
        selves[selves.n] = foreign[s]
    end
    for s = 1, selves.n do
        for argc = 0, 7 do
            for v = 1, values.n do
                local args = {}
                for i = 1, argc do args[i] = values[((v + i * 7) % values.n) + 1] end
                pcall(fn, selves[s], unpack(args, 1, argc))
                calls = calls + 1
            end
        end
    end
    director:mainLoop()
end

for _ = 1, 3 do director:mainLoop() end
scene:removeAllChildren()
director:mainLoop()
loose:release()
sprite:release()
for _, list in ipairs({ shapes, listeners }) do
    for _, object in ipairs(list) do object:release() end
end
director:mainLoop()
io.write(("physics sweep: %d calls over %d functions\n"):format(calls, #names))
