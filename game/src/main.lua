-- The bundled game: a small scene that shows the engine's main systems together.
--   the level      a TMX tile map (res/level.tmx): the ground, a stone ledge, and objects
--                  that say where everything else goes
--   physics        crates that fall onto the ground and the ledge; touch one to knock it up
--   particles      a camp fire
--   the hero       walks to wherever the player touches
--   UI ("stui")    a score (a star and digits) and a button that drops another crate
--   sound          a short tap on every touch and press
-- Everything is built through the script modules "st" and "stui" when the game starts.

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

-- What the game shows its tests: the score and the id of the last sound played.
game = { score = 0, lastSound = nil }

local HERO_SPEED = 240          -- points per second
local TWINKLE_INTERVAL = 0.25   -- seconds between two twinkles of the stars
local CRATE_SIZE = { width = 32, height = 32 }
local CRATE_MATERIAL = { density = 1, restitution = 0.1, friction = 0.8 }
local MAX_CRATES = 12
local MAX_STEP = 1 / 20          -- the longest step of the physics world in one frame, in seconds

local function playTap()
    game.lastSound = st.SimpleAudioEngine:getInstance():playEffect("res/tap.wav")
end

-- An evening sky with stars at fixed places (the same picture every run).
local function addSky(scene, size)
    local sky = st.Sprite:create("res/sky.png")
    sky:setScale(size.width / 4, size.height / 64)  -- a 4 x 64 gradient, centred
    sky:setPosition(size.width / 2, size.height / 2)
    scene:addChild(sky, -2)
    math.randomseed(7)
    local texture = nil
    for i = 1, 40 do
        local star = texture and st.Sprite:createWithTexture(texture) or st.Sprite:create("res/star.png")
        texture = star:getTexture()
        local y = size.height * (0.35 + 0.6 * math.random())
        star:setPosition(size.width * math.random(), y)
        star:setScale(0.5 + math.random())
        star:setRotation(math.random() * 90)
        star:setOpacity(math.floor(120 + 135 * y / size.height))  -- dimmer the lower
        star:setName("star" .. i)
        scene:addChild(star, -1)
    end
end

-- A crate with a physics body of its own: the world moves it from now on.
local function addCrate(scene, x, y)
    local crate = st.Sprite:create("res/crate.png")
    crate:setPosition(x, y)
    crate:setPhysicsBody(st.PhysicsBody:createBox(CRATE_SIZE, CRATE_MATERIAL))
    crate:setName("crate")
    scene:addChild(crate, 1)
    return crate
end

-- The level: the tile map, a static body along its ground, and what its objects place.
local function addLevel(scene, crates)
    local map = st.TMXTiledMap:create("res/level.tmx")
    scene:addChild(map, 0)
    local tile = map:getTileSize()
    local mapSize = map:getMapSize()
    scene:getPhysicsWorld():setGravity({ x = 0, y = tonumber(map:getProperty("gravity")) or -600 })

    -- The ground: a static box under the bottom row of tiles, its top the surface.
    local ground = st.Node:create()
    local width, depth = mapSize.width * tile.width, 2 * tile.height
    ground:setPosition(width / 2, tile.height - depth / 2)
    local body = st.PhysicsBody:createBox({ width = width, height = depth })
    body:setDynamic(false)
    ground:setPhysicsBody(body)
    scene:addChild(ground)
    -- A long frame (the first drawing, the audio device opening, a busy machine) would be
    -- one long step of the physics world, through which a falling crate passes the ground:
    -- the world is slowed so that it never takes more than MAX_STEP a frame. This runs
    -- before the scene's own update, which steps the world.
    local world = scene:getPhysicsWorld()
    ground:scheduleUpdateWithPriorityLua(function(dt)
        world:setSpeed(dt > MAX_STEP and MAX_STEP / dt or 1)
    end, -1)
    local places = {}
    for _, object in ipairs(map:getObjectGroup("spawn"):getObjects()) do
        if object.name == "crate" then
            crates[#crates + 1] = addCrate(scene, object.x, object.y)
        elseif object.name == "ledge" then
            -- A static box over the ledge's stone tiles (objects' x and y are their lower left).
            local ledge = st.Node:create()
            ledge:setPosition(object.x + object.width / 2, object.y + object.height / 2)
            local body = st.PhysicsBody:createBox({ width = object.width, height = object.height })
            body:setDynamic(false)
            ledge:setPhysicsBody(body)
            scene:addChild(ledge)
        else
            places[object.name] = object
        end
    end
    return places
