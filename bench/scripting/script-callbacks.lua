-- What script listeners cost: a widget event delivered to a script function (the push of
-- the sender, the call and the cleared stack) and a rectangle query over 1,000 shapes
-- whose function answers true.
--
--   stagelua --view 960x640 bench/scripting/script-callbacks.lua [EVENTS [RUNS]]
--   (cmake --build <tree> --target lua-script-callbacks runs it with the defaults)
--
-- The event is the video player's, raised from the script: its cost with a listener less
-- the same call with no listener is the delivery. The query's time is divided by the
-- shapes it visits.

local timing = dofile((debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "") .. "timing.lua")
local report = timing.report

local EVENTS = tonumber(arg and arg[1]) or 100000
local RUNS = tonumber(arg and arg[2]) or 7

local function fail(message) error("script-callbacks: " .. message, 2) end

local director = st.Director:getInstance()
local scene = st.Scene:createWithPhysics()
director:runWithScene(scene)
director:mainLoop()
director:mainLoop()

local listened, silent = stexp.VideoPlayer:create(), stexp.VideoPlayer:create()
listened:retain()
silent:retain()
local delivered = 0
listened:addEventListener(function(sender, event) delivered = delivered + 1 end)

local world = scene:getPhysicsWorld()
world:setGravity({ x = 0, y = 0 })
local SHAPES = 1000
for i = 1, SHAPES do
    local node = st.Node:create()
    node:setPosition((i % 40) * 20 + 10, math.floor(i / 40) * 20 + 10)
    node:setPhysicsBody(st.PhysicsBody:createCircle(4))
    node:getPhysicsBody():setDynamic(false)
    scene:addChild(node)
end
scene:update(1 / 60)
local visited = 0
local function yes() visited = visited + 1 return true end
local everything = { x = -100, y = -100, width = 2000, height = 2000 }
world:queryRect(yes, everything)
if visited ~= SHAPES then fail("the query visits " .. visited .. " shapes, not " .. SHAPES) end
local queries = math.max(1, math.floor(EVENTS / SHAPES))

local cases = {
    { "empty", function(n) for _ = 1, n do end end },
    { "silent", function(n) for _ = 1, n do silent:onPlayEvent(0) end end },
    { "listened", function(n) for _ = 1, n do listened:onPlayEvent(0) end end },
}
local net = timing.interleaved(cases, EVENTS, RUNS)
local perEvent = timing.median(net.listened) - timing.median(net.silent)

local perShape = {}
for run = 1, RUNS do
    local seconds = timing.seconds(function(n) for _ = 1, n do world:queryRect(yes, everything) end end, queries)
    perShape[run] = seconds * 1e9 / (queries * SHAPES)
end
if delivered == 0 then fail("no event was delivered") end
report("script-callbacks event_ns=%.0f query_rect_ns_per_shape=%.0f", perEvent, timing.median(perShape))

listened:release()
silent:release()
