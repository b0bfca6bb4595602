-- Grid effects, grids and the special nodes: each type's own functions and base, the
-- effects on a running node grid, the tile functions outside a running effect, grids made
-- by new and never initialised, clipping nodes, progress timers and motion streaks, and
-- calls whose self is not a live object of the class. Run in a 480 x 320 headless view with
-- tests/fixtures/scripting/st as the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director, scene = typechecks.startScene()
local count = typechecks.count
local function near(a, b) return math.abs(a - b) < 1e-4 end
local function v2(x, y) return { x = x, y = y } end
local function size(w, h) return { width = w, height = h } end


-- ---- each type: its own functions and its base ----

local C = "create"
local A = "getAmplitudeRate setAmplitude setAmplitudeRate getAmplitude create"
local types = {
    { "GridAction", "ActionInterval", "getGrid reverse" },
    { "Grid3DAction", "GridAction", "getGrid" },
    { "TiledGrid3DAction", "GridAction", "getGrid" },
    { "StopGrid", "ActionInstant", C }, { "ReuseGrid", "ActionInstant", C },
    { "Waves3D", "Grid3DAction", A }, { "FlipX3D", "Grid3DAction", C }, { "FlipY3D", "FlipX3D", C },
    { "Lens3D", "Grid3DAction", "setPosition setConcave setLensEffect getPosition getLensEffect create" },
    { "Ripple3D", "Grid3DAction", A .. " setPosition getPosition" },
    { "Shaky3D", "Grid3DAction", C }, { "Liquid", "Grid3DAction", A }, { "Waves", "Grid3DAction", A },
    { "Twirl", "Grid3DAction", A .. " setPosition getPosition" }, { "PageTurn3D", "Grid3DAction", C },
    { "ProgressTo", "ActionInterval", C }, { "ProgressFromTo", "ActionInterval", C },
    { "ShakyTiles3D", "TiledGrid3DAction", C }, { "ShatteredTiles3D", "TiledGrid3DAction", C },
    { "ShuffleTiles", "TiledGrid3DAction", "getDelta create" },
    { "FadeOutTRTiles", "TiledGrid3DAction", "turnOnTile turnOffTile transformTile testFunc create" },
    { "FadeOutBLTiles", "FadeOutTRTiles", C },
    { "FadeOutUpTiles", "FadeOutTRTiles", "transformTile create" },
    { "FadeOutDownTiles", "FadeOutUpTiles", C },
    { "TurnOffTiles", "TiledGrid3DAction", "turnOnTile turnOffTile create" },
    { "WavesTiles3D", "TiledGrid3DAction", A }, { "JumpTiles3D", "TiledGrid3DAction", A },
    { "SplitRows", "TiledGrid3DAction", C }, { "SplitCols", "TiledGrid3DAction", C },
    { "ActionTween", "ActionInterval", C },
    { "GridBase", "Ref", "setGridSize calculateVertexPoints afterDraw beforeDraw isTextureFlipped getGridSize getStep "
        .. "set2DProjection setStep setTextureFlipped blit setActive getReuseGrid initWithSize setReuseGrid isActive "
        .. "reuse create" },
    { "TiledGrid3D", "GridBase", "new create" }, { "Grid3D", "GridBase", "new create" },
    { "ClippingNode", "Node", "isInverted setInverted setStencil getAlphaThreshold getStencil setAlphaThreshold create" },
    { "NodeGrid", "Node", "setTarget getGrid setGrid create" },
    { "ProgressTimer", "Node", "isReverseDirection setBarChangeRate getPercentage setSprite getType getSprite "
        .. "setMidpoint getBarChangeRate setReverseDirection getMidpoint setPercentage setType create" },
    { "MotionStreak", "Node", "reset setTexture getTexture tintWithColor setStartingPositionInitialized "
        .. "isStartingPositionInitialized isFastMode setFastMode create setBlendFunc" },
}
check(#types == 37, "37 script types, not " .. #types)
typechecks.checkTypes(types)

-- ---- creates, amplitudes ----

local waves = st.Waves3D:create(2, size(15, 10), 5, 40)
check(tolua.type(waves) == "st.Waves3D", "Waves3D")
check(waves:getAmplitude() == 40 and waves:getAmplitudeRate() == 1, "amplitude 40, rate 1")
local amplified = {
    waves, st.Ripple3D:create(1, size(4, 4), v2(5, 5), 10, 2, 3), st.Liquid:create(1, size(4, 4), 2, 3),
    st.Waves:create(1, size(4, 4), 2, 3, true, false), st.Twirl:create(1, size(4, 4), v2(1, 1), 2, 3),
    st.WavesTiles3D:create(1, size(4, 4), 2, 3), st.JumpTiles3D:create(1, size(4, 4), 2, 3),
}
for _, effect in ipairs(amplified) do
    effect:setAmplitudeRate(0.5)
    effect:setAmplitude(7)
    check(effect:getAmplitudeRate() == 0.5 and effect:getAmplitude() == 7, tolua.type(effect) .. " amplitude")
end

local creates = {
    { "FlipX3D", { 1 } }, { "FlipY3D", { 1 } }, { "Lens3D", { 1, size(4, 4), v2(1, 1), 5 } },
    { "Shaky3D", { 1, size(4, 4), 2, true } }, { "PageTurn3D", { 1, size(4, 4) } },
    { "ProgressTo", { 1, 50 } }, { "ProgressFromTo", { 1, 10, 90 } },
    { "ShakyTiles3D", { 1, size(4, 4), 2, false } }, { "ShatteredTiles3D", { 1, size(4, 4), 2, true } },
    { "ShuffleTiles", { 1, size(4, 4), 3 } }, { "FadeOutTRTiles", { 1, size(4, 4) } },
    { "FadeOutBLTiles", { 1, size(4, 4) } }, { "FadeOutUpTiles", { 1, size(4, 4) } },
    { "FadeOutDownTiles", { 1, size(4, 4) } }, { "TurnOffTiles", { 1, size(4, 4) } },
    { "TurnOffTiles", { 1, size(4, 4), 9 } }, { "SplitRows", { 1, 3 } }, { "SplitCols", { 1, 3 } },
    { "ActionTween", { 1, "width", 0, 10 } }, { "StopGrid", {} }, { "ReuseGrid", { 2.7 } },
}
for _, c in ipairs(creates) do
    local made = st[c[1]]:create(unpack(c[2]))
    check(tolua.type(made) == "st." .. c[1], c[1] .. " creates its own type")
    local args = { unpack(c[2]) }
    args[#args + 1] = 1
    if c[1] ~= "TurnOffTiles" or #args ~= 3 then
        check(count(st[c[1]]:create(unpack(args))) == 0, c[1] .. " with one argument too many")
    end
end
check(count(st.TurnOffTiles:create(1)) == 0 and count(st.TurnOffTiles:create(1, size(4, 4), 1, 1)) == 0,
      "TurnOffTiles takes two or three arguments")

local lens = st.Lens3D:create(1, size(4, 4), v2(1, 1), 5)
lens:setPosition(v2(20, 30))
lens:setLensEffect(0.25)
lens:setConcave(true)
check(lens:getPosition().x == 20 and lens:getPosition().y == 30 and lens:getLensEffect() == 0.25, "lens accessors")
local twirl = amplified[5]
twirl:setPosition(v2(3, 4))
check(twirl:getPosition().y == 4, "the twirl's centre")

-- getGrid answers through the action's own class, a new grid on each call.
local first, second = waves:getGrid(), waves:getGrid()
check(tolua.type(first) == "st.Grid3D" and not rawequal(first, second), "a new Grid3D on each call")
check(first:getGridSize().width == 15 and first:getGridSize().height == 10, "of the action's size")
check(tolua.type(st.FadeOutTRTiles:create(1, size(3, 2)):getGrid()) == "st.TiledGrid3D", "a tile grid")

-- testFunc: the fade's own test, reached through one function.
local testFunc = st.FadeOutTRTiles.testFunc
local expected = { FadeOutTRTiles = (2 / 4) ^ 6, FadeOutBLTiles = (4 / 2) ^ 6, FadeOutUpTiles = (1 / 2) ^ 6,
                   FadeOutDownTiles = (2 / 1) ^ 6 }
for name, value in pairs(expected) do
    local fade = st[name]:create(1, size(4, 4))
    local got = testFunc(fade, size(1, 1), 0.5)
    check(near(got, value), name .. " testFunc gives " .. value .. ", not " .. tostring(got))
end

-- ---- effects on a running node grid ----

local holder = st.NodeGrid:create()
holder:addChild(st.Sprite:create("sheet.png"))
scene:addChild(holder)
check(holder:getGrid() == nil, "no grid before an effect")
holder:runAction(st.Waves3D:create(5, size(8, 6), 2, 10))
director:mainLoop()
local grid = holder:getGrid()
check(tolua.type(grid) == "st.Grid3D" and grid:isActive(), "a running vertex effect sets an active Grid3D")
check(grid:getGridSize().width == 8 and grid:getGridSize().height == 6, "of the effect's size")
holder:stopAllActions()
holder:runAction(st.StopGrid:create())
director:mainLoop()
check(not holder:getGrid():isActive(), "StopGrid ends it")
holder:stopAllActions()

-- Tile functions: refused on an effect not started, or outside its grid (getDelta gives nil).
local shuffle = st.ShuffleTiles:create(5, size(4, 4), 11)
check(typechecks.oneNil(shuffle:getDelta(size(0, 0))), "getDelta before the start")
local fade = st.FadeOutTRTiles:create(5, size(4, 4))
local turnOff = st.TurnOffTiles:create(5, size(4, 4), 3)
local up = st.FadeOutUpTiles:create(5, size(4, 4))
local tileCalls = {
    function(p) return fade:turnOnTile(p) end, function(p) return fade:turnOffTile(p) end,
    function(p) return fade:transformTile(p, 0.5) end, function(p) return up:transformTile(p, 0.5) end,
    function(p) return turnOff:turnOnTile(p) end, function(p) return turnOff:turnOffTile(p) end,
}
for i, call in ipairs(tileCalls) do
    check(count(call(v2(1, 1))) == 0, "tile call " .. i .. " before the start")
end

local tiles = st.NodeGrid:create()
tiles:addChild(st.Sprite:create("sheet.png"))
scene:addChild(tiles)
tiles:runAction(shuffle)
director:mainLoop()
check(tolua.type(tiles:getGrid()) == "st.TiledGrid3D", "a tile effect sets a TiledGrid3D")
local seen = {}
for col = 0, 3 do
    for row = 0, 3 do
        local d = shuffle:getDelta(size(col, row))
        local x, y = col + d.width, row + d.height
        check(x >= 0 and x < 4 and y >= 0 and y < 4, "a delta stays on the grid")
        seen[x * 4 + y] = true
    end
end
local cells = 0
for _ in pairs(seen) do cells = cells + 1 end
check(cells == 16, "the sixteen tiles move onto sixteen distinct cells, not " .. cells)
for _, p in ipairs({ size(4, 0), size(0, 4), size(-1, 0), size(1e6, -1e6), size(-1e6, 1e6), size(0 / 0, 0) }) do
    check(typechecks.oneNil(shuffle:getDelta(p)), "getDelta outside the grid")
end
tiles:stopAllActions()
-- The stopped effect is gone with the action manager's reference: no self, nothing.
check(count(shuffle:getDelta(size(0, 0))) == 0, "getDelta after the stop")

for _, effect in ipairs({ fade, turnOff, up }) do
    tiles:runAction(effect)
    director:mainLoop()
    for i, call in ipairs(tileCalls) do
        for _, p in ipairs({ v2(4, 0), v2(-1, 2), v2(1e6, 1e6), v2(-1e6, -1e6) }) do
            check(count(call(p)) == 0, "tile call " .. i .. " outside the grid")
        end
        call(v2(1, 1))
    end
    tiles:stopAllActions()
end
director:mainLoop()

-- ---- grids ----

check(tolua.type(st.Grid3D:create(size(3, 3))) == "st.Grid3D", "Grid3D create")
check(tolua.type(st.TiledGrid3D:create(size(3, 3))) == "st.TiledGrid3D", "TiledGrid3D create")
local plain = st.GridBase:create(size(3, 3))
check(tolua.type(plain) == "st.GridBase", "GridBase create")
local texture = st.Sprite:create("sheet.png"):getTexture()
local flipped = st.Grid3D:create(size(2, 2), texture, true)
check(flipped:isTextureFlipped(), "the three-argument create")
check(count(st.Grid3D:create(size(2, 2), texture)) == 0, "create with two arguments matches nothing")
check(count(plain:initWithSize(size(2, 2), texture)) == 0, "initWithSize with two arguments matches nothing")
local step = plain:getStep()
plain:setGridSize(size(7, 5))
check(plain:getGridSize().width == 7 and plain:getGridSize().height == 5, "setGridSize reads back")
check(plain:getStep().x == step.x and plain:getStep().y == step.y, "setGridSize leaves the step")
plain:setStep(v2(3, 4))
check(plain:getStep().x == 3 and plain:getStep().y == 4, "setStep reads back")
plain:setReuseGrid(3)
check(plain:getReuseGrid() == 3, "setReuseGrid reads back")
plain:setTextureFlipped(true)
check(plain:isTextureFlipped(), "setTextureFlipped reads back")
plain:setActive(true)
check(plain:isActive(), "setActive reads back")
plain:setActive(false)
plain:blit()
plain:reuse()

-- A probe drawn last in each frame reads the pixels asked for.
local GL_RGBA, GL_UNSIGNED_BYTE = 0x1908, 0x1401
local asked, seen = {}, {}
local probe = st.GLNode:create()
probe:registerScriptDrawHandler(function()
    for _, p in ipairs(asked) do
        seen[p[1] .. "," .. p[2]] = table.concat(gl.readPixels(p[1], p[2], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4), ",")
    end
end)
scene:addChild(probe, 1000)
asked = { { 310, 210 } }
local function pixelAt(x, y) return seen[x .. "," .. y] end

-- A grid made by new has nothing to draw with: its drawing functions do nothing, and a
-- node grid holding it, active, draws its frames without it.
for _, class in ipairs({ st.Grid3D, st.TiledGrid3D }) do
    local bare = class:new()
    check(tolua.type(bare) == tolua.type(class:create(size(1, 1))), "new makes its own class")
    bare:setGridSize(size(4, 4))
    bare:setActive(true)
    for _, name in ipairs({ "blit", "reuse", "beforeDraw", "calculateVertexPoints", "set2DProjection" }) do
        check(count(bare[name](bare)) == 0, name .. " on a grid never initialised")
    end
    check(count(bare:afterDraw(holder)) == 0, "afterDraw on a grid never initialised")
    local shown = st.NodeGrid:create()
    local patch = st.DrawNode:create()
    patch:drawDot(v2(310, 210), 8, { r = 1, g = 0, b = 0, a = 1 })
    shown:addChild(patch)
    shown:setGrid(bare)
    scene:addChild(shown)
    director:mainLoop()
    check(pixelAt(310, 210) == "255,0,0,255", "the frame draws the node grid's children: " .. tostring(pixelAt(310, 210)))
    check(rawequal(shown:getGrid(), bare) and bare:isActive(), "the node grid keeps the grid")
    check(bare:initWithSize(size(2, 2)) == true and not bare:isActive(), "initWithSize prepares it")
    director:mainLoop()
    shown:removeFromParent()
end

-- ---- special nodes ----

local clip = st.ClippingNode:create()
check(clip:getStencil() == nil, "a clipping node without stencil")
clip:addChild(st.Sprite:create("sheet.png"))
scene:addChild(clip)
director:mainLoop()
local stencil = st.Sprite:create("sheet.png")
local stencilled = st.ClippingNode:create(stencil)
check(rawequal(stencilled:getStencil(), stencil), "the stencil given")
stencilled:setInverted(true)
stencilled:setAlphaThreshold(0.25)
check(stencilled:isInverted() and stencilled:getAlphaThreshold() == 0.25, "clipping accessors")
stencilled:setStencil(nil)
check(stencilled:getStencil() == nil, "setStencil(nil)")

local target = st.Node:create()
local nodeGrid = st.NodeGrid:create()
nodeGrid:setTarget(target)
local own = st.Grid3D:create(size(2, 2))
nodeGrid:setGrid(own)
check(rawequal(nodeGrid:getGrid(), own), "setGrid reads back")

local timer = st.ProgressTimer:create(st.Sprite:create("sheet.png"))
check(tolua.type(timer:getSprite()) == "st.Sprite", "the timer's sprite")
for _, c in ipairs({ { 50, 50 }, { -5, 0 }, { 150, 100 } }) do
    timer:setPercentage(c[1])
    check(timer:getPercentage() == c[2], "percentage " .. c[1] .. " reads " .. c[2])
end
timer:setType(1)
check(timer:getType() == 1, "bar type")
timer:setReverseDirection(true)
check(timer:isReverseDirection(), "the reverse flag reads back at once")
timer:setMidpoint(v2(0, 1))
timer:setBarChangeRate(v2(1, 0))
check(timer:getMidpoint().y == 1 and timer:getBarChangeRate().x == 1, "midpoint and bar change rate")
local bare = st.ProgressTimer:create(nil)
check(bare:getSprite() == nil, "a timer without sprite")
bare:setPercentage(40)
scene:addChild(bare)
scene:addChild(timer)

local streak = st.MotionStreak:create(1, 2, 8, { r = 255, g = 0, b = 0 }, texture)
check(rawequal(streak:getTexture(), texture), "the texture form")
local byName = st.MotionStreak:create(1, 2, 8, { r = 255, g = 0, b = 0 }, "sheet.png")
check(rawequal(byName:getTexture(), texture), "the file form takes the cached texture")
local untextured = st.MotionStreak:create(1, 2, 8, { r = 255, g = 0, b = 0 }, nil)
check(untextured:getTexture() == nil, "a streak without texture")
streak:setFastMode(true)
streak:setStartingPositionInitialized(true)
check(streak:isFastMode() and streak:isStartingPositionInitialized(), "streak flags")
streak:tintWithColor({ r = 1, g = 2, b = 3 })
streak:reset()
untextured:setPosition(10, 10)
scene:addChild(untextured)
director:mainLoop()
untextured:setPosition(40, 40)
director:mainLoop()

-- ---- selves that are not live objects of the class ----

local handWritten = { create = true, new = true, reverse = true, setBlendFunc = true }
local selves = { 5, "x", {}, true, st.Node:create(), st.DelayTime:create(1), st.Show:create(), timer, clip,
                 st.Waves3D:create(1, size(2, 2), 1, 1), st.FadeOutTRTiles:create(1, size(2, 2)), own, nodeGrid }
local names = {}
for i, entry in ipairs(types) do names[i] = entry[1] end
typechecks.checkForeignSelves(names, selves, handWritten, { v2(1, 1), 2, 3 })
check(count(testFunc(timer, size(1, 1), 0.5)) == 0, "testFunc with a foreign self")

io.write("grid effects ok\n")
