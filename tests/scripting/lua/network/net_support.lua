-- What the network scripts share: checks, a running scene, frames until a condition, the
-- count of live function ids and a hex view of bytes.
local socket = require("socket")

local support = {}

function support.check(condition, message)
    if not condition then error(message, 2) end
end

support.director = st.Director:getInstance()
support.director:runWithScene(st.Scene:create())

-- Runs frames until done(); an error only after a hang (a loaded machine with sanitizers
-- is slow, so the limit is the C++ tests' patience).
function support.frameUntil(done)
    local limit = socket.gettime() + 120
    while not done() do
        support.check(socket.gettime() < limit, "timed out")
        support.director:mainLoop()
        socket.sleep(0.002)
    end
end

function support.liveIds()
    local n = 0
    for _ in pairs(debug.getregistry()["toluafix_refid_function_mapping"]) do n = n + 1 end
    return n
end

function support.hex(s)
    return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
end

return support
