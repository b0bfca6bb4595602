-- The bundled game comes alive through script callbacks: the hero walks to a touched
-- point (layer touch function and per-frame update), a touched crate jumps and scores
-- (physics body, "stui" label), the button drops a crate (widget listener), every touch
-- plays the tap (audio on OpenAL's null output), the stars twinkle (scheduler entry), and
-- leaving the scene stops the twinkling (node event). The view is the game's own size,
-- 960 x 640 pixels (touches are in view pixels, y down).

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
local NO_SOUND = 0xFEEDBAB  -- the effect id of a sound that did not play
check(type(game.lastSound) == "number" and game.lastSound ~= NO_SOUND, "the touch played the tap: " .. tostring(game.lastSound))

-- The crates have fallen and rest; a touch on one knocks it up and scores a point.
local function crates()
    local list = {}
    for _, child in ipairs(scene:getChildren()) do
        if child:getName() == "crate" then list[#list + 1] = child end
    end
    return list
end
local crate = crates()[1]
check(crate ~= nil and crate:getPhysicsBody() ~= nil, "the crates have bodies")
-- The first crate lands on the ledge (its top is at 224) and stays there.
local restY
for _ = 1, 500 do
    local y = crate:getPositionY()
    frames(10)
    if math.abs(crate:getPositionY() - y) < 0.5 then
        restY = crate:getPositionY()
        break
    end
end
check(restY ~= nil and math.abs(restY - 240) < 2, "the crate rests on the ledge: " .. crate:getPositionY())
local score = scene:getChildByName("ui"):getChildByName("score")
check(score:getString() == "0" and game.score == 0, "no score before: " .. score:getString())
game.lastSound = nil
stagelua.touch("began", 2, crate:getPositionX(), size.height - restY)
stagelua.touch("ended", 2, crate:getPositionX(), size.height - restY)
check(game.score == 1 and score:getString() == "1", "the touched crate scores: " .. score:getString())
check(type(game.lastSound) == "number" and game.lastSound ~= NO_SOUND, "the crate's touch played the tap")
-- Each frame is a sixtieth of a second of the game's time: give the jump a few frames.
for _ = 1, 100 do
    if crate:getPositionY() > restY + 5 then break end
    frames(1)
end
check(crate:getPositionY() > restY + 5, "the touched crate jumps: " .. restY .. " -> " .. crate:getPositionY())
check(hero:getPositionX() == previous, "the hero stays put when a crate is touched")

-- The button drops one more crate from the sky.
local before = #crates()
local button = scene:getChildByName("ui"):getChildByName("drop")
local bx, by = button:getPositionX(), size.height - button:getPositionY()
game.lastSound = nil
stagelua.touch("began", 3, bx, by)
stagelua.touch("ended", 3, bx, by)
check(#crates() == before + 1, "the button drops a crate: " .. before .. " -> " .. #crates())
check(type(game.lastSound) == "number" and game.lastSound ~= NO_SOUND, "the button played the tap")

-- The stars twinkle: some star's size changes within a few twinkles.
local stars, initial = {}, {}
for i = 1, 40 do
    stars[i] = scene:getChildByName("star" .. i)
    initial[i] = stars[i]:getScale()
end
local twinkled = false
for _ = 1, 300 do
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
local live = liveIds()
director:replaceScene(st.Scene:create())
frames(3)
check(liveIds() < live - 2, "the game's functions go with its scene: " .. live .. " -> " .. liveIds())
io.write("game input ok\n")
