-- What a small table result of module "st" costs a script, against the script building
-- the same table itself: label:getDimensions() over {width = w, height = h}, and
-- label:getTextColor() over {r = r, g = g, b = b, a = a}.
--
--   stagelua --view 960x640 bench/scripting/label-tables.lua [CALLS [RUNS]]
--   (cmake --build <tree> --target lua-label-tables runs it with the defaults)
--
-- Each case is a loop of CALLS calls (100,000 by default), timed net of the same loop
-- left empty; RUNS rounds (7 by default) time every case once each, interleaved, and the
-- report gives each case's median cost per call and the median of each round's ratio.
-- Times are wall-clock (LuaSocket's gettime).

local timing = dofile((debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "") .. "timing.lua")
local report = timing.report

local CALLS = tonumber(arg and arg[1]) or 100000
local RUNS = tonumber(arg and arg[2]) or 7

local function fail(message)
    error("label-tables: " .. message, 2)
end

if type(st) ~= "table" then fail('module "st" is not registered') end

local label = st.Label:createWithSystemFont("score", "Arial", 20, { width = 120, height = 30 })
if not label then fail("cannot make the label") end
label:retain()
label:setTextColor({ r = 10, g = 20, b = 30, a = 40 })
local dimensions, color = label:getDimensions(), label:getTextColor()
if not (dimensions.width == 120 and color.b == 30) then fail("the label reads back wrong") end

local w, h = dimensions.width, dimensions.height
local r, g, b, a = color.r, color.g, color.b, color.a
local sink

local cases = {
    { "empty", function(n) for _ = 1, n do end end },
    { "getDimensions", function(n) for _ = 1, n do sink = label:getDimensions() end end },
    { "luaSize", function(n) for _ = 1, n do sink = { width = w, height = h } end end },
    { "getTextColor", function(n) for _ = 1, n do sink = label:getTextColor() end end },
    { "luaColor", function(n) for _ = 1, n do sink = { r = r, g = g, b = b, a = a } end end },
}

local net = timing.interleaved(cases, CALLS, RUNS)

for _, case in ipairs(cases) do
    if case[1] ~= "empty" then
        report("label-tables case=%s calls=%d runs=%d median_net_ns=%.1f", case[1], CALLS, RUNS, timing.median(net[case[1]]))
    end
end
report("label-tables ratio=size getDimensions/lua=%.2f (goal <= 1.5)", timing.medianRatio(net, "getDimensions", "luaSize"))
report("label-tables ratio=colour getTextColor/lua=%.2f (goal <= 1.5)", timing.medianRatio(net, "getTextColor", "luaColor"))

label:release()
