-- What armature movement listeners cost: 100 armatures stepped one frame, each with or
-- without a script movement listener, in frames where no event fires (the movement slowed
-- so far that it never completes a loop) and in frames where every armature completes a
-- loop (one event each).
--
--   stagelua --view 960x640 --root bench/lua-bunnymark bench/scripting/armature-listeners.lua [FRAMES [RUNS]]
--   (cmake --build <tree> --target lua-armature-listeners runs it with the defaults)
--
-- The armatures stay out of the scene and are stepped by the script at 1/60 s, so that
-- no drawing and no clock enter the figures. Reported: the frame's cost with listeners
-- and no events, the difference listeners make to it, and the cost of one delivered event.

local timing = dofile((debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "") .. "timing.lua")
local report = timing.report

local FRAMES = tonumber(arg and arg[1]) or 300
local RUNS = tonumber(arg and arg[2]) or 7
local ARMATURES = 100

local function fail(message) error("armature-listeners: " .. message, 2) end

sted.ArmatureDataManager:getInstance():addArmatureFileInfo("figure.json")
local figures = {}
for i = 1, ARMATURES do
    local figure = sted.Armature:create("figure")
    if not figure then fail("no armature figure") end
    figure:retain()
    figure:getAnimation():play("walk")
    figures[i] = figure
end

local delivered = 0
local function onMovement() delivered = delivered + 1 end

-- quiet: the 20-frame loop slowed to thousands of seconds; busy: one loop a frame.
local QUIET, BUSY = 1e-4, 20
local function prepare(speed, listener)
    for _, figure in ipairs(figures) do
        local animation = figure:getAnimation()
        animation:setSpeedScale(speed)
        animation:setMovementEventCallFunc(listener)
    end
    -- Past the start of the movement and the first loop, whatever came before.
    for _, figure in ipairs(figures) do figure:update(1 / 60) end
end
local function step(frames)
    for _ = 1, frames do
        for i = 1, ARMATURES do figures[i]:update(1 / 60) end
    end
end

local cases = {
    { "quiet_bare", QUIET, nil }, { "quiet_listened", QUIET, onMovement },
    { "busy_bare", BUSY, nil }, { "busy_listened", BUSY, onMovement },
}
local perFrame = {}
for _, case in ipairs(cases) do perFrame[case[1]] = {} end
local quietEvents, busyEvents = 0, 0
for run = 1, RUNS do
    for _, case in ipairs(cases) do
        prepare(case[2], case[3])
        delivered = 0
        perFrame[case[1]][run] = timing.seconds(step, FRAMES) * 1e9 / FRAMES
        if case[1] == "quiet_listened" then quietEvents = quietEvents + delivered end
        if case[1] == "busy_listened" then busyEvents = busyEvents + delivered end
    end
end
if quietEvents ~= 0 then fail(quietEvents .. " events fired in the quiet frames") end
if busyEvents == 0 then fail("no event was delivered in the busy frames") end
local eventsPerFrame = busyEvents / (RUNS * FRAMES)

local m = {}
for name, values in pairs(perFrame) do m[name] = timing.median(values) end
report("armature-listeners armatures=%d frame_ns_quiet=%.0f listener_ns_quiet=%.0f frame_ns_busy=%.0f "
       .. "events_per_frame=%.0f event_ns=%.0f",
       ARMATURES, m.quiet_listened, m.quiet_listened - m.quiet_bare, m.busy_listened, eventsPerFrame,
       (m.busy_listened - m.busy_bare) / eventsPerFrame)

for _, figure in ipairs(figures) do figure:release() end
