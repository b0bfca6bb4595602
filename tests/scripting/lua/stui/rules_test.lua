-- The frame's rules on module "stui": forms by count and by conversion, bracketed
-- defaults, integer and byte conversions, nil and numeric strings, too many arguments,
-- static functions called with a dot, most derived result types and identity.

local uichecks = require("uichecks")
local check = uichecks.check
local count = uichecks.count

local director = uichecks.runScene()

-- Bracketed defaults: one image name is the normal image, resource type 0 (a local file).
local button = stui.Button:create("button.png")
local size = button:getVirtualRendererSize()
check(size.width == 20 and size.height == 10, "a button made with one image shows that image")
local framed = stui.Button:create("button.png", "", "", 1)
size = framed:getVirtualRendererSize()
check(size.width == 0 and size.height == 0, "resource type 1 loads no local file")
local dotted = stui.Button.create("button.png")
check(tolua.type(dotted) == "stui.Button", "create with a dot: the argument-less form")
check(dotted:getVirtualRendererSize().width == 0, "a dot drops the file name")
check(count(stui.Button.create()) == 0, "no class table and no argument: nothing")
local image = stui.ImageView:create()
image:loadTexture("square16.png")
check(image:getVirtualRendererSize().width == 16, "loadTexture defaults to a local file")
image:loadTexture("square8.png", 1)
check(image:getVirtualRendererSize().width == 16, "a missing sprite frame changes nothing")
local bar = stui.LoadingBar:create("square8.png")
check(bar:getPercent() == 0, "a loading bar made from a texture alone is at 0")
check(stui.LoadingBar:create("square8.png", 40):getPercent() == 40, "and with a percent")
check(count(stui.LoadingBar:create("a", "b", "c")) == 0, "three arguments: no form")

-- Forms by conversion and by count.
local layout = stui.Layout:create()
layout:setBackGroundColor({ r = 1, g = 2, b = 3 })
local c = layout:getBackGroundColor()
check(c.r == 1 and c.g == 2 and c.b == 3, "one colour")
layout:setBackGroundColor({ r = 9 }, { g = 8 })
check(layout:getBackGroundStartColor().r == 9 and layout:getBackGroundEndColor().g == 8, "start and end colour")
check(count(layout:setBackGroundColor(5)) == 0, "a number is no colour")
local widget = stui.Widget:create()
check(count(widget:setEnabled(false, 1)) == 0 and widget:isEnabled(), "one argument too many does nothing")
widget:updateSizeAndPosition()
widget:updateSizeAndPosition({ width = 5, height = 6 })
check(count(widget:updateSizeAndPosition(1, 2)) == 0, "two arguments: no form")

-- Integers truncate toward zero and clamp; opacities keep their low 8 bits.
for _, case in ipairs({ { 2.9, 2 }, { -2.9, -2 }, { 1e10, 2147483647 }, { -1e10, -2147483648 }, { 0 / 0, 0 },
                        { "12", 12 } }) do
    widget:setActionTag(case[1])
    check(widget:getActionTag() == case[2], "action tag " .. tostring(case[1]))
end
layout:setBackGroundImageOpacity(300)
check(layout:getBackGroundImageOpacity() == 44, "300 gives 44")
layout:setBackGroundColorOpacity(256)
check(layout:getBackGroundColorOpacity() == 0, "256 gives 0")

-- nil as false, as "" and as a null object; numbers as strings and numeric strings as numbers.
widget:setEnabled(nil)
check(widget:isEnabled() == false, "nil reads as false")
check(count(widget:setEnabled(1)) == 0 and widget:isEnabled() == false, "a number is no boolean")
local text = stui.Text:create("abc", "Arial", 12)
text:setString(nil)
check(text:getString() == "", "nil reads as the empty string")
text:setString(12)
check(text:getString() == "12", "a number reads as its text")
text:setFontSize("14")
check(text:getFontSize() == 14, "a numeric string reads as a number")
check(count(text:setFontSize("x")) == 0 and text:getFontSize() == 14, "other strings fail")
check(count(text:setFontSize(nil)) == 0, "nil is no number")
widget:setLayoutParameter(nil)  -- a null parameter is ignored (two lines logged)
check(stui.Helper:seekWidgetByName(nil, "x") == nil, "a null root finds nothing")
check(count(stui.Helper.seekWidgetByName(widget, "x")) == 0, "a dot: argc 1 has no form")
text:setTextHorizontalAlignment(7)  -- unchecked; the widget survives an unknown value
text:enableShadow()
text:enableShadow({ r = 1, a = 255 })
text:enableOutline({ r = 1, a = 255 })

-- Callback methods: exactly one argument, not read.
for _, listener in ipairs({ function() end, 5, "x" }) do
    check(count(widget:addTouchEventListener(listener)) == 0, "any value is taken")
end
widget:addTouchEventListener(nil)
check(count(widget:addTouchEventListener()) == 0, "no argument: nothing")

-- Most derived types, identity, value tables.
check(tolua.type(stui.Layout:createInstance()) == "stui.Layout", "createInstance gives its own type")
check(tolua.type(stui.Button:createInstance()) == "stui.Button", "and for a button")
local list = stui.ListView:create()
list:pushBackCustomItem(stui.Button:create())
list:pushBackCustomItem(stui.Text:create())
list:pushBackCustomItem(stui.ImageView:create())
local items = list:getItems()
check(#items == 3 and tolua.type(items[1]) == "stui.Button" and tolua.type(items[2]) == "stui.Text"
      and tolua.type(items[3]) == "stui.ImageView", "getItems under the items' own types")
check(rawequal(items[1], list:getItem(0)), "the same userdata for the same object")
check(#stui.ListView:create():getItems() == 0, "no items: an empty table")
local a, b = widget:getSizePercent(), widget:getSizePercent()
check(a ~= b and a.x == b.x, "two value results are two tables")

-- copyProperties with nil, out-of-range insertions and removals: refused.
local linear = stui.LinearLayoutParameter:create()
linear:setGravity(3)
linear:copyProperties(nil)
check(linear:getGravity() == 3, "copyProperties(nil) changes nothing")
local other = stui.LinearLayoutParameter:create()
other:copyProperties(linear)
check(other:getGravity() == 3, "copyProperties copies")
list:insertCustomItem(stui.Button:create(), 4)
list:insertCustomItem(stui.Button:create(), -1)
list:insertCustomItem(nil, 0)
list:removeItem(3)
list:removeItem(-1)
check(#list:getItems() == 3, "insertions and removals out of range change nothing")
list:insertCustomItem(stui.Text:create(), 3)
check(#list:getItems() == 4, "an insertion at the end")
list:setItemModel(stui.Button:create())
list:insertDefaultItem(9)
check(#list:getItems() == 4, "a default item beyond the end is refused")
list:insertDefaultItem(0)
check(#list:getItems() == 5 and tolua.type(list:getItem(0)) == "stui.Button", "a default item at the front")
check(list:getItem(99) == nil and count(list:getItem(99)) == 1, "an item outside the list is nil")

director:mainLoop()
io.write("stui rules: ok\n")
