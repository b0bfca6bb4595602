-- The bundled game's start script: shows that the host runs scripts.

-- Errors of every call into scripts end up here.
function __G__TRACKBACK__(message)
    io.write("main.lua: script error: ", tostring(message), "\n", debug.traceback("", 2), "\n")
    io.flush()
    return message
end

local function say(...)
    io.write("main.lua: ", ...)
    io.write("\n")
    io.flush()
end

local function main()
    say("the host is alive (", _VERSION, ")")

    local loaded = stage_compat and table.concat(stage_compat.loaded, ", ") or "none"
    say("compatibility scripts: ", loaded)

    local present = {}
    for _, name in ipairs({ "protobufl", "net", "utils", "lfs", "c_bridge" }) do
        if rawget(_G, name) ~= nil then present[#present + 1] = name end
    end
    say("native modules: ", #present > 0 and table.concat(present, ", ") or "none")

    if lfs then
        say("working folder: ", lfs.currentdir())
    end
end

-- This call's own errors reach the handler too.
xpcall(main, __G__TRACKBACK__)
