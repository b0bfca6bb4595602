/*
 * Gives Lua scripts a web socket class and passes the client's events back to script functions. A
 * create function builds a socket that is its own delegate and hands it to the Lua collector, and
 * later method calls get the pointer back from argument 1. That pointer is used only after it is
 * found in the set of live sockets, which the constructor and destructor keep. Events go the other
 * way: each callback looks up the function stored for the socket and its event kind in
 * ScriptHandlerMgr, then calls it through the installed script engine.
 */
#include "stage/scripting/lua-bindings/manual/LuaWebSocket.h"

#include "stage/foundation/ScriptEngine.h"
#include "stage/foundation/__Array.h"
#include "stage/foundation/__String.h"
#include "stage/network/Utf8Validator.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace stage {

namespace {

using network::WebSocket;
using HandlerType = ScriptHandlerMgr::HandlerType;

// Every script socket alive; main thread only.
std::unordered_set<const void*>& liveSockets() {
    // Allocated once and not deleted, so a socket destroyed late, during program exit, still finds
    // a valid set to leave.
    static auto* sockets = new std::unordered_set<const void*>();
    return *sockets;
}

// Calls the socket's function of that kind with the empty string, as a common event.
void sendEmptyEvent(LuaWebSocket* socket, HandlerType type) {
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(socket, type);
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // Handler 0 means that the script registered no function of this kind; the event is then
    // dropped.
    if (!handler || !engine) return;
    CommonScriptData data(handler, "");
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

// The stack of the installed engine, or null when there is no engine, when it is not a LuaEngine,
// or when it has no Lua state.
LuaStack* installedLuaStack() {
    auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::getInstance()->getScriptEngine());
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack && stack->getLuaState() ? stack : nullptr;
}

}  // namespace

LuaWebSocket::LuaWebSocket() { liveSockets().insert(this); }

LuaWebSocket::~LuaWebSocket() {
    liveSockets().erase(this);
    // Handlers are filed under this object's address. Any left behind could be taken for those of
    // a later socket allocated at the same address.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

// Looks up the address without reading through it, so a pointer to a deleted socket may be passed.
bool LuaWebSocket::isLive(const void* socket) { return socket && liveSockets().count(socket) != 0; }

void LuaWebSocket::onOpen(WebSocket* ws) {
    if (auto* socket = dynamic_cast<LuaWebSocket*>(ws)) sendEmptyEvent(socket, HandlerType::WEBSOCKET_OPEN);
}

void LuaWebSocket::onMessage(WebSocket* ws, const WebSocket::Data& data) {
    auto* socket = dynamic_cast<LuaWebSocket*>(ws);
    if (!socket) return;
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(socket, HandlerType::WEBSOCKET_MESSAGE);
    LuaStack* stack = installedLuaStack();
    if (handler <= 0 || !stack) return;
    // A negative length counts as 0, because the cast alone would turn it into a huge size.
    const size_t length = data.len > 0 ? static_cast<size_t>(data.len) : 0;
    if (data.isBinary) {
        // Null bytes with length 0 are still delivered, as an empty message; null bytes with a
        // length have nothing to read.
        if (!data.bytes && length) return;
        bytes_to_luaval(stack->getLuaState(), reinterpret_cast<const unsigned char*>(data.bytes), length);
        // The 1 is the argument count: the value just pushed.
        stack->executeFunctionByHandler(handler, 1);
        stack->clean();
    } else {
        // Exactly the received bytes: a NUL byte inside stays part of the string.
        stack->pushString(data.bytes ? data.bytes : "", static_cast<int>(length));
        stack->executeFunctionByHandler(handler, 1);
    }
}

void LuaWebSocket::onClose(WebSocket* ws) {
    if (auto* socket = dynamic_cast<LuaWebSocket*>(ws)) sendEmptyEvent(socket, HandlerType::WEBSOCKET_CLOSE);
}

// Errors reach scripts only through getReadyState.
void LuaWebSocket::onError(WebSocket*, const WebSocket::ErrorCode&) {}

}  // namespace stage

