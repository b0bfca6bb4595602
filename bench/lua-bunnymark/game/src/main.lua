-- The bunnymark as a game: stage-game runs this start script, which moves the sprites
-- from a scheduler function at each of the host's frames (bunnymark.lua's "scheduled"
-- mode, bundled next to it). BUNNYMARK="N FRAMES WARMUP" sets the run (default
-- "1000 300 60"); give the host --frames FRAMES + WARMUP + 10 or more.

function __G__TRACKBACK__(message)
    io.write("bunnymark: script error: ", tostring(message), "\n", debug.traceback("", 2), "\n")
    io.flush()
    return message
end

local words = {}
for word in (os.getenv("BUNNYMARK") or "1000 300 60"):gmatch("%S+") do words[#words + 1] = word end
arg = { [0] = "bunnymark.lua", "scheduled", words[1], words[2], words[3] }
require("src/bunnymark")
