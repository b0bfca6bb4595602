-- A scheduled function that raises at its second call, run by scheduled_error_test.py,
-- which reads the log: "bare" runs without __G__TRACKBACK__, "handled" with one, "broken"
-- with one that raises in turn (counted as handled too). Each way the function is called
-- again at later frames.
--
--   stagelua --view 64x64 scheduled_error.lua bare|handled|broken

local mode = arg and arg[1]
local handled = 0
if mode == "bare" then
    __G__TRACKBACK__ = nil
elseif mode == "broken" then
    function __G__TRACKBACK__(message)
        handled = handled + 1
        error("the handler broke")
    end
else
    function __G__TRACKBACK__(message)
        handled = handled + 1
        return message
    end
end

local director = st.Director:getInstance()
director:runWithScene(st.Scene:create())
local calls = 0
local function raise()
    error("scheduled failure at call " .. calls)
end
director:getScheduler():scheduleScriptFunc(function()
    calls = calls + 1
    if calls == 2 then raise() end
end, 0, false)
for _ = 1, 8 do director:mainLoop() end
io.write(string.format("scheduled calls=%d handled=%d\n", calls, handled))
io.flush()
