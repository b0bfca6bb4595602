-- Skeleton animations made by scripts: create's forms, the event tables of a played
-- animation (start, a keyed event with its record, complete), the animation each start
-- and end names, one event function per node, the setters' argument errors and the
-- function released with the node.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")
local count = typechecks.count

local director, scene = typechecks.startScene()
local base = assert(arg[1], "usage: spine_events_test.lua TMPDIR")

local functionIds = checks.functionIds
local startIds = functionIds()

-- The fixture: a one-bone skeleton whose "walk" keys the event "step" at half time, and
-- a plain "bob".
local function write(path, text)
    local file = assert(io.open(path, "wb"))
    file:write(text)
    file:close()
end
local source = assert(io.open(st.FileUtils:getInstance():fullPathForFilename("tiles16x8.png"), "rb"))
write(base .. "/spine_page.png", source:read("*a"))
source:close()
write(base .. "/spine.atlas", "\nspine_page.png\nsize: 16,8\nformat: RGBA8888\nfilter: Nearest,Nearest\n"
    .. "repeat: none\nred\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n")
write(base .. "/spine.json", [[{"skeleton":{"spine":"2.1.27","width":16,"height":16},
"bones":[{"name":"root"}],"slots":[{"name":"body","bone":"root","attachment":"red"}],
"skins":{"default":{"body":{"red":{"width":4,"height":4}}}},
"events":{"step":{"int":3,"float":1.5,"string":"left"}},
"animations":{"walk":{"bones":{"root":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":0}]}},
"events":[{"time":0.5,"name":"step","int":7}]},
"bob":{"bones":{"root":{"rotate":[{"time":0,"angle":0},{"time":1,"angle":0}]}}}}}]])
local json, atlas = base .. "/spine.json", base .. "/spine.atlas"

-- create: two files, a scale, 0 and a non-number; wrong counts give nothing.
local node = sp.SkeletonAnimation:create(json, atlas)
check(tolua.type(node) == "sp.SkeletonAnimation", "create with two files")
for _, scale in ipairs({ 0.5, 0, "x" }) do
    check(tolua.type(sp.SkeletonAnimation:create(json, atlas, scale)) == "sp.SkeletonAnimation", "with scale " .. scale)
end
check(count(sp.SkeletonAnimation:create(json)) == 0 and count(sp.SkeletonAnimation:create(json, atlas, 1, 2)) == 0,
      "other counts: nothing")
check(sp.SkeletonAnimation:create("missing.json", atlas) == nil, "files that do not read: nil")
check(not pcall(sp.SkeletonAnimation.create, st.Node:create(), json, atlas), "create needs the class table")

-- Events while the node plays.
scene:addChild(node)
local tables = {}
node:registerSpineEventHandler(function() error("replaced") end)
node:registerSpineEventHandler(function(event) tables[#tables + 1] = event end)
node:setTimeScale("50")
node:setAnimation(0, "walk", false)
for _ = 1, 5000 do
    director:mainLoop()
    local last = tables[#tables]
    if last and last.type == "complete" then break end
end
local kinds = {}
for _, event in ipairs(tables) do kinds[#kinds + 1] = event.type end
check(table.concat(kinds, ","):find("^start,event,complete"), "start, event, complete: " .. table.concat(kinds, ","))
local start, keyed = tables[1], tables[2]
check(start.trackIndex == 0 and start.animation == "walk" and start.loopCount == 0 and start.eventData == nil,
      "the start table")
local data = keyed.eventData
check(keyed.animation == "walk" and data and data.name == "step" and data.intValue == 7 and data.floatValue == 1.5
      and data.stringValue == "left", "the keyed event's record")

-- An end names the animation that ended: one replaced by another, one followed by the one
-- queued after it, one cleared from its track.
local heard = {}
node:registerSpineEventHandler(function(event)
    if event.type == "start" or event.type == "end" then
        heard[#heard + 1] = event.type .. " " .. event.trackIndex .. " " .. event.animation
    end
end)
local function playUntil(line)
    for _ = 1, 5000 do
        for _, seen in ipairs(heard) do
            if seen == line then return end
        end
        director:mainLoop()
    end
end
for _, case in ipairs({
    { "replaced", "start 0 walk,end 0 walk,start 0 bob", function()
        node:setAnimation(0, "walk", true)
        playUntil("start 0 walk")
        node:setAnimation(0, "bob", true)
        playUntil("start 0 bob")
    end },
    { "queued", "start 0 walk,end 0 walk,start 0 bob", function()
        node:setAnimation(0, "walk", false)
        node:addAnimation(0, "bob", false)
        playUntil("start 0 bob")
    end },
    { "replaced twice in a frame", "start 0 walk,end 0 walk,start 0 bob", function()
        node:setAnimation(0, "walk", true)
        node:setAnimation(0, "bob", true)
        playUntil("start 0 bob")
    end },
    { "clearTrack", "start 0 walk,end 0 walk", function()
        node:setAnimation(0, "walk", true)
        playUntil("start 0 walk")
        node:clearTrack(0)
        playUntil("end 0 walk")
    end },
    { "clearTracks", "start 1 bob,end 1 bob", function()
        node:setAnimation(1, "bob", true)
        playUntil("start 1 bob")
        node:clearTracks()
        playUntil("end 1 bob")
    end },
}) do
    node:clearTracks()
    director:mainLoop()
    heard = {}
    case[3]()
    check(table.concat(heard, ",") == case[2], case[1] .. ": " .. table.concat(heard, ","))
end

-- "complete": a non-looping animation left alone on its track sends it at its end; one
-- followed by a queued animation hands the track over at the delay and sends none.
for _, case in ipairs({
    { "alone", "start walk,complete walk,end walk", function()
        node:setAnimation(0, "walk", false)
        playUntil("complete walk")
        node:clearTrack(0)
        playUntil("end walk")
    end },
    { "followed", "start walk,end walk,start bob", function()
        node:setAnimation(0, "walk", false)
        node:addAnimation(0, "bob", false)
        playUntil("start bob")
    end },
}) do
    node:clearTracks()
    director:mainLoop()
    node:registerSpineEventHandler(function(event)
        if event.type ~= "event" then heard[#heard + 1] = event.type .. " " .. event.animation end
    end)
    heard = {}
    case[3]()
    check(table.concat(heard, ",") == case[2], "complete, " .. case[1] .. ": " .. table.concat(heard, ","))
end

-- A mix: the old animation's end comes at the switch, not once the mix is over, and while
-- it plays on beneath the new one (walk passing its keyed event) it sends nothing more;
-- the new one's notices come as they come without a mix.
node:clearTracks()
director:mainLoop()
node:setMix("walk", "bob", 1000)  -- longer than the whole case
heard = {}
node:setAnimation(0, "walk", true)
playUntil("start walk")
heard = {}
node:registerSpineEventHandler(function(event) heard[#heard + 1] = event.type .. " " .. event.animation end)
node:setAnimation(0, "bob", true)
local completes = 0
for _ = 1, 5000 do
    completes = 0
    for _, seen in ipairs(heard) do
        if seen == "complete bob" then completes = completes + 1 end
    end
    if completes >= 3 then break end
    director:mainLoop()
end
check(table.concat(heard, ",") == "end walk,start bob,complete bob,complete bob,complete bob",
      "a mix: " .. table.concat(heard, ","))

-- Unregistered: nothing more.
node:unregisterSpineEventHandler()
local before = #tables
node:setAnimation(0, "walk", false)
for _ = 1, 20 do director:mainLoop() end
check(#tables == before, "no function after unregisterSpineEventHandler")
-- An animation the skeleton lacks, and the track methods' odd forms: nothing.
check(count(node:setAnimation(0, "nope", false)) == 0, "a missing animation")
check(count(node:addAnimation(0, "walk", false)) == 0 and count(node:addAnimation(0, "walk", false, "x")) == 0,
      "addAnimation's forms")
check(count(node:setBlendFunc(1, 771)) == 0 and count(node:setBlendFunc(1)) == 0, "setBlendFunc's forms")

-- The setters' argument tests.
node:setDebugSlots(nil)
for _, case in ipairs({
    { "setDebugSlots", {} }, { "setDebugSlots", { 5 } }, { "setTimeScale", { "x" } }, { "setDebugBones", { {} } },
    { "setPremultipliedAlpha", { 1 } }, { "registerSpineEventHandler", { 5 } }, { "unregisterSpineEventHandler", { 1 } },
}) do
    local ok, message = pcall(node[case[1]], node, unpack(case[2]))
    check(not ok and tostring(message):find("error in function '" .. case[1] .. "'.", 1, true),
          case[1] .. ": " .. tostring(message))
end
local ok, message = pcall(sp.SkeletonAnimation.setTimeScale, st.Node:create(), 1)
check(not ok and message:find("setTimeScale", 1, true), "a node that is no skeleton: " .. tostring(message))

-- The node's function is released with it.
node:registerSpineEventHandler(function() end)
node:removeFromParent()
node = nil
collectgarbage()
director:mainLoop()
director:mainLoop()
check(functionIds() == startIds, ("function ids back to %d, not %d"):format(startIds, functionIds()))
io.write("spine events: passed\n")
