-- The asset updater's script delegate against the local HTTP server (its address is
-- arg[1]; the updater installs under arg[2]): progress then success for a served package,
-- "no new version" for the same version again, a network error without progress for a
-- missing package, a delegate that outlives the script's new user object while the
-- download runs, the package file after each ending, an error of checkUpdate() heard
-- beside update()'s, and a handle of `new` that is empty after the last event.
local base = assert(arg[1], "usage: updater_events_test.lua http://127.0.0.1:PORT STORAGE")
local storage = assert(arg[2], "usage: updater_events_test.lua http://127.0.0.1:PORT STORAGE")
local socket = require("socket")
local lfs = require("lfs")

local function check(condition, message)
    if not condition then error(message, 2) end
end

local raised = {}
__G__TRACKBACK__ = function(message)
    raised[#raised + 1] = tostring(message)
    return message
end

local director = st.Director:getInstance()
director:runWithScene(st.Scene:create())

-- An updater whose one script delegate writes every event into the returned list.
local function scriptUpdater(package, versionFile)
    local updater = st.AssetsManager:new(base .. "/files/" .. package, base .. (versionFile or "/files/version"), storage)
    updater:retain()
    local heard = {}
    updater:setDelegate(function(percent) heard[#heard + 1] = { "progress", percent } end, 0)
    updater:setDelegate(function(...) heard[#heard + 1] = { "success", select("#", ...) } end, 1)
    updater:setDelegate(function(code) heard[#heard + 1] = { "error", code } end, 2)
    return updater, heard
end

-- Runs frames until success or an error was heard (20 s at most), then a few more so a
-- second ending would show.
local function finish(heard)
    local limit = socket.gettime() + 20
    local function ended()
        local last = heard[#heard]
        return last and last[1] ~= "progress"
    end
    while not ended() do
        check(socket.gettime() < limit, "timed out; heard " .. #heard .. " events")
        director:mainLoop()
        socket.sleep(0.002)
    end
    for _ = 1, 5 do director:mainLoop() end
end

local function readAll(path)
    local file = io.open(path, "rb")
    if not file then return nil end
    local text = file:read("*a")
    file:close()
    return text
end

-- ---- a served package: progress, then success ----
do
    local updater, heard = scriptUpdater("pkg.zip")
    updater:deleteVersion()
    updater:update()
    finish(heard)
    check(#heard >= 2, "progress and success: " .. #heard .. " events")
    local last = 0
    for i = 1, #heard - 1 do
        local kind, percent = heard[i][1], heard[i][2]
        check(kind == "progress", "event " .. i .. " is " .. kind)
        check(type(percent) == "number" and percent == math.floor(percent), "a whole percent: " .. tostring(percent))
        check(percent >= last and percent <= 100, "percent " .. percent .. " after " .. last)
        last = percent
    end
    check(last == 100, "the last progress is 100, not " .. last)
    check(heard[#heard][1] == "success" and heard[#heard][2] == 0, "success with no argument")
    check(readAll(storage .. "/a.txt") == "alpha", "the package is installed")
    check(updater:getVersion() == "2.0\n", "the served version is stored: " .. tostring(updater:getVersion()))

    -- The same version again: error code 2 and nothing else.
    for i = #heard, 1, -1 do heard[i] = nil end
    updater:update()
    finish(heard)
    check(#heard == 1 and heard[1][1] == "error" and heard[1][2] == 2, "no new version: error 2")
    updater:release()
end

-- ---- a missing package: a network error, no success ----
do
    local updater, heard = scriptUpdater("missing.zip")
    updater:deleteVersion()
    updater:update()
    finish(heard)
    local last = heard[#heard]
    check(last[1] == "error" and last[2] == 1, "a missing package is a network error: " .. last[1] .. " " .. tostring(last[2]))
    check(#heard == 1, "a failed transfer reports no progress: " .. #heard .. " events")
    updater:release()
end

-- The package files in the storage folder.
local function packageFiles()
    local names = {}
    for name in lfs.dir(storage) do
        if name:find("^stage%-update%-temp%-package") then names[#names + 1] = name end
    end
    return names
end

-- ---- the package file: kept after refused entries, removed when it is no zip archive ----
do
    local function updateOnce(package)
        local updater, heard = scriptUpdater(package)
        updater:deleteVersion()
        updater:update()
        finish(heard)
        updater:release()
        return heard[#heard]
    end
    local last = updateOnce("refused.zip")
    check(last[1] == "error" and last[2] == 3, "refused entries: error 3")
    check(#packageFiles() == 1, "the refused package stays: " .. #packageFiles() .. " package files")
    for _, name in ipairs(packageFiles()) do os.remove(storage .. "/" .. name) end
    last = updateOnce("nozip.zip")
    check(last[1] == "error" and last[2] == 3, "no zip archive: error 3")
    check(#packageFiles() == 0, "a download that is no zip archive is removed")
end

-- ---- checkUpdate() and update(): each check's error is heard ----
do
    local updater, heard = scriptUpdater("pkg.zip", "/files/none")
    check(updater:checkUpdate() == false, "no version file: checkUpdate() is false")
    updater:update()
    finish(heard)
    check(#heard == 2, "two checks, two errors: " .. #heard)
    for _, event in ipairs(heard) do check(event[1] == "error" and event[2] == 1, "error 1") end
    updater:release()
end

-- ---- a handle of `new` not retained: empty after the last event ----
do
    local loose = st.AssetsManager:new(base .. "/files/pkg.zip", base .. "/files/none", storage)
    local heard = {}
    loose:setDelegate(function(code) heard[#heard + 1] = { "error", code } end, 2)
    loose:update()
    finish(heard)
    check(#heard == 1 and heard[1][2] == 1, "the check's error is heard")
    check(tolua.isnull(loose), "the updater is gone after its last event")
    check(select("#", loose:getVersion()) == 0, "getVersion() on the gone updater gives no value")
end

-- ---- a new user object while the download runs: the delegate still hears the end ----
do
    local updater, heard = scriptUpdater("pkg.zip")
    updater:deleteVersion()
    os.remove(storage .. "/a.txt")
    updater:update()
    updater:setUserObject(st.Node:create())
    director:mainLoop()
    finish(heard)
    check(heard[#heard][1] == "success", "the delegate outlives the new user object: " .. heard[#heard][1])
    check(readAll(storage .. "/a.txt") == "alpha", "installed again")
    check(#packageFiles() == 0, "the package file goes after a success")
    updater:release()
end

check(#raised == 0, "no script errors: " .. tostring(raised[1]))
for _ = 1, 3 do director:mainLoop() end
io.write("updater events: ok\n")
