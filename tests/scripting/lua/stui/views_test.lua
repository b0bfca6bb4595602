-- List, page, scroll and rich text views driven from scripts: items, pages, the inner
-- container's positions and the widths of rich elements.

local uichecks = require("uichecks")
local check = uichecks.check
local count = uichecks.count

local director, scene = uichecks.runScene()

-- Rich text: an 8-point and a 16-point image side by side.
local rich = stui.RichText:create()
local white = { r = 255, g = 255, b = 255 }
local small = stui.RichElementImage:create(1, white, 255, "square8.png")
local large = stui.RichElementImage:create(2, white, 255, "square16.png")
check(tolua.type(small) == "stui.RichElementImage", "an image element")
rich:pushBackElement(small)
rich:pushBackElement(large)
scene:addChild(rich)
rich:formatText()
check(rich:getContentSize().width == 24, "8 + 16 points wide, not " .. rich:getContentSize().width)
rich:removeElement(0)
rich:formatText()
check(rich:getContentSize().width == 16, "16 after removeElement(0)")
rich:removeElement(large)
rich:formatText()
check(rich:getContentSize().width == 0, "the element form removes that element")
rich:insertElement(small, 5)
rich:insertElement(nil, 0)
rich:removeElement(3)
rich:removeElement(-1)
rich:removeElement(nil)
rich:formatText()
check(rich:getContentSize().width == 0, "insertions and removals out of range, nil elements: refused")
rich:insertElement(large, 0)
rich:insertElement(small, 1)
rich:formatText()
check(rich:getContentSize().width == 24, "insertions in range")
local label = stui.RichElementText:create(3, white, 300, "ab", "Arial", 12)
check(tolua.type(label) == "stui.RichElementText", "a text element, opacity read as a byte")
local custom = stui.RichElementCustomNode:create(4, white, 255, st.Node:create())
check(tolua.type(custom) == "stui.RichElementCustomNode", "a custom element")
check(count(stui.RichElementImage:create(1, white, 255)) == 0, "three arguments: no form")

-- Scroll view: the inner container's position by the jumps.
local scroll = stui.ScrollView:create()
scroll:setContentSize({ width = 100, height = 100 })
scroll:setDirection(3)
scroll:setInnerContainerSize({ width = 300, height = 200 })
scene:addChild(scroll)
local inner = scroll:getInnerContainer()
check(tolua.type(inner) == "stui.Layout", "the inner container is a layout")
local function at(x, y, what)
    local p = { x = inner:getPositionX(), y = inner:getPositionY() }
    check(p.x == x and p.y == y, ("%s: (%g, %g), not (%g, %g)"):format(what, p.x, p.y, x, y))
end
scroll:jumpToTop()
at(0, -100, "top")
scroll:jumpToBottom()
at(0, 0, "bottom")
scroll:jumpToRight()
at(-200, 0, "right")
scroll:jumpToTopLeft()
at(0, -100, "top left")
scroll:jumpToBottomRight()
at(-200, 0, "bottom right")
scroll:jumpToPercentVertical(50)
at(-200, -50, "half way down")
scroll:jumpToPercentBothDirection({ x = 50, y = 0 })
at(-100, -100, "half way right, at the top")
scroll:scrollToPercentVertical("50", 1, true)
for _ = 1, 3 do director:mainLoop() end

-- Page view: pages, their types, indexes outside the list.
local pages = stui.PageView:create()
pages:setContentSize({ width = 50, height = 50 })
for _ = 1, 3 do pages:addPage(stui.Layout:create()) end
pages:insertPage(stui.Layout:create(), 9)
pages:insertPage(nil, 0)
pages:insertPage(stui.Layout:create(), -1)
check(#pages:getPages() == 4, "three pages and one appended")
check(tolua.type(pages:getPages()[1]) == "stui.Layout", "pages are layouts")
check(pages:getPage(9) == nil and count(pages:getPage(9)) == 1, "a page outside the list is nil")
pages:removePageAtIndex(9)
pages:scrollToPage(9)
check(#pages:getPages() == 4, "indexes outside the list do nothing")
pages:removePage(pages:getPage(0))
check(#pages:getPages() == 3, "a page removed")
pages:addWidgetToPage(stui.Button:create(), 5, true)
check(#pages:getPages() == 4, "a widget on a new page")
scene:addChild(pages)
check(pages:getCurPageIndex() == 0, "the first page")

-- List view: items in order, laid out one below the other.
local list = stui.ListView:create()
list:setContentSize({ width = 40, height = 60 })
list:setDirection(1)
list:setItemsMargin(5)
for i = 1, 3 do
    local item = stui.Widget:create()
    item:setContentSize({ width = 40, height = 10 })
    item:setTag(i)
    list:pushBackCustomItem(item)
end
scene:addChild(list)
list:refreshView()
director:mainLoop()  -- laid out when visited
local items = list:getItems()
check(#items == 3 and items[1]:getTag() == 1 and items[3]:getTag() == 3, "items in list order")
check(list:getIndex(items[2]) == 1, "an item's index")
check(items[1]:getPositionY() > items[2]:getPositionY(), "the first item stands above the second")
check(items[1]:getPositionY() == 55 and items[2]:getPositionY() == 40 and items[3]:getPositionY() == 25,
      "from the top, item height and margin apart")
list:removeLastItem()
list:removeItem(0)
check(#list:getItems() == 1 and list:getItems()[1]:getTag() == 2, "removals")
list:removeAllItems()
check(#list:getItems() == 0, "no items left")

for _ = 1, 3 do director:mainLoop() end
io.write("stui views: ok\n")
