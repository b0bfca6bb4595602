-- Builder files from a script (the documents are written by BuilderScriptFilesTest into
-- arg[1], which is also the resource root): SBReader.load with 2 to 4 values, a timeline
-- callback named with setCallFuncForLuaCallbackNamed, a sequence run after the script took
-- an animated node out, and the proxy's cached reads, owner flag, type names and callbacks. The view is 480 x 320.
local dir = assert(arg[1], "usage: builder_files_test.lua FOLDER")

local function check(condition, message)
    if not condition then error(message, 2) end
end
local function count(...) return select("#", ...) end

local director = st.Director:getInstance()
local scene = st.Scene:create()
director:runWithScene(scene)
director:mainLoop()
-- Readers with the engine's node loaders.
local maker = st.SBProxy:create()
maker:retain()
local function newReader() return maker:createSBReader() end

-- ---- SBReader.load ----
do
    local reader = newReader()
    local root = reader:load("sized.sbi")
    check(tolua.type(root) == "st.Layer", "the root as its own type: " .. tolua.type(root))
    local size = root:getContentSize()
    check(size.width == 240 and size.height == 32, ("against the view: %g x %g"):format(size.width, size.height))
    check(root:getChildrenCount() == 1, "the child is read")

    root = newReader():load("sized.sbi", st.Node:create())
    check(tolua.type(root) == "st.Layer", "with an owner")
    root = newReader():load("sized.sbi", nil, { width = 400, height = 300 })
    size = root:getContentSize()
    check(size.width == 200 and size.height == 30, ("against the parent size: %g x %g"):format(size.width, size.height))

    local fresh = newReader()
    check(count(fresh:load("sized.sbi", nil, { width = 1, height = 1 }, 1)) == 0, "five values: nothing")
    check(count(fresh:load("sized.sbi", nil, 5)) == 0, "a parent size that is no table: nothing")
    check(count(fresh.load(fresh)) == 0, "no name: nothing")
    check(count(fresh:load("none.sbi")) == 1 and fresh:load("none.sbi") == nil, "a missing file: nil")
    check(newReader():load("junk.sbi") == nil, "bytes that are no document: nil")
    local ok, message = pcall(st.SBReader.load, st.Node:create(), "sized.sbi")
    check(not ok and tostring(message):find("load", 1, true), "a node is no reader: " .. tostring(message))
end

-- ---- a timeline callback named from the script ----
do
    local reader = newReader()
    local root = reader:load("cue.sbi")
    check(root ~= nil, "the cue document reads")
    scene:addChild(root)
    local manager = reader:getActionManager()
    check(tolua.type(manager) == "st.SBAnimationManager", "the reader's manager")
    local first, second = 0, 0
    manager:setCallFuncForLuaCallbackNamed(st.CallFunc:create(function() first = first + 1 end), "1:hit")
    manager:setCallFuncForLuaCallbackNamed(st.CallFunc:create(function() second = second + 1 end), "1:hit")
    check(count(manager:setCallFuncForLuaCallbackNamed(st.CallFunc:create(function() end))) == 0, "two values: nothing")
    local ok, message = pcall(manager.setCallFuncForLuaCallbackNamed, manager, st.Node:create(), "1:hit")
    check(not ok and tostring(message):find("setCallFuncForLuaCallbackNamed", 1, true), "a node is no action")
    manager:runAnimationsForSequenceNamed("cue")
    -- Up to ten seconds of the timeline's time, a frame at a time.
    for _ = 1, 600 do
        if second ~= 0 then break end
        director:mainLoop()
    end
    check(second == 1 and first == 0, ("the last action set runs: first %d, second %d"):format(first, second))
    root:removeFromParent()
end

-- ---- a sequence run after the script took an animated node out ----
do
    local reader = newReader()
    local root = reader:load("cue.sbi")
    scene:addChild(root)
    local manager = reader:getActionManager()
    manager:runAnimationsForSequenceNamed("cue")
    director:mainLoop()
    root:getChildren()[1]:removeFromParent()
    director:mainLoop()
    check(root:getChildrenCount() == 0, "the child is out")
    -- The manager forgot the child when it was freed (it touched the freed node).
    manager:runAnimationsForSequenceNamed("cue")
    director:mainLoop()
    check(manager:getRunningSequenceName() == "cue", "the sequence runs again")
    root:removeFromParent()
end

-- ---- the proxy ----
do
    local proxy = st.SBProxy:create()
    proxy:retain()
    proxy:removeCache()
    local owned = proxy:getReferenceCount()
    local root = proxy:readSBFromFile("proxied", proxy:createSBReader(), false)
    check(tolua.type(root) == "st.Layer", "the proxy appends .sbi")
    check(proxy:getReferenceCount() == owned, "not the owner when told not to be")
    check(proxy:getNodeTypeName(root) == "st.Layer", "a layer's type name")
    check(proxy:getNodeTypeName(root:getChildren()[1]) == "No Support", "a plain node has no type name")
    -- The bytes are read once: the file may go, the cache still serves it.
    os.remove(dir .. "/proxied.sbi")
    root = proxy:readSBFromFile("proxied.sbi", proxy:createSBReader())
    check(tolua.type(root) == "st.Layer", "a second read comes from the cache")
    check(proxy:getReferenceCount() > owned, "the proxy owns the graph by default")
    proxy:removeCache()
    check(proxy:readSBFromFile("proxied", proxy:createSBReader()) == nil, "after removeCache the file is read again")

    -- One reader for two reads: each root keeps its own animation manager.
    local shared = proxy:createSBReader()
    shared:retain()
    local one = proxy:readSBFromFile("sized", shared, false)
    local two = proxy:readSBFromFile("sized", shared, false)
    check(one and two and not rawequal(one, two), "one reader reads twice")
    scene:addChild(one)
    scene:addChild(two)
    director:mainLoop()
    one:removeFromParent()
    director:mainLoop()
    two:removeFromParent()
    shared:release()
    director:mainLoop()

    -- Callbacks: a menu item's tap, and a control's events one kind per bit.
    local item = st.MenuItemImage:create()
    item:setTag(5)
    local taps = {}
    proxy:setCallback(item, function(tag, sender, name) taps[#taps + 1] = { tag, sender, name } end)
    item:activate()
    check(#taps == 1 and taps[1][1] == 5 and rawequal(taps[1][2], item) and taps[1][3] == "clicked",
          "the menu item's callback hears the tap")
    local button = st.ControlButton:create()
    local masks = {}
    proxy:setCallback(button, function(control, mask) masks[#masks + 1] = mask end, 33)
    button:unregisterControlEventHandler(1)
    button:sendActionsForControlEvents(1)
    button:sendActionsForControlEvents(32)
    check(#masks == 1 and masks[1] == 32, "removing touch down leaves touch up inside calling")
    proxy:release()
end

maker:release()
for _ = 1, 3 do director:mainLoop() end
io.write("builder files: ok\n")
