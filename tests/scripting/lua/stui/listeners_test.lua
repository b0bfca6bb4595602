-- Script listeners of the widgets and of the video player driven by real events: touches
-- through the view, list and page scrolling, text input flags and the player's events;
-- one listener per slot, function ids released with their listeners, margins as tables.

local uichecks = require("uichecks")
local check = uichecks.check
local count = uichecks.count

local director, scene = uichecks.runScene()

local functionIds = uichecks.functionIds
local startIds = functionIds()

-- The view is 480 x 320 pixels with y downwards; the scene's y goes up.
local function touch(phase, x, y) stagelua.touch(phase, 1, x, 320 - y) end
local function tap(x, y, endX, endY)
    touch("began", x, y)
    if endX then touch("moved", endX, endY) end
    touch("ended", endX or x, endY or y)
end

local seen = {}
local function record(tag)
    return function(sender, event) seen[#seen + 1] = { tag = tag, type = tolua.type(sender), event = event } end
end
local function events(tag)
    local list = {}
    for _, e in ipairs(seen) do if e.tag == tag then list[#list + 1] = e.event end end
    return table.concat(list, ",")
end

-- A button: touched and released on it, 0 then 2; released outside, 0 then 3.
local button = stui.Button:create("button.png")
button:setPosition({ x = 100, y = 100 })
scene:addChild(button)
button:addTouchEventListener(record("button"))
tap(100, 100)
check(#seen == 2 and seen[1].type == "stui.Button" and seen[1].event == 0 and seen[2].event == 2,
      "began and ended on the button: " .. events("button"))
seen = {}
tap(100, 100, 300, 300)
check(events("button") == "0,1,3", "moved and released outside: " .. events("button"))

-- A second listener silences the first; odd counts change nothing.
seen = {}
button:addTouchEventListener(record("second"))
check(count(button:addTouchEventListener()) == 0, "no function: nothing")
check(count(button:addTouchEventListener(record("third"), 1)) == 0, "an extra value: nothing")
tap(100, 100)
check(events("button") == "" and events("second") == "0,2" and events("third") == "",
      "only the second function hears the button")
-- A string in place of the function: a listener that calls nothing.
seen = {}
button:addTouchEventListener("not a function")
tap(100, 100)
check(#seen == 0, "a string listener calls nothing")

-- A listener that raises: the error goes to the traceback handler and the button goes on.
local caught = {}
local previousHandler = __G__TRACKBACK__
__G__TRACKBACK__ = function(message) caught[#caught + 1] = message return message end
button:addTouchEventListener(function() error("listener fault") end)
tap(100, 100)
__G__TRACKBACK__ = previousHandler
check(#caught == 2 and tostring(caught[1]):find("listener fault", 1, true), "errors reach the handler")

-- A listener that replaces itself finishes its call; the next event reaches the new one.
seen = {}
button:addTouchEventListener(function(sender, event)
    sender:addTouchEventListener(record("replacement"))
    seen[#seen + 1] = { tag = "self", event = event }
end)
tap(100, 100)
check(events("self") == "0" and events("replacement") == "2", "replaced from inside its own call")

-- Check box and slider by touch.
seen = {}
local box = stui.CheckBox:create("button.png", "button.png", "button.png", "button.png", "button.png")
box:setPosition({ x = 200, y = 100 })
scene:addChild(box)
box:addEventListener(record("box"))
tap(200, 100)
tap(200, 100)
check(events("box") == "0,1", "check box selected then unselected: " .. events("box"))
local slider = stui.Slider:create()
slider:loadBarTexture("button.png")
slider:loadSlidBallTextureNormal("button.png")
slider:setPercent(50)  -- the ball in the bar's middle
slider:setPosition({ x = 300, y = 100 })
scene:addChild(slider)
slider:addEventListener(record("slider"))
tap(300, 100)
check(events("slider"):sub(1, 1) == "0", "slider percent changed: " .. events("slider"))

-- Text field: its input flags raise the four events on the next pass.
local field = stui.TextField:create("hint", "Arial", 12)
scene:addChild(field)
field:addEventListener(record("field"))
field:setAttachWithIME(true)
field:setDetachWithIME(true)
field:setInsertText(true)
field:setDeleteBackward(true)
director:mainLoop()
check(events("field") == "0,1,2,3", "text field events: " .. events("field"))

-- Page view: a page turn.
local pages = stui.PageView:create()
pages:setContentSize({ width = 50, height = 50 })
pages:addPage(stui.Layout:create())
pages:addPage(stui.Layout:create())
scene:addChild(pages)
pages:addEventListener(record("pages"))
pages:scrollToPage(1)
for _ = 1, 120 do director:mainLoop() if events("pages") ~= "" then break end end
check(events("pages") == "0", "page turned: " .. events("pages"))

-- Scroll view and list view: scroll events, and the list's own events kept apart.
local scroll = stui.ScrollView:create()
scroll:setContentSize({ width = 100, height = 100 })
scroll:setInnerContainerSize({ width = 100, height = 300 })
scroll:setPosition({ x = 300, y = 150 })
scene:addChild(scroll)
scroll:addEventListener(record("scroll"))
local function drag(x, y, dy)
    touch("began", x, y)
    touch("moved", x, y + dy / 2)
    touch("moved", x, y + dy)
    touch("ended", x, y + dy)
end
drag(350, 200, 30)
check(events("scroll"):find("4", 1, true), "scroll view scrolling: " .. events("scroll"))

local list = stui.ListView:create()
list:setContentSize({ width = 100, height = 100 })
list:setPosition({ x = 20, y = 180 })
for _ = 1, 6 do
    local item = stui.Button:create("button.png")
    item:setScale(3)
    list:pushBackCustomItem(item)
end
scene:addChild(list)
director:mainLoop()
list:addEventListener(record("items"))
list:addScrollViewEventListener(record("listScroll"))
tap(40, 260)
check(events("items") == "0,1" and events("listScroll") == "", "an item touched: the list's events only: "
      .. events("items") .. " / " .. events("listScroll"))
seen = {}
drag(60, 200, 30)
check(events("items") == "" and events("listScroll"):find("4", 1, true), "scrolling: the scroll function only: "
      .. events("items") .. " / " .. events("listScroll"))

-- The video player's events.
local player = stexp.VideoPlayer:create()
scene:addChild(player)
player:addEventListener(record("video"))
for event = 0, 3 do player:onPlayEvent(event) end
check(events("video") == "0,1,2,3", "video events: " .. events("video"))
check(seen[#seen].type == "stexp.VideoPlayer", "the player arrives under its type")

-- Margins.
local parameter = stui.LinearLayoutParameter:create()
parameter:setMargin({ left = 1, top = 2, right = 3, bottom = 4 })
local margin = parameter:getMargin()
check(margin.left == 1 and margin.top == 2 and margin.right == 3 and margin.bottom == 4, "margin round trip")
local fields = 0
for _ in pairs(margin) do fields = fields + 1 end
check(fields == 4 and parameter:getMargin() ~= margin, "a new table of four fields")
parameter:setMargin({ left = 5 })
margin = parameter:getMargin()
check(margin.left == 5 and margin.top == 0 and margin.right == 0 and margin.bottom == 0, "missing keys are 0")
parameter:setMargin(setmetatable({}, { __index = function(_, key) return key == "top" and 7 or nil end }))
check(parameter:getMargin().top == 7, "keys read by ordinary indexing")
check(count(parameter:setMargin()) == 0 and count(parameter:getMargin(1)) == 0, "other counts: nothing")
check(not pcall(parameter.setMargin, parameter, 5), "a number cannot be indexed")

-- A self that is not the method's object: an orderly error naming the method.
for _, case in ipairs({
    { stui.Widget.addTouchEventListener, "addTouchEventListener" },
    { stui.CheckBox.addEventListener, "addEventListener" },
    { stui.ListView.addScrollViewEventListener, "addScrollViewEventListener" },
    { stui.LayoutParameter.getMargin, "getMargin" },
    { stexp.VideoPlayer.addEventListener, "addEventListener" },
}) do
    for _, bad in ipairs({ nil, 5, st.Node:create() }) do
        local ok, message = pcall(case[1], bad, function() end)
        check(not ok and tostring(message):find(case[2], 1, true), case[2] .. " on a wrong self: " .. tostring(message))
    end
end

-- Function ids: replaced listeners and destroyed widgets leave none behind.
for _ = 1, 50 do button:addTouchEventListener(function() end) end
button:addTouchEventListener(nil)
for _, w in ipairs({ box, slider, field, pages, scroll, list, player }) do w:removeFromParent() end
box, slider, field, pages, scroll, list, player = nil, nil, nil, nil, nil, nil, nil
collectgarbage()
director:mainLoop()
director:mainLoop()
check(functionIds() == startIds, ("function ids back to %d, not %d"):format(startIds, functionIds()))
io.write("widget listeners: passed\n")
