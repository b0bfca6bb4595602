-- st.XMLHttpRequest against the local HTTP server (its address is arg[1]): replies
-- written byte for byte, the echo of what was sent, and the faults the object refuses.
local base = assert(arg[1], "usage: xhr_test.lua http://127.0.0.1:PORT")
local support = require("net_support")
local check, frameUntil, hex = support.check, support.frameUntil, support.hex

-- Runs frames until nothing more can come for the requests sent so far: the client takes
-- requests one at a time and hands their replies over in order, so the reply to a later
-- request comes after anything it still had for them.
local function settle()
    local marker = st.XMLHttpRequest:new()
    marker:retain()
    local answered = false
    marker:registerScriptHandler(function() answered = true end)
    marker:open("GET", base .. "/ok")
    marker:send()
    frameUntil(function() return answered end)
    marker:release()
end

-- Sends one request and runs frames until its handler ran and nothing more can come;
-- returns the handler's first text, the number of calls and the object (retained: the
-- caller releases it).
local function request(method, path, body, headers)
    local xhr = st.XMLHttpRequest:new()
    xhr:retain()
    local texts = {}
    xhr:registerScriptHandler(function(text) texts[#texts + 1] = text end)
    if method then xhr:open(method, base .. path) end
    for _, h in ipairs(headers or {}) do xhr:setRequestHeader(h[1], h[2]) end
    if body then xhr:send(body) else xhr:send() end
    frameUntil(function() return #texts > 0 end)
    settle()  -- a second call would have come by then
    return texts[1], #texts, xhr
end


-- ---- a new object ----
do
    local xhr = st.XMLHttpRequest:new()
    check(tolua.type(xhr) == "st.XMLHttpRequest", "type " .. tolua.type(xhr))
    check(xhr.readyState == 0 and xhr.status == 0 and xhr.statusText == "", "fresh state")
    check(xhr.responseType == 0 and xhr.timeout == 0 and xhr.withCredentials == true, "fresh settings")
    check(xhr.response == "", "fresh response")
    xhr.responseType = 2.9
    check(xhr.responseType == 2, "responseType truncated: " .. xhr.responseType)
    xhr.responseType = "x"
    check(xhr.responseType == 0, "a text stores 0")
    xhr.timeout = -5
    check(xhr.timeout == 0, "negative timeout")
    xhr.timeout = 1500.7
    check(xhr.timeout == 1500, "timeout")
    xhr.withCredentials = nil
    check(xhr.withCredentials == false, "withCredentials")
    -- Wrong counts do nothing and return nothing.
    check(select("#", xhr:getAllResponseHeaders(1)) == 0, "getAllResponseHeaders count")
    check(select("#", xhr:getResponseHeader()) == 0, "getResponseHeader count")
    check(select("#", st.XMLHttpRequest:new(1)) == 0, "new with an argument")
    xhr:open("GET")
    check(xhr.readyState == 0, "open with one argument changes nothing")
    xhr:open("GET", base .. "/a.json")
    check(xhr.readyState == 1 and xhr.responseType == 4, "a .json URL selects type 4")
    local other = st.XMLHttpRequest:new()
    other:open("GET", ".json")
    check(other.responseType == 0, "a URL of just .json changes nothing")
end

-- ---- one reply read every way ----
do
    local text, calls, xhr = request("GET", "/raw/sample")
    check(text == "ok" and calls == 1, "handler " .. tostring(text) .. " x" .. calls)
    check(xhr.status == 200 and xhr.readyState == 4, "status " .. xhr.status .. " state " .. xhr.readyState)
    check(xhr.statusText == "200 OK\r", "status text " .. hex(xhr.statusText))
    check(xhr:getResponseHeader("X-N") == " v\r", "header value")
    check(select("#", xhr:getResponseHeader("x-n")) == 0, "header names are case-sensitive")
    check(xhr.responseText == "ab", "responseText " .. xhr.responseText)
    check(xhr.response == "ab\0c", "type 0 gives every byte")
    xhr.responseType = 1
    for _ = 1, 2 do
        local bytes = xhr.response
        check(type(bytes) == "table" and #bytes == 4, "a byte table")
        check(bytes[1] == 97 and bytes[2] == 98 and bytes[3] == 0 and bytes[4] == 99, "the bytes")
    end
    xhr.responseType = 4
    check(xhr.response == "ab", "type 4 stops at the NUL")
    local all = xhr:getAllResponseHeaders()
    check(all:find("X-N:  v\r\n", 1, true), "all headers: " .. all)
    check(all:find("Content-Length:  4\r\n", 1, true), "all headers keep every line")
    xhr:release()
end

-- ---- status lines ----
do
    local text, _, xhr = request("GET", "/raw/noreason")
    check(text == "ok" and xhr.statusText == "200\r ", "no reason: " .. hex(xhr.statusText))
    xhr:release()
    text, _, xhr = request("GET", "/raw/words")
    check(xhr.statusText == "200 Very", "first reason word: " .. hex(xhr.statusText))
    xhr:release()
    -- libcurl refuses header blocks with a line without a colon or with a NUL byte: the
    -- handler hears its error text and nothing is read.
    for _, path in ipairs({ "/raw/nocolon", "/raw/nul-header" }) do
        text, _, xhr = request("GET", path)
        check(text ~= "ok" and #text > 0 and xhr.status == 0 and xhr.readyState == 1, path .. ": " .. tostring(text))
        check(xhr:getAllResponseHeaders() == "", path .. " headers")
        xhr:release()
    end
    -- Redirects: the status text of the last block.
    text, _, xhr = request("GET", "/redirect")
    check(text == "ok" and xhr.status == 200 and xhr.statusText == "200 OK\r", "redirect " .. hex(xhr.statusText))
    check(xhr:getResponseHeader("Location") == " /ok\r", "the first block's headers stay")
    xhr:release()
end

-- ---- other outcomes ----
do
    local text, calls, xhr = request("GET", "/raw/404")
    check(text == "" and calls == 1, "404 text '" .. tostring(text) .. "'")
    check(xhr.status == 0 and xhr.readyState == 1 and xhr.responseText == "", "404 state")
    check(select("#", xhr:getResponseHeader("Content-Length")) == 0, "404 headers are not read")
    xhr:release()
    text, _, xhr = request("GET", "/raw/204")
    check(text == "ok" and xhr.status == 0 and xhr.readyState == 1, "204")
    check(xhr:getResponseHeader("X-E") == " e\r", "204 headers are read")
    xhr:release()
    text, _, xhr = request("GET", "/raw/201")
    check(text == "ok" and xhr.status == 0 and xhr.response == "", "201 keeps no body")
    xhr:release()
    local jsonText, _, json = request("GET", "/raw/data.json")
    check(jsonText == "ok" and json.response == '{"a":1}', "json form " .. json.response)
    json:release()
    -- A closed port: the client's error text.
    local closed = st.XMLHttpRequest:new()
    closed:retain()
    local got
    closed:registerScriptHandler(function(t) got = t end)
    closed:open("GET", "http://127.0.0.1:1/")
    closed:send()
    frameUntil(function() return got ~= nil end)
    check(got ~= "ok" and #got > 0 and #got <= 63, "closed port text: " .. got)
    check(closed.readyState == 1 and closed.status == 0, "closed port state")
    closed:release()
end

-- ---- what reaches the server ----
do
    local _, _, xhr = request("Post", "/echo", "x")
    check(xhr.responseText:sub(1, 4) == "GET\n", "Post is a GET: " .. xhr.responseText)
    check(not xhr.responseText:find("\n\nx", 1, true), "a GET carries no body")
    xhr:release()
    _, _, xhr = request("POST", "/echo", "a\0b")
    check(xhr.response:sub(1, 5) == "POST\n", "POST")
    check(xhr.response:sub(-5) == "\n\na\0b", "the body with its NUL byte: " .. hex(xhr.response:sub(-5)))
    xhr:release()
    _, _, xhr = request("GET", "/echo", nil, { { "X-Twice", "1" }, { "X-Twice", "2" }, { "x-twice", "3" } })
    check(xhr.responseText:find("\nX-Twice: 1,2\n", 1, true), "joined values: " .. xhr.responseText)
    check(xhr.responseText:find("\nx-twice: 3\n", 1, true), "names differing in case are two lines")
    xhr:release()
    -- Header injection is refused: no extra line, no split request.
    _, _, xhr = request("GET", "/echo", nil, {
        { "X-Ok", "fine" }, { "X-Bad", "v\r\nX-Injected: 1" }, { "X-Lf", "a\nb" }, { "X-Nul", "a\0b" },
        { "Bad Name", "v" }, { "Bad:Name", "v" }, { "", "v" }, { "X-Cr\r", "v" } })
    local echo = xhr.responseText
    check(echo:find("\nX-Ok: fine\n", 1, true), "a good header passes")
    for _, name in ipairs({ "Injected", "X-Bad", "X-Lf", "X-Nul", "Bad", "X-Cr" }) do
        check(not echo:find(name, 1, true), name .. " must not reach the server: " .. echo)
    end
    xhr:release()
end

-- ---- faults mended ----
do
    -- Send without open: an error text, not "ok"; the state stays.
    local text, calls, xhr = request(nil, nil)
    check(text == "unknown request type" and calls == 1, "send without open: " .. tostring(text))
    check(xhr.status == 0 and xhr.readyState == 0, "state after a send without open")
    -- A second send: answered once, not as a success.
    local texts = {}
    xhr:registerScriptHandler(function(t) texts[#texts + 1] = t end)
    xhr:send()
    frameUntil(function() return #texts > 0 end)
    settle()
    check(#texts == 1 and texts[1] ~= "ok" and #texts[1] > 0, "second send: " .. tostring(texts[1]))
    xhr:release()
    -- Only http and https: nothing is read from disk.
    for _, url in ipairs({ "file:///etc/hostname", "ftp://127.0.0.1:1/x", base .. "/to-file" }) do
        local r = st.XMLHttpRequest:new()
        r:retain()
        local got
        r:registerScriptHandler(function(t) got = t end)
        r:open("GET", url)
        r:send()
        frameUntil(function() return got ~= nil end)
        check(got ~= "ok" and r.responseText == "" and r.status == 0, url .. " gave " .. got)
        r:release()
    end
    -- No handler, and a handler taken back: the reply is processed, nobody is called.
    local quiet = st.XMLHttpRequest:new()
    quiet:retain()
    local called = false
    quiet:registerScriptHandler(function() called = true end)
    quiet:unregisterScriptHandler()
    quiet:open("GET", base .. "/ok")
    quiet:send()
    frameUntil(function() return quiet.readyState == 4 end)
    check(not called and quiet.responseText == "hello", "unregistered handler")
    quiet:release()
end

-- ---- an object nobody holds lives until its reply ----
do
    local got
    local xhr = st.XMLHttpRequest:new()
    xhr:registerScriptHandler(function(t) got = t .. ":" .. xhr.status end)
    xhr:open("GET", base .. "/ok")
    xhr:send()
    frameUntil(function() return got ~= nil end)
    check(got == "ok:200", "unheld object: " .. got)
end

-- ---- a body over the client's limit is refused, declared or streamed ----
-- (what the process holds meanwhile is measured by the client's own test)
for _, path in ipairs({"/flood/1073741824", "/flood-stream/1073741824"}) do
    local text, calls, xhr = request("GET", path)
    check(text == "response body larger than 16777216 bytes" and calls == 1, path .. " gave " .. tostring(text))
    check(xhr.readyState == 1 and xhr.status == 0 and xhr.responseText == "", path .. " kept a reply")
    xhr:release()
end

check(type(st.XMLHttpRequest:new():getDownloadProgress()) == "number", "progress")
io.write("ok\n")
