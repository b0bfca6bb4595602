-- The bundled game's start script: reports what the host offers, then builds and runs
-- its scene through module "st": an evening sky with twinkling stars over a strip of
-- grass, and the hero on it, who walks to wherever the player touches.

-- Errors of every call into scripts end up here.
function __G__TRACKBACK__(message)
    io.write("main.lua: script error: ", tostring(message), "\n", debug.traceback("", 2), "\n")
    io.flush()
    return message
end

local function say(...)
    io.write("main.lua: ", ...)
    io.write("\n")
    io.flush()
end

-- The scene, or nil and the reason when module "st" cannot build one.
local function buildScene()
    if type(st) ~= "table" or not (st.Scene and st.Scene.create and st.Sprite and st.Sprite.create) then
        return nil, 'module "st" has no scenes or sprites'
    end
    local director = st.Director:getInstance()
    local size = director:getVisibleSize()
    local origin = director:getVisibleOrigin()
    local scene = st.Scene:create()

    -- Sprites are centred on their positions: the 4x64 gradient fills the view when scaled.
    local sky = st.Sprite:create("res/sky.png")
    if not sky then return nil, "cannot load res/sky.png" end
    sky:setScale(size.width / 4, size.height / 64)
    sky:setPosition(origin.x + size.width / 2, origin.y + size.height / 2)
    scene:addChild(sky, -1)

    -- Stars at fixed places (the same picture every run), dimmer the lower they are.
    math.randomseed(7)
    local starTexture = nil
    for i = 1, 40 do
        local star = starTexture and st.Sprite:createWithTexture(starTexture) or st.Sprite:create("res/star.png")
        if not star then break end
        starTexture = star:getTexture()
        local y = origin.y + size.height * (0.35 + 0.6 * math.random())
        star:setPosition(origin.x + size.width * math.random(), y)
        star:setScale(0.5 + math.random())
        star:setRotation(math.random() * 90)
        star:setOpacity(math.floor(120 + 135 * (y - origin.y) / size.height))
        star:setName("star" .. i)
        scene:addChild(star)
    end

    -- The ground: a row of 32x32 tiles along the bottom edge.
    local ground = st.Node:create()
    scene:addChild(ground, 1)
    local tile = st.Sprite:create("res/ground.png")
    if tile then
        local texture = tile:getTexture()
        for x = 0, math.ceil(size.width / 32) do
            local piece = x == 0 and tile or st.Sprite:createWithTexture(texture)
            piece:setPosition(origin.x + 16 + 32 * x, origin.y + 16)
            ground:addChild(piece)
        end
    end

    local hero = st.Sprite:create("res/hero.png")
    if hero then
        hero:setScale(2)
        hero:setPosition(origin.x + size.width / 2, origin.y + 32 + 32)
        hero:setName("hero")
        scene:addChild(hero, 2)
    end
    return scene
end

-- Seconds between two twinkles of the stars.
local TWINKLE_INTERVAL = 0.25
-- The hero's walking speed, in points per second.
local HERO_SPEED = 240

-- Brings the scene to life: the stars twinkle from a scheduler entry, the hero walks
-- towards the last touched point in its per-frame update, and a touch layer on top takes
-- the player's touches. Everything stops when the scene goes.
local function animate(scene)
    local director = st.Director:getInstance()
    local scheduler = director:getScheduler()
    local stars, scales, twinkles = {}, {}, 0
    for i = 1, 40 do
        local star = scene:getChildByName("star" .. i)
        if not star then break end
        stars[i], scales[i] = star, star:getScale()
    end
    local twinkleEntry = scheduler:scheduleScriptFunc(function()
        twinkles = twinkles + 1
        -- One star in seven shrinks in turn; the rest keep their size.
        for i, star in ipairs(stars) do
            star:setScale((i + twinkles) % 7 == 0 and scales[i] * 0.6 or scales[i])
        end
    end, TWINKLE_INTERVAL, false)

    local hero = scene:getChildByName("hero")
    local targetX = hero and hero:getPositionX()
    if hero then
        hero:scheduleUpdateWithPriorityLua(function(dt)
            local x = hero:getPositionX()
            local step = HERO_SPEED * dt
            if math.abs(targetX - x) <= step then
                hero:setPositionX(targetX)
            else
                hero:setFlippedX(targetX < x)
                hero:setPositionX(x + (targetX > x and step or -step))
            end
        end, 0)
    end

    local touchLayer = st.Layer:create()
    scene:addChild(touchLayer, 3)
    touchLayer:registerScriptTouchHandler(function(phase, x, y)
        if phase == "began" or phase == "moved" then targetX = x end
        return true
    end)
    touchLayer:setTouchEnabled(true)

    scene:registerScriptHandler(function(event)
        if event == "exit" then scheduler:unscheduleScriptEntry(twinkleEntry) end
    end)
end

local function main()
    say("the host is alive (", _VERSION, ")")

    local loaded = stage_compat and table.concat(stage_compat.loaded, ", ") or "none"
    say("compatibility scripts: ", loaded)

    local present = {}
    for _, name in ipairs({ "protobufl", "net", "utils", "lfs", "c_bridge" }) do
        if rawget(_G, name) ~= nil then present[#present + 1] = name end
    end
    say("native modules: ", #present > 0 and table.concat(present, ", ") or "none")

    if lfs then
        say("working folder: ", lfs.currentdir())
    end

    local scene, why = buildScene()
    if not scene then
        say("no scene: ", why)
        return
    end
    animate(scene)
    local director = st.Director:getInstance()
    if director:getRunningScene() then
        say("a scene is already running; the game's scene replaces it")
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    say("scene running")
end

-- This call's own errors reach the handler too.
xpcall(main, __G__TRACKBACK__)
