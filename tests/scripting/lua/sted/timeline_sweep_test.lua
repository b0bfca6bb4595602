-- Every function of the action timeline classes called with hostile arguments: each
-- count from 0 to 7 with nil, booleans, numbers far out and NaN, strings, tables, class
-- tables, foreign objects, objects made by new and by create, objects already destroyed,
-- on every kind of receiver; frames run between the classes on a scene where a tagged
-- node runs an action timeline. Passing means no crash and no sanitizer report.

local stedchecks = require("stedchecks")
local director, scene = stedchecks.runScene()

-- A node tree with action tags 1 and 2 running an action timeline over 30 frames.
local function tagged(tag)
    local node = st.Sprite:create()
    node:setUserObject(sted.ActionTimelineData:create(tag))
    return node
end
local root = tagged(1)
root:addChild(tagged(2))
scene:addChild(root)
local running = sted.ActionTimeline:create()
running:setDuration(30)
for tag = 1, 2 do
    for _, kind in ipairs({ "PositionFrame", "ScaleFrame", "RotationFrame", "ColorFrame", "EventFrame",
                            "ZOrderFrame", "TextureFrame", "VisibleFrame" }) do
        local timeline = sted.Timeline:create()
        timeline:setActionTag(tag)
        for index = 0, 30, 10 do
            local frame = sted[kind]:create()
            frame:setFrameIndex(index)
            timeline:addFrame(frame)
        end
        running:addTimeline(timeline)
    end
end
running:setFrameEventCallFunc(function() end)
root:runAction(running)
running:gotoFrameAndPlay(0, true)

-- Objects whose engine object the autorelease pool has destroyed.
local goneAction, goneTimeline, goneFrame = sted.ActionTimeline:create(), sted.Timeline:create(),
    sted.PositionFrame:create()
local goneNode = st.Node:create()
director:mainLoop()

local names = {}
for name, class in pairs(sted) do
    if next(class) ~= nil and (name:find("Frame$") and not name:find("^Action") or name:find("Timeline")) then
        names[#names + 1] = name
    end
end
table.sort(names)
local classes = {}
for _, name in ipairs(names) do classes[#classes + 1] = { "sted." .. name, sted[name] } end
stedchecks.check(#classes == 17, "the 17 timeline classes, not " .. #classes)

local kept = {}
local keep = stedchecks.keeper(kept)
local objects = stedchecks.ownObjects(classes, keep)
local heldTimeline = keep(running:getTimelines()[1])
local heldFrame = keep(heldTimeline:getFrames()[2])

local function pack(...) return { n = select("#", ...), ... } end
local calls = 0
for index, entry in ipairs(classes) do
    local class = entry[2]
    local values = pack(nil, true, false, 0, -1, 1, 3, 30, 1e10, -2^31, 2^32, 0 / 0, "12", "x", "", {},
                        { x = 1, y = 2, r = 300, g = -1, b = 0 / 0 }, { 1, 2 }, sted.Frame, st.Node:create(),
                        io.stdout, function() end, goneAction, goneTimeline, goneFrame, goneNode, root,
                        root:getChildren()[1], scene, running, heldTimeline, heldFrame,
                        sted.ActionTimelineData:create(2), objects["sted.ActionTimeline"][1],
                        objects["sted.Timeline"][1], objects["sted.ColorFrame"][2],
                        objects["sted.RotationSkewFrame"][1], objects["sted.EventFrame"][2], class)
    local selves = pack(nil, 5, {}, goneAction, goneTimeline, goneFrame, st.Node:create(), class, running,
                        heldTimeline, heldFrame)
    for _, object in ipairs(objects[entry[1]]) do selves[selves.n + 1] = object; selves.n = selves.n + 1 end
    calls = calls + stedchecks.sweep(class, selves, values, 3, function(result)
        if #kept < 400 then keep(result) end
    end, { destroyInstance = true })
    -- Frames with the action timeline running between classes, played again when stopped.
    if root:getNumberOfRunningActions() == 0 then root:runAction(running) end
    running:gotoFrameAndPlay(0, true)
    director:mainLoop()
    if index % 4 == 0 then director:mainLoop() end
end

root:stopAllActions()
stedchecks.standAndRelease(director, scene, kept)
io.write(("sted timeline sweep: %d calls\n"):format(calls))