end

-- The score and the button, built from "stui" widgets on a layer above the level.
local function addInterface(scene, size, onDrop)
    local ui = st.Node:create()
    ui:setName("ui")
    scene:addChild(ui, 10)
    local star = stui.ImageView:create("res/star.png")
    star:setScale(2)
    star:setPosition({ x = 28, y = size.height - 28 })
    ui:addChild(star)
    local score = stui.TextAtlas:create("0", "res/digits.png", 16, 24, "0")
    score:setAnchorPoint({ x = 0, y = 0.5 })
    score:setScale(1.5)
    score:setPosition({ x = 52, y = size.height - 28 })
    score:setName("score")
    ui:addChild(score)

    local button = stui.Button:create("res/button.png", "res/button_pressed.png")
    button:setPosition({ x = size.width - 48, y = size.height - 48 })
    button:setName("drop")
    button:addTouchEventListener(function(sender, event)
        if event == 2 then  -- released on the button
            playTap()
            onDrop()
        end
    end)
    ui:addChild(button)
    return function(value) score:setString(tostring(value)) end
end

local function buildScene()
    local director = st.Director:getInstance()
    local size = director:getVisibleSize()
    local scene = st.Scene:createWithPhysics()
    local crates = {}
    addSky(scene, size)
    local places = addLevel(scene, crates)

    local fire = st.ParticleFire:createWithTotalParticles(60)
    fire:setPosition(places.fire.x, places.fire.y)
    -- Warm puffs that fade out: added light would turn white over the bright sky.
    fire:setBlendAdditive(false)
    fire:setStartColor({ r = 1, g = 0.45, b = 0.1, a = 0.9 })
    fire:setEndColor({ r = 0.9, g = 0.15, b = 0.05, a = 0 })
    fire:setName("fire")
    scene:addChild(fire, 1)

    local hero = st.Sprite:create("res/hero.png")
    hero:setScale(2)
    hero:setPosition(places.hero.x, places.hero.y + 32)  -- the object marks its feet
    hero:setName("hero")
    scene:addChild(hero, 2)

    local showScore = addInterface(scene, size, function()
        if #crates >= MAX_CRATES then table.remove(crates, 1):removeFromParent() end
        crates[#crates + 1] = addCrate(scene, 64 + math.random() * (size.width - 128), size.height - 40)
    end)

    -- A touch on a crate knocks it up and scores; anywhere else the hero walks there.
    local targetX = hero:getPositionX()
    local function touched(x, y)
        playTap()
        for _, crate in ipairs(crates) do
            local cx, cy = crate:getPositionX(), crate:getPositionY()
            if math.abs(cx - x) <= 20 and math.abs(cy - y) <= 20 then
                crate:getPhysicsBody():applyImpulse({ x = 0, y = 400 * crate:getPhysicsBody():getMass() })
                game.score = game.score + 1
                showScore(game.score)
                return
            end
        end
        targetX = x
    end
    local touchLayer = st.Layer:create()
    scene:addChild(touchLayer, 3)
    touchLayer:registerScriptTouchHandler(function(phase, x, y)
        if phase == "began" then touched(x, y) elseif phase == "moved" then targetX = x end
        return true
    end)
    touchLayer:setTouchEnabled(true)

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

    -- The stars twinkle from a scheduler entry, which goes with the scene.
    local stars, scales, twinkles = {}, {}, 0
    for i = 1, 40 do
        stars[i] = scene:getChildByName("star" .. i)
        scales[i] = stars[i]:getScale()
    end
    local scheduler = director:getScheduler()
    local twinkleEntry = scheduler:scheduleScriptFunc(function()
        twinkles = twinkles + 1
        for i, star in ipairs(stars) do  -- one star in seven shrinks in turn
            star:setScale((i + twinkles) % 7 == 0 and scales[i] * 0.6 or scales[i])
        end
    end, TWINKLE_INTERVAL, false)
    scene:registerScriptHandler(function(event)
        if event == "exit" then scheduler:unscheduleScriptEntry(twinkleEntry) end
    end)
    return scene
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

    local scene = buildScene()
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
