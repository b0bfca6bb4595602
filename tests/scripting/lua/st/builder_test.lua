-- The builder reader's two classes from a script: readers and animation managers made by
-- new, their lists read back as arrays in order, and the nulls a script can hand over
-- (no script value is a sequence, a channel or a node-loader library) refused.

local check = require("checks").check
local typechecks = require("typechecks")
local count = typechecks.count
local director = typechecks.startScene()

local function same(list, expected)
    if #list ~= #expected then return false end
    for i, v in ipairs(expected) do
        if list[i] ~= v then return false end
    end
    return true
end

-- Managers: the defaults of a new one.
-- Objects used across frames are retained: new and create autorelease them.
local function kept(object)
    object:retain()
    return object
end
local manager = kept(st.SBAnimationManager:new())
check(tolua.type(manager) == "st.SBAnimationManager", "a manager by new")
check(manager:getAutoPlaySequenceId() == 0, "autoplay id 0")
check(#manager:getSequences() == 0, "no sequences")
check(manager:getSequenceId("intro") == -1, "unknown name: id -1")
check(manager:getSequenceDuration("intro") == 0, "unknown name: duration 0")
check(manager:getRunningSequenceName() == nil, "nothing runs")
check(manager:getRootNode() == nil, "no root")
check(manager:init() == true, "init")
manager:setAutoPlaySequenceId(3)
check(manager:getAutoPlaySequenceId() == 3, "autoplay id reads back")

-- Names and lists read back in order.
for _, accessor in ipairs({ "SelfName", "ParentManagerName", "MemberNameOfParent", "DocumentControllerName" }) do
    manager["set" .. accessor](manager, accessor .. "!")
    check(manager["get" .. accessor](manager) == accessor .. "!", accessor .. " reads back")
end
manager:addDocumentCallbackName("onA")
manager:addDocumentCallbackName("onB")
manager:addDocumentOutletName("out1")
manager:addDocumentCallbackControlEvents(32)
manager:addDocumentCallbackControlEvents(1)
check(same(manager:getDocumentCallbackNames(), { "onA", "onB" }), "callback names in order")
check(same(manager:getDocumentOutletNames(), { "out1" }), "outlet names")
check(same(manager:getDocumentCallbackControlEvents(), { 32, 1 }), "control events as numbers in order")
check(#manager:getKeyframeCallbacks() == 0, "no keyframe callbacks")
local a, b = kept(st.Node:create()), kept(st.Node:create())
manager:addDocumentOutletNode(a)
manager:addDocumentCallbackNode(b)
manager:addDocumentOutletNode(nil)
manager:addDocumentCallbackNode(nil)
check(same(manager:getDocumentOutletNodes(), { a }) and same(manager:getDocumentCallbackNodes(), { b }),
      "node lists hold their nodes, nil left out")

-- Sizes: the root container, and a node's parent content size.
manager:setRootContainerSize({ width = 320, height = 240 })
local root = manager:getRootContainerSize()
check(root.width == 320 and root.height == 240, "root container size")
local sized = kept(st.Node:create())
sized:setContentSize({ width = 50, height = 40 })
local container = manager:getContainerSize(sized)
check(container.width == 50 and container.height == 40, "a node's size")
check(manager:getContainerSize(nil).width == 320, "nil: the root container size")

-- The root a script sets is held by the manager: it outlives the frame's pool, and the
-- manager's end (which stops the root's actions) finds it alive.
local held = st.SBAnimationManager:new()
held:retain()
held:setRootNode(st.Node:create())
director:mainLoop()
check(tolua.type(held:getRootNode()) == "st.Node", "the root survives the frame")
held:setRootNode(nil)
check(held:getRootNode() == nil, "nil clears the root")
held:setRootNode(st.Node:create())
held:release()
director:mainLoop()

-- Sequences: no script value is a sequence, so nothing enters the manager.
check(count(manager:setSequences({ a, manager, st.Node:create(), 5, "x" })) == 0, "setSequences")
check(#manager:getSequences() == 0, "objects that are no sequences are left out")
manager:setSequences({})
check(#manager:getSequences() == 0, "an empty table: no sequences")
check(count(manager:setSequences(5)) == 0 and count(manager:setSequences()) == 0, "not a table: nothing")

-- Channels, base values, runs of unknown sequences: nil or a logged no-op.
check(manager:actionForSoundChannel(nil) == nil, "sound channel nil: nil")
check(manager:actionForCallbackChannel(nil) == nil, "callback channel nil: nil")
check(count(manager:actionForSoundChannel(a)) == 0, "a node is no channel")
manager:setBaseValue({ 1, 2 }, a, "position")
manager:setBaseValue(5, nil, "opacity")
manager:setObject(a, nil, "displayFrame")
manager:setObject(nil, a, "displayFrame")
manager:moveAnimationsFromNode(a, b)
manager:moveAnimationsFromNode(nil, nil)
manager:setRootNode(sized)
manager:runAnimationsForSequenceNamed("missing")
manager:runAnimationsForSequenceNamedTweenDuration("missing", 0.5)
manager:runAnimationsForSequenceIdTweenDuration(42, 0.5)
manager:runAnimationsForSequenceIdTweenDuration(-1, 0)
check(manager:getRunningSequenceName() == nil and manager:getLastCompletedSequenceName() == "",
      "unknown sequences run nothing")
manager:debug()

-- Readers: every form of new.
local reader = kept(st.SBReader:new())
check(tolua.type(reader) == "st.SBReader", "a reader by new")
check(tolua.type(reader:getActionManager()) == "st.SBAnimationManager", "a reader has its own manager")
check(reader:getSBRootPath() == "", "no root path")
reader:setSBRootPath("docs/")
check(reader:getSBRootPath() == "docs/", "root path reads back")
local copy = st.SBReader:new(reader)
check(tolua.type(copy) == "st.SBReader" and copy:getSBRootPath() == "docs/", "a copy is configured like its parent")
check(copy:getActionManager() ~= reader:getActionManager(), "a copy has a manager of its own")
local fromNil = st.SBReader:new(nil)
check(tolua.type(fromNil) == "st.SBReader" and fromNil:getSBRootPath() == "", "nil: a plain reader")
local gone = st.SBReader:new()
director:mainLoop()
check(tolua.type(st.SBReader:new(gone)) == "st.SBReader", "a destroyed reader: a plain reader")
for n = 2, 4 do
    local args = { n = n }
    local made = st.SBReader:new(unpack(args, 1, n))
    check(tolua.type(made) == "st.SBReader", n .. " nil library arguments: a reader without a library")
    check(made:readUTF8() == "", "nothing to read")
end
check(count(st.SBReader:new(nil, nil, nil, nil, nil)) == 0, "five arguments: nothing")
check(count(st.SBReader:new(a, nil)) == 0, "a node is no library")

-- No document bytes: the readers read nothing.
check(reader:readUTF8() == "", "readUTF8: empty")
check(reader:readSoundKeyframesForSeq(nil) == false, "sound keyframes: false")
check(reader:readCallbackKeyframesForSeq(nil) == false, "callback keyframes: false")
check(reader:readUTF8() == "", "still empty after a failed read")

-- Owner lists.
reader:addOwnerOutletName("o1")
reader:addOwnerOutletName("o2")
reader:addOwnerCallbackControlEvents(4)
reader:addOwnerCallbackControlEvents(2)
reader:addOwnerOutletNode(a)
reader:addOwnerOutletNode(nil)
check(same(reader:getOwnerOutletNames(), { "o1", "o2" }), "owner outlet names in order")
check(same(reader:getOwnerCallbackControlEvents(), { 4, 2 }), "owner control events")
check(same(reader:getOwnerOutletNodes(), { a }), "owner outlet nodes")
check(#reader:getOwnerCallbackNames() == 0 and #reader:getOwnerCallbackNodes() == 0, "no owner callbacks")
check(#reader:getAnimationManagersForNodes() == 0 and #reader:getNodesWithAnimationManagers() == 0, "no managers")
reader:addDocumentCallbackControlEvents(8)
check(same(reader:getActionManager():getDocumentCallbackControlEvents(), { 8 }), "document events go to the manager")

-- The renamed accessors: set and get the reader's manager; nil keeps the one it has.
check(rawget(st.SBReader, "setAnimationManager") == nil and rawget(st.SBReader, "getAnimationManager") == nil,
      "no engine names")
reader:setActionManager(manager)
check(reader:getActionManager() == manager, "setActionManager sets the reader's manager")
check(count(reader:setActionManager(nil)) == 0 and reader:getActionManager() == manager, "nil is refused")
reader:addDocumentCallbackControlEvents(16)
check(manager:getDocumentCallbackControlEvents()[3] == 16, "the reader feeds its new manager")

-- The static resolution scale.
check(count(st.SBReader:setResolutionScale(2)) == 0, "setResolutionScale")
check(count(st.SBReader:setResolutionScale()) == 0, "no number: nothing")
st.SBReader:setResolutionScale(1)

for _, object in ipairs({ reader, manager, a, b, sized }) do object:release() end
director:mainLoop()
io.write("builder classes: ok\n")
