-- What a script pays to drive the engine through module "st".
--
--   stagelua --view 960x640 --root bench/lua-bunnymark bunnymark.lua sprites N [FRAMES [WARMUP]]
--     N sprites of one 32x32 texture fall under gravity and bounce off the view's edges;
--     each frame the script moves every sprite (setPosition) and then runs one pass of
--     the director's main loop. After WARMUP frames it measures FRAMES frames and prints
--     frames per second, the script's share of a frame and draw calls per frame.
--   BUNNYMARK="N FRAMES WARMUP" stage-game --headless --frames F --game bench/lua-bunnymark/game
--     the same sprites driven the game's way: a scheduler function (scheduleScriptFunc)
--     moves them at each of the host's frames; the same figures (F >= FRAMES + WARMUP + 10,
--     draw calls n/a: the game host has no counter).
--   stagelua --view 960x640 --root bench/lua-bunnymark bunnymark.lua physics N [FRAMES [WARMUP]]
--     N boxes with physics bodies fall onto a floor in a physics scene; each frame the
--     script reads every body's position (body:getPosition) and then runs one pass of the
--     director's main loop, which steps the world. The same figures as for sprites.
--   stagelua --view 960x640 --root bench/lua-bunnymark bunnymark.lua armatures N [FRAMES [WARMUP]]
--     N armatures built by name from one loaded armature file (module "sted"), each playing
--     its looped movement; each frame the script reads one bone of every armature
--     (getBone) and then runs one pass of the director's main loop. The same figures.
--   stagelua --view 960x640 --root bench/lua-bunnymark bunnymark.lua timelines N [FRAMES [WARMUP]]
--     one action timeline (module "sted") of N timelines of 20 keyframes each (position,
--     rotation, scale and colour in turn), built through the bindings, run on N tagged
--     sprites, which the script steps once a frame; prints the build time, then the
--     figures of the sprites mode (the script's share being the action's).
--   stagelua --view 960x640 --root bench/lua-bunnymark bunnymark.lua calls [ITERATIONS]
--     the cost of one script-to-engine call (a getter, setPosition, st.Director's
--     getInstance, a node's and a physics body's getPosition, a node's getAnchorPoint),
--     net of an empty loop of the same length; setPosition inherited from 1, 2, 3 and 5
--     class levels up (a sprite, a label, a button, a list view) against the node's own,
--     getInstance against the getter, the body's getPosition against the
--     node's (which gives two numbers) and against getAnchorPoint (a point table, as the
--     body's gives), an armature's getBone against a node's getChildByName, and a
--     keyframe's getFrameIndex against a node's getTag.
--
-- Times are wall-clock (LuaSocket's gettime): the renderer's threads would inflate CPU time.

local gettime = require("socket").gettime

local WIDTH, HEIGHT = 960, 640
local GRAVITY = 0.5

local function report(...)
    io.write(...)
    io.write("\n")
    io.flush()
end

local function fail(message)
    error("bunnymark: " .. message, 2)
end

-- Makes scene the running one (the first, or in place of the last).
local function runScene(scene)
    local director = st.Director:getInstance()
    if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
    return scene
end

-- N bunnies in a new running scene: a function moving them all by one frame.
local function bunnies(n)
    math.randomseed(20261216)
    local scene = runScene(st.Scene:create())

    local first = st.Sprite:create("bunny.png")
    if not first then fail("cannot load bunny.png") end
    local texture = first:getTexture()

    -- Parallel arrays: the script's own state costs as little as Lua allows.
    local nodes, xs, ys, vxs, vys = {}, {}, {}, {}, {}
    for i = 1, n do
        local sprite = i == 1 and first or st.Sprite:createWithTexture(texture)
        scene:addChild(sprite)
        nodes[i] = sprite
        xs[i] = math.random() * WIDTH
        ys[i] = math.random() * HEIGHT
        vxs[i] = math.random() * 10 - 5
        vys[i] = math.random() * 10 - 5
    end

    return function()
        for i = 1, n do
            local x, y = xs[i] + vxs[i], ys[i] + vys[i]
            local vy = vys[i] - GRAVITY
            if x > WIDTH then
                x = WIDTH
                vxs[i] = -vxs[i]
            elseif x < 0 then
                x = 0
                vxs[i] = -vxs[i]
            end
            if y < 0 then
                y = 0
                vy = -vy * 0.85
                if math.random() > 0.5 then vy = vy + math.random() * 6 end
            elseif y > HEIGHT then
                y = HEIGHT
                vy = 0
            end
            xs[i], ys[i], vys[i] = x, y, vy
            nodes[i]:setPosition(x, y)
        end
    end
end

local function reportFrames(mode, n, frames, frameTime, scriptTime, drawCalls)
    report(string.format("bunnymark %ssprites=%d frames=%d fps=%.1f script_share=%.1f%% draw_calls_per_frame=%s", mode,
                         n, frames, frames / frameTime, 100 * scriptTime / frameTime, drawCalls))
end

-- The script drives the frames: its work, then one director pass; warmup + frames of
-- them, the last frames measured and reported under mode.
local function driveFrames(mode, n, frames, warmup, work)
    local director = st.Director:getInstance()
    local scriptTime, frameTime, batches = 0, 0, 0
    local countBatches = stagelua and stagelua.drawnBatches
    for frame = 1, warmup + frames do
        local t0 = gettime()
        work()
        local t1 = gettime()
        director:mainLoop()
        local t2 = gettime()
        if frame > warmup then
            scriptTime = scriptTime + (t1 - t0)
            frameTime = frameTime + (t2 - t0)
            if countBatches then batches = batches + countBatches() end
        end
    end
    reportFrames(mode, n, frames, frameTime, scriptTime,
                 countBatches and string.format("%.1f", batches / frames) or "n/a")
end

-- Moves the sprites each frame.
local function sprites(n, frames, warmup)
    driveFrames("", n, frames, warmup, bunnies(n))
end

-- The host drives the frames; a scheduler function moves the sprites at each. A frame is
-- timed from one call to the next.
local function scheduled(n, frames, warmup)
    local scheduler = st.Director:getInstance():getScheduler()
    local move = bunnies(n)
    local calls, scriptTime, start, entry = 0, 0, nil, nil
    entry = scheduler:scheduleScriptFunc(function()
        local t0 = gettime()
        calls = calls + 1
        if calls == warmup + 1 then start, scriptTime = t0, 0 end
        if calls == warmup + frames + 1 then
            scheduler:unscheduleScriptEntry(entry)
            reportFrames("mode=scheduled ", n, frames, t0 - start, scriptTime, "n/a")
            return
        end
        move()
        scriptTime = scriptTime + (gettime() - t0)
    end, 0, false)
end

-- Seconds per iteration of body over count iterations (best of three runs).
local function timeLoop(count, body)
    local best = math.huge
    for _ = 1, 3 do
        local t0 = gettime()
        body(count)
        best = math.min(best, gettime() - t0)
    end
    return best / count
end

-- N boxes falling in a new running physics scene onto a floor at its bottom: the bodies.
local function fallingBoxes(n)
    math.randomseed(20261217)
    local scene = st.Scene:createWithPhysics()
    if not scene then fail("no physics scene") end
    runScene(scene)
    local floor = st.Node:create()
    floor:setPhysicsBody(st.PhysicsBody:createEdgeSegment({ x = 0, y = 8 }, { x = WIDTH, y = 8 }))
    scene:addChild(floor)
    local texture = st.Sprite:create("bunny.png"):getTexture()
    local bodies = {}
    for i = 1, n do
        local box = st.Sprite:createWithTexture(texture)
        box:setPosition(math.random() * (WIDTH - 40) + 20, HEIGHT * (0.5 + 0.5 * math.random()))
        local body = st.PhysicsBody:createBox({ width = 24, height = 24 })
        box:setPhysicsBody(body)
        scene:addChild(box)
        bodies[i] = body
    end
    return bodies
end

-- Reads every body's position each frame.
local function physics(n, frames, warmup)
    local bodies = fallingBoxes(n)
    local sum = 0
    driveFrames("mode=physics ", n, frames, warmup, function()
        for i = 1, n do
            sum = sum + bodies[i]:getPosition().y
        end
    end)
    if sum ~= sum then fail("a body's position is no number") end
end

-- N armatures of the bench's figure, playing its walk, spread over a new running scene.
local function walkingFigures(n)
    if type(sted) ~= "table" then fail('module "sted" is not registered') end
    math.randomseed(20261217)
    sted.ArmatureDataManager:getInstance():addArmatureFileInfo("figure.json")
    local scene = runScene(st.Scene:create())
    local figures = {}
    for i = 1, n do
        local figure = sted.Armature:create("figure")
        if not figure or not figure:getBone("head") then fail("no armature figure") end
        figure:setPosition(math.random() * WIDTH, math.random() * HEIGHT)
        figure:getAnimation():play("walk")
        scene:addChild(figure)
        figures[i] = figure
    end
    return figures
end

-- Reads one bone of every armature each frame.
local function armatures(n, frames, warmup)
    local figures = walkingFigures(n)
    local found = 0
    driveFrames("mode=armatures ", n, frames, warmup, function()
        for i = 1, n do
            if figures[i]:getBone("head") then found = found + 1 end
        end
    end)
    if found ~= n * (frames + warmup) then fail("a bone went missing") end
    if figures[1]:getAnimation():getCurrentMovementID() ~= "walk" then fail("the movement stopped") end
end

-- Keyframe kinds of the timelines mode, in turn, with the value each sets at keyframe k.
local timelineKinds = {
    { "PositionFrame", function(frame, k) frame:setPosition({ x = (k * 37) % WIDTH, y = (k * 53) % HEIGHT }) end },
    { "RotationFrame", function(frame, k) frame:setRotation(k * 18) end },
    { "ScaleFrame", function(frame, k) frame:setScale(0.5 + (k % 4) * 0.25) end },
    { "ColorFrame", function(frame, k) frame:setColor({ r = (k * 40) % 256, g = 255, b = (k * 90) % 256 }) end },
}

-- The action timeline with n timelines of 20 keyframes, 6 frames apart, for tags 1 to n.
local function buildTimelineAction(n)
    local action = sted.ActionTimeline:create()
    action:setDuration(19 * 6)
    for tag = 1, n do
        local kind = timelineKinds[(tag - 1) % #timelineKinds + 1]
        local timeline = sted.Timeline:create()
        timeline:setActionTag(tag)
        for k = 0, 19 do
            local frame = sted[kind[1]]:create()
            frame:setFrameIndex(k * 6)
            kind[2](frame, k)
            timeline:addFrame(frame)
        end
        action:addTimeline(timeline)
    end
    return action
end

-- The timeline action built (best of three builds), then run on n tagged sprites.
local function timelines(n, frames, warmup)
    if type(sted) ~= "table" then fail('module "sted" is not registered') end
    local best = math.huge
    local action
    for _ = 1, 3 do
        local t0 = gettime()
        action = buildTimelineAction(n)
        best = math.min(best, gettime() - t0)
    end
    if #action:getTimelines() ~= n or #action:getTimelines()[n]:getFrames() ~= 20 then fail("timelines went missing") end
    report(string.format("bunnymark mode=timelines timelines=%d keyframes=%d build_ms=%.3f", n, n * 20, best * 1e3))
    local scene = runScene(st.Scene:create())
    local root = st.Node:create()
    local texture = st.Sprite:create("bunny.png"):getTexture()
    for tag = 1, n do
        local sprite = st.Sprite:createWithTexture(texture)
        sprite:setUserObject(sted.ActionTimelineData:create(tag))
        root:addChild(sprite)
    end
    scene:addChild(root)
    -- The script steps the action itself, so the script's share of a frame is the action's.
    action:retain()
    action:startWithTarget(root)
    action:gotoFrameAndPlay(0, true)
    if action:getTimelines()[1]:getNode() == nil then fail("the timelines found no sprites") end
    driveFrames("mode=timelines ", n, frames, warmup, function() action:step(1 / 60) end)
    if action:getCurrentFrame() < 0 or action:getCurrentFrame() > action:getDuration() then fail("frame outside") end
    action:release()
end

local function calls(iterations)
    local node = st.Node:create()
    if not node then fail("st.Node:create gave nothing") end
    node:retain()
    local Director = st.Director
    -- Inherited calls on widgets: a node method six class levels above stui.ListView, a
    -- widget method one level above stui.Button.
    local listView = stui and stui.ListView:create()
    local button = stui and stui.Button:create()
    if not (listView and button) then fail('module "stui" is not registered') end
    listView:retain()
    button:retain()
    -- A node method inherited from one and two class levels up.
    local sprite, label = st.Sprite:create(), st.Label:create()
    if not (sprite and label) then fail("st.Sprite:create or st.Label:create gave nothing") end
    sprite:retain()
    label:retain()
    -- A physics body on a node of a running physics scene.
    local body = fallingBoxes(1)[1]
    body:retain()
    -- The extension scroll view's offset: a Vec2 in, a Vec2 out.
    local scrollView = st.ScrollView:create()
    if not scrollView then fail("st.ScrollView:create gave nothing") end
    scrollView:retain()
    local offset = { x = 0, y = 0 }
    -- An armature's bone by name against a node's child by name (four children each).
    local figure = walkingFigures(1)[1]
    figure:retain()
    local parent = st.Node:create()
    for _, name in ipairs({ "body", "head", "armL", "armR" }) do
        local child = st.Node:create()
        child:setName(name)
        parent:addChild(child)
    end
    parent:retain()
    -- A keyframe's frame index against a node's tag: one integer each.
    local keyframe = sted.PositionFrame:create()
    keyframe:setFrameIndex(12)
    keyframe:retain()

    local empty = timeLoop(iterations, function(count)
        for _ = 1, count do end
    end)
    local cases = {
        { "getPositionX", function(count)
            for _ = 1, count do node:getPositionX() end
        end },
        { "setPosition", function(count)
            for i = 1, count do node:setPosition(i, 2) end
        end },
        { "st.Director:getInstance", function(count)
            for _ = 1, count do Director:getInstance() end
        end },
        { "sprite:setPosition", function(count)
            for i = 1, count do sprite:setPosition(i, 2) end
        end },
        { "label:setPosition", function(count)
            for i = 1, count do label:setPosition(i, 2) end
        end },
        { "button:setPosition", function(count)
            for i = 1, count do button:setPosition(i, 2) end
        end },
        { "listView:setPosition", function(count)
            for i = 1, count do listView:setPosition(i, 2) end
        end },
        { "button:isEnabled", function(count)
            for _ = 1, count do button:isEnabled() end
        end },
        { "node:getPosition", function(count)
            for _ = 1, count do node:getPosition() end
        end },
        { "body:getPosition", function(count)
            for _ = 1, count do body:getPosition() end
        end },
        { "node:getAnchorPoint", function(count)
            for _ = 1, count do node:getAnchorPoint() end
        end },
        { "node:setPosition(Vec2)", function(count)
            for i = 1, count do
                offset.x = i
                node:setPosition(offset)
            end
        end },
        { "scrollView:setContentOffset", function(count)
            for i = 1, count do
                offset.x = i
                scrollView:setContentOffset(offset)
            end
        end },
        { "scrollView:getContentOffset", function(count)
            for _ = 1, count do scrollView:getContentOffset() end
        end },
        { "armature:getBone", function(count)
            for _ = 1, count do figure:getBone("armL") end
        end },
        { "node:getChildByName", function(count)
            for _ = 1, count do parent:getChildByName("armL") end
        end },
        { "frame:getFrameIndex", function(count)
            for _ = 1, count do keyframe:getFrameIndex() end
        end },
        { "node:getTag", function(count)
            for _ = 1, count do node:getTag() end
        end },
    }
    report(string.format("bunnymark call=empty-loop iterations=%d ns_per_iteration=%.1f", iterations, empty * 1e9))
    -- A control with no handler: one integer in, the event bits walked.
    local control = st.Control and st.Control.sendActionsForControlEvents and st.Control:create()
    if control then
        control:retain()
        cases[#cases + 1] = { "control:sendActionsForControlEvents", function(count)
            for _ = 1, count do control:sendActionsForControlEvents(1) end
        end }
    end
    local cost = {}
    for _, case in ipairs(cases) do
        local each = timeLoop(iterations, case[2])
        cost[case[1]] = each - empty
        report(string.format("bunnymark call=%s iterations=%d ns_per_call=%.1f", case[1], iterations,
                             (each - empty) * 1e9))
    end
    -- Inherited calls against the node's own, and the static call against a getter.
    for _, inherited in ipairs({ "sprite:setPosition", "label:setPosition", "button:setPosition",
                                 "listView:setPosition" }) do
        report(string.format("bunnymark ratio=%s/node:setPosition %.3f", inherited,
                             cost[inherited] / cost["setPosition"]))
    end
    report(string.format("bunnymark ratio=st.Director:getInstance/getPositionX %.3f",
                         cost["st.Director:getInstance"] / cost["getPositionX"]))
    for _, other in ipairs({ "node:getPosition", "node:getAnchorPoint" }) do
        report(string.format("bunnymark ratio=body:getPosition/%s %.3f", other,
                             cost["body:getPosition"] / cost[other]))
    end
    report(string.format("bunnymark ratio=armature:getBone/node:getChildByName %.3f",
                         cost["armature:getBone"] / cost["node:getChildByName"]))
    report(string.format("bunnymark ratio=frame:getFrameIndex/node:getTag %.3f",
                         cost["frame:getFrameIndex"] / cost["node:getTag"]))
    keyframe:release()
    figure:release()
    parent:release()
    body:release()
    if control then control:release() end
    node:release()
    listView:release()
    button:release()
    sprite:release()
    label:release()
    scrollView:release()
end

local mode = arg and arg[1] or "sprites"
if type(st) ~= "table" then fail('module "st" is not registered') end
if mode == "sprites" then
    sprites(tonumber(arg[2]) or 1000, tonumber(arg[3]) or 120, tonumber(arg[4]) or 30)
elseif mode == "scheduled" then
    scheduled(tonumber(arg[2]) or 1000, tonumber(arg[3]) or 120, tonumber(arg[4]) or 30)
elseif mode == "physics" then
    physics(tonumber(arg[2]) or 200, tonumber(arg[3]) or 300, tonumber(arg[4]) or 60)
elseif mode == "armatures" then
    armatures(tonumber(arg[2]) or 100, tonumber(arg[3]) or 300, tonumber(arg[4]) or 60)
elseif mode == "timelines" then
    timelines(tonumber(arg[2]) or 50, tonumber(arg[3]) or 300, tonumber(arg[4]) or 60)
elseif mode == "calls" then
    calls(tonumber(arg[2]) or 2000000)
else
    fail("unknown mode " .. tostring(mode) .. " (sprites, scheduled, physics, armatures, timelines or calls)")
end
