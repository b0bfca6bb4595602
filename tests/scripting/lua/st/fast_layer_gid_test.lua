-- The fast layer's cell query from scripts: the gid alone, the gid with the flag bits of
-- a flipped tile (the placeholder given is overwritten), cells outside the layer, forms
-- that do not convert, and a self that is no layer.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

typechecks.startScene()
local count = typechecks.count
local function v2(x, y) return { x = x, y = y } end

local map = stexp.TMXTiledMap:createWithXML(require("tmxdocument"), "")
local layer = map:getLayer("ground")
local plain = layer:getTileGIDAt(v2(0, 0))
check(plain > 0, "a filled cell has a gid")

layer:setTileGID(2, v2(2, 2), -2147483648)  -- flipped horizontally
local gid, flags = layer:getTileGIDAt(v2(2, 2))
check(gid == 2 and flags == 0, "without a flags argument: the gid and 0, not " .. tostring(flags))
gid, flags = layer:getTileGIDAt(v2(2, 2), 12345)
check(gid == 2 and flags == -2147483648, "with one: the flag bits, not the number given: " .. tostring(flags))
gid, flags = layer:getTileGIDAt(v2(0, 0), 7)
check(gid == plain and flags == 0, "an unflipped tile has no flag bits")

for _, cell in ipairs({ v2(-1, 0), v2(0, -1), v2(4, 0), v2(0, 3), v2(1e12, 1e12) }) do
    local g, f = layer:getTileGIDAt(cell, 1)
    check(g == 0 and f == 0, ("cell (%g, %g) outside the layer: 0, 0"):format(cell.x, cell.y))
end

check(count(layer:getTileGIDAt()) == 0, "no position: no results")
check(count(layer:getTileGIDAt(5)) == 0, "a position that does not convert: no results")
check(count(layer:getTileGIDAt(v2(0, 0), "x")) == 0, "flags that do not convert: no results")
check(count(layer:getTileGIDAt(v2(0, 0), 1, 2)) == 0, "too many values: no results")

local ok, message = pcall(stexp.TMXLayer.getTileGIDAt, st.Node:create(), v2(0, 0))
check(not ok and message:find("getTileGIDAt", 1, true), "a node that is no fast layer: " .. tostring(message))
ok = pcall(stexp.TMXLayer.getTileGIDAt, nil, v2(0, 0))
check(not ok, "nil self is an error")
io.write("fast layer gid: passed\n")
