-- Script functions on the armature classes: the loader's progress (later for a new file,
-- at once for a loaded one), movement and frame events with their arguments, a second
-- listener silencing the first, a listener replacing itself mid-call, errors handed to
-- the traceback handler, the bone's ignore-movement flag, the timeline singletons, the
-- self tests, and function ids returning to their start.

local stedchecks = require("stedchecks")
local check, count = stedchecks.check, stedchecks.count
local functionIds = stedchecks.functionIds
local director, scene = stedchecks.runScene()
local manager = sted.ArmatureDataManager:getInstance()
local startIds = functionIds()

-- ---- addArmatureFileInfoAsync ----
local progress = {}
local function onProgress(p) progress[#progress + 1] = p end
manager:addArmatureFileInfoAsync("herald.json", onProgress)
for _ = 1, 2000 do
    if #progress > 0 then break end
    director:mainLoop()
end
check(#progress == 1 and progress[1] > 0 and progress[1] <= 1, "a new file reports once it is loaded")
check(manager:getArmatureData("herald") ~= nil, "and its armature is there")
progress = {}
manager:addArmatureFileInfoAsync("herald.json", onProgress)
check(#progress == 1 and type(progress[1]) == "number" and progress[1] <= 1, "a loaded file reports before the return")
manager:addArmatureFileInfoAsync("herald.png", "herald.plist", "herald.json", onProgress)
check(#progress == 2, "the five-value form too")
check(count(manager:addArmatureFileInfoAsync("herald.json", onProgress, 1)) == 0 and #progress == 2,
      "four values: nothing")
check(count(manager:addArmatureFileInfoAsync("herald.json")) == 0 and #progress == 2, "two values: nothing")
manager:addArmatureFileInfoAsync("herald.json", "not a function")
manager:addArmatureFileInfoAsync({}, true, nil, "herald.json", 5)  -- odd paths: read as empty ones
director:mainLoop()
director:mainLoop()

-- ---- movement events ----
-- Kept out of the scene and stepped here, by frames of a fixed length: what the
-- animation sees does not hang on the machine's pace.
local herald = sted.Armature:create("herald")
herald:retain()
local animation = herald:getAnimation()
local moves = {}
local function onMovement(armature, kind, id)
    moves[#moves + 1] = { armature = armature, kind = kind, id = id }
end
animation:setMovementEventCallFunc(onMovement)
local function run(frames, stop)
    for _ = 1, frames do
        herald:update(1 / 60)
        if stop and stop() then return end
    end
end
local function kinds(id)
    local list = {}
    for _, m in ipairs(moves) do if m.id == id then list[#list + 1] = m.kind end end
    return table.concat(list, ",")
end

animation:play("bow")
run(60)
check(kinds("bow") == "0,1", "a movement played once starts and completes: " .. kinds("bow"))
check(rawequal(moves[1].armature, herald) and tolua.type(moves[1].armature) == "sted.Armature", "the armature first")
moves = {}
animation:play("march")
run(120, function() return #moves >= 3 end)
check(kinds("march"):sub(1, 5) == "0,2,2", "a looping movement starts, then completes each loop: " .. kinds("march"))

-- A second listener silences the first.
local second = 0
animation:setMovementEventCallFunc(function() second = second + 1 end)
moves = {}
run(120, function() return second >= 2 end)
check(#moves == 0 and second >= 2, "only the second listener hears")

-- Not a function, or a count that matches nothing: silence, no results, no errors.
animation:setMovementEventCallFunc(42)
second = 0
run(30)
check(second == 0, "a listener that is no function calls nothing")
check(count(animation:setMovementEventCallFunc()) == 0 and count(animation:setFrameEventCallFunc(onMovement, 1)) == 0,
      "other counts do nothing")

-- ---- frame events ----
local frames = {}
animation:setFrameEventCallFunc(function(bone, name, origin, current)
    frames[#frames + 1] = { bone = bone, name = name, origin = origin, current = current }
end)
animation:play("march")
run(120, function() return #frames >= 2 end)
check(#frames >= 2, "the keyed frame event is heard each loop")
local f = frames[1]
check(rawequal(f.bone, herald:getBone("body")) and tolua.type(f.bone) == "sted.Bone", "the bone")
check(f.name == "step" and f.origin == 2 and math.floor(f.current) == f.current and f.current >= 2,
      ("name, keyed frame and current frame: %s %s %s"):format(f.name, f.origin, f.current))

-- A listener that replaces itself finishes its call; errors reach the traceback handler.
local finished, replacedBy = false, 0
animation:setMovementEventCallFunc(function(armature)
    armature:getAnimation():setMovementEventCallFunc(function() replacedBy = replacedBy + 1 end)
    collectgarbage()
    finished = true
end)
run(120, function() return replacedBy > 0 end)
check(finished and replacedBy > 0, "the replaced listener finished, its successor hears the rest")
local defaultTraceback, caught = __G__TRACKBACK__, {}
__G__TRACKBACK__ = function(message) caught[#caught + 1] = message return message end
animation:setMovementEventCallFunc(function() error("movement listener fault") end)
animation:play("bow")
run(60)
__G__TRACKBACK__ = defaultTraceback
check(#caught >= 1 and caught[1]:find("movement listener fault", 1, true), "the error went to the traceback handler")
check(animation:getCurrentMovementID() == "", "and the animation carried on to its end")

-- ---- self tests ----
for _, case in ipairs({
    { animation.setMovementEventCallFunc, "setMovementEventCallFunc", { herald, onMovement } },
    { animation.setFrameEventCallFunc, "setFrameEventCallFunc", { 5, onMovement } },
    { manager.addArmatureFileInfoAsync, "addArmatureFileInfoAsync", { herald, "herald.json", onProgress } },
    { sted.Bone.setIgnoreMovementBoneData, "setIgnoreMovementBoneData", { herald, true } },
    { sted.Bone.getIgnoreMovementBoneData, "getIgnoreMovementBoneData", { {} } },
    { sted.NodeReader.getInstance, "getInstance", { sted.ActionTimelineCache } },
    { sted.ActionTimelineCache.getInstance, "getInstance", { nil } },
    { sted.ActionTimeline.setFrameEventCallFunc, "setFrameEventCallFunc", { animation, onMovement } },
}) do
    local ok, message = pcall(case[1], unpack(case[3], 1, 2))
    check(not ok and tostring(message):find(case[2], 1, true), case[2] .. " refuses another self: " .. tostring(message))
end

-- ---- the bone's flag ----
local bone = herald:getBone("body")
check(bone:getIgnoreMovementBoneData() == false, "not ignored at first")
for _, case in ipairs({ { true, true }, { nil, false }, { 0, true }, { false, false }, { "", true } }) do
    bone:setIgnoreMovementBoneData(case[1])
    check(bone:getIgnoreMovementBoneData() == case[2], "the flag follows the truth of " .. tostring(case[1]))
end
check(count(bone:getIgnoreMovementBoneData(1)) == 0 and count(bone:setIgnoreMovementBoneData()) == 0,
      "other counts: nothing")
bone:setIgnoreMovementBoneData(false)

-- ---- the timeline singletons ----
for _, name in ipairs({ "ActionTimelineCache", "NodeReader" }) do
    local class = sted[name]
    local one = class:getInstance()
    check(tolua.type(one) == "sted." .. name and rawequal(one, class:getInstance()), name .. ": one singleton")
    check(count(class:getInstance(1)) == 0, name .. ": an argument besides the class table gives nothing")
end

-- ---- function ids ----
for _ = 1, 50 do
    animation:setMovementEventCallFunc(onMovement)
    animation:setFrameEventCallFunc(onMovement)
end
local doomed = sted.Armature:create("herald")
doomed:getAnimation():setMovementEventCallFunc(onMovement)
doomed:getAnimation():setFrameEventCallFunc(onMovement)
for _ = 1, 5 do manager:addArmatureFileInfoAsync("herald.json", onProgress) end
director:mainLoop()  -- the pool drops doomed and the loader's wrappers
animation:setMovementEventCallFunc(nil)
animation:setFrameEventCallFunc(nil)
herald:release()
director:mainLoop()
director:mainLoop()
-- A manager value kept across destroyInstance is no longer the singleton: nothing.
manager:retain()
sted.ArmatureDataManager:destroyInstance()
progress = {}
check(count(manager:addArmatureFileInfoAsync("herald.json", onProgress)) == 0 and #progress == 0,
      "the stale manager takes no listener")
manager:release()
check(functionIds() == startIds, ("function ids back to %d, not %d"):format(startIds, functionIds()))
io.write("armature events: passed\n")
