-- A scheduled function that raises at its second call, run by scheduled_error_test.py,
-- which reads the log: "bare" runs without __G__TRACKBACK__, "handled" with one, "broken"
-- with one that raises in turn (counted as handled too), "broken-call" with one whose
-- engine call with a wrong argument raises. Each way the function is called again at
-- later frames.
-- Errors raised inside error handlers: "nested" runs a __G__TRACKBACK__ that, for the
-- scheduled error, runs an engine call with a wrong argument in an xpcall of its own and
-- dispatches an event whose script listener makes such a call (that error reaches
-- __G__TRACKBACK__ too); "own" has the scheduled function end in its own xpcall, whose
-- handler dispatches that event; "deep" dispatches it from every __G__TRACKBACK__ call, so
-- that each error raises another until the interpreter's limits end the chain.
-- But for "deep", every message __G__TRACKBACK__ receives is written as "handled: " and
-- its first line, every message an inner handler receives as "inner: ".
--
--   stagelua --view 64x64 scheduled_error.lua MODE

local mode = arg and arg[1]
local handled = 0
local director = st.Director:getInstance()
director:runWithScene(st.Scene:create())
local dispatcher = director:getEventDispatcher()

local function say(label, message)
    io.write(label, ": ", (tostring(message):gsub("\n.*", "")), "\n")
end

-- An engine call with a wrong argument: it raises.
local function wrongCall()
    kmGLTranslatef("not a number")
end
dispatcher:addEventListenerWithFixedPriority(st.EventListenerCustom:create("scheduled_error.raise", wrongCall), 1)
local function dispatchRaise()
    dispatcher:dispatchEvent(st.EventCustom:new("scheduled_error.raise"))
end

if mode == "bare" then
    __G__TRACKBACK__ = nil
elseif mode == "broken" or mode == "broken-call" then
    function __G__TRACKBACK__(message)
        handled = handled + 1
        if mode == "broken-call" then wrongCall() end
        error("the handler broke")
    end
else
    function __G__TRACKBACK__(message)
        handled = handled + 1
        if mode ~= "deep" then say("handled", message) end
        if mode == "deep" or (mode == "nested" and handled == 1) then
            if mode == "nested" then
                local ok, inner = xpcall(wrongCall, function(m) return "inner handler: " .. tostring(m) end)
                say("inner", inner)
            end
            dispatchRaise()
        end
        return message
    end
end

local calls = 0
local function raise()
    if mode == "own" then
        local ok, result = xpcall(function() error("own failure at call " .. calls) end, function(m)
            dispatchRaise()
            return "own handler: " .. tostring(m)
        end)
        say("inner", result)
        return
    end
    error("scheduled failure at call " .. calls)
end
director:getScheduler():scheduleScriptFunc(function()
    calls = calls + 1
    if calls == 2 then raise() end
end, 0, false)
for _ = 1, 8 do director:mainLoop() end
io.write(string.format("scheduled calls=%d handled=%d\n", calls, handled))
io.flush()
