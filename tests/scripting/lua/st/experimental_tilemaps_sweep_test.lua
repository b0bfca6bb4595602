-- Every function of the fast tile map classes of module "stexp" called with hostile
-- arguments: each count from 0 to 7 with nil, booleans, numbers (NaN, +-1e10), numeric and
-- other strings, tables, cells far outside, foreign, bare and destroyed objects, on every
-- kind of receiver, with frames drawn in between. Passing means no crash and no sanitizer
-- report. Run with tests/fixtures/scripting/st as the resource folder.

local typechecks = require("typechecks")
local director, scene = typechecks.startScene()

local document = [[<map orientation="orthogonal" width="3" height="2" tilewidth="8" tileheight="8">
 <properties><property name="p" value="1"/></properties>
 <tileset firstgid="1" tilewidth="8" tileheight="8"><image source="tiles16x8.png" width="16" height="8"/></tileset>
 <layer name="l" width="3" height="2"><data encoding="csv">1,2,0,0,1,2</data></layer>
 <objectgroup name="g"><object name="o" x="1" y="2"/></objectgroup></map>]]

-- Objects whose engine object the autorelease pool has destroyed.
local goneLayer = stexp.TMXLayer:new()
local goneMap = stexp.TMXTiledMap:createWithXML(document, "")
director:mainLoop()

local map = stexp.TMXTiledMap:createWithXML(document, "")
scene:addChild(map)
local layer = map:getLayer("l")
local bare = stexp.TMXLayer:new()
bare:retain()
local classic = st.TMXTiledMap:createWithXML(document, "")
scene:addChild(classic)
local info = st.TMXMapInfo:createWithXML(document, "")  -- owned by its script value
local sprite = st.Sprite:create("green.png")
sprite:retain()

local function pack(...) return { n = select("#", ...), ... } end
local values = pack(nil, true, false, 0, -1, 1, 2, 7.5, 1e10, -1e10, 0 / 0, 2 ^ 31, -2 ^ 31, "12", "-3.5", "x", "",
                    "l", "g", "p", {}, { x = 1, y = 1 }, { x = 1e10, y = -1e10 }, { x = 0 / 0, y = 0 / 0 },
                    { width = 1e10, height = 1e10 }, { width = 0 / 0, height = 2 }, { a = "b" }, { 1, 2 },
                    { info:getObjectGroups()[1], 3 }, stexp.TMXLayer, io.stdout, function() end, goneLayer, goneMap,
                    map, layer, bare, classic, classic:getLayer("l"), info, info:getLayers()[1],
                    info:getTilesets()[1], sprite)

local classes = { { "stexp.TMXLayer", stexp.TMXLayer }, { "stexp.TMXTiledMap", stexp.TMXTiledMap } }
local selves = pack(nil, 5, "s", {}, io.stdout, goneLayer, goneMap, map, layer, bare, classic,
                    classic:getLayer("l"), sprite, stexp.TMXLayer, stexp.TMXTiledMap)
local calls = 0
for _, entry in ipairs(classes) do
    local class = entry[2]
    local names = {}
    for name, fn in pairs(class) do
        if type(fn) == "function" and name:sub(1, 2) ~= "__" and name:sub(1, 1) ~= "." then
            names[#names + 1] = name
        end
    end
    table.sort(names)
    for _, name in ipairs(names) do
        local fn = class[name]
        for s = 1, selves.n do
            for argc = 0, 7 do
                for v = 1, values.n do
                    local args = {}
                    for i = 1, argc do args[i] = values[((v + i * 7) % values.n) + 1] end
                    local made = pack(pcall(fn, selves[s], unpack(args, 1, argc)))
                    -- Layers and maps made here join the scene for the next frame.
                    for r = 2, made.n do
                        local result = made[r]
                        if type(result) == "userdata" and tolua.type(result):sub(1, 6) == "stexp." and
                           result:getParent() == nil then
                            scene:addChild(result)
                        end
                    end
                    calls = calls + 1
                end
            end
            director:mainLoop()
        end
    end
end

for _ = 1, 3 do director:mainLoop() end
scene:removeAllChildren()
bare:release()
sprite:release()
director:mainLoop()
io.write(("stexp tile map sweep: %d calls\n"):format(calls))
