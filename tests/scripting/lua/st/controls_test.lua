-- The control family through module "st": states and event bits as integers, the
-- button's creators and per-state titles, the value controls' creators, values and
-- limits, the switch's two setOn forms, the colour picker over the fixture sheet, and
-- null objects and uninitialised controls refused or ignored.

local check = require("checks").check
local typechecks = require("typechecks")
local count, ownFunctions = typechecks.count, typechecks.ownFunctions

-- The control types are registered by the extension binding file; their tables are here.
if not (st.ControlButton and st.ControlButton.create) then
    io.write("controls: the extension classes are not registered in this build\n")
    return
end

local director, scene = typechecks.startScene()

-- A colour picker made before its sheet can be found is an empty control, safe to use.
local files = st.FileUtils:getInstance()
check(not files:isFileExist("extensions/STControlColourPickerSpriteSheet.plist"), "the sheet is out of reach")
local sheetless = st.ControlColourPicker:create()
check(tolua.type(sheetless) == "st.ControlColourPicker" and sheetless:getHuePicker() == nil, "a picker without its parts")
sheetless:setColor({ r = 1, g = 2, b = 3 })
sheetless:hueSliderValueChanged(nil, 256)
sheetless:colourSliderValueChanged(sheetless, 256)
sheetless:setEnabled(false)
scene:addChild(sheetless)

