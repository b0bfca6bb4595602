-- Tile maps, their layers and parser records, atlas tile maps and parallax nodes: each
-- type's own functions and base, a 4 x 3 TMX document read back (sizes, properties as
-- copies, the layer's tiles, the object group, tile properties), flipped GIDs, a TGA
-- map's cells, parallax positions, cells outside the data, nil records, arrays of the
-- wrong records, and calls whose self is not a live object of the class. Run in a headless
-- view with tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director, scene = typechecks.startScene()
local count = typechecks.count
local function v2(x, y) return { x = x, y = y } end
local function size(w, h) return { width = w, height = h } end


-- ---- each type: its own functions and its base ----

local types = {
    { "TileMapAtlas", "AtlasNode", "new initWithTileFile releaseMap getTileAt setTile create" },
    { "TMXTilesetInfo", "Ref", "new getRectForGID" },
    { "TMXTiledMap", "Node", "setObjectGroups getProperty setMapSize getObjectGroup getObjectGroups getTileSize "
        .. "getMapSize getProperties setTileSize setProperties getLayer getMapOrientation setMapOrientation create "
        .. "createWithXML getPropertiesForGID" },
    { "TMXObjectGroup", "Ref", "new setPositionOffset getProperty getPositionOffset getObject getObjects "
        .. "setGroupName getProperties getGroupName setProperties setObjects" },
    { "TMXLayer", "SpriteBatchNode", "new getPositionAt setLayerOrientation releaseMap getLayerSize setMapTileSize "
        .. "getLayerOrientation setProperties setLayerName removeTileAt initWithTilesetInfo setupTiles setTileGID "
        .. "getMapTileSize getProperty setLayerSize getLayerName setTileSet getTileSet getProperties getTileAt create "
        .. "getTileGIDAt setTiles" },
    { "TMXLayerInfo", "Ref", "new setProperties getProperties" },
    { "ParallaxNode", "Node", "addChild removeAllChildrenWithCleanup create" },
}
typechecks.checkTypes(types)
-- st.TMXMapInfo has no base: Ref's functions are not found on it.
check(typechecks.ownFunctions(st.TMXMapInfo) == typechecks.sorted("new setObjectGroups setTileSize initWithTMXFile "
    .. "getOrientation isStoringCharacters setLayers parseXMLFile getParentElement setTMXFileName parseXMLString "
    .. "getLayers getTilesets getParentGID setParentElement initWithXML setParentGID getLayerAttribs getTileSize "
    .. "getTileProperties getObjectGroups getTMXFileName setCurrentString setProperties setOrientation "
    .. "setTileProperties setMapSize setStoringCharacters getMapSize setTilesets getProperties getCurrentString "
    .. "setLayerAttribs create createWithXML"), "st.TMXMapInfo has its 35 functions")
local record = st.TMXMapInfo:new()
check(record.retain == nil and record.getReferenceCount == nil, "st.TMXMapInfo has no base: it cannot be retained")

-- ---- a 4 x 3 map of 8 x 8 tiles ----

local document = require("tmxdocument")

local map = st.TMXTiledMap:createWithXML(document, "")
check(map ~= nil, "the document makes a map")
scene:addChild(map)
local ms, ts = map:getMapSize(), map:getTileSize()
check(ms.width == 4 and ms.height == 3 and ts.width == 8 and ts.height == 8, "its sizes")
check(map:getMapOrientation() == 0, "orthogonal")
check(map:getProperty("music") == "cave" and map:getProperty("none") == nil, "a property, nil for a missing one")
local props = map:getProperties()
props.music = "changed"
check(map:getProperty("music") == "cave" and map:getProperties().music == "cave", "properties are copies")
map:setProperties({ music = "sea", level = 3 })
check(map:getProperty("music") == "sea" and tonumber(map:getProperty("level")) == 3, "setProperties replaces them")

local layer = map:getLayer("ground")
check(getmetatable(layer) == st.TMXLayer and map:getLayer("sky") == nil, "the layer, nil for a missing one")
local ls = layer:getLayerSize()
check(ls.width == 4 and ls.height == 3 and layer:getLayerName() == "ground", "the layer's size and name")
check(layer:getProperty("depth") == "two", "a layer property stays a string")
local tile = layer:getTileAt(v2(0, 0))
check(getmetatable(tile) == st.Sprite, "a filled cell gives its sprite")
check(layer:getTileAt(v2(2, 0)) == nil, "an empty cell gives nil")
local at = layer:getPositionAt(v2(1, 0))
check(at.x == 8 and at.y == 16, "cell (1, 0) stands at (8, 16)")
local rect = layer:getTileSet():getRectForGID(2)
check(rect.x == 8 and rect.y == 0 and rect.width == 8 and rect.height == 8, "GID 2 is (8, 0, 8, 8) of the tileset")
check(layer:getTileGIDAt(v2(1, 1)) == 1, "getTileGIDAt")

