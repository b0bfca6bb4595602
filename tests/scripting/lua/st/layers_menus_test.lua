-- Coloured and gradient layers, the mouse, focus and custom events, the one-by-one touch
-- listener, menus and menu items: each type's own functions and base, a red layer read
-- back as pixels, gradient opacities, events made by new and dispatched, menu layouts,
-- taps, font defaults, toggles, refused nil images and labels, and calls whose self is not
-- a live object of the class. Run in a headless view with tests/fixtures/scripting/st as
-- the resource folder.

local checks = require("checks")
local check = checks.check
local typechecks = require("typechecks")

local director, scene = typechecks.startScene()
local count = typechecks.count
local function v2(x, y) return { x = x, y = y } end


-- ---- each type: its own functions and its base ----

local types = {
    { "LayerColor", "Layer", "changeWidthAndHeight changeHeight changeWidth create setBlendFunc" },
    { "LayerGradient", "LayerColor", "getStartColor isCompressedInterpolation getStartOpacity setVector "
        .. "setStartOpacity setCompressedInterpolation setEndOpacity getVector setEndColor getEndColor getEndOpacity "
        .. "setStartColor create" },
    { "EventMouse", "Event", "new getMouseButton setScrollData setMouseButton getScrollY getScrollX getCursorX "
        .. "getCursorY setCursorPosition" },
    { "EventFocus", "Event", "new" },
    { "EventCustom", "Event", "new getEventName" },
    { "EventListenerTouchOneByOne", "EventListener", "isSwallowTouches setSwallowTouches create "
        .. "registerScriptHandler clone" },
    { "EventAcceleration", "Event", "" },
    { "EventListenerTouchAllAtOnce", "EventListener", "create registerScriptHandler clone" },
    { "MenuItem", "Node", "setEnabled activate isEnabled selected isSelected unselected rect "
        .. "registerScriptTapHandler unregisterScriptTapHandler" },
    { "MenuItemSprite", "MenuItem", "setEnabled selected setNormalImage setDisabledImage setSelectedImage "
        .. "getDisabledImage getSelectedImage getNormalImage unselected create" },
    { "MenuItemImage", "MenuItemSprite", "setDisabledSpriteFrame setSelectedSpriteFrame setNormalSpriteFrame create" },
    { "MenuItemLabel", "MenuItem", "getDisabledColor setString setLabel setDisabledColor getLabel create" },
    { "Menu", "Layer", "setEnabled alignItemsVertically resetTouchEventListener isEnabled alignItemsHorizontally "
        .. "alignItemsHorizontallyWithPadding alignItemsVerticallyWithPadding create alignItemsInRows "
        .. "alignItemsInColumns" },
    { "MenuItemAtlasFont", "MenuItemLabel", "" },
    { "MenuItemFont", "MenuItemLabel", "getFontSizeObj getFontNameObj setFontSizeObj setFontNameObj setFontName "
        .. "getFontSize getFontName setFontSize create" },
    { "MenuItemToggle", "MenuItem", "setSubItems getSelectedIndex addSubItem getSelectedItem setSelectedIndex create" },
}
typechecks.checkTypes(types)
check(rawget(st.EventListenerTouchAllAtOnce, "setSwallowTouches") == nil and
      st.EventListenerTouchAllAtOnce:create().setSwallowTouches == nil, "all-at-once listeners do not swallow")

-- ---- layers ----

local frame = typechecks.pixelProbe(scene)

local red = st.LayerColor:create({ r = 255, g = 0, b = 0, a = 255 })
scene:addChild(red)
local size = director:getWinSize()
local probes = { low = { 1, 1 }, middle = { math.floor(size.width / 2), math.floor(size.height / 2) },
                 high = { math.floor(size.width) - 2, math.floor(size.height) - 2 } }
local seen = frame(probes)
for name in pairs(probes) do check(seen[name] == "255,0,0,255", "a red layer fills the view: " .. name) end
red:removeFromParent()

local sized = st.LayerColor:create({ r = 0, g = 255, b = 0, a = 255 }, 40, 30)
check(sized:getContentSize().width == 40 and sized:getContentSize().height == 30, "a colour and both sizes")
check(count(st.LayerColor:create({ r = 1, g = 1, b = 1, a = 1 }, 40)) == 0, "a colour and one size gives nothing")
check(typechecks.isA(st.LayerColor:create(), st.LayerColor), "create with nothing")
sized:changeWidthAndHeight(20, 10)
check(sized:getContentSize().width == 20 and sized:getContentSize().height == 10, "changeWidthAndHeight")
check(count(sized:changeWidthAndHeight(5)) == 0 and sized:getContentSize().width == 20, "one argument does nothing")
sized:changeWidth(7) sized:changeHeight(9)
check(sized:getContentSize().width == 7 and sized:getContentSize().height == 9, "changeWidth and changeHeight")

