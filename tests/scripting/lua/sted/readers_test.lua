-- The three readers from scripts: a layout as typed widgets, a scene with its components,
-- node files through readers the script owns; values kept across destroyInstance; and the
-- exact functions of the UI-action, component and reader classes.

local stedchecks = require("stedchecks")
local readerfiles = require("readerfiles")
local check, count = stedchecks.check, stedchecks.count
local director, scene = stedchecks.runScene()

-- Exactly these functions, no more (inherited ones aside).
local functions = {
    ActionFrame = "new getAction getFrameType setFrameTime setEasingType getFrameTime getFrameIndex setFrameType " ..
        "setFrameIndex setEasingParameter getEasingType",
    ActionMoveFrame = "new setPosition getAction getPosition",
    ActionScaleFrame = "new setScaleY setScaleX getScaleY getScaleX getAction",
    ActionRotationFrame = "new setRotation getAction getRotation",
    ActionFadeFrame = "new getOpacity getAction setOpacity",
    ActionTintFrame = "new getColor getAction setColor",
    ActionObject = "new setCurrentTime pause setName setUnitTime getTotalTime getName stop play getCurrentTime " ..
        "removeActionNode getLoop addActionNode getUnitTime isPlaying updateToFrameByTime setLoop " ..
        "simulationActionUpdate",
    ActionManagerEx = "playActionByName getActionByName releaseActions destroyInstance getInstance",
    ComAttribute = "getFloat getString setFloat setString getBool setInt parse getInt setBool create createInstance",
    ComAudio = "stopAllEffects getEffectsVolume stopEffect getBackgroundMusicVolume willPlayBackgroundMusic " ..
        "setBackgroundMusicVolume end stopBackgroundMusic pauseBackgroundMusic isBackgroundMusicPlaying isLoop " ..
        "resumeAllEffects pauseAllEffects preloadBackgroundMusic playBackgroundMusic playEffect preloadEffect " ..
        "setLoop unloadEffect rewindBackgroundMusic pauseEffect resumeBackgroundMusic setFile setEffectsVolume " ..
        "getFile resumeEffect create createInstance",
    ComController = "new create createInstance",
    ComRender = "setNode getNode create createInstance",
    GUIReader = "setFilePath widgetFromJsonFile getFilePath widgetFromBinaryFile getVersionInteger destroyInstance " ..
        "getInstance",
    SceneReader = "setTarget createNodeWithSceneFile getAttachComponentType getNodeByTag destroyInstance " ..
        "sceneReaderVersion getInstance",
    NodeReader = "new setJsonPath createNode loadNodeWithFile purge init loadNodeWithContent isRecordJsonPath " ..
        "getJsonPath setRecordJsonPath destroyInstance getInstance",
}
for class, list in pairs(functions) do
    local expected = {}
    for name in list:gmatch("%S+") do
        expected[name] = true
        check(type(rawget(sted[class], name)) == "function", "sted." .. class .. " has " .. name)
    end
    for name, value in pairs(sted[class]) do
        if type(value) == "function" and name:sub(1, 2) ~= "__" and name:sub(1, 1) ~= "." then
            check(expected[name], "sted." .. class .. " has no " .. name)
        end
    end
end
check(sted.SceneReader.retain == nil and sted.NodeReader.retain == nil, "the plain readers have no retain")

-- The GUI reader: a layout whose root and children come under their own types.
local reader = sted.GUIReader:getInstance()
check(tolua.type(reader) == "sted.GUIReader" and rawequal(reader, sted.GUIReader:getInstance()), "one GUI reader")
check(reader:getVersionInteger("1.2.3.4") == 1234 and reader:getVersionInteger("1.0.0") == 0, "version integers")
reader:setFilePath("ui/")
check(reader:getFilePath() == "ui/", "file path")
reader:setFilePath("")
local root = reader:widgetFromJsonFile("layout.json")
check(tolua.type(root) == "stui.Layout" and root:getName() == "root", "the root: a stui.Layout")
local types = {}
for _, child in ipairs(root:getChildren()) do types[child:getName()] = tolua.type(child) end
check(types.ok == "stui.Button" and types.caption == "stui.Text" and types.img == "stui.ImageView",
      "children under their own types")
check(reader:widgetFromJsonFile("missing.json") == nil and reader:widgetFromBinaryFile("missing.csb") == nil,
      "nil for missing files")

-- The scene reader: a plain usertype reached through getInstance.
check(sted.SceneReader:sceneReaderVersion() == "1.0.0.0", "the scene reader's version")
local sceneReader = sted.SceneReader:getInstance()
check(tolua.type(sceneReader) == "sted.SceneReader", "the scene reader's type")
for _, target in ipairs({ function() error("called") end, 5 }) do
    check(count(sceneReader:setTarget(target)) == 0, "setTarget gives nothing")
