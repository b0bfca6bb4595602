-- Refused calls: a call whose arguments convert but which the binding refuses (a cell
-- outside a layer, an index outside a list, nil for an object the engine needs) gives
-- exactly one nil when the function has a result and nothing when it has none. Calls
-- whose arguments match no form, or whose self is no live object, still give nothing.
-- Run in a headless view with tests/fixtures/scripting/st as the resource folder.

local check = require("checks").check
local typechecks = require("typechecks")

typechecks.startScene()
local function v2(x, y) return { x = x, y = y } end
local function size(w, h) return { width = w, height = h } end
local function pack(...) return { n = select("#", ...), ... } end

local document = require("tmxdocument")
local layer = st.TMXTiledMap:createWithXML(document, ""):getLayer("ground")
local fastLayer = stexp.TMXTiledMap:createWithXML(document, ""):getLayer("ground")
check(layer ~= nil and fastLayer ~= nil, "the document's layer, in both kinds of map")
local box = st.PhysicsShapeBox:create(size(4, 6))

-- Lists of one entry each: indexes 1 and past are outside.
local bone = sted.BoneData:create()
bone:addDisplayData(sted.SpriteDisplayData:create())
local track = sted.MovementBoneData:create()
track:addFrameData(sted.FrameData:create())
local texture = sted.TextureData:create()
texture:addContourData(sted.ContourData:create())

-- Each case: what is called, the call, and what it gives: "nil" (one nil), "none" (no
-- value) or "value" (one value that is not nil).
local cases = {
    -- Refused by a condition on the arguments.
    { "PhysicsShapeBox:getPoint(4)", function() return box:getPoint(4) end, "nil" },
    { "PhysicsShapeBox:getPoint(-1)", function() return box:getPoint(-1) end, "nil" },
    { "TMXLayer:getTileAt outside", function() return layer:getTileAt(v2(4, 0)) end, "nil" },
    { "TMXLayer:getTileAt on a layer from new", function() return st.TMXLayer:new():getTileAt(v2(0, 0)) end, "nil" },
    { "stexp.TMXLayer:getPositionAt outside", function() return fastLayer:getPositionAt(v2(0, 3)) end, "nil" },
    { "TMXLayer:getTileGIDAt outside", function() return layer:getTileGIDAt(v2(9, 9)) end, "nil" },
    { "stexp.TMXLayer:getTileAt outside", function() return fastLayer:getTileAt(v2(-1, 0)) end, "nil" },
    { "stexp.TMXLayer:getTileAt on a layer from new", function() return stexp.TMXLayer:new():getTileAt(v2(0, 0)) end,
      "nil" },
    { "BoneData:getDisplayData(5)", function() return bone:getDisplayData(5) end, "nil" },
    { "MovementBoneData:getFrameData(3)", function() return track:getFrameData(3) end, "nil" },
    { "TextureData:getContourData(1)", function() return texture:getContourData(1) end, "nil" },
    { "GLView:createWithRect too large", function()
        return st.GLView:createWithRect("huge", { x = 0, y = 0, width = 1e6, height = 1e6 })
    end, "nil" },
    -- Refused: nil for an object the engine needs.
    { "Animate3D:create(nil)", function() return st.Animate3D:create(nil) end, "nil" },
    { "Node:convertTouchToNodeSpace(nil)", function() return st.Node:create():convertTouchToNodeSpace(nil) end, "nil" },
    { "TMXLayer:create(nil, nil, nil)", function() return st.TMXLayer:create(nil, nil, nil) end, "nil" },
    { "EaseBezierAction:create(nil)", function() return st.EaseBezierAction:create(nil) end, "nil" },
    { "EventListenerPhysicsContactWithGroup:hitTest(nil, nil)", function()
        return st.EventListenerPhysicsContactWithGroup:create(1):hitTest(nil, nil)
    end, "nil" },
    -- Refused functions without a result.
    { "TMXLayer:removeTileAt outside", function() return layer:removeTileAt(v2(4, 0)) end, "none" },
    { "TMXLayer:setTileGID outside", function() return layer:setTileGID(1, v2(0, 3)) end, "none" },
    { "stexp.TMXLayer:setupTileSprite(nil, ...)", function() return fastLayer:setupTileSprite(nil, v2(0, 0), 1) end,
      "none" },
    -- Let through: the engine's result.
    { "PhysicsShapeBox:getPoint(0)", function() return box:getPoint(0) end, "value" },
    { "TMXLayer:getTileAt inside", function() return layer:getTileAt(v2(0, 0)) end, "value" },
    { "BoneData:getDisplayData(0)", function() return bone:getDisplayData(0) end, "value" },
    -- Matching no form: nothing, refused or not.
    { "PhysicsShapeBox:getPoint()", function() return box:getPoint() end, "none" },
    { "PhysicsShapeBox:getPoint(text)", function() return box:getPoint("four") end, "none" },
    { "PhysicsShapeBox:getPoint(4, 5)", function() return box:getPoint(4, 5) end, "none" },
    { "Animate3D:create(text)", function() return st.Animate3D:create("animation") end, "none" },
    { "EventListenerPhysicsContactWithGroup:hitTest(nil, text)", function()
        return st.EventListenerPhysicsContactWithGroup:create(1):hitTest(nil, "shape")
    end, "none" },
    -- Self that is no live object of the class: nothing.
    { "TMXLayer.getTileAt on a node", function() return st.TMXLayer.getTileAt(st.Node:create(), v2(4, 0)) end, "none" },
    { "BoneData.getDisplayData on nil", function() return sted.BoneData.getDisplayData(nil, 5) end, "none" },
}

for _, c in ipairs(cases) do
    local name, call, expected = c[1], c[2], c[3]
    local ok, results = pcall(function() return pack(call()) end)
    check(ok, name .. " raised " .. tostring(results))
    local got = results.n == 0 and "none" or (results.n == 1 and (results[1] == nil and "nil" or "value"))
        or (results.n .. " values")
    check(got == expected, name .. " gives " .. tostring(got) .. ", not " .. expected)
end

-- A refused call changes nothing: the cell refused above still holds its tile.
check(layer:getTileAt(v2(0, 0)) ~= nil and layer:getTileGIDAt(v2(0, 0)) ~= 0, "the layer is unchanged")

io.write("refused calls: ", #cases, " cases\n")