local gradient = st.LayerGradient:create({ r = 255, g = 0, b = 0, a = 255 }, { r = 0, g = 0, b = 255, a = 128 })
check(getmetatable(gradient) == st.LayerGradient, "a gradient from two colours")
check(count(st.LayerGradient:create({ r = 1, g = 1, b = 1, a = 1 })) == 0, "one colour gives nothing")
local along = st.LayerGradient:create({ r = 1, g = 2, b = 3, a = 4 }, { r = 5, g = 6, b = 7, a = 8 }, v2(1, 0))
check(along:getVector().x == 1 and along:getVector().y == 0, "two colours and a vector")
local start, finish = along:getStartColor(), along:getEndColor()
check(start.r == 1 and start.b == 3 and finish.g == 6, "the colours")
check(along:getStartOpacity() == 4 and along:getEndOpacity() == 8, "the opacities")
for _, case in ipairs({ { 255, 255 }, { 256, 0 }, { 300, 44 }, { 44, 44 } }) do
    along:setStartOpacity(case[1])
    along:setEndOpacity(case[1])
    check(along:getStartOpacity() == case[2] and along:getEndOpacity() == case[2],
          "opacity " .. case[1] .. " keeps its low 8 bits")
end
along:setStartColor({ r = 9, g = 8, b = 7 }) along:setEndColor({ r = 6, g = 5, b = 4 })
check(along:getStartColor().r == 9 and along:getEndColor().b == 4, "the colour setters")
along:setCompressedInterpolation(false)
check(along:isCompressedInterpolation() == false, "compressed interpolation")
along:setVector(v2(0, 1))
check(along:getVector().y == 1, "setVector")

-- ---- events ----

local mouse = st.EventMouse:new(3)
check(getmetatable(mouse) == st.EventMouse, "a mouse event")
check(count(st.EventMouse:new()) == 0 and count(st.EventMouse:new("x")) == 0, "new needs the event kind")
mouse:setCursorPosition(12.5, -3) mouse:setScrollData(1.25, 2) mouse:setMouseButton(2)
check(mouse:getCursorX() == 12.5 and mouse:getCursorY() == -3, "the cursor")
check(mouse:getScrollX() == 1.25 and mouse:getScrollY() == 2 and mouse:getMouseButton() == 2, "scroll and button")

local focus = st.EventFocus:new(nil, nil)
check(getmetatable(focus) == st.EventFocus, "a focus event with no widgets")
check(count(st.EventFocus:new(nil)) == 0, "one argument gives nothing")
check(count(st.EventFocus:new(st.Node:create(), nil)) == 0, "a node that is no widget is refused")

local custom = st.EventCustom:new("game.ping")
check(custom:getEventName() == "game.ping", "getEventName gives the name")
local received
local listener = st.EventListenerCustom:create("game.ping", function(event) received = event end)
local dispatcher = director:getEventDispatcher()
dispatcher:addEventListenerWithFixedPriority(listener, 1)
dispatcher:dispatchEvent(custom)
check(rawequal(received, custom), "the listener receives the same object")
dispatcher:removeEventListener(listener)

local touch = st.EventListenerTouchOneByOne:create()
touch:setSwallowTouches(true)
check(touch:isSwallowTouches() == true, "setSwallowTouches")
touch:setSwallowTouches(false)
check(touch:isSwallowTouches() == false, "and back")

-- ---- menus ----

-- An item of w x h: a label item over a coloured layer of that size.
local function box(w, h)
    return st.MenuItemLabel:create(st.LayerColor:create({ r = 0, g = 0, b = 255, a = 255 }, w, h))
end
local menu = st.Menu:create()
scene:addChild(menu)
local a, b = box(40, 20), box(60, 30)
menu:addChild(a) menu:addChild(b)
local function xs() local ax = a:getPositionX() local bx = b:getPositionX() return ax, bx end
local function ys() return a:getPositionY(), b:getPositionY() end
menu:alignItemsHorizontallyWithPadding(10)
local ax, bx = xs()
check(ax == -35 and bx == 25, "horizontally with padding 10: " .. ax .. ", " .. bx)
menu:alignItemsVerticallyWithPadding(10)
local ay, by = ys()
check(ay == 20 and by == -15, "vertically with padding 10: " .. ay .. ", " .. by)
menu:alignItemsHorizontally()
ax, bx = xs()
check(ax == -32.5 and bx == 22.5, "horizontally by padding 5: " .. ax .. ", " .. bx)
menu:alignItemsVertically()
ay, by = ys()
check(ay == 17.5 and by == -12.5, "vertically by padding 5: " .. ay .. ", " .. by)
menu:setEnabled(false)
check(menu:isEnabled() == false, "menu setEnabled")
menu:setEnabled(true)
check(count(menu:resetTouchEventListener(true)) == 0, "resetTouchEventListener")

