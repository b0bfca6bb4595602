-- Objects of classes far below the class that defines a method (a list view is five class
-- levels below st.Node, a button three) find it as the interpreter walks their class
-- tables, and the rules of the class tables hold at that depth: a function replaced in,
-- added to or removed from any class of the chain is seen at the next call, an object's
-- own fields come first, and a wrapper refuses objects of other classes.

local uichecks = require("uichecks")
local check = uichecks.check
local count = uichecks.count

local listView = stui.ListView:create()
local button = stui.Button:create()
local sprite = st.Sprite:create()
for _ = 1, 3 do
    listView:setTag(11)
    button:setTag(12)
    sprite:setTag(13)
end
check(listView:getTag() == 11 and button:getTag() == 12 and sprite:getTag() == 13, "the generated getTag")
for _, object in ipairs({ listView, button }) do
    local class = getmetatable(object)
    check(rawequal(class.__index, class), tolua.type(object) .. ": the class table is its own __index")
end

local generated = rawget(st.Node, "getTag")
st.Node.getTag = function(self) return "Node " .. tostring(generated(self)) end
check(listView:getTag() == "Node 11" and button:getTag() == "Node 12", "a function replaced five levels up")
st.Node.getTag = generated
check(listView:getTag() == 11, "and put back")

function stui.Widget:getTag() return "Widget" end
check(listView:getTag() == "Widget" and button:getTag() == "Widget" and sprite:getTag() == 13,
      "a name added between: seen below it only")
rawset(stui.ScrollView, "getTag", function() return "ScrollView" end)
check(listView:getTag() == "ScrollView" and button:getTag() == "Widget", "a rawset nearer the object")
rawset(stui.ScrollView, "getTag", nil)
stui.Widget.getTag = nil
check(listView:getTag() == 11 and button:getTag() == 12, "both removed")

listView.getTag = function() return "own" end
check(listView:getTag() == "own" and button:getTag() == 12, "an object's own field first")
listView.getTag = nil
check(listView:getTag() == 11, "the own field removed")

-- A widget wrapper, on the deep object and on a node outside the widget classes.
local isEnabled = stui.Widget.isEnabled
for _ = 1, 3 do
    check(count(isEnabled(listView)) == 1 and count(isEnabled(sprite)) == 0, "isEnabled: widgets only")
end

io.write("deep class lookup: ok\n")
