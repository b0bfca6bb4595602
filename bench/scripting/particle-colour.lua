-- What a colour argument of module "st" costs a script against a call of two plain
-- numbers: ps:setStartColor(colour) over ps:setPosition(x, y), as scripts recolour and
-- move emitters every frame. The colour is a table of four fields kept by the script
-- (the goal's case); a second case builds the table at each call, which adds Lua's own
-- table construction and collection.
--
--   stagelua --view 960x640 bench/scripting/particle-colour.lua [CALLS [RUNS]]
--   (cmake --build <tree> --target lua-particle-colour runs it with the defaults)
--
-- Each case is a loop of CALLS calls (100,000 by default) through local function
-- variables, timed net of the same loop left empty; RUNS rounds (7 by default) time every
-- case once each, interleaved, and the report gives each case's median cost per call and
-- the median of each round's ratio. Times are wall-clock (LuaSocket's gettime).

local timing = dofile((debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "") .. "timing.lua")
local report = timing.report

local CALLS = tonumber(arg and arg[1]) or 100000
local RUNS = tonumber(arg and arg[2]) or 7

local function fail(message)
    error("particle-colour: " .. message, 2)
end

if type(st) ~= "table" then fail('module "st" is not registered') end

local ps = st.ParticleSystemQuad:createWithTotalParticles(10)
if not ps then fail("cannot make the particle system") end
ps:retain()
local r, g, b, a, x, y = 0.25, 0.5, 0.75, 1, 12, 34
ps:setStartColor({ r = r, g = g, b = b, a = a })
ps:setPosition(x, y)
local c = ps:getStartColor()
if not (c.g == 0.5 and ps:getPositionX() == 12) then fail("the system reads back wrong") end

local setStartColor, setPosition = ps.setStartColor, ps.setPosition
local colour = { r = r, g = g, b = b, a = a }

local cases = {
    { "empty", function(n) for _ = 1, n do end end },
    { "setStartColor", function(n) for _ = 1, n do setStartColor(ps, colour) end end },
    { "setStartColorNewTable", function(n) for _ = 1, n do setStartColor(ps, { r = r, g = g, b = b, a = a }) end end },
    { "setPosition", function(n) for _ = 1, n do setPosition(ps, x, y) end end },
}

local net = timing.interleaved(cases, CALLS, RUNS)

for _, case in ipairs(cases) do
    if case[1] ~= "empty" then
        report("particle-colour case=%s calls=%d runs=%d median_net_ns=%.1f", case[1], CALLS, RUNS,
               timing.median(net[case[1]]))
    end
end
report("particle-colour ratio=setStartColor/setPosition=%.2f (goal <= 1.5)",
       timing.medianRatio(net, "setStartColor", "setPosition"))
report("particle-colour ratio=setStartColorNewTable/setPosition=%.2f (a table built per call)",
       timing.medianRatio(net, "setStartColorNewTable", "setPosition"))

ps:release()
