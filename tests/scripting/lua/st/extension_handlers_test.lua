-- Script functions behind the extension classes, driven by real events: control handlers
-- by touches, table views whose count, sizes and cells come from script functions, the
-- scroll and table view delegates, and adapters that outlive a script's new user object.

local check = require("checks").check
local typechecks = require("typechecks")
local count = typechecks.count

local director, scene = typechecks.startScene()

-- Errors raised by script functions are collected here instead of failing the run; each
-- part that expects none checks the list.
local raised = {}
local function expectNoErrors(what)
    check(#raised == 0, what .. ": no script error (" .. tostring(raised[1]) .. ")")
end
__G__TRACKBACK__ = function(message)
    raised[#raised + 1] = tostring(message)
    return message
end

local function touchAt(id, x, y)
    local touch = st.Touch:new()
    touch:setTouchInfo(id, x, y)
    return touch
end

-- ---- controls ----

local button = st.ControlButton:create("a button title", "", 24)
button:setPosition(240, 160)
scene:addChild(button)
director:mainLoop()

local calls = {}
local function recorder(tag)
    return function(control, mask)
        calls[#calls + 1] = { tag = tag, control = control, mask = mask }
    end
end
local function tap()
    calls = {}
    local touch = touchAt(1, 240, 160)
    check(button:onTouchBegan(touch, nil) == true, "the touch lands on the button")
    button:onTouchEnded(touch, nil)
    return calls
end

button:registerControlEventHandler(recorder("first"), 33)
local seen = tap()
check(#seen == 2, "mask 33: two calls, got " .. #seen)
check(seen[1].tag == "first" and seen[1].mask == 1 and rawequal(seen[1].control, button), "touch down: (button, 1)")
check(seen[2].tag == "first" and seen[2].mask == 32 and rawequal(seen[2].control, button), "touch up inside: (button, 32)")
check(tolua.type(seen[1].control) == "st.ControlButton", "the control under its own type")

-- One kind per unregister, and the other kind keeps its function.
button:unregisterControlEventHandler(33)
seen = tap()
check(#seen == 1 and seen[1].mask == 32 and seen[1].tag == "first", "after unregistering 33, kind 12 still calls")
button:registerControlEventHandler(recorder("first"), 33)
button:registerControlEventHandler(recorder("second"), 1)
seen = tap()
check(#seen == 2 and seen[1].tag == "second" and seen[2].tag == "first",
      "a new function for touch down replaces kind 7 only")
-- Wrong counts and masks without event bits do nothing.
check(count(button:registerControlEventHandler(recorder("x"))) == 0, "two values: nothing")
button:registerControlEventHandler(recorder("x"), 1024)
button:unregisterControlEventHandler(0)
seen = tap()
check(#seen == 2 and seen[1].tag == "second", "masks without event bits change nothing")
-- A method called on the wrong object is an orderly error naming it.
local ok, message = pcall(st.Control.registerControlEventHandler, st.Node:create(), print, 1)
check(not ok and tostring(message):find("registerControlEventHandler", 1, true), "a node is no control")
ok, message = pcall(st.SBAnimationManager.setCallFuncForLuaCallbackNamed, st.SBAnimationManager, 5, "x")
check(not ok and tostring(message):find("setCallFuncForLuaCallbackNamed", 1, true), "not a manager")
expectNoErrors("controls")
button:removeFromParent()

-- ---- table views driven by script functions ----

local VIEW = { width = 300, height = 200 }

-- A table with the given count and size functions; cells come from cellFn (default: a
-- new cell for every index).
local function scriptTable(countFn, sizeFn, cellFn)
    local view = st.TableView:create(VIEW)
    check(tolua.type(view) == "st.TableView", "create gives a table view")
    scene:addChild(view)
    view:registerScriptHandler(countFn, 8)
    view:registerScriptHandler(sizeFn, 6)
    view:registerScriptHandler(cellFn or function(table, idx)
        return table:dequeueCell() or st.TableViewCell:create()
    end, 7)
    view:reloadData()
    return view
end
local function cellsShown(view)
    local n = 0
    for i = 0, 20 do
        if view:cellAtIndex(i) then n = n + 1 end
    end
    return n
end
local function contentSize(view) return view:getContainer():getContentSize() end

-- No cells until count, size and cell functions are there and reloadData runs.
local empty = st.TableView:create(VIEW)
scene:addChild(empty)
check(cellsShown(empty) == 0, "a new view shows no cells")
empty:registerScriptHandler(function() return 3 end, 8)
empty:registerScriptHandler(function() return 50, 100 end, 6)
check(cellsShown(empty) == 0, "registering alone shows nothing")
empty:registerScriptHandler(function() return st.TableViewCell:create() end, 7)
check(cellsShown(empty) == 0, "all three functions, no reloadData: still nothing")
empty:reloadData()
check(cellsShown(empty) == 3, "after reloadData: three cells")

-- Sizes come back as (height, width).
local sizes = {
    { fn = function() return 60, 200 end, height = 60, width = 200 },
    { fn = function() return 60 end, height = 60, width = 0 },
    { fn = function() end, height = 0, width = 0 },
    { fn = function() return -5, 0 / 0 end, height = 0, width = 0 },
    { fn = function() return 1 / 0, "wide" end, height = 0, width = 0 },
    { fn = function() error("no size") end, height = 0, width = 0 },
}
for i, case in ipairs(sizes) do
    local view = scriptTable(function() return 3 end, case.fn)
    view:setDirection(1)  -- vertical: the content is three heights tall
    view:reloadData()
    check(contentSize(view).height == 3 * case.height, "size case " .. i .. ": height " .. contentSize(view).height)
    view:setDirection(0)  -- horizontal: three widths wide
    view:reloadData()
    check(contentSize(view).width == 3 * case.width, "size case " .. i .. ": width " .. contentSize(view).width)
    view:removeFromParent()
end
check(#raised >= 1, "a raising size function reaches the handler")
for _, m in ipairs(raised) do check(m:find("no size", 1, true), "only the size function raised: " .. m) end
raised = {}

-- Counts are truncated toward zero; anything else is 0.
local counts = {
    { 3.9, 3 }, { "abc", 0 }, { -2, 0 }, { 0 / 0, 0 }, { nil, 0 }, { "2", 0 }, { 2, 2 },
}
for _, case in ipairs(counts) do
    local view = scriptTable(function() return case[1] end, function() return 20, 100 end)
    check(cellsShown(view) == case[2], ("count %s gives %d cells, not %d"):format(tostring(case[1]), case[2], cellsShown(view)))
    view:removeFromParent()
end
-- Count and cell functions that raise: no cells, and the error reaches the handler.
raised = {}
local failing = scriptTable(function() error("no count") end, function() return 20, 100 end)
check(cellsShown(failing) == 0, "a raising count function gives no cells")
failing:removeFromParent()
failing = scriptTable(function() return 3 end, function() return 20, 100 end, function(view, idx)
    if idx == 1 then error("no cell") end
    return view:dequeueCell() or st.TableViewCell:create()
end)
check(failing:cellAtIndex(0) ~= nil and failing:cellAtIndex(1) == nil and failing:cellAtIndex(2) ~= nil,
      "a raising cell function skips its index")
failing:removeFromParent()
check(#raised >= 2, "both errors reach the handler: " .. #raised)
raised = {}
-- Huge counts are clamped: the table lays out a million rows, not more.
for _, case in ipairs({ { 1e300, 1000000 }, { 1000001, 1000000 }, { 1000000, 1000000 } }) do
    local huge = scriptTable(function() return case[1] end, function() return 1, 10 end)
    huge:setDirection(1)
    huge:reloadData()
    check(contentSize(huge).height == case[2], ("a count of %.17g lays out %d rows, not %d")
          :format(case[1], case[2], contentSize(huge).height))
    huge:removeFromParent()
end
-- A count function that raises is asked at each step of the layout that needs the count:
-- several times per reloadData, each error reported.
local asked = 0
local raising = scriptTable(function()
    asked = asked + 1
    error("no count")
end, function() return 20, 100 end)
asked, raised = 0, {}
raising:reloadData()
check(asked >= 2 and #raised == asked, ("one reloadData: asked %d times, %d errors"):format(asked, #raised))
raising:removeFromParent()
raised = {}

-- A cell function that gives no cell, or an object of another class, skips that index.
local gaps = scriptTable(function() return 3 end, function() return 20, 100 end, function(view, idx)
    if idx == 1 then return nil end
    if idx == 2 then return st.Node:create() end
    return view:dequeueCell() or st.TableViewCell:create()
end)
check(gaps:cellAtIndex(0) ~= nil and gaps:cellAtIndex(1) == nil and gaps:cellAtIndex(2) == nil,
      "missing cells are skipped")
gaps:removeFromParent()

-- reloadData from inside a data-source function is ignored while the layout runs.
local reentrant
reentrant = scriptTable(function(view) view:reloadData() return 3 end, function(view)
    view:reloadData()
    return 20, 100
end, function(view)
    view:reloadData()
    return view:dequeueCell() or st.TableViewCell:create()
end)
check(cellsShown(reentrant) == 3, "a reentrant reload changes nothing")
reentrant:removeFromParent()
expectNoErrors("reentrant reloads")

-- Replacing a function releases the earlier one: only the new one is asked.
local askedOld, askedNew = 0, 0
local replaced = scriptTable(function() return 2 end, function() askedOld = askedOld + 1 return 10, 10 end)
replaced:registerScriptHandler(function() askedNew = askedNew + 1 return 10, 10 end, 6)
askedOld = 0
replaced:reloadData()
check(askedOld == 0 and askedNew > 0, "k = 6 again replaces the size function")
replaced:unregisterScriptHandler(6)
replaced:reloadData()
check(contentSize(replaced).height == 0, "without a size function: cells of 0 × 0")
replaced:removeFromParent()

-- ---- delegates ----

local events = {}
local function note(name) return function(...) events[#events + 1] = { name = name, n = select("#", ...), ... } end end
local delegated = scriptTable(function() return 3 end, function() return 50, 300 end)
delegated:setDirection(1)
delegated:reloadData()
for k, name in pairs({ [0] = "scroll", [2] = "touched", [3] = "highlight", [4] = "unhighlight", [5] = "recycle" }) do
    delegated:registerScriptHandler(note(name), k)
end
delegated:setContentOffset({ x = 0, y = -10 })
delegated:reloadData()
check(#events == 0, "no delegate functions before setDelegate")
delegated:setDelegate()
delegated:setContentOffset({ x = 0, y = -20 })
check(#events >= 1 and events[1].name == "scroll" and rawequal(events[1][1], delegated) and events[1].n == 1,
      "scrolling a table with a script delegate passes the table")
events = {}
delegated:reloadData()
check(#events >= 3 and events[1].name == "recycle" and tolua.type(events[1][2]) == "st.TableViewCell",
      "reloadData tells the delegate of each recycled cell")
-- A touch on a cell: highlighted, then touched.
events = {}
local cellTouch = touchAt(3, 20, 160)
check(delegated:onTouchBegan(cellTouch, nil) == true, "the touch lands on the table")
do
    delegated:onTouchEnded(cellTouch, nil)
    local names = {}
    for _, e in ipairs(events) do names[#names + 1] = e.name end
    local joined = table.concat(names, " ")
    check(joined:find("touched", 1, true) ~= nil, "a tap on a cell calls the touched function: " .. joined)
    for _, e in ipairs(events) do
        if e.name == "touched" then
            check(rawequal(e[1], delegated) and tolua.type(e[2]) == "st.TableViewCell", "touched: (table, cell)")
        end
    end
end

-- A new user object from a script does not free the adapters the view still calls.
local counted = 0
delegated:registerScriptHandler(function() counted = counted + 1 return 3 end, 8)
delegated:setUserObject(st.Node:create())
director:mainLoop()
director:mainLoop()
counted = 0
events = {}
delegated:reloadData()
delegated:setContentOffset({ x = 0, y = -30 })
check(counted > 0 and #events > 0, "the data source and delegate outlive a new user object")
-- setDataSource and setDelegate on a view whose user object is not a dictionary.
delegated:setDataSource()
delegated:setDelegate()
delegated:setDataSource()
director:mainLoop()
counted = 0
delegated:reloadData()
check(counted > 0 and cellsShown(delegated) == 3, "a new data source over a foreign user object")
delegated:removeFromParent()
expectNoErrors("delegates")

-- A plain scroll view's script delegate calls its functions with one empty string.
local plain = st.ScrollView:create({ width = 200, height = 200 }, st.Node:create())
scene:addChild(plain)
local scrolled = {}
plain:registerScriptHandler(function(...) scrolled[#scrolled + 1] = { n = select("#", ...), ... } end, 0)
plain:setContentOffset({ x = -5, y = 0 })
check(#scrolled == 0, "no scroll function before setDelegate")
plain:setDelegate()
plain:setContentOffset({ x = -6, y = 0 })
check(#scrolled >= 1 and scrolled[1].n == 1 and scrolled[1][1] == "", "the scroll function receives \"\"")
plain:setUserObject(st.Node:create())
director:mainLoop()
scrolled = {}
plain:setContentOffset({ x = -7, y = 0 })
check(#scrolled >= 1, "the scroll delegate outlives a new user object")
plain:removeFromParent()
expectNoErrors("scroll view")

-- ---- the edit box ----

local boxEvents = {}
local box = st.EditBox:create({ width = 200, height = 40 }, st.Scale9Sprite:create("sheet.png"))
box:setPosition(240, 160)
box:retain()
scene:addChild(box)
director:mainLoop()
box:registerScriptEditBoxHandler(function(name, source)
    boxEvents[#boxEvents + 1] = name
    check(rawequal(source, box) and tolua.type(source) == "st.EditBox", "the edit box comes with " .. name)
end)
local boxTouch = touchAt(4, 240, 160)
check(box:onTouchBegan(boxTouch, nil) == true, "the touch lands on the edit box")
box:onTouchEnded(boxTouch, nil)
director:mainLoop()
check(boxEvents[1] == "began", "a tap begins editing")
box:setText("typed")
director:mainLoop()
-- Losing focus ends the editing: "ended" then "return".
box:removeFromParent()
director:mainLoop()
check(table.concat(boxEvents, " ") == "began ended return", "events: " .. table.concat(boxEvents, " "))
box:unregisterScriptEditBoxHandler()
boxEvents = {}
scene:addChild(box)
director:mainLoop()
box:onTouchBegan(boxTouch, nil)
box:onTouchEnded(boxTouch, nil)
box:removeFromParent()
director:mainLoop()
check(#boxEvents == 0, "no events after unregistering")
box:release()
expectNoErrors("edit box")

-- ---- the asset updater ----

local socket = require("socket")
-- Bound but not listening for the rest of the run: dials are refused, and no other
-- program can take the port meanwhile.
local probe = assert(socket.tcp())
assert(probe:bind("127.0.0.1", 0))
local _, port = probe:getsockname()
local closed = ("http://127.0.0.1:%d/"):format(port)
local store = assert(arg[1], "usage: extension_handlers_test.lua DIR") .. "/handlers-store"
local updater = st.AssetsManager:new(closed .. "p.zip", closed .. "version", store)
updater:retain()
local updates = {}
-- Three calls, one script delegate: the kinds accumulate on it.
updater:setDelegate(function(code) updates[#updates + 1] = "error " .. tostring(code) end, 2)
updater:setDelegate(function(percent) updates[#updates + 1] = "progress " .. tostring(percent) end, 0)
updater:setDelegate(function(...) updates[#updates + 1] = "success " .. select("#", ...) end, 1)
local function runUpdate()
    updates = {}
    updater:update()
    -- The updater's worker dials the closed port: wait for its answer, with a limit a
    -- loaded machine keeps.
    local limit = socket.gettime() + 60
    while #updates == 0 and socket.gettime() < limit do
        director:mainLoop()
        socket.sleep(0.005)
    end
    return updates
end
check(runUpdate()[1] == "error 1", "a closed port is a network error: " .. tostring(updates[1]))
-- A script's new user object does not free the delegate the updater calls.
updater:setUserObject(st.Node:create())
director:mainLoop()
check(runUpdate()[1] == "error 1", "the delegate outlives a new user object")
updater:setDelegate(function(code) updates[#updates + 1] = "again " .. tostring(code) end, 2)
check(runUpdate()[1] == "again 1", "a later setDelegate replaces the kind on the same delegate")
updater:release()
expectNoErrors("updater")

-- ---- every hand-written method on the wrong receiver ----

-- Each raises an orderly error naming itself, whatever the count; a node, a number and a
-- class table are no receivers (the class table is for "create" only).
local wrongCalls = {
    { "Control", "registerControlEventHandler", print, 1 },
    { "Control", "unregisterControlEventHandler", 1 },
    { "EditBox", "registerScriptEditBoxHandler", print },
    { "EditBox", "unregisterScriptEditBoxHandler" },
    { "SBReader", "load", "x.sbi" },
    { "SBAnimationManager", "setCallFuncForLuaCallbackNamed", st.CallFunc:create(print), "x" },
    { "AssetsManager", "setDelegate", print, 0 },
    { "ScrollView", "setDelegate" },
    { "ScrollView", "registerScriptHandler", print, 0 },
    { "ScrollView", "unregisterScriptHandler", 0 },
    { "TableView", "setDelegate" },
    { "TableView", "setDataSource" },
    { "TableView", "registerScriptHandler", print, 8 },
    { "TableView", "unregisterScriptHandler", 8 },
    { "SBProxy", "createSBReader" },
    { "SBProxy", "readSBFromFile", "x", nil },
    { "SBProxy", "getNodeTypeName", st.Node:create() },
    { "SBProxy", "setCallback", st.Node:create(), print },
    { "SBProxy", "removeCache" },
}
for _, call in ipairs(wrongCalls) do
    local class, method = st[call[1]], call[2]
    for _, receiver in ipairs({ st.Node:create(), 7, class }) do
        local ok, message = pcall(class[method], receiver, unpack(call, 3, 4))
        check(not ok and tostring(message):find(method, 1, true),
              ("st.%s.%s on a %s: %s"):format(call[1], method, tolua.type(receiver), tostring(message)))
    end
end
for _, class in ipairs({ st.TableView, st.SBProxy }) do
    local ok, message = pcall(class.create, st.Node:create(), { width = 10, height = 10 })
    check(not ok and tostring(message):find("create", 1, true), "create on an object: " .. tostring(message))
end
expectNoErrors("wrong receivers")

for _ = 1, 3 do director:mainLoop() end
io.write("extension handlers: ok\n")
