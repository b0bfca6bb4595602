#include "stage/network/WebSocket.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/network/WebSocketLibrary.h"
#include "stage/network/WebSocketUrl.h"
#include "stage/network/WsThreadHelper.h"
#include "stage/scene/Director.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cstring>

namespace stage::network {

namespace {

std::string& trustedCAFile() {
    static std::string path;
    return path;
}

std::atomic<size_t> s_maxQueuedMessages{WebSocket::kDefaultMaxQueuedMessages};
std::atomic<size_t> s_maxQueuedBytes{WebSocket::kDefaultMaxQueuedBytes};

// A frame buffer larger than this is given back after its message; smaller ones are
// kept for the next message.
constexpr size_t kKeptGatherCapacity = 64 * 1024;

int websocketLibraryCallback(lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len) {
    return WebSocketCallbackWrapper::onSocketCallback(wsi, static_cast<int>(reason), user, in, len);
}

void websocketLibraryLog(int /*level*/, const char* line) {
    stage::log("WebSocket: %s", line);
}

// Moves a live state (connecting or open) to `to`; a closing or closed one stays.
bool leaveLiveState(std::atomic<int>& state, int to) {
    int s = state.load();
    while (s == WebSocket::CONNECTING || s == WebSocket::OPEN) {
        if (state.compare_exchange_weak(s, to)) return true;
    }
    return false;
}

}  // namespace

int WebSocketCallbackWrapper::onSocketCallback(lws* wsi, int reason, void* user, void* in, size_t len) {
    lws_context* context = wsi ? websocket_library::lws_get_context(wsi) : nullptr;
    auto* ws = context ? static_cast<WebSocket*>(websocket_library::lws_context_user(context)) : nullptr;
    return ws ? ws->onSocketCallback(wsi, reason, user, in, len) : 0;
}

void WebSocket::setTrustedCAFile(const std::string& path) { trustedCAFile() = path; }

void WebSocket::setReceiveQueueLimits(size_t maxMessages, size_t maxBytes) {
    s_maxQueuedMessages = maxMessages;
    s_maxQueuedBytes = maxBytes;
}

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
    if (_wsHelper) {
        stopWorker();
        _wsHelper->release();
        _wsHelper = nullptr;
    }
}

bool WebSocket::init(const Delegate& delegate, const std::string& url,
                     const std::vector<std::string>* protocols) {
    if (_wsHelper) {
        stage::log("WebSocket: init called twice for %s", url.c_str());
        return false;
    }
    static std::once_flag logSetUp;
    std::call_once(logSetUp, [] { websocket_library::lws_set_log_level(LLL_ERR, websocketLibraryLog); });

    _delegate = const_cast<Delegate*>(&delegate);
    const WebSocketUrl parsed = WebSocketUrl::parse(url);
    _host = parsed.host;
    _port = parsed.port;
    _path = parsed.path;
    _secure = parsed.secure;
    _caFile = trustedCAFile();
    _maxQueuedMessages = s_maxQueuedMessages;
    _maxQueuedBytes = s_maxQueuedBytes;

    if (protocols && !protocols->empty()) {
        _protocolNames = *protocols;
    } else {
        _protocolNames = {"default-protocol"};
    }
    _wsProtocols.clear();
    _joinedProtocols.clear();
    for (const std::string& name : _protocolNames) {
        lws_protocols entry{};
        entry.name = name.c_str();
        entry.callback = websocketLibraryCallback;
        _wsProtocols.push_back(entry);
        if (!_joinedProtocols.empty()) _joinedProtocols += ", ";
        _joinedProtocols += name;
    }
    _wsProtocols.push_back(lws_protocols{});

    _wsHelper = new WsThreadHelper();
    _wsHelper->createThread(*this);
    return true;
}

void WebSocket::send(const std::string& message) {
    if (_readyState.load() != OPEN) return;
    auto* data = new Data();
    data->bytes = new char[message.size() + 1];
    std::memcpy(data->bytes, message.data(), message.size());
    data->bytes[message.size()] = '\0';
    data->len = static_cast<ssize_t>(message.size());
    auto* msg = new WsMessage(WsMessage::SEND_STRING);
    msg->obj = data;
    queueToWorker(msg);
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len) {
    if (_readyState.load() != OPEN) return;
    if (!binaryMsg && len > 0) {
        stage::log("WebSocket: send of %u bytes from a null buffer dropped", len);
        return;
    }
    auto* data = new Data();
    data->bytes = new char[len > 0 ? len : 1];
    if (len > 0) std::memcpy(data->bytes, binaryMsg, len);
    data->len = static_cast<ssize_t>(len);
    data->isBinary = true;
    auto* msg = new WsMessage(WsMessage::SEND_BINARY);
    msg->obj = data;
    queueToWorker(msg);
}

