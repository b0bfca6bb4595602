-- Modules "stui" and "stexp": every class table with its base and its own functions, the
-- class-name map behind tolua.cast, and the inheritance that reaches module "st".

local uichecks = require("uichecks")
local check = uichecks.check

local classes = {
    -- name, base, own functions
    { "Widget", "st.ProtectedNode", 54 }, { "Layout", "stui.Widget", 35 },
    { "RelativeBox", "stui.Layout", 2 }, { "CheckBox", "stui.Widget", 12 },
    { "TextAtlas", "stui.Widget", 8 }, { "TextBMFont", "stui.Widget", 7 },
    { "LoadingBar", "stui.Widget", 12 }, { "TextField", "stui.Widget", 38 },
    { "VBox", "stui.Layout", 2 }, { "RichElement", "st.Ref", 2 },
    { "RichElementCustomNode", "stui.RichElement", 3 }, { "Slider", "stui.Widget", 19 },
    { "ScrollView", "stui.Layout", 35 }, { "ListView", "stui.ScrollView", 23 },
    { "Button", "stui.Widget", 25 }, { "LayoutParameter", "st.Ref", 8 },
    { "LinearLayoutParameter", "stui.LayoutParameter", 4 }, { "ImageView", "stui.Widget", 9 },
    { "HBox", "stui.Layout", 2 }, { "RichElementText", "stui.RichElement", 3 },
    { "PageView", "stui.Layout", 14 }, { "Helper", nil, 3 }, { "Text", "stui.Widget", 23 },
    { "RichText", "stui.Widget", 10 }, { "RichElementImage", "stui.RichElement", 3 },
    { "RelativeLayoutParameter", "stui.LayoutParameter", 8 },
}

local ownFunctions, typeName = uichecks.ownFunctions, uichecks.typeName

local count, total = 0, 0
for _ in pairs(stui) do count = count + 1 end
check(count == #classes, "stui holds 26 class tables, not " .. count)
for _, c in ipairs(classes) do
    local class = stui[c[1]]
    check(type(class) == "table", "stui." .. c[1])
    check(typeName(class) == "stui." .. c[1], "the class table of stui." .. c[1])
    local base = getmetatable(class)
    if c[2] then
        check(base ~= nil and typeName(base) == c[2], "the base of stui." .. c[1] .. " is " .. c[2])
    else
        check(rawequal(base, getmetatable(st.Ref)), "stui.Helper has no base of its own")
    end
    local own = ownFunctions(class)
    check(own == c[3], ("stui.%s has %d functions, not %d"):format(c[1], c[3], own))
    total = total + own
end
check(total == 364, "364 functions in stui (with the listener and margin extras)")
check(ownFunctions(stexp.VideoPlayer) == 17, "the video player's 16 functions and its listener")
check(typeName(getmetatable(stexp.VideoPlayer)) == "stui.Widget", "the video player is a widget")
check(rawget(stexp.VideoPlayer, "new") == nil, "the video player has no new of its own")
check(rawget(stui.Helper, "new") == nil and rawget(stui.Widget, "new") ~= nil, "new on every class but Helper")

-- A few functions of each kind, by name.
for _, name in ipairs({ "updateSizeAndPosition", "enableDpadNavigation", "findNextFocusedWidget",
                        "getVirtualRenderer", "clone", "addTouchEventListener" }) do
    check(rawget(stui.Widget, name), "stui.Widget." .. name)
end
check(rawget(stui.Slider, "setCapInsetProgressBarRebderer"), "the slider's setter, as it is spelled")
check(rawget(stui.Layout, "createInstance") and rawget(stui.ListView, "getItems"), "factories and views")

-- Class names map to the last module that registered them.
local view = stui.ScrollView:create()
local node = st.Node:create()
node:addChild(view, 0, 7)
local asNode = node:getChildByTag(7)
check(tolua.type(asNode) == "stui.ScrollView", "pushed under its most derived type")
check(tolua.type(tolua.cast(asNode, "ScrollView")) == "stui.ScrollView", "ScrollView is stui's")
local player = stexp.VideoPlayer:create()
check(tolua.type(tolua.cast(player, "VideoPlayer")) == "stexp.VideoPlayer", "VideoPlayer is stexp's")

-- Inherited functions through every level.
local list = stui.ListView:create()
list:setPosition(4, 2)
check(list:getPositionX() == 4 and list:getPositionY() == 2, "a node method six levels up")
check(list:isEnabled() == true and list:getReferenceCount() >= 1, "widget and ref methods")
check(player:isEnabled() == true, "the player reaches the widget's methods")
io.write("stui module: ok\n")
