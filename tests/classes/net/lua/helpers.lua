-- Shared by the net module's test scripts: arg[1] is the game server's port, arg[2] the
-- descriptor set of the fixture .proto files.
local core = require("socket.core")

local H = {}
H.port = tonumber(arg[1])

function H.check(cond, msg)
  if not cond then error(msg or "check failed", 2) end
end

function H.eq(a, b, what)
  if a ~= b then error(string.format("%s: expected %s, got %s", what or "value", tostring(b), tostring(a)), 2) end
end

-- Runs loop_once until pred() holds; an error only after a hang.
function H.pump(n, pred, what)
  local deadline = core.gettime() + 120  -- only a hang: a loaded machine with sanitizers is slow
  while not pred() do
    local err = n:loop_once()
    if err then error("loop_once: " .. err, 2) end
    if core.gettime() > deadline then error("timed out waiting for " .. (what or "?"), 2) end
    core.sleep(0.001)
  end
end

function H.passes(n, count)
  for _ = 1, count do n:loop_once() end
end

function H.dial(n)
  local c, e
  H.check(n:dialtcp4("127.0.0.1", H.port, function(conn, err) c, e = conn, err end) == nil)
  H.pump(n, function() return c or e end, "dial")
  H.check(c ~= nil and e == nil, "dial failed: " .. tostring(e))
  return c
end

-- A command for the server: a notify of protocol 9000. Requests go out before notifies
-- within a pass, so pump until it has gone when it must come first.
function H.command(n, c, text, first)
  H.check(c:send_notify(text, #text, 9000) == nil)
  if first then H.passes(n, 3) end
end

-- A protobuf env with the fixture descriptors.
function H.env()
  local f = assert(io.open(arg[2], "rb"))
  local set = f:read("*a")
  f:close()
  local env = protobufl._env_new()
  protobufl._env_register(env, set)
  H.envOwner = protobufl._gc(env)  -- frees the env when collected
  return env
end

-- Decodes into a table; nested messages become nested tables.
function H.decoder(env)
  local function decode(typename, body, len)
    local t = {}
    if len then
      H.check(protobufl._decode(env, decode, t, typename, body, len), "decode " .. typename)
    else
      H.check(protobufl._decode(env, decode, t, typename, body), "decode " .. typename)
    end
    return t
  end
  return decode
end

return H