void WebSocket::queueToWorker(WsMessage* msg) {
    _wsHelper->sendMessageToSubThread(msg);
    wakeWorker();
}

void WebSocket::wakeWorker() {
    std::lock_guard<std::mutex> lock(_contextMutex);
    if (_wsContext) websocket_library::lws_cancel_service(_wsContext);
}

void WebSocket::stopWorker() {
    _wsHelper->quitSubThread();
    wakeWorker();
    _wsHelper->joinSubThread();
}

void WebSocket::close() {
    if (!_wsHelper) return;
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(_wsHelper);
    if (!leaveLiveState(_readyState, CLOSED)) return;
    stopWorker();
    // Last: the delegate may destroy this socket inside the call.
    _delegate->onClose(this);
}

void WebSocket::reportError() {
    if (_errorReported) return;
    _errorReported = true;
    leaveLiveState(_readyState, CLOSING);
    _wsHelper->sendMessageToUIThread(new WsMessage(WsMessage::ERROR_OCCURRED));
}

void WebSocket::onSubThreadStarted() {
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _wsProtocols.data();
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    if (!_caFile.empty()) info.client_ssl_ca_filepath = _caFile.c_str();
    lws_context* context = websocket_library::lws_create_context(&info);
    if (!context) {
        stage::log("WebSocket: could not create the connection context for %s", _host.c_str());
        reportError();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _wsContext = context;
    }
    if (_wsHelper->needQuit() || _readyState.load() != CONNECTING) return;

    lws_client_connect_info connectInfo{};
    connectInfo.context = context;
    connectInfo.address = _host.c_str();
    connectInfo.port = static_cast<int>(_port);
    connectInfo.ssl_connection = _secure ? LCCSCF_USE_SSL : 0;
    connectInfo.path = _path.c_str();
    connectInfo.host = _host.c_str();
    connectInfo.origin = _host.c_str();
    connectInfo.protocol = _joinedProtocols.c_str();
    connectInfo.local_protocol_name = _wsProtocols[0].name;
    connectInfo.ietf_version_or_minus_one = -1;
    connectInfo.pwsi = &_wsInstance;
    if (!websocket_library::lws_client_connect_via_info(&connectInfo)) {
        _wsInstance = nullptr;
        reportError();
    }
}

int WebSocket::onSubThreadLoop() {
    const int state = _readyState.load();
    if (state == CLOSING || state == CLOSED || _wsHelper->needQuit() || !_wsContext) return 1;
    // Sleeps in poll until the connection has work, a timer is due or the main thread
    // wakes it (lws_cancel_service).
    if (websocket_library::lws_service(_wsContext, 0) < 0) {
        reportError();
        return 1;
    }
    return 0;
}

void WebSocket::onSubThreadEnded() {
    // The library calls back while the context goes; the connection is over by then.
    _tearingDown = true;
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        std::swap(context, _wsContext);
    }
    if (context) websocket_library::lws_context_destroy(context);
    _wsInstance = nullptr;
    std::vector<char>().swap(_gathered);
    _wsHelper->sendMessageToUIThread(new WsMessage(WsMessage::CLOSE));
}

int WebSocket::onSocketCallback(lws* wsi, int reason, void* /*user*/, void* in, size_t len) {
    if (_tearingDown) return 0;
    switch (reason) {
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            stage::log("WebSocket: connection to %s:%u failed: %s", _host.c_str(), _port,
                       in ? static_cast<const char*>(in) : "(no reason)");
            _wsInstance = nullptr;
            reportError();
            break;
        case LWS_CALLBACK_CLIENT_ESTABLISHED: {
            _wsInstance = wsi;
            int expected = CONNECTING;
            if (_readyState.compare_exchange_strong(expected, OPEN)) {
                _wsHelper->sendMessageToUIThread(new WsMessage(WsMessage::OPEN));
            }
            break;
        }
        case LWS_CALLBACK_CLOSED:
        case LWS_CALLBACK_CLIENT_CLOSED:
            if (wsi != _wsInstance) break;
            _wsInstance = nullptr;
            // Dropped while connecting is a failed connection; once open, a close.
            if (_readyState.load() == CONNECTING) {
                reportError();
            } else {
                leaveLiveState(_readyState, CLOSED);
            }
            _wsHelper->quitSubThread();
            break;
        case LWS_CALLBACK_CLIENT_RECEIVE:
            return receive(wsi, in, len);
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            return writeFrames(wsi);
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            // The main thread queued a message (or wants the worker to stop).
            if (_wsInstance && _readyState.load() == OPEN && _wsHelper->hasSubThreadMessages()) {
                websocket_library::lws_callback_on_writable(_wsInstance);
            }
            break;
        default:
            break;
    }
    return 0;
}

