-- The fast tile map of module "stexp": each type's functions and base, a 4 x 3 TMX
-- document read back (sizes, properties, the layer and its tiles, the object group, tile
-- properties), a bare layer from new, cells outside the layer, text that is no map, nil
-- records, and the class-name map after start-up. Run in a headless view with
-- tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director, scene = typechecks.startScene()
local count = typechecks.count
local function v2(x, y) return { x = x, y = y } end
local function size(w, h) return { width = w, height = h } end

-- ---- the two types: their own functions and the base st.Node ----

local own = {
    TMXTiledMap = "setObjectGroups getProperty setMapSize getObjectGroup getObjectGroups getTileSize getMapSize "
        .. "getProperties getPropertiesForGID setTileSize setProperties getLayer getMapOrientation "
        .. "setMapOrientation create createWithXML",
    TMXLayer = "new getPositionAt setLayerOrientation getLayerSize setMapTileSize getLayerOrientation "
        .. "setProperties setLayerName removeTileAt getProperties setupTiles setupTileSprite setTileGID "
        .. "getMapTileSize getProperty setLayerSize getLayerName setTileSet getTileSet getTileAt create",
}
-- Functions the next script extras add, when they are present.
local extras = { TMXLayer = { getTileGIDAt = true } }
for name, functions in pairs(own) do
    local class = stexp[name]
    check(type(class) == "table", "stexp." .. name .. " is registered")
    check(rawequal(getmetatable(class), st.Node), "stexp." .. name .. " has the base st.Node")
    local names = {}
    for fn in typechecks.ownFunctions(class):gmatch("%S+") do
        if not (extras[name] and extras[name][fn]) then names[#names + 1] = fn end
    end
    check(table.concat(names, " ") == typechecks.sorted(functions), "stexp." .. name .. " has exactly its functions")
end
check(not rawequal(stexp.TMXLayer, st.TMXLayer) and not rawequal(stexp.TMXTiledMap, st.TMXTiledMap),
      "the classic classes stay apart")

-- ---- a 4 x 3 map of 8 x 8 tiles ----

local document = require("tmxdocument")

local map = stexp.TMXTiledMap:createWithXML(document, "")
check(getmetatable(map) == stexp.TMXTiledMap, "the document makes a fast map")
scene:addChild(map)
local ms, ts = map:getMapSize(), map:getTileSize()
check(ms.width == 4 and ms.height == 3 and ts.width == 8 and ts.height == 8, "its sizes")
check(map:getMapOrientation() == 0, "orthogonal")
check(map:getProperty("music") == "cave" and map:getProperty("none") == nil, "a property, nil for a missing one")
check(count(map:getProperty("none")) == 1, "a missing property is one nil")
local props = map:getProperties()
props.music = "changed"
check(map:getProperty("music") == "cave", "properties are copies")
map:setProperties({ music = "sea", level = 3 })
check(map:getProperty("music") == "sea" and tonumber(map:getProperty("level")) == 3, "setProperties replaces them")
check(map:getPropertiesForGID(5).solid == "yes", "the properties of GID 5")
check(map:getPropertiesForGID(6) == nil and count(map:getPropertiesForGID(6)) == 1, "a GID without properties: nil")

local layer = map:getLayer("ground")
check(getmetatable(layer) == stexp.TMXLayer, "the layer is a fast layer")
check(map:getLayer("sky") == nil and map:getLayer(nil) == nil, "nil for a missing layer")
local ls = layer:getLayerSize()
check(ls.width == 4 and ls.height == 3 and layer:getLayerName() == "ground", "the layer's size and name")
check(layer:getMapTileSize().width == 8, "the map's tile size")
check(layer:getProperty("depth") == "two" and layer:getProperty("none") == nil, "layer properties")
check(getmetatable(layer:getTileAt(v2(0, 0))) == st.Sprite, "a filled cell gives its sprite")
check(layer:getTileAt(v2(2, 0)) == nil, "an empty cell gives nil")
local at = layer:getPositionAt(v2(1, 0))
check(at.x == 8 and at.y == 16, "cell (1, 0) stands at (8, 16)")
local rect = layer:getTileSet():getRectForGID(2)
check(rect.x == 8 and rect.width == 8, "the layer's tileset")

layer:setTileGID(2, v2(2, 0))
check(getmetatable(layer:getTileAt(v2(2, 0))) == st.Sprite, "setTileGID fills an empty cell")
layer:setTileGID(2, v2(2, 2), -2147483648)
check(getmetatable(layer:getTileAt(v2(2, 2))) == st.Sprite, "setTileGID with the horizontal flag")
layer:removeTileAt(v2(2, 0))
check(layer:getTileAt(v2(2, 0)) == nil, "removeTileAt empties the cell")
check(count(layer:setTileGID(1)) == 0 and count(layer:setTileGID(1, 5)) == 0, "setTileGID without a cell table")
director:mainLoop()

-- Cells outside the layer are refused (nil from the getters) and change nothing.
local outside = { v2(4, 0), v2(0, 3), v2(-1, 0), v2(-0.5, 0), v2(1e10, 1e10), v2(-1e10, 0), v2(0 / 0, 0), v2(0, 0 / 0) }
local sprite = st.Sprite:create("green.png")
for _, cell in ipairs(outside) do
    check(typechecks.oneNil(layer:getTileAt(cell)), "getTileAt outside")
    check(count(layer:removeTileAt(cell)) == 0, "removeTileAt outside")
    check(count(layer:setTileGID(1, cell)) == 0 and count(layer:setTileGID(1, cell, 0)) == 0, "setTileGID outside")
    check(typechecks.oneNil(layer:getPositionAt(cell)), "getPositionAt outside")
    check(count(layer:setupTileSprite(sprite, cell, 1)) == 0, "setupTileSprite outside")
end
check(getmetatable(layer:getTileAt(v2(0, 0))) == st.Sprite and layer:getTileAt(v2(2, 1)) ~= nil and
      layer:getTileAt(v2(1, 0)) ~= nil, "the cells inside are unchanged")
-- The layer's data keeps its length: no size with more cells.
check(count(layer:setLayerSize(size(1e10, 1e10))) == 0 and layer:getLayerSize().width == 4, "a larger size is refused")
check(count(layer:setLayerSize(size(0 / 0, 1))) == 0, "a NaN size is refused")
layer:setupTileSprite(sprite, v2(1, 1), 1)
local sx, sy = sprite:getPosition()
check(sx == 8 and sy == 8, "setupTileSprite places the sprite at its cell")
check(count(layer:setupTileSprite(nil, v2(1, 1), 1)) == 0, "setupTileSprite(nil, ...) is refused")

-- The tileset: nil refused, the current one kept alive when set again.
local tileset = layer:getTileSet()
check(count(layer:setTileSet(nil)) == 0 and layer:getTileSet() == tileset, "setTileSet(nil) is refused")
tileset = nil
layer:setTileSet(layer:getTileSet())
collectgarbage()
director:mainLoop()
check(layer:getTileSet():getRectForGID(1).width == 8, "setTileSet with its own tileset keeps it")

-- The object group.
local group = map:getObjectGroup("things")
check(group and group:getGroupName() == "things" and group:getProperty("kind") == "markers", "the object group")
check(map:getObjectGroup("none") == nil and map:getObjectGroup(nil) == nil, "nil for a missing group")
check(#map:getObjectGroups() == 1, "one group")
map:setObjectGroups({ group, 1, st.TMXObjectGroup:new(), st.Sprite:create("green.png") })
check(#map:getObjectGroups() == 2, "setObjectGroups keeps the groups only")
director:mainLoop()

-- ---- what is no map ----

for _, text in ipairs({ "", "not a map", "<map", "<?xml version=\"1.0\"?><tileset/>" }) do
    check(count(stexp.TMXTiledMap:createWithXML(text, "")) == 1 and stexp.TMXTiledMap:createWithXML(text, "") == nil,
          "createWithXML with text that is no map gives nil: " .. text)
end
check(stexp.TMXTiledMap:create("missing.tmx") == nil, "a file that does not load gives nil")

-- ---- a bare layer ----

local bare = stexp.TMXLayer:new()
check(getmetatable(bare) == stexp.TMXLayer, "new makes a fast layer")
local bs, bt = bare:getLayerSize(), bare:getMapTileSize()
check(bare:getLayerName() == "" and bs.width == 0 and bs.height == 0 and bt.width == 0 and bt.height == 0,
      "a bare layer: no name, no sizes")
check(next(bare:getProperties()) == nil and bare:getTileSet() == nil, "no properties, no tileset")
bare:setLayerSize(size(4, 3))
for _, cell in ipairs({ v2(0, 0), v2(1, 1), v2(4, 0) }) do
    check(typechecks.oneNil(bare:getTileAt(cell)) and count(bare:removeTileAt(cell)) == 0 and
          count(bare:setTileGID(1, cell)) == 0 and count(bare:setTileGID(1, cell, 0)) == 0 and
          typechecks.oneNil(bare:getPositionAt(cell)) and count(bare:setupTileSprite(sprite, cell, 1)) == 0,
          "every tile function on a bare layer is refused")
end
bare:setupTiles()
bare:setLayerName("named")
bare:setProperties({ a = "b" })
check(bare:getLayerName() == "named" and bare:getProperty("a") == "b", "a bare layer keeps what it is given")
scene:addChild(bare)
director:mainLoop()  -- a bare layer draws nothing

-- ---- a layer from the parser records ----

local info = st.TMXMapInfo:createWithXML(document, "")
local li, ti = info:getLayers()[1], info:getTilesets()[1]
check(typechecks.oneNil(stexp.TMXLayer:create(nil, nil, nil)) and typechecks.oneNil(stexp.TMXLayer:create(nil, li, info))
      and typechecks.oneNil(stexp.TMXLayer:create(ti, nil, info)) and typechecks.oneNil(stexp.TMXLayer:create(ti, li, nil)),
      "create with a nil record is refused: nil")
local built = stexp.TMXLayer:create(ti, li, info)
check(getmetatable(built) == stexp.TMXLayer and built:getLayerSize().width == 4, "a layer made from the records")
check(typechecks.oneNil(stexp.TMXLayer:create(ti, li, info)), "a layer record whose tiles a layer took is refused")
check(getmetatable(built:getTileAt(v2(0, 0))) == st.Sprite, "its tiles")

-- ---- the classic map is untouched ----

local classic = st.TMXTiledMap:createWithXML(document, "")
check(getmetatable(classic:getLayer("ground")) == st.TMXLayer, "a classic layer is still pushed as st.TMXLayer")
check(tolua.type(layer) == "stexp.TMXLayer" and tolua.type(classic) == "st.TMXTiledMap", "run-time type names")

-- ---- foreign selves ----

local selves = { st.Node:create(), classic, classic:getLayer("ground"), bare, map, 5, "x", {}, false }
for name in pairs(own) do
    local class = stexp[name]
    for fn, f in pairs(class) do
        if type(f) == "function" and fn:sub(1, 1) ~= "." and fn:sub(1, 2) ~= "__" and fn ~= "new" and
           fn ~= "create" and fn ~= "createWithXML" then
            for _, self in ipairs(selves) do
                if not typechecks.isA(self, class) then
                    local ok, n = pcall(function() return select("#", f(self, v2(0, 0))) end)
                    if extras[name] and extras[name][fn] then
                        -- The hand-written extras refuse a foreign self with an error naming them.
                        check(not ok and tostring(n):find(fn, 1, true), "stexp." .. name .. "." .. fn .. " refuses a foreign self")
                    else
                        check(ok and n == 0, "stexp." .. name .. "." .. fn .. " with a foreign self")
                    end
                end
            end
        end
    end
end

scene:removeAllChildren()
director:mainLoop()
io.write("experimental tile maps: ok\n")