namespace {

using stage::LuaWebSocket;
using stage::ScriptHandlerMgr;

// Registration, argument checks and pushed objects all have to use this same name, or a socket
// would not pass as its own type.
constexpr const char* kSocketType = "st.WebSocket";

// Argument 1 as a socket that still exists, or null (nil, a foreign or a freed object).
LuaWebSocket* toSocket(lua_State* L) {
    // The userdata's address comes back untyped, so it is cast only once it is known to be live.
    // The set and the userdata both hold the LuaWebSocket address, not that of its Delegate base,
    // which may differ.
    void* pointer = tolua_tousertype(L, 1, nullptr);
    return LuaWebSocket::isLive(pointer) ? static_cast<LuaWebSocket*>(pointer) : nullptr;
}

// A string argument (already tested): numbers read as their text, nil as "".
std::string toText(lua_State* L, int lo) {
    std::string text;
    luaval_to_std_string(L, lo, &text);
    return text;
}

// Pushes a new socket handed to the script's collector. The URL is the client's to judge:
// the socket is pushed whether or not it can use it.
int pushNewSocket(lua_State* L, const std::string& url, const std::vector<std::string>* protocols) {
    auto* socket = new (std::nothrow) LuaWebSocket();
    if (!socket) return 0;
    // The socket is passed as its own delegate, so its events arrive at the on... methods above.
    socket->init(*socket, url, protocols);
    tolua_pushusertype(L, socket, kSocketType);
    // Makes the collector responsible for the userdata now on top of the stack; without this the
    // socket would outlive it.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int tolua_collect_WebSocket(lua_State* L) {
    void* pointer = tolua_tousertype(L, 1, nullptr);
    // The destructor takes the address out of the set, so a second collection of the same socket
    // finds nothing to delete.
    if (LuaWebSocket::isLive(pointer)) delete static_cast<LuaWebSocket*>(pointer);
    return 0;
}

// Argument 1 is the class table, as in WebSocket:create(url), so the URL is argument 2.
int lua_stage_WebSocket_create(lua_State* L) {
    stage::luaCheckArguments(L, "create", {stage::luaArgUserTable(kSocketType), stage::luaArgString()});
    return pushNewSocket(L, toText(L, 2), nullptr);
}

int lua_stage_WebSocket_createByAProtocol(lua_State* L) {
    stage::luaCheckArguments(L, "createByAProtocol",
                             {stage::luaArgUserTable(kSocketType), stage::luaArgString(), stage::luaArgString()});
    // Always one entry: the text is not split here, even if it contains commas.
    const std::vector<std::string> protocols{toText(L, 3)};
    return pushNewSocket(L, toText(L, 2), &protocols);
}

int lua_stage_WebSocket_createByProtocolArray(lua_State* L) {
    stage::luaCheckArguments(L, "createByProtocolArray",
                             {stage::luaArgUserTable(kSocketType), stage::luaArgString(),
                              stage::luaArgUserType("STArray")});
    std::vector<std::string> protocols;
    // A nil array leaves the list empty, yet the client still gets a pointer to it, where create
    // passes null.
    if (auto* array = static_cast<stage::__Array*>(tolua_tousertype(L, 3, nullptr))) {
        for (int64_t i = 0; i < array->count(); ++i) {
            // Only string objects name protocols; anything else in the array is skipped.
            if (auto* name = dynamic_cast<stage::__String*>(array->getObjectAtIndex(i)))
                protocols.push_back(name->getCString());
        }
    }
    return pushNewSocket(L, toText(L, 2), &protocols);
}

int lua_stage_WebSocket_getReadyState(lua_State* L) {
    stage::luaCheckArguments(L, "getReadyState", {stage::luaArgUserType(kSocketType)});
    LuaWebSocket* socket = toSocket(L);
    // A socket that no longer exists reads as -1.
    lua_pushinteger(L, socket ? static_cast<int>(socket->getReadyState()) : -1);
    return 1;
}

int lua_stage_WebSocket_close(lua_State* L) {
    stage::luaCheckArguments(L, "close", {stage::luaArgUserType(kSocketType)});
    if (LuaWebSocket* socket = toSocket(L)) socket->close();
    return 0;
}

int lua_stage_WebSocket_sendString(lua_State* L) {
    stage::luaCheckArguments(L, "sendString", {stage::luaArgUserType(kSocketType), stage::luaArgString()});
    LuaWebSocket* socket = toSocket(L);
    if (!socket || lua_isnil(L, 2)) return 0;
    size_t length = 0;
    // A number is turned into text in its stack slot, so 5 is sent as "5". The bytes belong to Lua
    // and stay valid while the value remains on the stack.
    const char* bytes = lua_tolstring(L, 2, &length);
    if (!bytes) return 0;
    // Bytes that may not be text (a NUL byte inside, or not UTF-8, which a peer must
    // refuse in a text frame) go out whole, as a binary message.
    if (std::memchr(bytes, '\0', length) == nullptr && stage::network::Utf8Validator::isValid(bytes, length)) {
        socket->send(std::string(bytes, length));
    } else if (length <= UINT_MAX) {
        // The length test above keeps this cast exact: 4294967296 bytes would otherwise become a
        // length of 0.
        socket->send(reinterpret_cast<const unsigned char*>(bytes), static_cast<unsigned int>(length));
    }
    return 0;
}

// Script kind k is handler kind k + 16 (open, message, close, error for 0 to 3).
ScriptHandlerMgr::HandlerType handlerKind(lua_State* L, int lo) {
    int k = 0;
    luaval_to_int32(L, lo, &k);
    // Added in 64 bits so that a large k cannot overflow: 2 gives 18 (close), while 2147483647
    // gives 2147483663, which is cut to INT_MAX.
    const int64_t kind = static_cast<int64_t>(k) + static_cast<int>(ScriptHandlerMgr::HandlerType::WEBSOCKET_OPEN);
    return static_cast<ScriptHandlerMgr::HandlerType>(kind > INT_MAX ? INT_MAX : kind);
}

int lua_stage_WebSocket_registerScriptHandler(lua_State* L) {
    stage::luaCheckArguments(L, "registerScriptHandler",
                             {stage::luaArgUserType(kSocketType), stage::luaArgFunction(), stage::luaArgNumber()});
    LuaWebSocket* socket = toSocket(L);
    if (!socket) return 0;
    // The reference is taken only after the socket is known to be live; otherwise it would be held
    // with no socket to file it under.
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(socket, handler, handlerKind(L, 3));
    return 0;
}

int lua_stage_WebSocket_unregisterScriptHandler(lua_State* L) {
    stage::luaCheckArguments(L, "unregisterScriptHandler",
                             {stage::luaArgUserType(kSocketType), stage::luaArgNumber()});
    // A deleted socket needs nothing here, as its destructor has already removed its handlers.
    if (LuaWebSocket* socket = toSocket(L))
        ScriptHandlerMgr::getInstance()->removeObjectHandler(socket, handlerKind(L, 2));
    return 0;
}

// The null pair marks the end of the list and must stay last.
const luaL_Reg kSocketHandlerFunctions[] = {
    {"registerScriptHandler", lua_stage_WebSocket_registerScriptHandler},
    {"unregisterScriptHandler", lua_stage_WebSocket_unregisterScriptHandler},
    {nullptr, nullptr},
};

int registerWebSocketClass(lua_State* L) {
    tolua_usertype(L, kSocketType);
    // No base class is named. The collector must be given, since tolua++ would otherwise free()
    // the memory without running the destructor.
    tolua_cclass(L, "WebSocket", kSocketType, "", tolua_collect_WebSocket);
    tolua_beginmodule(L, "WebSocket");
    tolua_function(L, "create", lua_stage_WebSocket_create);
    tolua_function(L, "createByAProtocol", lua_stage_WebSocket_createByAProtocol);
    tolua_function(L, "createByProtocolArray", lua_stage_WebSocket_createByProtocolArray);
    tolua_function(L, "getReadyState", lua_stage_WebSocket_getReadyState);
    tolua_function(L, "close", lua_stage_WebSocket_close);
    tolua_function(L, "sendString", lua_stage_WebSocket_sendString);
    tolua_endmodule(L);
    return 1;
}

}  // namespace

int tolua_web_socket_open(lua_State* L) { return stage::luaRegisterModule(L, "st", {registerWebSocketClass}); }

// Call this after tolua_web_socket_open, which creates the class that these functions are added
// to.
int register_web_socket_manual(lua_State* L) {
    if (!L) return 0;
    stage::luaOverrideFunctions(L, kSocketType, kSocketHandlerFunctions);
    return 1;
}
