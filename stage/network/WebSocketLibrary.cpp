#include "stage/network/WebSocketLibrary.h"

namespace stage::network::websocket_library {

namespace {

Api loadWebSocketLibrary() {
    // Kept open for the life of the process, as a linked library would be.
    void* handle = dlopen("libwebsockets.so.17", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        log("WebSocket: cannot open the library: %s", dlerror());
        return {};
    }
    Api found;
    bool complete = true;
#define STAGE_WEBSOCKET_LOOKUP(name) STAGE_LIBRARY_LOOKUP(handle, "WebSocket", found, complete, name)
    STAGE_WEBSOCKET_FUNCTIONS(STAGE_WEBSOCKET_LOOKUP)
#undef STAGE_WEBSOCKET_LOOKUP
    return complete ? found : Api{};
}

}  // namespace

const Api& api() {
    // Made once, by the first caller; the others wait for it.
    static const Api s_webSocketLibrary = loadWebSocketLibrary();
    return s_webSocketLibrary;
}

}  // namespace stage::network::websocket_library
