-- The preloaded file-system module lists a folder it made.
local lfs = require("lfs")

local function check(condition, message)
    if not condition then error(message, 2) end
end

local base = assert(arg[1], "usage: lfs_list_test.lua TMPDIR")
lfs.mkdir(base)
local folder = base .. "/lfs_list_" .. tostring(os.time()) .. "_" .. tostring(math.random(1e9))
check(lfs.mkdir(folder), "mkdir " .. folder)
check(lfs.mkdir(folder .. "/sub"), "mkdir sub")
for _, name in ipairs({ "a.lua", "b.txt" }) do
    local file = assert(io.open(folder .. "/" .. name, "wb"))
    file:write(name)
    file:close()
end

local names = {}
for name in lfs.dir(folder) do
    if name ~= "." and name ~= ".." then names[#names + 1] = name end
end
table.sort(names)
check(table.concat(names, ",") == "a.lua,b.txt,sub", "listed " .. table.concat(names, ","))
check(lfs.attributes(folder .. "/sub", "mode") == "directory", "sub is a folder")
check(lfs.attributes(folder .. "/b.txt", "size") == 5, "size of b.txt")

os.remove(folder .. "/a.lua")
os.remove(folder .. "/b.txt")
lfs.rmdir(folder .. "/sub")
lfs.rmdir(folder)
check(lfs.attributes(folder) == nil, "cleaned up")

io.write("ok\n")
