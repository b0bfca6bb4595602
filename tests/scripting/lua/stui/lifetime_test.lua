-- Widgets made by new: no init (anchor (0, 0), no renderers), autoreleased. One that is
-- not retained is gone after a frame and calls on it return nothing; a retained one keeps
-- working, stands in a running scene and is drawn; operations that need a renderer do
-- nothing on it.

local uichecks = require("uichecks")
local check = uichecks.check
local count = uichecks.count

local director, scene = uichecks.runScene()

local loose = stui.Button:new()
local kept = stui.Button:new()
kept:retain()
check(tolua.type(loose) == "stui.Button", "new gives the class's own type")
local anchor = kept:getAnchorPoint()
check(anchor.x == 0 and anchor.y == 0, "no init: the anchor stays (0, 0)")
check(kept:getVirtualRenderer() == nil, "no init: no renderers")
director:mainLoop()

check(count(loose:isEnabled()) == 0, "a widget not retained is gone after a frame")
check(count(loose:setPosition(1, 2)) == 0, "and so are the methods it inherits")
check(kept:isEnabled() == true, "a retained widget keeps working")
kept:setPosition(5, 6)
check(kept:getPositionX() == 5, "its plain state works")

-- Operations that need a renderer do nothing; the widgets stand in the scene and are drawn.
kept:loadTextures("button.png", "button.png", "button.png")
kept:setTitleText("title")
check(kept:getTitleText() == "", "no title label: the title reads empty")
check(kept:getVirtualRendererSize().width == 0, "no image loaded")
kept:setScale9Enabled(true)
kept:setBright(false)
kept:setHighlighted(true)
scene:addChild(kept)
local made = {}
for _, name in ipairs({ "Widget", "Layout", "CheckBox", "LoadingBar", "Slider", "ImageView", "Text",
                        "TextAtlas", "TextBMFont", "TextField", "ScrollView", "ListView", "PageView",
                        "RichText", "HBox", "VBox", "RelativeBox" }) do
    local widget = stui[name]:new()
    widget:setContentSize({ width = 10, height = 10 })
    widget:setFlippedX(true)
    scene:addChild(widget)
    made[#made + 1] = widget
end
made[11]:jumpToBottom()
made[12]:pushBackCustomItem(stui.Text:create())
made[13]:addPage(stui.Layout:create())
made[14]:pushBackElement(stui.RichElementImage:create(1, { r = 1 }, 255, "square8.png"))
made[2]:setBackGroundColorType(2)
made[2]:setBackGroundImage("square8.png")
made[2]:setClippingEnabled(true)
-- Enumerations travel unchecked: the widgets treat unknown values as their defaults.
made[2]:setLayoutType(99)
made[2]:setClippingType(-5)
made[2]:setBackGroundColorType(7)
made[7]:setTextHorizontalAlignment(42)
made[11]:setDirection(-3)
made[12]:setGravity(77)
made[1]:setSizeType(9)
made[1]:setPositionType(-9)
made[1]:setBrightStyle(5)
-- The same on widgets with their renderers.
local layout, text, scroll, list, linear = stui.Layout:create(), stui.Text:create("ab", "Arial", 10),
    stui.ScrollView:create(), stui.ListView:create(), stui.LinearLayoutParameter:create()
for _, widget in ipairs({ layout, text, scroll, list }) do scene:addChild(widget) end
layout:addChild(stui.Button:create("button.png"))
layout:setLayoutType(99)
layout:setClippingEnabled(true)
layout:setClippingType(-5)
layout:setBackGroundColorType(7)
text:setTextHorizontalAlignment(42)
text:setTextVerticalAlignment(-1)
scroll:setDirection(-3)
list:setGravity(77)
list:pushBackCustomItem(stui.Text:create())
linear:setGravity(50)
layout:getChildren()[1]:setLayoutParameter(linear)
layout:getChildren()[1]:setBrightStyle(5)
layout:getChildren()[1]:setSizeType(9)
layout:requestDoLayout()
for _ = 1, 3 do director:mainLoop() end
check(#made[12]:getItems() == 1, "a list view without init still holds its items")
kept:release()
scene:removeAllChildren()
director:mainLoop()
io.write("stui lifetime: ok\n")