int WebSocket::receive(lws* wsi, const void* in, size_t len) {
    if (_errorReported) return -1;
    if (!in || len == 0) return 0;
    // The frame's header gives its whole length: one that cannot fit is refused at its
    // first bytes instead of after the cap's worth of them.
    const size_t remaining = websocket_library::lws_remaining_packet_payload(wsi);
    if (_gathered.size() + len > kMaxFrameSize || remaining > kMaxFrameSize - _gathered.size() - len) {
        stage::log("WebSocket: incoming frame from %s exceeds %zu bytes; closing", _host.c_str(),
                   kMaxFrameSize);
        std::vector<char>().swap(_gathered);
        reportError();
        return -1;
    }
    // Grow geometrically, but never past the cap.
    const size_t needed = _gathered.size() + len;
    if (_gathered.capacity() < needed) {
        _gathered.reserve(std::min(std::max(needed, 2 * _gathered.capacity()), kMaxFrameSize));
    }
    const char* bytes = static_cast<const char*>(in);
    _gathered.insert(_gathered.end(), bytes, bytes + len);
    _pendingFrameDataLen = remaining;
    if (_pendingFrameDataLen > 0) return 0;

    auto* data = new Data();
    data->isBinary = websocket_library::lws_frame_is_binary(wsi) != 0;
    const size_t size = _gathered.size();
    data->bytes = new char[size + 1];
    std::memcpy(data->bytes, _gathered.data(), size);
    data->bytes[size] = '\0';  // text gets its terminator; binary never reads it
    data->len = static_cast<ssize_t>(size);
    auto* msg = new WsMessage(WsMessage::MESSAGE);
    msg->obj = data;
    _gathered.clear();
    if (_gathered.capacity() > kKeptGatherCapacity) std::vector<char>().swap(_gathered);
    if (!_wsHelper->queueReceivedMessage(msg, size + 1, _maxQueuedMessages, _maxQueuedBytes)) {
        delete msg;
        // The error reaches the game on the next frame instead of after the backlog.
        const size_t dropped = _wsHelper->dropReceivedMessages();
        stage::log("WebSocket: %s sends faster than the frames take its messages (limits %zu messages, %zu "
                   "bytes); %zu waiting messages dropped, closing",
                   _host.c_str(), _maxQueuedMessages, _maxQueuedBytes, dropped);
        reportError();
        return -1;
    }
    return 0;
}

int WebSocket::writeFrames(lws* wsi) {
    // Frames go out back to back while the socket takes them whole; once it is choked the
    // library holds the rest of a write, and the next frame waits for the next notice.
    for (int i = 0; i < kFramesPerWritableNotice; ++i) {
        if (i > 0 && websocket_library::lws_send_pipe_choked(wsi)) break;
        bool more = false;
        if (!writeNextFrame(wsi, more)) {
            // The library only fails a write on a connection it is dropping.
            stage::log("WebSocket: write to %s failed; closing", _host.c_str());
            return -1;
        }
        if (!more) return 0;
    }
    websocket_library::lws_callback_on_writable(wsi);
    return 0;
}

bool WebSocket::writeNextFrame(lws* wsi, bool& more) {
    bool failed = false;
    _wsHelper->withSubThreadFront([&](WsMessage* msg) {
        auto* data = static_cast<Data*>(msg->obj);
        const size_t remaining = static_cast<size_t>(data->len - data->issued);
        const size_t chunk = std::min(remaining, kSendChunkSize);
        std::vector<unsigned char> buffer(LWS_PRE + chunk);
        if (chunk > 0) std::memcpy(buffer.data() + LWS_PRE, data->bytes + data->issued, chunk);
        int flags;
        if (data->issued == 0) {
            flags = msg->what == WsMessage::SEND_STRING ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
            if (static_cast<size_t>(data->len) > kSendChunkSize) flags |= LWS_WRITE_NO_FIN;
        } else {
            flags = LWS_WRITE_CONTINUATION;
            if (chunk != remaining) flags |= LWS_WRITE_NO_FIN;
        }
        if (websocket_library::lws_write(wsi, buffer.data() + LWS_PRE, chunk, static_cast<lws_write_protocol>(flags)) < 0) {
            failed = true;
            return false;
        }
        data->issued += static_cast<ssize_t>(chunk);
        return data->issued == data->len;
    }, more);
    return !failed;
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* msg) {
    switch (msg->what) {
        case WsMessage::OPEN:
            _delegate->onOpen(this);
            break;
        case WsMessage::MESSAGE:
            _delegate->onMessage(this, *static_cast<Data*>(msg->obj));
            break;
        case WsMessage::ERROR_OCCURRED: {
            const ErrorCode error = CONNECTION_FAILURE;
            _delegate->onError(this, error);
            break;
        }
        case WsMessage::CLOSE:
            _wsHelper->joinSubThread();
            _delegate->onClose(this);
            break;
        default:
            break;
    }
}

}  // namespace stage::network
