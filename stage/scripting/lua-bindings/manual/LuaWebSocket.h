#pragma once

#include "stage/network/WebSocket.h"

extern "C" {
#include <lua.h>
}

namespace stage {

// A WebSocket made by a script: its own delegate, turning the client's events into calls
// of the script functions registered for it (kinds WEBSOCKET_OPEN, _MESSAGE and _CLOSE).
// The script owns it: the Lua collector deletes it, and an open connection then closes on
// without it (its last messages, then a normal close; see WebSocket).
class LuaWebSocket : public network::WebSocket, public network::WebSocket::Delegate {
public:
    LuaWebSocket();
    // Forgets the script functions first, so the close that follows reaches none of them.
    ~LuaWebSocket() override;

    void onOpen(network::WebSocket* ws) override;
    void onMessage(network::WebSocket* ws, const network::WebSocket::Data& data) override;
    void onClose(network::WebSocket* ws) override;
    void onError(network::WebSocket* ws, const network::WebSocket::ErrorCode& error) override;

    // Whether the pointer is a script socket that still exists (a userdata cast to
    // "st.WebSocket" from another type, or one whose socket is gone, is not).
    static bool isLive(const void* socket);
};

}  // namespace stage

// The class "st.WebSocket" with create, createByAProtocol, createByProtocolArray,
// getReadyState, close and sendString. Returns 1.
int tolua_web_socket_open(lua_State* L);
// Adds registerScriptHandler and unregisterScriptHandler. Returns 1 (0 without a state).
int register_web_socket_manual(lua_State* L);
