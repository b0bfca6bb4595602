-- An st.GLNode's draw function runs while the renderer draws the frame's queues. There it
-- makes render textures, clipping nodes and grid nodes (each takes a render queue of its
-- own) and asks the director for a frame and a pass of the main loop: the nodes drawn
-- before and after it still show, the frame is drawn once, and a render texture made
-- there draws once it is in the scene.

local checks = require("checks")
local check = checks.check

local GL_RGBA, GL_UNSIGNED_BYTE, GL_COLOR_BUFFER_BIT = 0x1908, 0x1401, 0x4000

local function pixelAt(x, y)
    return table.concat(gl.readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4), ",")
end

local director = st.Director:getInstance()
local scene = st.Scene:create()
scene:retain()

local before = st.LayerColor:create({ r = 255, g = 0, b = 0, a = 255 }, 100, 100)
scene:addChild(before)

local made, framesSeen, target = 0, nil, nil
local maker = st.GLNode:create()
maker:registerScriptDrawHandler(function()
    if made > 0 then return end
    -- More of each than the renderer has queues, so its list of them must grow.
    for i = 1, 32 do
        local texture = st.RenderTexture:create(8, 8)
        check(texture ~= nil, "a render texture made while drawing")
        if i == 1 then
            target = texture
            target:retain()
        end
        check(st.ClippingNode:create() ~= nil, "a clipping node made while drawing")
        check(st.NodeGrid:create() ~= nil, "a grid node made while drawing")
        made = made + 1
    end
    -- Neither runs here: each would visit, clear and purge in the middle of the frame.
    local frames = director:getTotalFrames()
    director:drawScene()
    director:mainLoop()
    framesSeen = director:getTotalFrames() - frames
end)
scene:addChild(maker)

local after = st.LayerColor:create({ r = 0, g = 255, b = 0, a = 255 }, 100, 100)
after:setPosition(200, 0)
scene:addChild(after)

local seen = {}
local probe = st.GLNode:create()
probe:registerScriptDrawHandler(function()
    seen.before, seen.after, seen.target = pixelAt(50, 50), pixelAt(250, 50), pixelAt(400, 50)
end)
scene:addChild(probe, 100)

director:runWithScene(scene)
director:mainLoop() -- the first frame after the start is skipped
director:mainLoop()
check(made == 32, "the draw function ran: " .. made)
check(framesSeen == 0, "no frame inside the frame: " .. tostring(framesSeen))
check(seen.before == "255,0,0,255", "the node drawn before still shows: " .. tostring(seen.before))
check(seen.after == "0,255,0,255", "the node drawn after shows: " .. tostring(seen.after))
check(seen.target ~= "0,0,255,255", "nothing blue yet: " .. tostring(seen.target))

-- The render texture made in the draw function, cleared blue every frame, in the scene:
-- its sprite shows the picture a frame after it was first drawn.
target:setAutoDraw(true)
target:setClearColor({ r = 0, g = 0, b = 1, a = 1 })
target:setClearFlags(GL_COLOR_BUFFER_BIT)
target:setPosition(400, 50)
scene:addChild(target)
target:release()
director:mainLoop()
director:mainLoop()
check(seen.target == "0,0,255,255", "the render texture draws: " .. tostring(seen.target))
check(seen.before == "255,0,0,255" and seen.after == "0,255,0,255", "and the others still do")
check(made == 32, "made once")

maker:unregisterScriptDrawHandler()
probe:unregisterScriptDrawHandler()
scene:release()
io.write("glnode_groups_test: passed\n")
