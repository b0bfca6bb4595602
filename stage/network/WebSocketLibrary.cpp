/*
 * Hands the library's file name and function list to STAGE_LIBRARY_API.
 */
#include "stage/network/WebSocketLibrary.h"

namespace stage::network::websocket_library {

STAGE_LIBRARY_API("libwebsockets.so.17", "WebSocket", STAGE_WEBSOCKET_FUNCTIONS)

}  // namespace stage::network::websocket_library