end
check(count(sceneReader:setTarget(nil)) == 0 and count(sceneReader:setTarget()) == 0, "nil and no argument")
check(count(sceneReader:setTarget(1, 2)) == 0, "two arguments: no form")
local loaded = sceneReader:createNodeWithSceneFile("scene.json")
check(loaded ~= nil and loaded:getTag() == 1 and sceneReader:getAttachComponentType() == 0, "the scene's root")
local object = sceneReader:getNodeByTag(5)
check(object ~= nil and object:getPositionX() == 3, "the object of tag 5")
check(sceneReader:getNodeByTag(99) == nil, "nil for a tag the scene lacks")
local stats = object:getComponent("stats")
check(tolua.type(stats) == "sted.ComAttribute" and stats:getInt("hp") == 5, "its attributes, typed")
-- Attach type 0: the sprite object is a node carrying the render component; 1: the sprite.
local drawn = sceneReader:getNodeByTag(6)
check(tolua.type(drawn) == "st.Node" and tolua.type(drawn:getComponent("look")) == "sted.ComRender",
      "attach type 0 omitted: a node with the render component")
check(sceneReader:createNodeWithSceneFile("scene.json", 1) ~= nil, "attach type 1")
check(tolua.type(sceneReader:getNodeByTag(6)) == "st.Sprite", "attach type 1: the sprite itself")

-- A value kept across destroyInstance reads as no reader; the new one is the live one.
sted.SceneReader:destroyInstance()
check(count(sceneReader:getNodeByTag(5)) == 0 and count(sceneReader:getAttachComponentType()) == 0,
      "a destroyed scene reader's calls give nothing")
check(count(sceneReader:createNodeWithSceneFile("scene.json")) == 0, "nor loads")
local liveScene = sted.SceneReader:getInstance()
check(liveScene:getNodeByTag(5) == nil, "the new reader has read nothing")
reader:retain()
sted.GUIReader:destroyInstance()
check(count(reader:widgetFromJsonFile("layout.json")) == 0 and count(reader:getFilePath()) == 0,
      "a kept GUI reader's calls give nothing")
check(sted.GUIReader:getInstance():getVersionInteger("2.0.0.0") == 2000, "the new GUI reader")
reader:release()

-- Node readers the script owns: each made by new, inited, used and collected.
local nodeReader = sted.NodeReader:new()
check(tolua.type(nodeReader) == "sted.NodeReader" and nodeReader.retain == nil, "NodeReader:new()")
check(nodeReader:loadNodeWithFile("nodes.json") == nil, "without init it knows no node class")
nodeReader:init()
nodeReader:setRecordJsonPath(false)
check(nodeReader:isRecordJsonPath() == false, "record flag")
nodeReader:setJsonPath("somewhere/")
check(nodeReader:getJsonPath() == "somewhere/", "JSON path")
local tree = nodeReader:createNode("nodes.json")
check(tree ~= nil and tree:getTag() == 3 and tree:getChildByTag(4) ~= nil, "createNode builds the tree")
check(nodeReader:loadNodeWithFile("nodes.json"):getPositionX() == 5, "loadNodeWithFile")
check(nodeReader:loadNodeWithContent('{"nodeTree":{"classname":"Node","options":{"tag":8},"children":[]}}')
      :getTag() == 8, "loadNodeWithContent")
check(nodeReader:loadNodeWithContent("no tree") == nil, "nil for text without a tree")
nodeReader:purge()
-- The singleton goes; readers the script made stay, and new ones work.
sted.NodeReader:destroyInstance()
check(nodeReader:loadNodeWithContent('{"nodeTree":{"classname":"Node","options":{"tag":9},"children":[]}}')
      :getTag() == 9, "a script's reader outlives destroyInstance")
local second = sted.NodeReader:new()
second:init()
check(second:createNode("nodes.json") ~= nil, "a second new after destroyInstance works")
-- Collected: many readers come and go; the engine's singleton is not among them.
nodeReader, second = nil, nil
for _ = 1, 50 do sted.NodeReader:new():init() end
collectgarbage("collect")
collectgarbage("collect")
local after = sted.NodeReader:new()
after:init()
check(after:createNode("nodes.json") ~= nil, "readers after a collection work")

-- Hostile files: every load gives nil (or a tree it built whole), and nothing is left
-- attached to the scene.
local folder = readerfiles.folder("sted_readers")
local loads = {
    function(path) return sted.GUIReader:getInstance():widgetFromJsonFile(path) end,
    function(path) return sted.GUIReader:getInstance():widgetFromBinaryFile(path) end,
    function(path) return sted.SceneReader:getInstance():createNodeWithSceneFile(path) end,
    function(path) return sted.SceneReader:getInstance():createNodeWithSceneFile(path, 1) end,
    function(path) return after:createNode(path) end,
    function(path) return after:loadNodeWithFile(path) end,
    function(path, bytes) return after:loadNodeWithContent(bytes) end,
}
local children = scene:getChildrenCount()
local built = 0
for _, name in ipairs(readerfiles.hostileNames()) do
    local bytes = readerfiles.hostile[name]
    for suffix, _ in pairs({ [".json"] = true, [".csb"] = true }) do
        local path = readerfiles.write(folder, name .. suffix, bytes)
        for i, load in ipairs(loads) do
            local ok, result = pcall(load, path, bytes)
            check(ok, ("%s%s, load %d: %s"):format(name, suffix, i, tostring(result)))
            if result ~= nil then
                built = built + 1
                check(result:getParent() == nil, name .. ": a loaded root stands nowhere")
            end
        end
    end
    director:mainLoop()
end
check(scene:getChildrenCount() == children, "nothing attached to the scene")
io.write(("sted readers: ok (%d hostile loads built a tree)\n"):format(built))
