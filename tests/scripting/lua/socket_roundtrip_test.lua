-- A TCP round trip on the loopback address through the preloaded socket module.
local socket = require("socket")

local function check(condition, message)
    if not condition then error(message, 2) end
end

local server = assert(socket.bind("127.0.0.1", 0))
server:settimeout(60)
local _, port = server:getsockname()
check(tonumber(port) > 0, "no port")

local client = assert(socket.connect("127.0.0.1", port))
client:settimeout(60)
local peer = assert(server:accept())
peer:settimeout(60)

assert(client:send("ping\n"))
local line, err = peer:receive("*l")
check(line == "ping", "server got " .. tostring(line or err))

assert(peer:send("pong 42\n"))
line, err = client:receive("*l")
check(line == "pong 42", "client got " .. tostring(line or err))

client:close()
line, err = peer:receive("*l")
check(line == nil and err == "closed", "expected closed, got " .. tostring(err))
peer:close()
server:close()

-- The Lua half of the MIME module finds its C half in the preloads too.
local mime = require("mime")
check((mime.b64("stage")) == "c3RhZ2U=", "mime")

io.write("ok\n")
