-- A chunk precompiled by the interpreter that runs this script (its string.dump: ESC "Lua"
-- from the reference interpreter, ESC "LJ" from the JIT one) is refused by require from a
-- file, whichever searcher finds it, and never runs; plain text in its place loads. The
-- interpreter's extra modules that reach raw memory are not offered to scripts.

local function check(condition, message)
    if not condition then error(message, 2) end
end

local lfs = require("lfs")
local base = assert(arg[1], "usage: precompiled_chunk_test.lua TMPDIR")
lfs.mkdir(base)
local folder = base .. "/precompiled_" .. tostring(os.time()) .. "_" .. tostring(math.random(1e9))
check(lfs.mkdir(folder), "mkdir " .. folder)

ran = false
local dumped = string.dump(function() ran = true return "ran" end)
local signature = jit and "\27LJ" or "\27Lua"
check(dumped:sub(1, #signature) == signature,
      "the interpreter's own precompiled form: " .. string.format("%q", dumped:sub(1, 4)))

local function write(name, bytes)
    local file = assert(io.open(folder .. "/" .. name, "wb"))
    file:write(bytes)
    file:close()
end
write("dumped.lua", dumped)
write("plain.lua", "ran = true return 'plain'")

-- Through the file searcher (package.path from the working folder's point of view).
package.path = folder .. "/?.lua;" .. package.path
local ok, message = pcall(require, "dumped")
check(not ok and tostring(message):find("precompiled chunks are not accepted", 1, true),
      "require of a precompiled chunk: " .. tostring(message))
check(not ran and package.loaded.dumped == nil, "the precompiled chunk never ran")
check(require("plain") == "plain" and ran, "plain text in the same folder loads")

-- The JIT interpreter's foreign-function module would reach any memory: not offered.
check(not pcall(require, "ffi"), "no ffi module")

os.remove(folder .. "/dumped.lua")
os.remove(folder .. "/plain.lua")
lfs.rmdir(folder)
io.write("precompiled chunk: ok\n")