-- The flag bits travel as a signed 32-bit number: the horizontal flip is negative.
layer:setTileGID(2, v2(3, 2), -2147483648)
local gid, flags = layer:getTileGIDAt(v2(3, 2), 0)
check(gid == 2 and flags == -2147483648, "a flipped GID reads back with its negative flag")
layer:setTileGID(1, v2(2, 1))
check(layer:getTileGIDAt(v2(2, 1)) == 1, "setTileGID without flags")
layer:removeTileAt(v2(1, 1))
check(layer:getTileGIDAt(v2(1, 1)) == 0, "removeTileAt")

-- Cells outside the layer are refused (nil from the getters) and change nothing.
for _, cell in ipairs({ v2(4, 0), v2(0, 3), v2(-1, 0), v2(1e6, 1e6), v2(-1e6, 0), v2(0 / 0, 0), v2(0, 0 / 0) }) do
    check(typechecks.oneNil(layer:getTileAt(cell)), "getTileAt outside")
    check(count(layer:removeTileAt(cell)) == 0, "removeTileAt outside")
    check(count(layer:setTileGID(1, cell)) == 0 and count(layer:setTileGID(1, cell, 0)) == 0, "setTileGID outside")
    check(typechecks.oneNil(layer:getTileGIDAt(cell)), "getTileGIDAt outside")
end
-- The layer's data keeps its length: no size with more cells.
check(count(layer:setLayerSize(size(1e6, 1e6))) == 0 and layer:getLayerSize().width == 4, "a larger size is refused")
check(count(layer:setLayerSize(size(0 / 0, 1))) == 0 and count(layer:setLayerSize(size(2.5, 2))) == 0,
      "NaN and fractional sizes are refused")
layer:setTiles({ 2, 2, 2 })
check(layer:getTileGIDAt(v2(2, 0)) == 2 and layer:getTileGIDAt(v2(3, 2)) == 0, "setTiles: a short table, zeros after")
layer:setTiles({})
check(layer:getTileGIDAt(v2(0, 0)) == 2, "setTiles with an empty table changes nothing")
director:mainLoop()

layer:releaseMap()
check(typechecks.oneNil(layer:getTileAt(v2(0, 0))) and count(layer:setTileGID(1, v2(0, 0))) == 0 and
      count(layer:removeTileAt(v2(0, 0))) == 0 and typechecks.oneNil(layer:getTileGIDAt(v2(0, 0))),
      "every tile function after releaseMap is refused")
director:mainLoop()  -- the layer keeps drawing

