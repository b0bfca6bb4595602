-- The native module "utils": digests agree with md5sum, folders, zip members, UTF-8
-- stepping and the build mode.
local utils = require("utils")

local function check(condition, message)
    if not condition then error(message, 2) end
end

local base = assert(arg[1], "usage: utils_module_test.lua TMPDIR")
utils.create_dir(base)
local folder = base .. "/utils_" .. tostring(os.time()) .. "_" .. tostring(math.random(1e9))
check(utils.create_dir(folder) == nil, "create a new folder")
check(utils.create_dir(folder) == nil, "an existing folder counts as made")
check(select("#", utils.create_dir(folder)) == 1 and tostring(utils.create_dir(folder)) == "nil",
      "made: one result, nil")
-- The folder is made under the process's own umask (not world-writable by force).
do
    local lfs = require("lfs")
    local pipe = assert(io.popen("umask"))
    local umask = tonumber(pipe:read("*l"), 8)
    pipe:close()
    local permissions, mode = lfs.attributes(folder, "permissions"), 0
    for k = 1, 9 do
        mode = mode * 2 + (permissions:sub(k, k) ~= "-" and 1 or 0)
    end
    local expected = 0
    for bit = 8, 0, -1 do
        local value = 2 ^ bit
        if math.floor(umask / value) % 2 == 0 then expected = expected + value end
    end
    check(mode == expected, "folder mode " .. permissions .. " under umask " .. string.format("%o", umask))
end
check(utils.create_dir(folder .. "/no/parent") == "create dir fialed error : 2",
      "a parentless path gives the error text with ENOENT")

local function write(name, bytes)
    local file = assert(io.open(folder .. "/" .. name, "wb"))
    file:write(bytes)
    file:close()
    return folder .. "/" .. name
end

local function md5sum(path)
    local pipe = assert(io.popen("md5sum '" .. path .. "'"))
    local line = pipe:read("*l")
    pipe:close()
    return line:match("^(%x+)")
end

-- Lengths around the 64-byte block and the 56-byte padding limit, zero bytes, large.
local cases = {
    { "one.txt", "a" },
    { "fifty_five.bin", string.rep("x", 55) },
    { "fifty_six.bin", string.rep("y", 56) },
    { "block.bin", string.rep("z", 64) },
    { "zeros.bin", string.rep("\0", 129) },
    { "large.bin", string.rep("0123456789abcdef\255\0", 40000) },
}
for _, case in ipairs(cases) do
    local path = write(case[1], case[2])
    local digest = utils.md5_file(path)
    check(#digest == 32 and digest == md5sum(path), case[1] .. ": " .. digest .. " vs md5sum")
end
check(utils.md5_file(write("empty.bin", "")) == "", "empty file gives the empty string")
check(utils.md5_file(folder .. "/missing.bin") == "", "missing file gives the empty string")
check(utils.md5_file(folder) == "", "a folder gives the empty string")

-- A zip archive made here, one stored and one deflated member.
write("member.txt", "hello from the archive\n")
write("packed.txt", string.rep("packed ", 500))
local zipped = os.execute("cd '" .. folder .. "' && zip -q a.zip member.txt && zip -q -9 a.zip packed.txt")
check(zipped == 0 or zipped == true, "zip made the archive")
check(utils.unzip(folder .. "/a.zip", "member.txt") == "hello from the archive\n", "stored member")
check(utils.unzip(folder .. "/a.zip", "packed.txt") == string.rep("packed ", 500), "deflated member")
check(utils.unzip(folder .. "/a.zip", "absent.txt") == "", "absent member")
check(utils.unzip(folder .. "/missing.zip", "member.txt") == "", "missing archive")
local archive = assert(io.open(folder .. "/a.zip", "rb")):read("*a")
local cut = write("cut.zip", archive:sub(1, math.floor(#archive / 2)))
check(utils.unzip(cut, "packed.txt") == "", "truncated archive")
check(utils.unzip(write("junk.zip", "PK\3\4 not really"), "member.txt") == "", "corrupt archive")

-- utf8_iter: { string, index, expected results (nil = none) }
local e = "a\195\169"
local steps = {
    { e, 0, { 1, 1 } },
    { e, 1, { 3, 2 } },
    { e, 3, nil },
    { e, -1, nil },
    { e, 99, nil },
    { "\228\184", 0, nil },           -- three-byte lead with one byte missing
    { "\128abc", 0, nil },            -- starts with a continuation byte
    { "\255", 0, nil },
    { "\228\184\173", 0, { 3, 1 } },  -- one three-byte character
    { "\240\159\152\128!", 0, { 4, 1 } },
    { "\240\159\152\128!", 4, { 5, 5 } },
    { "\252\128\128\128\128\128", 0, { 6, 1 } },
}
for n, step in ipairs(steps) do
    local last, first = utils.utf8_iter(step[1], step[2])
    if step[3] then
        check(last == step[3][1] and first == step[3][2],
              "utf8_iter case " .. n .. " gave " .. tostring(last) .. ", " .. tostring(first))
    else
        check(last == nil and first == nil, "utf8_iter case " .. n .. " gives nil")
    end
end
-- Walking a mixed string gives back its characters.
local text, i, chars = "h\195\169\228\184\173!", 0, {}
while true do
    local last, first = utils.utf8_iter(text, i)
    if not last then break end
    chars[#chars + 1] = text:sub(first, last)
    i = last
end
check(#chars == 4 and table.concat(chars) == text, "walk the characters")

check(not pcall(utils.md5_file, {}), "a table is not a path")
check(not pcall(utils.utf8_iter, "a", "x"), "the index must be a number")
check(utils.mode() == "release", "mode")
check(package.loaded.utils == utils, "package.loaded.utils")

os.execute("rm -rf '" .. folder .. "'")
io.write("ok\n")
