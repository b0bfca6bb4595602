-- st.FileUtils: search paths, lookups, byte-exact file strings, value files, and a
-- kept store after destroyInstance. Argument 1: a scratch folder.

local function check(condition, message)
    if not condition then error(message, 2) end
end

local lfs = require("lfs")
local base = assert(arg[1], "usage: files_test.lua TMPDIR")
lfs.mkdir(base)
local folder = base .. "/st_files_" .. tostring(os.time()) .. "_" .. tostring(math.random(1e9))
check(lfs.mkdir(folder), "mkdir " .. folder)
lfs.mkdir(folder .. "/first")
lfs.mkdir(folder .. "/second")

local function write(path, bytes)
    local file = assert(io.open(path, "wb"))
    file:write(bytes)
    file:close()
end

write(folder .. "/first/shared.txt", "first")
write(folder .. "/second/shared.txt", "second")
write(folder .. "/second/only.txt", "only")
local bytes = "ab\0cd\0\0ef"
write(folder .. "/zeros.bin", bytes)

local files = st.FileUtils:getInstance()
check(tolua.type(files) == "st.FileUtils", "the shared file utilities")
check(rawequal(files, st.FileUtils:getInstance()), "one userdata for the instance")
check(files.retain == nil, "st.FileUtils has no base")

-- Search paths: a folder path is kept with a closing slash; later paths are tried later,
-- and the resource folder comes last unless the list names it.
files:setSearchPaths({ folder .. "/first", folder .. "/second" })
local paths = files:getSearchPaths()
check(#paths == 3 and paths[1] == folder .. "/first/" and paths[2] == folder .. "/second/",
      "search paths " .. table.concat(paths, ";"))
check(files:getStringFromFile("shared.txt") == "first", "the first path wins")
check(files:getStringFromFile("only.txt") == "only", "the second path is searched too")
check(files:fullPathForFilename("only.txt") == folder .. "/second/only.txt", "full path")
check(files:isFileExist("only.txt") and not files:isFileExist("missing.txt"), "isFileExist")

-- addSearchPath: alone and with false append, with true it goes first.
local third = folder .. "/third"
lfs.mkdir(third)
write(third .. "/shared.txt", "third")
files:setSearchPaths({ folder .. "/first" })
files:addSearchPath(third)
local appended = files:getSearchPaths()
files:setSearchPaths({ folder .. "/first" })
files:addSearchPath(third, false)
local appendedWithFalse = files:getSearchPaths()
check(table.concat(appended, ";") == table.concat(appendedWithFalse, ";"), "addSearchPath alone is addSearchPath with false")
check(appended[#appended] == third .. "/" and appended[1] == folder .. "/first/", "appended last")
files:purgeCachedEntries()
check(files:getStringFromFile("shared.txt") == "first", "an appended path comes after")
files:addSearchPath(third, true)
check(files:getSearchPaths()[1] == third .. "/", "put first with true")
files:purgeCachedEntries()
check(files:getStringFromFile("shared.txt") == "third", "a path put first wins")
check(files:addSearchPath() == nil, "no argument: nothing")

-- Resolution folders.
files:setSearchResolutionsOrder({ "hd" })
files:addSearchResolutionsOrder("sd")
files:addSearchResolutionsOrder("xd", true)
local orders = files:getSearchResolutionsOrder()
check(orders[1] == "xd/" and orders[#orders] == "sd/", "resolution order " .. table.concat(orders, ";"))
files:setSearchResolutionsOrder({ "" })

-- Byte-exact strings: the data keeps zero bytes, the text ends at the first one.
local zeros = folder .. "/zeros.bin"
local data = files:getDataForLua(zeros)
check(#data == #bytes and data == bytes, "getDataForLua keeps every byte (" .. #data .. ")")
check(files:getStringFromFile(zeros) == "ab", "getStringFromFile ends at the first zero byte")
-- A name cut at its zero byte names the file before it.
check(files:isFileExist(zeros .. "\0ignored"), "a name is cut at its first zero byte")
check(files:getDataForLua(folder .. "/missing.bin") == "", "a missing file reads as empty")

check(files:isAbsolutePath("/x") and not files:isAbsolutePath("x"), "isAbsolutePath")
check(files:fullPathFromRelativeFile("b.png", "/some/where/a.plist") == "/some/where/b.png", "fullPathFromRelativeFile")
local writable = files:getWritablePath()
check(#writable > 0 and writable:sub(-1) == "/", "writable path " .. writable)

-- Value files round trip.
local plist = folder .. "/values.plist"
check(files:writeToFile({ name = "stage", count = 3, list = { "a", "b" } }, plist), "writeToFile")
local map = files:getValueMapFromFile(plist)
check(map.name == "stage" and tonumber(map.count) == 3 and map.list[2] == "b", "getValueMapFromFile")
check(#files:getValueVectorFromFile(plist .. ".missing") == 0, "a missing vector file is empty")

-- The lookup dictionary renames before the search.
files:setSearchPaths({ folder .. "/second" })
files:setFilenameLookupDictionary({ ["alias.txt"] = "only.txt" })
check(files:getStringFromFile("alias.txt") == "only", "lookup dictionary")
files:setFilenameLookupDictionary({})

files:setPopupNotify(false)
check(files:isPopupNotify() == false, "popup notify off")
files:setPopupNotify(true)

-- A store kept across destroyInstance is not the live instance: its calls do nothing.
st.FileUtils:destroyInstance()
check(files:getSearchPaths() == nil, "a destroyed store's call returns nothing")
check(files:isFileExist(zeros) == nil, "and reads nothing")
files:addSearchPath(folder)
local fresh = st.FileUtils:getInstance()
check(tolua.type(fresh) == "st.FileUtils", "a fresh instance")
local freshPaths = fresh:getSearchPaths()
for _, path in ipairs(freshPaths) do
    check(path ~= folder .. "/", "the stale call added nothing")
end
check(fresh:getDataForLua(zeros) == bytes, "the fresh instance reads")

for _, name in ipairs({ "first/shared.txt", "second/shared.txt", "second/only.txt", "third/shared.txt", "zeros.bin", "values.plist" }) do
    os.remove(folder .. "/" .. name)
end
for _, name in ipairs({ "first", "second", "third", "" }) do lfs.rmdir(folder .. "/" .. name) end

io.write("ok\n")