local taps = 0
a:registerScriptTapHandler(function() taps = taps + 1 end)
a:activate()
check(taps == 1, "activate runs the tap handler")
a:setEnabled(false)
a:activate()
check(taps == 1 and a:isEnabled() == false, "not while disabled")
a:setEnabled(true)
a:selected()
check(a:isSelected(), "selected")
a:unselected()
check(not a:isSelected(), "unselected")
local r = b:rect()
check(r.width == 60 and r.height == 30, "rect")

check(st.MenuItemFont:getFontSize() == 32 and st.MenuItemFont:getFontName() == "Marker Felt", "font defaults")
local before = st.MenuItemFont:create("before")
st.MenuItemFont:setFontSize(20)
st.MenuItemFont:setFontName("Arial")
local after = st.MenuItemFont:create("after")
check(before:getFontSizeObj() == 32 and before:getFontNameObj() == "Marker Felt", "earlier items keep theirs")
check(after:getFontSizeObj() == 20 and after:getFontNameObj() == "Arial", "later items take the new defaults")
st.MenuItemFont:setFontSize(32)
st.MenuItemFont:setFontName("Marker Felt")
after:setFontSizeObj(18) after:setFontNameObj("Courier")
check(after:getFontSizeObj() == 18 and after:getFontNameObj() == "Courier", "one item's font")

local labelItem = st.MenuItemLabel:create(st.Label:createWithSystemFont("go", "Arial", 12))
local label = labelItem:getLabel()
check(count(labelItem:setLabel(nil)) == 0 and labelItem:getLabel() == label, "setLabel(nil) is refused")
labelItem:setDisabledColor({ r = 10, g = 20, b = 30 })
check(labelItem:getDisabledColor().g == 20, "setDisabledColor stores the colour")
labelItem:setString("went")
check(label:getString() == "went", "setString")

local normal, chosen = st.Sprite:create("green.png"), st.Sprite:create("green.png")
local spriteItem = st.MenuItemSprite:create(normal, chosen)
check(count(spriteItem:setNormalImage(nil)) == 0 and spriteItem:getNormalImage() == normal,
      "setNormalImage(nil) is refused")
local other = st.Sprite:create("green.png")
spriteItem:setDisabledImage(other)
check(spriteItem:getDisabledImage() == other and spriteItem:getSelectedImage() == chosen, "the images")
local imageItem = st.MenuItemImage:create("green.png", "green.png")
check(count(imageItem:setNormalSpriteFrame(nil)) == 0 and imageItem:getNormalImage() ~= nil,
      "setNormalSpriteFrame(nil) is refused")

-- The toggle shows its selected item; indices outside the list change nothing.
local one, two, three = st.MenuItemFont:create("1"), st.MenuItemFont:create("2"), st.MenuItemFont:create("3")
local toggle = st.MenuItemToggle:create(one, two)
toggle:addSubItem(three)
toggle:setSelectedIndex(2)
check(toggle:getSelectedIndex() == 2 and toggle:getSelectedItem() == three, "the toggle shows its third item")
check(three:getParent() == toggle, "the third item is shown")
toggle:setSelectedIndex(7)
check(toggle:getSelectedIndex() == 2, "an index outside the list changes nothing")
toggle:setSubItems({ one, 5, "x", st.Node:create(), two })
check(toggle:getSelectedIndex() == 2 and toggle:getSelectedItem() == nil,
      "setSubItems keeps items only; the index past the list gives nil")
toggle:setSelectedIndex(1)
check(toggle:getSelectedItem() == two, "a valid index again")
toggle:setSubItems({})
check(toggle:getSelectedItem() == nil, "an empty list gives nil")

local atlasItem = st.MenuItemAtlasFont
check(type(atlasItem) == "table", "st.MenuItemAtlasFont is registered")

-- ---- selves that are not live objects of the class ----

local static = { new = true, create = true, setFontName = true, getFontSize = true, getFontName = true,
                 setFontSize = true }
local selves = { 5, "x", {}, true, st.Node:create(), st.Sprite:create("green.png"), menu, a, gradient, mouse,
                 custom, touch, toggle, labelItem }
typechecks.checkForeignSelves({ "LayerColor", "LayerGradient", "EventMouse", "EventFocus", "EventCustom",
                                "EventListenerTouchOneByOne", "MenuItem", "MenuItemSprite", "MenuItemImage",
                                "MenuItemLabel", "Menu", "MenuItemFont", "MenuItemToggle" },
                              selves, static, { 1, 2 })

io.write("layers and menus ok\n")