-- The object group.
local group = map:getObjectGroup("things")
check(group and group:getGroupName() == "things" and map:getObjectGroup("none") == nil, "the object group")
check(group:getProperty("kind") == "markers", "its property")
local spawn = group:getObject("spawn")
check(spawn.x == 8 and spawn.y == 16, "the object spawn stands at (8, 16)")
local missing = group:getObject("nobody")
check(type(missing) == "table" and next(missing) == nil, "a missing object gives an empty table")
check(#group:getObjects() == 1 and #map:getObjectGroups() == 1, "one object in one group")

-- ---- the parser record ----

local info = st.TMXMapInfo:createWithXML(document, "")
local tileProps = info:getTileProperties()
check(type(tileProps["5"]) == "table" and tileProps["5"].solid == "yes", "tile properties under the key \"5\"")
check(#info:getLayers() == 1 and #info:getTilesets() == 1, "a layer record and a tileset")
check(map:getPropertiesForGID(5).solid == "yes" and map:getPropertiesForGID(6) == nil, "getPropertiesForGID")
check(info:getMapSize().width == 4 and info:getOrientation() == 0, "the record's attributes")
check(st.TMXMapInfo:create("missing.tmx") == nil and st.TMXTiledMap:create("missing.tmx") == nil,
      "a missing file gives nil")
check(st.TMXMapInfo:new():parseXMLString("<map") == false, "a broken document fails")

-- Arrays of records keep only records of the element class.
local records = st.TMXMapInfo:new()
records:setLayers({ st.TMXLayerInfo:new(), 5, "x", st.Node:create(), st.TMXTilesetInfo:new(), st.TMXLayerInfo:new() })
check(#records:getLayers() == 2, "setLayers keeps the layer records only")
records:setTilesets({ st.TMXLayerInfo:new(), st.TMXTilesetInfo:new(), {} })
check(#records:getTilesets() == 1, "setTilesets keeps the tilesets only")
map:setObjectGroups({ group, 1, st.TMXObjectGroup:new(), st.Sprite:create("green.png") })
check(#map:getObjectGroups() == 2, "setObjectGroups keeps the groups only")

-- A layer from the records; nil records and records another layer took are refused.
local li = info:getLayers()[1]
local tileset = info:getTilesets()[1]
check(typechecks.oneNil(st.TMXLayer:create(nil, li, info)) and typechecks.oneNil(st.TMXLayer:create(tileset, nil, info))
      and typechecks.oneNil(st.TMXLayer:create(tileset, li, nil)), "create with a nil record is refused: nil")
local built = st.TMXLayer:create(tileset, li, info)
check(getmetatable(built) == st.TMXLayer and built:getLayerSize().width == 4, "a layer made from the records")
check(typechecks.oneNil(st.TMXLayer:create(tileset, li, info)), "a layer record whose tiles a layer took is refused")
check(typechecks.oneNil(built:initWithTilesetInfo(tileset, st.TMXLayerInfo:new(), info)), "a layer is initialised once")
local fresh = st.TMXLayer:new()
check(typechecks.oneNil(fresh:initWithTilesetInfo(nil, st.TMXLayerInfo:new(), info)), "initWithTilesetInfo with a nil record")
check(fresh:initWithTilesetInfo(tileset, st.TMXLayerInfo:new(), info) == true, "initWithTilesetInfo")
check(count(built:setTileSet(nil)) == 0 and built:getTileSet() == tileset, "setTileSet(nil) is refused")

-- ---- an atlas tile map over a TGA picture ----

local atlasMap = st.TileMapAtlas:create("green.png", "map3x2.tga", 8, 8)
check(getmetatable(atlasMap) == st.TileMapAtlas, "an atlas map")
local cell = atlasMap:getTileAt(v2(1, 0))
check(cell.r == 2 and cell.g == 11 and cell.b == 21, "a cell's colour")
cell = atlasMap:getTileAt(v2(2, 1))
check(cell.r == 2 and cell.g == 14 and cell.b == 24, "another cell's colour")
atlasMap:setTile({ r = 3, g = 4, b = 5 }, v2(0, 0))
cell = atlasMap:getTileAt(v2(0, 0))
check(cell.r == 3 and cell.g == 4 and cell.b == 5, "setTile")
for _, where in ipairs({ v2(3, 0), v2(0, 2), v2(-1, 0), v2(1e6, -1e6), v2(0 / 0, 0) }) do
    check(typechecks.oneNil(atlasMap:getTileAt(where)) and count(atlasMap:setTile({ r = 1, g = 1, b = 1 }, where)) == 0,
          "cells outside the map are refused")
end
scene:addChild(atlasMap)
director:mainLoop()
atlasMap:releaseMap()
check(typechecks.oneNil(atlasMap:getTileAt(v2(0, 0))) and count(atlasMap:setTile({ r = 1, g = 1, b = 1 }, v2(0, 0))) == 0,
      "tile functions after releaseMap are refused")
director:mainLoop()
local byNew = st.TileMapAtlas:new()
check(byNew:initWithTileFile("green.png", "map3x2.tga", 8, 8) == true, "initWithTileFile")
check(st.TileMapAtlas:new():initWithTileFile("green.png", "missing.tga", 8, 8) == false, "a missing map fails")

-- ---- parallax ----

local parallax = st.ParallaxNode:create()
local child = st.Node:create()
check(count(parallax:addChild(child)) == 0 and count(parallax:addChild(child, 1)) == 0 and
      count(parallax:addChild(child, 1, 2)) == 0 and parallax:getChildrenCount() == 0, "the shorter forms are hidden")
check(count(parallax:addChild(nil, 1, v2(1, 1), v2(0, 0))) == 0 and parallax:getChildrenCount() == 0,
      "a nil child is refused")
parallax:addChild(child, 1, v2(0.5, 2), v2(10, 20))
scene:addChild(parallax)
parallax:setPosition(v2(100, 40))
director:mainLoop()
local px, py = child:getPosition()
-- p x ratio - p + offset, as the node's position moves it.
check(math.abs(px - (100 * 0.5 - 100 + 10)) < 1e-4 and math.abs(py - (40 * 2 - 40 + 20)) < 1e-4,
      "a parallax child stands at p x ratio - p + offset")
parallax:removeAllChildrenWithCleanup(true)
check(parallax:getChildrenCount() == 0, "removeAllChildrenWithCleanup")

-- ---- selves that are not live objects of the class ----

local static = { new = true, create = true, createWithXML = true }
local selves = { 5, "x", {}, true, st.Node:create(), st.Sprite:create("green.png"), map, layer, group, info, atlasMap,
                 parallax }
typechecks.checkForeignSelves({ "TileMapAtlas", "TMXTilesetInfo", "TMXTiledMap", "TMXObjectGroup", "TMXLayer",
                                "TMXLayerInfo", "TMXMapInfo", "ParallaxNode" }, selves, static, { 1, 2 })

io.write("tilemaps ok\n")
