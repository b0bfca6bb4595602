-- The bundled game comes alive through script callbacks: the hero walks to a touched
-- point (layer touch function and per-frame update), the stars twinkle (scheduler entry),
-- and leaving the scene stops the twinkling (node event).

local function check(condition, message)
    if not condition then error(message, 2) end
end

local gameDir = arg[0]:match("^(.*/)") .. "../../../../game/"
st.FileUtils:getInstance():addSearchPath(gameDir)
local handler = __G__TRACKBACK__
dofile(gameDir .. "src/main.lua")
__G__TRACKBACK__ = handler  -- the game installs its own; failures here must reach stagelua's

local director = st.Director:getInstance()
local function frames(n)
    for _ = 1, n do director:mainLoop() end
end
frames(2)
local scene = director:getRunningScene()
check(scene ~= nil, "the game's scene runs")
local hero = scene:getChildByName("hero")
check(hero ~= nil, "the hero is there")
local size = director:getVisibleSize()
local startX = hero:getPositionX()
check(math.abs(startX - size.width / 2) < 1e-3, "the hero starts in the middle")
frames(3)
check(hero:getPositionX() == startX, "the hero stands still without a touch")

-- A touch on the left: the hero walks there and stops.
stagelua.touch("began", 1, 40, 100)
stagelua.touch("ended", 1, 40, 100)
frames(2)
local walked = hero:getPositionX()
check(walked < startX, "the hero walks towards the touch: " .. walked)
-- It arrives and stands still there (the touch is in view pixels, the hero in points:
-- allow a pixel).
local previous
for _ = 1, 5000 do
    previous = hero:getPositionX()
    frames(1)
    if hero:getPositionX() == previous then break end
end
check(hero:getPositionX() == previous and math.abs(previous - 40) < 1, "the hero stops at the touch: " .. previous)

-- The stars twinkle: some star's size changes within a few twinkles.
local socket = require("socket")
local stars, initial = {}, {}
for i = 1, 40 do
    stars[i] = scene:getChildByName("star" .. i)
    initial[i] = stars[i]:getScale()
end
local twinkled = false
for _ = 1, 300 do
    socket.sleep(0.01)
    frames(1)
    for i, star in ipairs(stars) do
        if star:getScale() ~= initial[i] then twinkled = true end
    end
    if twinkled then break end
end
check(twinkled, "the stars twinkle")

-- Leaving the scene stops the twinkling: its scheduler entry is released.
local function liveIds()
    local n = 0
    for _ in pairs(debug.getregistry()["toluafix_refid_function_mapping"]) do n = n + 1 end
    return n
end
local before = liveIds()
director:replaceScene(st.Scene:create())
frames(3)
check(liveIds() < before - 2, "the game's functions go with its scene: " .. before .. " -> " .. liveIds())
io.write("game input ok\n")
