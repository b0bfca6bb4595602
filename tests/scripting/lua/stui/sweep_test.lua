-- Every function of modules "stui" and "stexp" called with hostile arguments: each count
-- from 0 to 7 with nil, booleans, 0, -1, 1e10, NaN, numeric and other strings, tables,
-- class tables, foreign objects, objects made by new (no init) and objects already
-- destroyed, on every kind of receiver; then the objects built take part in frames.
-- Passing means no crash and no sanitizer report.

local uichecks = require("uichecks")
local director, scene = uichecks.runScene()

-- Objects whose engine object the autorelease pool has destroyed.
local goneWidget = stui.Button:new()
local goneElement = stui.RichElementText:new()
local goneParameter = stui.LinearLayoutParameter:new()
director:mainLoop()

local classes = {}
for name, class in pairs(stui) do classes[#classes + 1] = { "stui." .. name, class } end
classes[#classes + 1] = { "stexp.VideoPlayer", stexp.VideoPlayer }
table.sort(classes, function(a, b) return a[1] < b[1] end)

-- Per class: an object made by new (no init) and one by create, both kept.
local kept = {}
local keep = uichecks.keeper(kept)
local objects = uichecks.ownObjects(classes, keep)

local function pack(...) return { n = select("#", ...), ... } end
local node = st.Node:create()
local values = pack(nil, true, false, 0, -1, 1e10, 0 / 0, "12", "-3.5", "x", "",
                    {}, { x = 1, y = 2, width = 3, height = 4, r = 5, a = 6 }, { 1, 2 }, stui.Button,
                    node, io.stdout, function() end, goneWidget, goneElement, goneParameter,
                    objects["stui.Button"][1], objects["stui.Layout"][2], objects["stui.RichElementImage"][1],
                    objects["stui.LinearLayoutParameter"][1], 2, 1, false)

local calls = 0
for _, entry in ipairs(classes) do
    local class = entry[2]
    local selves = pack(nil, 5, {}, goneWidget, node, objects["stui.Text"][2], class)
    values[values.n] = class  -- the last value is the class table itself
    for _, object in ipairs(objects[entry[1]]) do selves[selves.n + 1] = object; selves.n = selves.n + 1 end
    calls = calls + uichecks.sweep(class, selves, values, 3, function(result)
        if #kept < 400 then keep(result) end
    end)
end

uichecks.standAndRelease(director, scene, kept)
io.write(("stui sweep: %d calls\n"):format(calls))
