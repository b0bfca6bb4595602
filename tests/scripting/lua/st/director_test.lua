-- st.Director, st.Scheduler: the singleton, the scene stack, the matrix stacks and kinds,
-- window metrics, the time scale. Run in a 480x320 headless view.

local function check(condition, message)
    if not condition then error(message, 2) end
end

local function near(a, b)
    return math.abs(a - b) < 1e-4
end

local Director = st.Director
local director = Director:getInstance()

-- Before any scene has run.
check(director:getRunningScene() == nil, "no scene runs at start")

check(rawequal(director, Director:getInstance()), "getInstance pushes the same object each time")
check(tolua.type(director) == "st.Director", "the director is seen as st.Director, not its concrete class")
check(director.getReferenceCount == nil, "st.Director has no base: st.Ref's functions are not reached")
check(Director:getInstance(1) == nil, "getInstance takes no argument")

local size = director:getWinSize()
check(size.width == 480 and size.height == 320, "window size " .. size.width .. "x" .. size.height)
local visible = director:getVisibleSize()
check(visible.width == 480 and visible.height == 320, "visible size")
check(tolua.type(director:getScheduler()) == "st.Scheduler", "the scheduler")
check(tolua.type(director:getEventDispatcher()) == "st.EventDispatcher", "the event dispatcher")
check(tolua.type(director:getConsole()) == "st.Console", "the console")
check(director:getNotificationNode() == nil, "no notification node")
check(director:setScheduler(nil) == nil and tolua.type(director:getScheduler()) == "st.Scheduler",
      "a nil scheduler is refused")

-- The scene stack: each change takes effect at the next pass of the main loop.
-- Scenes a script makes die with the frame's pool unless something holds them: these are
-- retained for the whole test.
local function scene(name)
    local s = st.Scene:create()
    s:setName(name)
    s:retain()
    return s
end

local function running()
    local s = director:getRunningScene()
    return s and s:getName() or "none"
end

local a, b, c = scene("a"), scene("b"), scene("c")
director:runWithScene(a)
-- The first pass after the start has no time (no switch, no drawing); the second enters.
director:mainLoop()
check(running() == "none", "the first pass switches nothing")
director:mainLoop()
check(running() == "a", "runWithScene: " .. running())
check(rawequal(director:getRunningScene(), a), "the running scene is the script's object")
director:pushScene(b)
director:mainLoop()
check(running() == "b", "pushScene: " .. running())
director:pushScene(c)
director:mainLoop()
check(running() == "c", "second pushScene: " .. running())
director:popScene()
director:mainLoop()
check(running() == "b", "popScene: " .. running())
director:pushScene(c)
director:mainLoop()
director:popToSceneStackLevel(2)
director:mainLoop()
check(running() == "b", "popToSceneStackLevel(2): " .. running())
director:pushScene(c)
director:mainLoop()
director:popToRootScene()
director:mainLoop()
check(running() == "a", "popToRootScene: " .. running())
director:replaceScene(b)
director:mainLoop()
check(running() == "b", "replaceScene: " .. running())
director:pushScene(nil)
director:mainLoop()
check(running() == "b", "pushing nil changes nothing")
check(director:getTotalFrames() > 0, "frames were drawn")

-- Matrix stacks: 0 model-view, 1 projection, 2 texture; other kinds reach no stack.
local function matrix(scale)
    local m = {}
    for i = 1, 16 do m[i] = (i % 5 == 1) and scale or 0 end
    m[13], m[14] = 7, 9
    return m
end

local function same(m, expected)
    for i = 1, 16 do
        if not near(m[i], expected[i]) then return false end
    end
    return true
end

local identity = matrix(1)
identity[13], identity[14] = 0, 0
for kind = 0, 2 do
    director:pushMatrix(kind)
    director:loadMatrix(kind, matrix(kind + 2))
    check(same(director:getMatrix(kind), matrix(kind + 2)), "loadMatrix then getMatrix, kind " .. kind)
    director:loadIdentityMatrix(kind)
    check(same(director:getMatrix(kind), identity), "loadIdentityMatrix, kind " .. kind)
    director:multiplyMatrix(kind, matrix(3))
    check(same(director:getMatrix(kind), matrix(3)), "identity times the matrix, kind " .. kind)
    director:popMatrix(kind)