-- Each class has exactly its functions (the base's with its two handler functions); the
-- base and the button have no new.
local expected = {
    Control = 19, ControlButton = 40, ControlSlider = 25, ControlPotentiometer = 20, ControlStepper = 23,
    ControlSwitch = 8, ControlColourPicker = 13, ControlHuePicker = 13, ControlSaturationBrightnessPicker = 11,
}
for name, n in pairs(expected) do
    local _, words = ownFunctions(st[name]):gsub("%S+", "")
    check(words == n, ("st.%s has %d functions, not %d"):format(name, words, n))
end
check(rawget(st.Control, "new") == nil and rawget(st.ControlButton, "new") == nil, "no new for the base and the button")
check(rawget(st.ControlSlider, "getState") == nil and st.ControlSlider.getState == st.Control.getState,
      "the base's functions are reached through it")
check(st.ControlColourPicker.getcolourPicker and st.ControlColourPicker.setcolourPicker, "the engine's spellings")

-- States: 1 normal, 4 disabled; the flags are stored apart.
local control = st.Control:create()
check(control:getState() == 1 and control:isEnabled(), "a new control is enabled and normal")
control:setEnabled(false)
check(control:getState() == 4 and not control:isEnabled(), "disabled")
control:setEnabled(true)
control:setSelected(true)
control:setHighlighted(true)
check(control:getState() == 1 and control:isSelected() and control:isHighlighted(), "selected and highlighted")
check(control:hasVisibleParents() and count(control:needsLayout()) == 0, "no hidden parents")

-- Event bits pass unchanged: 33 is touch down and touch up inside together.
local seen = {}
local handlers = ScriptHandlerMgr:getInstance()
handlers:registerScriptHandler(control, function(c, value) seen[#seen + 1] = "down " .. value end, 7)
handlers:registerScriptHandler(control, function(c, value) seen[#seen + 1] = "up " .. value end, 12)
control:sendActionsForControlEvents(33)
check(table.concat(seen, " ") == "down 33 up 33 down 33 up 33", "33 passed on: " .. table.concat(seen, " "))
seen = {}
control:sendActionsForControlEvents(-2 ^ 40)  -- clamped to bit 31 alone: no bit of an event
check(#seen == 0, "no event for bits above the events")

-- Touches: nil is refused or gives the origin; a touch away from the control is outside.
local touch = st.Touch:new()
touch:setTouchInfo(0, 1000, 1000)
check(typechecks.oneNil(control:onTouchBegan(nil, nil)), "a nil touch is refused")
check(control:onTouchBegan(touch, nil) == false, "the base's callback answers false")
check(control:isTouchInside(nil) == false, "no touch, not inside")
local origin = control:getTouchLocation(nil)
check(origin.x == 0 and origin.y == 0, "no touch: the origin")
scene:addChild(control)
check(control:isTouchInside(touch) == false, "a touch far away is outside")

-- Buttons: each creator form by count; four arguments give nothing.
local background = st.Scale9Sprite:create("sheet.png")
local label = st.Label:createWithSystemFont("go", "", 12)
local buttons = {
    st.ControlButton:create(),
    st.ControlButton:create(background),
    st.ControlButton:create(label, st.Scale9Sprite:create("sheet.png")),
    st.ControlButton:create("title", "", 12),
}
for i, button in ipairs(buttons) do
    check(tolua.type(button) == "st.ControlButton", "button form " .. i)
end
check(count(st.ControlButton:create("title", "", 12, 1)) == 0, "four arguments make no button")
check(buttons[4]:getCurrentTitle() == "title", "the title form's title")

local button = buttons[2]
button:setTitleForState("normal", 1)
button:setTitleForState("both", 3)
check(button:getTitleForState(3) == "both", "state 3 keeps its own title")
check(button:getTitleForState(1) == "normal", "state 1 too")
button:setTitleColorForState({ r = 10, g = 20, b = 30 }, 2)
local colour = button:getTitleColorForState(2)
check(colour.r == 10 and colour.g == 20 and colour.b == 30, "a title colour per state")
button:setMargins(4, 6)
check(button:getHorizontalOrigin() == 4 and button:getVerticalMargin() == 6, "margins")
button:setTitleTTFSizeForState(18, 1)
check(button:getTitleTTFSizeForState(1) == 18, "a font size per state")
button:setZoomOnTouchDown(false)
check(button:getZoomOnTouchDown() == false and button:isPushed() == false, "flags")
-- Null labels and sprites change nothing.
local titleLabel = button:getTitleLabelForState(1)
local backgroundSprite = button:getBackgroundSpriteForState(1)
button:setTitleLabelForState(nil, 1)
button:setBackgroundSpriteForState(nil, 1)
button:setBackgroundSpriteFrameForState(nil, 1)
check(rawequal(button:getTitleLabelForState(1), titleLabel), "a nil title label is refused")
check(rawequal(button:getBackgroundSpriteForState(1), backgroundSprite), "a nil background is refused")
button:setTitleLabel(nil)
local shownBackground = button:getBackgroundSprite()
check(shownBackground ~= nil, "a laid-out button shows a background")
button:setBackgroundSprite(nil)
check(rawequal(button:getBackgroundSprite(), shownBackground), "a nil background sprite is refused")
button:needsLayout()
scene:addChild(button)

-- Sliders: three sprites, three files, four files (the fourth is the selected thumb).
local function sprite() return st.Sprite:create("green.png") end
local fromSprites = st.ControlSlider:create(sprite(), sprite(), sprite())
local fromFiles = st.ControlSlider:create("green.png", "green.png", "green.png")
local withSelected = st.ControlSlider:create("green.png", "green.png", "green.png", "sheet.png")
check(tolua.type(fromSprites) == "st.ControlSlider" and tolua.type(fromFiles) == "st.ControlSlider", "sliders")
local selected = withSelected:getSelectedThumbSprite()
check(selected and selected:getContentSize().width == 64, "the fourth file is the selected thumb")
check(withSelected:getThumbSprite():getContentSize().width == 16, "the third is the thumb")
fromSprites:setMinimumValue(2)
fromSprites:setMaximumValue(12)
fromSprites:setValue(20)
check(fromSprites:getValue() == 12, "clamped to the maximum")
fromSprites:setValue(-5)
check(fromSprites:getValue() == 2, "clamped to the minimum")
fromSprites:setMaximumAllowedValue(8)
fromSprites:setValue(10)
check(fromSprites:getMaximumAllowedValue() == 8, "the allowed maximum")
check(fromSprites:locationFromTouch(nil).x == 0, "no touch: the origin")
check(fromSprites:isTouchInside(nil) == false, "no touch: outside")
-- Files that do not load still give a slider, safe to use.
local unloaded = st.ControlSlider:create("none.png", "none.png", "none.png")
check(tolua.type(unloaded) == "st.ControlSlider", "a slider whatever its files")
unloaded:setValue(0.5)
unloaded:needsLayout()
unloaded:setEnabled(false)
scene:addChild(fromSprites)
scene:addChild(unloaded)
check(count(st.ControlSlider:create(sprite(), sprite())) == 0, "two arguments make nothing")

-- Potentiometer, stepper and switch.
local dial = st.ControlPotentiometer:create("green.png", "green.png", "green.png")
check(tolua.type(dial) == "st.ControlPotentiometer", "a potentiometer from three files")
dial:setMaximumValue(5)
dial:setValue(9)
check(dial:getValue() == 5, "the dial's value is clamped")
check(dial:distanceBetweenPointAndPoint({ x = 0, y = 0 }, { x = 3, y = 4 }) == 5, "a member geometry helper")
check(st.ControlPotentiometer:create("none.png", "none.png", "none.png") == nil, "no dial from missing files")

local stepper = st.ControlStepper:create(sprite(), sprite())
check(tolua.type(stepper) == "st.ControlStepper", "a stepper")
stepper:setMinimumValue(0)
stepper:setMaximumValue(3)
stepper:setStepValue(1)
stepper:setValue(5)
check(stepper:getValue() == 3, "the stepper's value is clamped")
stepper:setMinusLabel(nil)
stepper:setPlusSprite(nil)
stepper:update(0.1)
stepper:startAutorepeat()
stepper:stopAutorepeat()

local sw = st.ControlSwitch:create(sprite(), sprite(), sprite(), sprite())
check(tolua.type(sw) == "st.ControlSwitch" and sw:isOn(), "a switch starts on")
sw:setOn(false)
check(not sw:isOn(), "one argument")
sw:setOn(true, false)
check(sw:isOn(), "two arguments")
check(count(sw:setOn(false, true, 1)) == 0 and sw:isOn(), "three arguments change nothing")
check(count(st.ControlSwitch:create(sprite(), sprite(), sprite(), sprite(), st.Label:create())) == 0,
      "five arguments make nothing")
check(sw:locationFromTouch(nil).x == 0 and sw:hasMoved() == false, "no touch")
scene:addChild(sw)

-- The colour picker over the fixture sheet; value handlers with a nil sender.
files:addSearchPath("colour/")
check(files:isFileExist("extensions/STControlColourPickerSpriteSheet.plist"), "the sheet is found")
local picker = st.ControlColourPicker:create()
check(picker:getHuePicker() and picker:getcolourPicker() and picker:getBackground(), "the picker's parts")
picker:setColor({ r = 255, g = 0, b = 0 })
local hue = picker:getHuePicker()
hue:setHuePercentage(0.5)
check(math.abs(hue:getHuePercentage() - 0.5) < 1e-6, "the hue picker's percentage")
picker:hueSliderValueChanged(nil, 256)
picker:colourSliderValueChanged(nil, 256)
picker:setHuePicker(nil)
picker:setcolourPicker(nil)
picker:setBackground(nil)
scene:addChild(picker)
local square = st.ControlSaturationBrightnessPicker:create(scene, { x = 0, y = 0 })
check(square:getSlider() and square:getBackground(), "the square's sprites")
check(st.ControlHuePicker:create(nil, { x = 0, y = 0 }) ~= nil, "a hue picker without a target")

-- Controls made by new: state-only functions work, the others do nothing.
local bare = {
    st.ControlSlider:new(), st.ControlPotentiometer:new(), st.ControlStepper:new(), st.ControlSwitch:new(),
    st.ControlColourPicker:new(), st.ControlHuePicker:new(), st.ControlSaturationBrightnessPicker:new(),
}
for _, c in ipairs(bare) do
    c:setEnabled(false)
    check(c:isEnabled() == false, tolua.type(c) .. " made by new keeps its flags")
    c:setEnabled(true)
    if c.setValue then c:setValue(1) end
    if c.needsLayout then c:needsLayout() end
    c:retain()
    scene:addChild(c)
end
bare[1]:setThumbSprite(nil)
bare[4]:setOn(false, true)
bare[5]:hueSliderValueChanged(nil, 256)
bare[5]:colourSliderValueChanged(bare[5], 256)

for _ = 1, 3 do director:mainLoop() end
scene:removeAllChildren()
for _, c in ipairs(bare) do c:release() end
director:mainLoop()
io.write("controls: ok\n")
