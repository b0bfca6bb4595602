-- Hostile numbers and texts as the generated wrappers hand them to the engine: an int
-- argument is the integer part clamped to the int range (NaN 0), a one-byte parameter
-- keeps the low bits, and a text ends at its first zero byte.

local checks = require("checks")
local check = checks.check

local inf, nan = 1 / 0, 0 / 0

-- value, the tag it gives (int), the opacity it gives (the low 8 bits)
local cases = {
    { 1e10, 2147483647, 0 },
    { "1e10", 2147483647, 0 },
    { -1, -1, 255 },
    { 2^31, 2147483647, 0 },
    { 2^32, 2147483647, 0 },
    { -2^31 - 1, -2147483648, 255 },
    { -1e300, -2147483648, 0 },
    { inf, 2147483647, 255 },
    { -inf, -2147483648, 0 },
    { nan, 0, 0 },
    { 300.9, 300, 44 },
}
local node = st.Node:create()
for _, case in ipairs(cases) do
    local value, tag, opacity = case[1], case[2], case[3]
    node:setTag(value)
    check(node:getTag() == tag, "tag " .. tostring(value) .. " gave " .. node:getTag())
    node:setOpacity(value)
    check(node:getOpacity() == opacity, "opacity " .. tostring(value) .. " gave " .. node:getOpacity())
end

-- An index far outside the list no longer lands on layer 0: the switch is refused.
local first, second = st.Layer:create(), st.Layer:create()
local multiplex = st.LayerMultiplex:create(first, second)
multiplex:switchTo(1)
check(first:getParent() == nil and rawequal(second:getParent(), multiplex), "the second layer is shown")
for _, index in ipairs({ -1e300, -1, 2^32, 2^32 + 1, inf, -inf, 2 }) do
    multiplex:switchTo(index)
    check(first:getParent() == nil and rawequal(second:getParent(), multiplex),
          "index " .. tostring(index) .. " is refused")
end
multiplex:switchTo(nan)  -- NaN reads as 0, a real index
check(rawequal(first:getParent(), multiplex) and second:getParent() == nil, "NaN shows the first layer")

-- Texts end at their first zero byte; numbers are their text.
node:setName("ab\0cd")
check(node:getName() == "ab", "a name ends at its zero byte: " .. node:getName():len())
node:setName("\0cd")
check(node:getName() == "", "a leading zero byte leaves an empty name")
local parent = st.Node:create()
local child = st.Node:create()
parent:addChild(child, 0, "kid\0den")
check(rawequal(parent:getChildByName("kid"), child), "found by the name before the zero byte")
check(rawequal(parent:getChildByName("kid\0other"), child), "a looked-up name is cut the same way")

-- Objects of a foreign kind are refused without disturbing the caller's values.
local before = select("#", node:addChild(io.stdout))
check(before == 0 and node:getChildrenCount() == 0, "a file handle is no node")
check(node:getChildByTag(io.stdout) == nil, "a file handle is no tag")
