-- The scene-graph node through module "st": children, tags and names, and the forms
-- that pick among them.

local function check(condition, message)
    if not condition then error(message, 2) end
end

local function count(...) return select("#", ...) end

-- Tags, names and z-orders chosen by argument count and conversion.
local parent = st.Node:create()
check(parent:getTag() == -1, "a new node's tag is -1")
local byTag, byName, numeric = st.Node:create(), st.Node:create(), st.Node:create()
parent:addChild(byTag, 2, "7")
parent:addChild(byName, 3, "seven")
parent:addChild(numeric, "4")
check(byTag:getLocalZOrder() == 2 and byTag:getTag() == 7, "a numeric text is a tag")
check(byName:getName() == "seven" and byName:getTag() == -1, "any other text is a name")
check(numeric:getLocalZOrder() == 4, "a numeric text is a z-order")
check(count(parent:addChild(st.Node:create(), "front")) == 0, "a text z-order that is no number adds nothing")
check(parent:getChildrenCount() == 3, "three children")

-- Finding children.
check(rawequal(parent:getChildByTag(7), byTag), "found by tag, the same object")
check(rawequal(parent:getChildByName("seven"), byName), "found by name")
check(parent:getChildByTag(99) == nil and parent:getChildByName("none") == nil, "nil for missing children")
local children = parent:getChildren()
check(#children == 3 and rawequal(children[1], byTag), "children in the node's order")
check(#st.Node:create():getChildren() == 0, "no children: an empty table")
check(rawequal(byTag:getParent(), parent) and parent:getParent() == nil, "parents")

-- A node is never its own ancestor, and a child has one parent.
parent:addChild(parent)
byTag:addChild(parent)
local elsewhere = st.Node:create()
elsewhere:addChild(byName)
check(parent:getParent() == nil and rawequal(byName:getParent(), parent), "loops and second parents are refused")

-- Removal: one argument cleans up, as true does.
parent:removeChildByTag(7)
parent:removeChildByName("seven", false)
parent:removeChild(numeric)
check(parent:getChildrenCount() == 0, "all removed")
check(byTag:getParent() == nil, "the removed child has no parent")

-- Forms that do not fit leave the node as it was.
local n = st.Node:create()
n:setPosition(5)
check(n:getPositionX() == 0, "one number is no position")
n:setPosition(5, 6)
local m = st.Node:create()
m:setPosition({ x = 5, y = 6 })
check(n:getPositionY() == 6 and m:getPositionX() == 5 and m:getPositionY() == 6, "two numbers or a table")
check(count(n:setTag()) == 0 and n:getTag() == -1, "a missing argument changes nothing")
check(count(st.Node.getTag("node")) == 0, "self must be a node")

-- Opacity wraps to its low 8 bits.
for value, expected in pairs({ [256] = 0, [-1] = 255, [127.9] = 127 }) do
    n:setOpacity(value)
    check(n:getOpacity() == expected, "opacity " .. value)
end

-- Texts reach the engine up to their first zero byte.
n:setName("a\0b")
check(n:getName() == "a", "a name ends at its zero byte")
n:setName(12)
check(n:getName() == "12", "a number is its text")

-- Fields a script stores on a node live in its own peer table and come first; methods
-- are still found through the class chain.
local p = st.Node:create()
p.score = 3
check(p.score == 3 and p:getTag() == -1, "a field beside the methods")
p.getTag = function() return "own" end
check(p:getTag() == "own" and st.Node:create():getTag() == -1, "an own field hides the method for this node only")
check(p.missing == nil, "an absent key is nil")
