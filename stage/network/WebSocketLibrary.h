#pragma once

// The WebSocket library, opened when the first socket is set up rather than loaded with
// the program: a game that connects later (or never) does not pay at start for it, or
// for the TLS libraries it brings. WebSocket calls it through `websocket_library::`,
// functions with the library's own names and signatures; when the library cannot be
// opened (logged once) they do nothing and return zero, so no context is made.
#include "stage/platform/linux/LibrarySymbol.h"

#include <libwebsockets.h>

#define STAGE_WEBSOCKET_FUNCTIONS(X)                                                                   \
    X(lws_callback_on_writable) X(lws_cancel_service) X(lws_client_connect_via_info)                 \
    X(lws_context_destroy) X(lws_context_user) X(lws_create_context) X(lws_get_context)              \
    X(lws_get_random) X(lws_get_socket_fd) X(lws_send_pipe_choked) X(lws_service)                    \
    X(lws_set_log_level) X(lws_set_timeout) X(lws_set_timer_usecs) X(lws_SHA1) X(lws_write)

namespace stage::network::websocket_library {

STAGE_LIBRARY_DECLARE(STAGE_WEBSOCKET_FUNCTIONS)

}  // namespace stage::network::websocket_library
