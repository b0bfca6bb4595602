// The script socket's and request object's own rules, driven without a server: message
// delivery, sockets that are gone, header lines and status lines of any shape, refused
// request headers and the handler text's cut.
#include "LuaEngineFixture.h"

#include "stage/scripting/lua-bindings/manual/LuaWebSocket.h"
#include "stage/scripting/lua-bindings/manual/LuaXmlHttpRequest.h"

#include <gtest/gtest.h>
#include <tolua++.h>

#include <string>

namespace stage::test {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using network::WebSocket;

// The tests play the network side themselves by calling the socket's own callbacks, so what a Lua
// handler receives depends only on the arguments given here.
class ScriptSocketEvents : public LuaEngineTest {
protected:
    // The length travels apart from the pointer, so zero bytes inside the message survive. The
    // cast is needed because the data field is a non-const pointer, and the bytes stay valid only
    // until this call returns.
    void deliver(const std::string& bytes, bool binary) {
        WebSocket::Data data;
        data.bytes = const_cast<char*>(bytes.data());
        data.len = static_cast<ssize_t>(bytes.size());
        data.isBinary = binary;
        socket.onMessage(&socket, data);
    }
    LuaWebSocket socket;  // never connected
};

TEST_F(ScriptSocketEvents, MessagesReachTheFunctionWhole) {
    // The handler writes the kind, length and content of the message into one global string. Zero
    // bytes in text are shown as '0', so the expected value can be a plain literal.
    run("function onMessage(m)\n"
        "  if type(m) == 'table' then got = 'table ' .. #m .. ' ' .. table.concat(m, ',')\n"
        "  else got = 'text ' .. #m .. ' ' .. m:gsub('%z', '0') end\n"
        "end");
    registerHandler(&socket, "onMessage", HandlerType::WEBSOCKET_MESSAGE);
    // The explicit length of 3 matters: built from the literal alone, the string would end at the
    // zero byte and hold just "a".
    deliver(std::string("a\0b", 3), false);
    EXPECT_EQ(eval("got"), "text 3 a0b");
    // Byte 0xff must come out as 255 and not -1, so binary bytes reach Lua as unsigned numbers.
    deliver(std::string("\0\xff", 2), true);
    EXPECT_EQ(eval("got"), "table 2 0,255");
    // An empty binary message still calls the handler, with an empty table rather than nil.
    deliver("", true);
    EXPECT_EQ(eval("got"), "table 0 ");
    // Deliveries must leave the Lua stack balanced, or values would pile up with every message.
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptSocketEvents, OpenAndCloseDeliverTheEmptyStringAndErrorsNothing) {
    // Concatenating nil raises an error in Lua, so a pair of brackets appears only if the handler
    // was given a value.
    run("seen = '' function onEvent(v) seen = seen .. '[' .. v .. ']' end");
    registerHandler(&socket, "onEvent", HandlerType::WEBSOCKET_OPEN);
    registerHandler(&socket, "onEvent", HandlerType::WEBSOCKET_CLOSE);
    registerHandler(&socket, "onEvent", HandlerType::WEBSOCKET_ERROR);
    socket.onOpen(&socket);
    // The error comes between open and close, so an empty string delivered for it would show up as
    // a third pair of brackets.
    socket.onError(&socket, WebSocket::CONNECTION_FAILURE);
    socket.onClose(&socket);
    EXPECT_EQ(eval("seen"), "[][]");
}

TEST_F(ScriptSocketEvents, ASocketThatIsGoneAnswersLikeNil) {
    // Allocated on the heap so that the test can end its life while the Lua global still refers to
    // it. Pushing it does not hand ownership to Lua, which is why the delete below is explicit.
    auto* gone = new LuaWebSocket();
    tolua_pushusertype(L(), gone, "st.WebSocket");
    lua_setglobal(L(), "gone");
    EXPECT_EQ(eval("gone:getReadyState()"), "0");
    delete gone;
    // The same expression gave 0 while the object lived; -1 is the answer for a socket that no
    // longer exists.
    EXPECT_EQ(eval("gone:getReadyState()"), "-1");
    run("gone:sendString('x') gone:close() gone:registerScriptHandler(function() end, 1)");
    EXPECT_TRUE(errors().empty());
}

TEST(ScriptRequestHeaders, HeaderLinesAndStatusLines) {
    struct Case {
        std::vector<std::string> lines;
        // The status code, a space, then the word after it. The space is there even when that word
        // is missing, so "HTTP/1.1 200\r" gives "200\r " with the carriage return still attached
        // to the code.
        std::string statusText;
        // Each header is written as name, ": ", value and a newline, with names in byte order (""
        // before "A", "B", "a"). The value keeps its own leading space, so "X-N: v\r" becomes
        // "X-N:  v\r\n". A zero byte ends the whole text, newline included.
        std::string allHeaders;
    };
    // When several status lines arrive, as after a redirect, the last one decides the status text,
    // and a repeated header name keeps its last value.
    const Case cases[] = {
        {{"HTTP/1.1 200 OK\r", "X-N: v\r", "\r"}, "200 OK\r", "X-N:  v\r\n"},
        {{"HTTP/1.1 200\r"}, "200\r ", ""},
        {{"HTTP/1.1"}, " ", ""},
        {{"HTTP/1.1 301 Moved Permanently\r", "Location: /a\r", "HTTP/1.1 200 OK\r", "Location: /b\r"},
         "200 OK\r", "Location:  /b\r\n"},
        {{"  HTTP/2   204  "}, "204 ", ""},
        {{"xHTTPx 1 2 HTTP 3 4"}, "3 4", ""},
        {{"no status here"}, "", ""},
        {{"A:", ":empty name", "B:c:d", "a: lower"}, "", ": empty name\nA: \nB: c:d\na:  lower\n"},
        {{std::string("N: a\0b", 6)}, "", "N:  a"},
        {{""}, "", ""},
    };
    for (const Case& c : cases) {
        // Status and headers build up inside the request, so each case needs a new one.
        LuaMinXmlHttpRequest request;
        std::string label;
        for (const std::string& line : c.lines) {
            request._gotHeader(line);
            label += line + "|";
        }
        EXPECT_EQ(request.getStatusText(), c.statusText) << label;
        EXPECT_EQ(request.getAllResponseHeaders(), c.allHeaders) << label;
    }
}

TEST(ScriptRequestHeaders, RequestHeadersThatCouldSplitTheRequestAreRefused) {
    LuaMinXmlHttpRequest request;
    EXPECT_TRUE(request.setRequestHeader("X-A", "1"));
    EXPECT_TRUE(request.setRequestHeader("X-A", " 2 "));  // values are never trimmed
    // The name joins the permitted punctuation with both ends of the digit and letter ranges. The
    // tab shows that not every control character is refused in a value.
    EXPECT_TRUE(request.setRequestHeader("!#$%&'*+-.^_`|~09azAZ", "\ttab ok"));
    EXPECT_TRUE(request.setRequestHeader("X-Empty", ""));
    const std::string refusedNames[] = {"", "X A", "X:A", "X\r", "X\n", std::string("X\0", 2), "X\x7f", "Ä", "(x)"};
    for (const std::string& name : refusedNames) EXPECT_FALSE(request.setRequestHeader(name, "v")) << name;
    // The name used with these values was accepted above, so a refusal can only come from the
    // value.
    const std::string refusedValues[] = {"a\rb", "a\nb", "a\r\nX-Injected: 1", std::string("a\0b", 3)};
    for (const std::string& value : refusedValues) EXPECT_FALSE(request.setRequestHeader("X-A", value)) << value;
    request.open("GET", "http://127.0.0.1:1/", true);
    EXPECT_EQ(request.getReadyState(), 1);
}

TEST(ScriptRequestHeaders, TheHandlerTextIsCutAtSixtyThreeBytesOnACharacterBoundary) {
    EXPECT_EQ(LuaMinXmlHttpRequest::handlerText("ok"), "ok");
    EXPECT_EQ(LuaMinXmlHttpRequest::handlerText(std::string(100, 'e')), std::string(63, 'e'));
    // 62 ASCII bytes and a 3-byte character: the character does not fit and goes whole.
    EXPECT_EQ(LuaMinXmlHttpRequest::handlerText(std::string(62, 'e') + "\xe2\x82\xac" + "tail"), std::string(62, 'e'));
    // 60 + 3 bytes is exactly 63, so the character stays and only the tail is dropped.
    EXPECT_EQ(LuaMinXmlHttpRequest::handlerText(std::string(60, 'e') + "\xe2\x82\xac" + "tail"),
              std::string(60, 'e') + "\xe2\x82\xac");
    // Text also ends at the first zero byte, however short it is.
    EXPECT_EQ(LuaMinXmlHttpRequest::handlerText(std::string("ab\0cd", 5)), "ab");
}

TEST(ScriptRequestOpen, MethodAndJsonRules) {
    struct Case {
        const char* method;
        const char* url;
        int responseType;
    };
    // Type 4 needs a lower-case ".json" ending with at least one character before it: "a.json"
    // gets it, while ".json" and "a.JSON" stay at 0.
    const Case cases[] = {
        {"GET", "http://h/a.json", 4}, {"post", "http://h/x", 0}, {"Post", "http://h/x", 0}, {"GET", ".json", 0},
        {"GET", "a.json", 4},          {"GET", "a.JSON", 0},
    };
    for (const Case& c : cases) {
        LuaMinXmlHttpRequest request;
        request.open(c.method, c.url, false);
        EXPECT_EQ(request.getResponseType(), c.responseType) << c.url;
        // The method is kept as spelled, so "post" and "Post" are not turned into upper case.
        EXPECT_EQ(request.getMethod(), c.method);
        EXPECT_EQ(request.getReadyState(), 1);
        EXPECT_TRUE(request.holdsRequest());
    }
}

}  // namespace
}  // namespace stage::test
