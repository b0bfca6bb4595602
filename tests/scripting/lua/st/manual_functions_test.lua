-- The hand-written functions of module "st" as a game script meets them: which function
-- a name reaches, the creators that collect their arguments, node geometry, files and
-- settings. Run in a headless view with tests/fixtures/scripting/st as the resource
-- folder.

local function check(condition, message)
    if not condition then error(message, 2) end
end

local function count(...) return select("#", ...) end

local font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

-- getPosition is the hand-written one: two numbers, whatever is passed.
local node = st.Node:create()
node:setPosition(3, 4)
local x, y = node:getPosition(7, 8)
check(x == 3 and y == 4, "getPosition returns the node's position, not its arguments")
check(count(node:getPosition(1, 2, 3)) == 0, "three arguments: nothing")

-- Content size and anchor point: two numbers or one table, the same result.
local a, b = st.Node:create(), st.Node:create()
a:setContentSize(20, 10)
b:setContentSize({ width = 20, height = 10 })
check(a:getContentSize().width == 20 and b:getContentSize().height == 10, "both forms of setContentSize")
a:setContentSize(99)
check(a:getContentSize().width == 20, "one number changes nothing")
a:setAnchorPoint(0.25, 0.75)
b:setAnchorPoint({ x = 0.25, y = 0.75 })
check(a:getAnchorPoint().x == 0.25 and b:getAnchorPoint().y == 0.75, "both forms of setAnchorPoint")

-- The utils table holds only its own functions.
check(type(st.utils) == "table" and type(st.utils.findChildren) == "function", "st.utils.findChildren")
for name in pairs(st.utils) do
    check(name == "findChildren" or name == "captureScreen", "unexpected utils entry " .. tostring(name))
end
local parent = st.Node:create()
local named = st.Node:create()
named:setName("leaf")
parent:addChild(named)
parent:addChild(st.Node:create())
local found = st.utils:findChildren(parent, "leaf")
check(#found == 1 and rawequal(found[1], named), "findChildren by name")
check(#st.utils:findChildren(parent, "none") == 0, "no match: an empty table")
check(count(st.utils:findChildren("parent", "leaf")) == 0, "not a node: nothing")

-- Label.createWithTTF: the text form and the configuration form under one name.
local byText = st.Label:createWithTTF("Hi", font, 18)
check(tolua.type(byText) == "st.Label", "the text form")
local byConfig = st.Label:createWithTTF({ fontFilePath = font, fontSize = 18 }, "Hi")
check(tolua.type(byConfig) == "st.Label", "the configuration form")
check(count(st.Label:createWithTTF({ fontFilePath = font }, {})) == 0, "a text that does not convert: nothing")

-- Point-list actions.
local path = { { x = 0, y = 0 }, { x = 10, y = 0 }, { x = 10, y = 10 }, { x = 0, y = 10 } }
check(tolua.type(st.BezierBy:create(1, path)) == "st.BezierBy", "Bézier from the first three points")
check(count(st.BezierTo:create(1, { path[1], path[2] })) == 0, "two points make no Bézier")
check(count(st.CatmullRomTo:create(1, {})) == 0, "no points, no spline")
check(tolua.type(st.CatmullRomBy:create(2, path)) == "st.CatmullRomBy", "Catmull-Rom by")
check(tolua.type(st.CardinalSplineBy:create(2, path, 0.5)) == "st.CardinalSplineBy", "cardinal spline")
check(count(st.CardinalSplineBy:create(2, path)) == 0, "no tension: nothing")

-- Sequences and spawns from tables or argument lists.
local move = st.BezierBy:create(1, path)
local other = st.CatmullRomTo:create(1, path)
check(st.Sequence:create({}) == nil, "an empty table gives nil")
check(count(st.Sequence:create()) == 0, "no arguments: no result")
check(tolua.type(st.Sequence:create(move)) == "st.Sequence", "one action")
check(tolua.type(st.Sequence:create(move, nil, other)) == "st.Sequence", "a nil between actions is skipped")
check(tolua.type(st.Spawn:create({ move, "text", other })) == "st.Spawn", "a string in the table is skipped")
check(st.Spawn:create({ "text", node }) == nil, "no actions among the elements: nil")

-- Menus and items.
local menu = st.Menu:create()
check(tolua.type(menu) == "st.Menu" and menu:getChildrenCount() == 0, "an empty menu")
local first, second = st.MenuItemFont:create("one"), st.MenuItemFont:create("two")
local toggle = st.MenuItemToggle:create(first, second)
check(tolua.type(toggle) == "st.MenuItemToggle", "a toggle of two items")
local withItems = st.Menu:create(st.MenuItemFont:create("a"), node, st.MenuItemFont:create("b"), 5)
check(withItems:getChildrenCount() == 2, "only menu items join the menu")
withItems:alignItemsInColumns(1, 1)
withItems:alignItemsInRows(5)
check(count(withItems:alignItemsInRows()) == 0, "no counts: nothing")
check(count(st.MenuItemImage:create("green.png")) == 0, "one image name: nothing")
check(tolua.type(st.MenuItemImage:create("green.png", "green.png")) == "st.MenuItemImage", "two image names")
check(tolua.type(st.MenuItemLabel:create(byText)) == "st.MenuItemLabel", "an item around a label")
check(tolua.type(st.MenuItemSprite:create(st.Sprite:create("green.png"), st.Sprite:create("green.png"))) ==
      "st.MenuItemSprite", "an item of two sprites")

-- Files, settings and the platform.
local files = st.FileUtils:getInstance()
check(files:getStringFromFile("no-such-file.txt") == "", "a missing file reads as empty")
check(tolua.type(st.UserDefault:getInstance()) == "st.UserDefault", "the settings store")
check(count(st.UserDefault:getInstance(1)) == 0, "getInstance takes no arguments")
check(st.Application:isIOS64bit() == true, "this host counts as a 64-bit phone")
