-- The UI-action, component and reader classes of module "sted" called with hostile
-- arguments: each count from 0 to 7 with nil, booleans, far-out numbers and NaN, strings
-- and file names, tables, foreign objects, objects made by new, objects already destroyed,
-- and the three readers and the action manager kept across destroyInstance, on every kind
-- of receiver; frames run between the classes while a UI action plays and a node moves.
-- Passing means no crash and no sanitizer report.

local stedchecks = require("stedchecks")
local director, scene = stedchecks.runScene()

local names = { "ActionFrame", "ActionMoveFrame", "ActionScaleFrame", "ActionRotationFrame", "ActionFadeFrame",
                "ActionTintFrame", "ActionObject", "ActionManagerEx", "ComAttribute", "ComAudio", "ComController",
                "ComRender", "GUIReader", "SceneReader", "NodeReader" }
local classes = {}
for _, name in ipairs(names) do classes[#classes + 1] = { "sted." .. name, sted[name] } end

-- A layout on the stage with its animation playing, and a node that keeps moving.
local layout = sted.GUIReader:getInstance():widgetFromJsonFile("layout.json")
scene:addChild(layout)
local mover = st.Node:create()
scene:addChild(mover)
local function keepMoving()
    if mover:getNumberOfRunningActions() == 0 then mover:runAction(st.MoveBy:create(0.2, { x = 1, y = 1 })) end
    local slide = sted.ActionManagerEx:getInstance():getActionByName("layout.json", "slide")
    if slide and not slide:isPlaying() then slide:play() end
end

-- Values whose object is gone: autoreleased and drained, or readers destroyed.
local goneFrame, goneObject, goneAudio = sted.ActionMoveFrame:new(), sted.ActionObject:new(), sted.ComAudio:create()
director:mainLoop()
local staleGui, staleManager = sted.GUIReader:getInstance(), sted.ActionManagerEx:getInstance()
staleGui:retain()
staleManager:retain()
local staleScene = sted.SceneReader:getInstance()
sted.GUIReader:destroyInstance()
sted.ActionManagerEx:destroyInstance()
sted.SceneReader:destroyInstance()
sted.NodeReader:destroyInstance()
layout:removeFromParent()
layout = sted.GUIReader:getInstance():widgetFromJsonFile("layout.json")
scene:addChild(layout)

local kept = {}
-- The singletons are left out: destroyInstance is theirs.
local keep = stedchecks.keeper(kept, { ["sted.ActionManagerEx"] = true, ["sted.GUIReader"] = true })
local objects = stedchecks.ownObjects(classes, keep)
local nodeReader = sted.NodeReader:new()
nodeReader:init()
local bareReader = sted.NodeReader:new()
local callFunc = keep(st.CallFunc:create(function() end))
local holder = st.Node:create()
scene:addChild(holder)
local attached = keep(sted.ComAttribute:create())
holder:addComponent(attached)

local function pack(...) return { n = select("#", ...), ... } end
local skip = { destroyInstance = true }
local calls = 0
for index, entry in ipairs(classes) do
    local class = entry[2]
    local values = pack(nil, true, false, 0, -1, 1, 3, 1e10, -2^31, 0 / 0, 1 / 0, "12", "-3.5", "x", "",
                        "slide", "layout.json", "scene.json", "nodes.json", "attributes.json", "1.2.3.4",
                        {}, { x = 1, y = 2, r = 5, g = 6, b = 7 }, { 1, 2, 0, -1 }, { "a", 2 }, class,
                        st.Node:create(), io.stdout, function() end, callFunc, goneFrame, goneObject, goneAudio,
                        staleGui, staleManager, staleScene, nodeReader, bareReader, layout, holder, attached,
                        objects["sted.ActionRotationFrame"][1], objects["sted.ActionFrame"][1],
                        objects["sted.ActionObject"][1], objects["sted.ComRender"][1],
                        sted.SceneReader:getInstance(), sted.GUIReader:getInstance())
    local selves = pack(nil, 5, {}, class, goneFrame, goneObject, goneAudio, staleGui, staleManager, staleScene,
                        nodeReader, bareReader, st.Node:create(), attached, sted.ActionManagerEx:getInstance(),
                        sted.GUIReader:getInstance(), sted.SceneReader:getInstance())
    for _, object in ipairs(objects[entry[1]]) do selves[selves.n + 1] = object; selves.n = selves.n + 1 end
    calls = calls + stedchecks.sweep(class, selves, values, 5, function(result)
        if #kept < 600 then keep(result) end
    end, skip)
    keepMoving()
    director:mainLoop()
    -- Every few classes the singletons go, so later classes meet fresh ones.
    if index % 5 == 0 then
        sted.SceneReader:destroyInstance()
        sted.NodeReader:destroyInstance()
        collectgarbage("collect")
    end
end

-- The readers' and manager's destroyInstance, then every object built stands in the scene.
sted.ActionManagerEx:destroyInstance()
sted.GUIReader:destroyInstance()
sted.SceneReader:destroyInstance()
sted.NodeReader:destroyInstance()
stedchecks.standAndRelease(director, scene, kept)
staleGui:release()
staleManager:release()
nodeReader, bareReader = nil, nil
collectgarbage("collect")
director:mainLoop()
io.write(("sted readers sweep: %d calls\n"):format(calls))
