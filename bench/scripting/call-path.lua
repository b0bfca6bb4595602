-- The two costs every inherited method and every object result of module "st" pays, as
-- ratios a script sees.
--
--   stagelua --view 960x640 bench/scripting/call-path.lua [CALLS [RUNS]]
--   (cmake --build <tree> --target lua-call-path runs it with the defaults)
--
-- Each case is a loop of CALLS calls (100,000 by default), timed net of the same loop
-- left empty; RUNS rounds (7 by default) time every case once each, interleaved, and
-- the report gives each case's median cost per call and the median of each round's
-- ratio:
--   identity: action:getTarget(), a node the script already holds, over
--             action:getDuration(), both through a local function variable;
--   lookup:   moveTo:getTag(), found four bases up, over speed:getSpeed(), found on the
--             object's own class.
-- st.MoveBy:create(1, v) is timed beside them (new objects go at each round's end).
--
-- Times are wall-clock (LuaSocket's gettime).

local timing = dofile((debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "") .. "timing.lua")
local report = timing.report

local CALLS = tonumber(arg and arg[1]) or 100000
local RUNS = tonumber(arg and arg[2]) or 7

local function fail(message)
    error("call-path: " .. message, 2)
end

if type(st) ~= "table" then fail('module "st" is not registered') end

local v = { x = 1, y = 2 }
local node = st.Node:create()
local moveTo = st.MoveTo:create(1, v)
local speed = st.Speed:create(st.MoveBy:create(1, v), 1)
if not (node and moveTo and speed) then fail("cannot make the objects") end
node:retain()
moveTo:retain()
speed:retain()
moveTo:startWithTarget(node)
if moveTo:getTarget() ~= node then fail("the action has no target") end
if not (moveTo:getTag() and speed:getSpeed()) then fail("getTag or getSpeed gives nothing") end

local getTarget, getDuration = moveTo.getTarget, moveTo.getDuration
local MoveBy = st.MoveBy

local cases = {
    { "empty", function(n) for _ = 1, n do end end },
    { "getDuration", function(n) for _ = 1, n do getDuration(moveTo) end end },
    { "getTarget", function(n) for _ = 1, n do getTarget(moveTo) end end },
    { "getSpeed", function(n) for _ = 1, n do speed:getSpeed() end end },
    { "getTag", function(n) for _ = 1, n do moveTo:getTag() end end },
    { "MoveBy:create", function(n) for _ = 1, n do MoveBy:create(1, v) end end },
}

local director = st.Director:getInstance()
local scene = st.Scene:create()
if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end

-- The frame's end lets the created actions go.
local net = timing.interleaved(cases, CALLS, RUNS, function() director:mainLoop() end)
local identity = timing.medianRatio(net, "getTarget", "getDuration")
local lookup = timing.medianRatio(net, "getTag", "getSpeed")

for _, case in ipairs(cases) do
    if case[1] ~= "empty" then
        report("call-path case=%s calls=%d runs=%d median_net_ns=%.1f", case[1], CALLS, RUNS, timing.median(net[case[1]]))
    end
end
report("call-path ratio=identity getTarget/getDuration=%.2f (goal <= 2.5)", identity)
report("call-path ratio=lookup getTag/getSpeed=%.2f (goal <= 1.5)", lookup)

node:release()
moveTo:release()
speed:release()
