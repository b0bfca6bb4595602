-- What a table view whose data source is script functions costs, per data-source call:
-- one reloadData of a 10,000-row table, and scroll steps that recycle ten cells each.
-- Then the builder proxy's cache: the second read of a 100 KB document against the first.
--
--   stagelua --view 480x320 bench/scripting/table-view.lua [ROWS [STEPS]]
--   (or `cmake --build <tree> --target lua-table-view`)
--
-- Times are wall-clock (LuaSocket's gettime); use a Release tree for figures.

local socket = require("socket")
local rows = tonumber(arg and arg[1]) or 10000
local steps = tonumber(arg and arg[2]) or 200
local director = st.Director:getInstance()
local scene = st.Scene:create()
director:runWithScene(scene)
director:mainLoop()

local ROW = 20
local asked = 0
local view = st.TableView:create({ width = 300, height = 200 })
view:setDirection(1)
scene:addChild(view)
view:registerScriptHandler(function() asked = asked + 1 return rows end, 8)
view:registerScriptHandler(function() asked = asked + 1 return ROW, 300 end, 6)
view:registerScriptHandler(function(table)
    asked = asked + 1
    return table:dequeueCell() or st.TableViewCell:create()
end, 7)

asked = 0
local t0 = socket.gettime()
view:reloadData()
local reload = socket.gettime() - t0
io.write(("table-view reloadData rows=%d calls=%d total_ms=%.3f per_call_us=%.3f\n")
    :format(rows, asked, reload * 1e3, reload * 1e6 / math.max(asked, 1)))

-- Each step moves the content by ten rows: ten cells leave and ten come in.
local offset = view:getContentOffset()
asked = 0
t0 = socket.gettime()
for i = 1, steps do
    view:setContentOffset({ x = 0, y = offset.y + i * 10 * ROW })
end
local scroll = socket.gettime() - t0
io.write(("table-view scroll steps=%d calls=%d per_step_us=%.3f per_call_us=%.3f\n")
    :format(steps, asked, scroll * 1e6 / steps, scroll * 1e6 / math.max(asked, 1)))

-- The proxy reads a document's bytes once: a 100 KB file that is no document still goes
-- through the cache, so the first read pays the file and the second only the lookup.
local dir = os.getenv("TMPDIR") or "/tmp"
local name = dir .. "/stage-bench-proxy.sbi"
local file = assert(io.open(name, "wb"))
file:write(string.rep("x", 100 * 1024))
file:close()
local proxy = st.SBProxy:create()
proxy:removeCache()
t0 = socket.gettime()
proxy:readSBFromFile(name, proxy:createSBReader())
local first = socket.gettime() - t0
t0 = socket.gettime()
proxy:readSBFromFile(name, proxy:createSBReader())
local second = socket.gettime() - t0
proxy:removeCache()
os.remove(name)
io.write(("sbproxy cached read first_us=%.1f second_us=%.1f ratio=%.3f\n"):format(first * 1e6, second * 1e6, second / first))