end

local before = {}
for kind = 0, 2 do before[kind] = director:getMatrix(kind) end
director:pushMatrix(3)
director:loadMatrix(3, matrix(5))
director:multiplyMatrix(-1, matrix(5))
director:loadIdentityMatrix(99)
director:popMatrix(3)
for kind = 0, 2 do
    check(same(director:getMatrix(kind), before[kind]), "kinds outside 0..2 change no stack, kind " .. kind)
end
-- A short table fills the first elements and leaves the identity's others.
director:pushMatrix(0)
director:loadMatrix(0, { 2 })
local short = director:getMatrix(0)
check(short[1] == 2 and short[6] == 1 and short[16] == 1 and short[2] == 0, "a one-element matrix table")
check(director:loadMatrix(0, 5) == nil, "a number is no matrix")
director:popMatrix(0)

-- Projection kinds (0 two-dimensional, 1 three-dimensional) load the projection stack.
director:setProjection(0)
local ortho = director:getMatrix(1)
director:setProjection(1)
check(not same(director:getMatrix(1), ortho), "the projections differ")
director:setProjection(7)
check(not same(director:getMatrix(1), ortho), "an unknown projection kind keeps the matrices")
check(director:getZEye() > 0, "the eye's distance")

-- Coordinates: the view's y runs down, the scene's up (exact in the 2D projection; the 3D
-- one sees the plane from a distance that fits the view to within a point).
director:setProjection(0)
local gl = director:convertToGL({ x = 10, y = 20 })
check(near(gl.x, 10) and math.abs(gl.y - 300) < 1e-3, "convertToGL " .. gl.x .. "," .. gl.y)
local ui = director:convertToUI({ x = 10, y = 300 })
check(math.abs(ui.x - 10) < 1e-3 and math.abs(ui.y - 20) < 1e-3, "convertToUI " .. ui.x .. "," .. ui.y)
director:setProjection(1)
gl = director:convertToGL({ x = 10, y = 20 })
check(math.abs(gl.x - 10) < 1 and math.abs(gl.y - 300) < 1, "3D convertToGL " .. gl.x .. "," .. gl.y)
ui = director:convertToUI(gl)
check(math.abs(ui.x - 10) < 1e-2 and math.abs(ui.y - 20) < 1e-2, "3D convertToUI undoes convertToGL")

-- Flags and numbers.
director:setDisplayStats(true)
check(director:isDisplayStats() == true, "display stats on")
director:setDisplayStats(nil)
check(director:isDisplayStats() == false, "nil is false")
director:setDisplayStats(1)
check(director:isDisplayStats() == false, "1 is no boolean: nothing changes")
director:setAnimationInterval("0.5")
check(near(director:getAnimationInterval(), 0.5), "a numeric string is a number")
director:setAnimationInterval(1 / 60)
director:pause()
check(director:isPaused(), "paused")
director:resume()
check(not director:isPaused(), "resumed")
director:setNextDeltaTimeZero(true)
check(director:isNextDeltaTimeZero(), "next delta zero")

-- Schedulers of their own.
local scheduler = st.Scheduler:new()
check(tolua.type(scheduler) == "st.Scheduler" and scheduler:getReferenceCount() == 1, "a new scheduler")
check(not rawequal(scheduler, director:getScheduler()), "not the director's")
check(scheduler:getTimeScale() == 1, "time scale 1")
scheduler:setTimeScale(2.5)
check(scheduler:getTimeScale() == 2.5, "time scale 2.5")
scheduler:setTimeScale("abc")
check(scheduler:getTimeScale() == 2.5, "a string that is no number changes nothing")
scheduler:setTimeScale()
check(scheduler:getTimeScale() == 2.5, "no argument changes nothing")

-- endToLua only marks the director: the scene runs on until the next pass.
director:endToLua()
check(running() == "b", "endToLua returns at once")
for _, s in ipairs({ a, b, c }) do s:release() end

io.write("ok\n")
