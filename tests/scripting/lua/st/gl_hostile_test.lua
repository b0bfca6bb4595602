-- Every function of module "gl", of st.DrawPrimitives and of st.GLNode called with hostile
-- arguments in the headless context: each count up to ten, with nil, negative, huge and
-- fractional numbers, GL enums, numeric and other strings, short and odd tables,
-- functions, booleans and objects. Passing means no crash and no sanitizer report; the
-- results are not checked here (the other suites check them).

local function pack(...) return { n = select("#", ...), ... } end

local node = st.GLNode:create()
node:retain()
local values = pack(nil, 0, 1, -1, 7.5, 12, 2^31, -2^31, 2^32 - 1, -2^63, 2^53, 1/0, -1/0, 0/0,
                    0x8892, 0x8893, 0x1908, 0x1401, 0x1403, 0x1405, 0x0DE1, 0x0D05, 0x4000,
                    "12", "-3.5", "x", "", {}, {1, 2, 3}, {{x = 1, y = 2}, {x = 3}},
                    {x = 1, y = "2", r = -1, [1] = "9"}, function() end, true, false, io.stdout, node, st.Node)

local targets = {}
for name, fn in pairs(gl) do targets[#targets + 1] = { "gl." .. name, fn } end
for name, fn in pairs(st.DrawPrimitives) do targets[#targets + 1] = { "DrawPrimitives." .. name, fn } end
for _, name in ipairs({ "create", "setShaderProgram", "registerScriptDrawHandler", "unregisterScriptDrawHandler" }) do
    targets[#targets + 1] = { "GLNode." .. name, st.GLNode[name] }
end
table.sort(targets, function(a, b) return a[1] < b[1] end)

local calls = 0
for _, target in ipairs(targets) do
    local fn = target[2]
    assert(type(fn) == "function", target[1] .. " is a function")
    for count = 0, 10 do
        for v = 1, values.n do
            local args = {}
            for i = 1, count do args[i] = values[((v + i * 7) % values.n) + 1] end
            pcall(fn, unpack(args, 1, count))
            calls = calls + 1
        end
    end
    -- Each function with table arguments as short as can be, at every position.
    for count = 1, 10 do
        local args = {}
        for i = 1, count do args[i] = 1 end
        for i = 1, count do
            args[i] = {}
            pcall(fn, unpack(args, 1, count))
            args[i] = 1
        end
    end
    -- Leave the GL error state clean for the next function.
    while gl.getError() ~= 0 do end
end
node:unregisterScriptDrawHandler()
node:release()
assert(#targets == 128 + 16 + 4, "functions: " .. #targets)
io.write("gl_hostile_test: ", calls, " calls\n")
