#include "stage/network/WebSocket.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/network/TlsClientSession.h"
#include "stage/network/Utf8Validator.h"
#include "stage/network/WebSocketConnection.h"
#include "stage/network/WebSocketLibrary.h"
#include "stage/network/WebSocketUrl.h"
#include "stage/network/WsClosingWorkers.h"
#include "stage/network/WsMessageQueues.h"
#include "stage/network/WsThreadHelper.h"
#include "stage/scene/Director.h"

#include <libwebsockets.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace stage::network {

namespace {

std::string& trustedCAFile() {
    static std::string path;
    return path;
}

std::atomic<size_t> s_maxQueuedMessages{WebSocket::kDefaultMaxQueuedMessages};
std::atomic<size_t> s_maxQueuedBytes{WebSocket::kDefaultMaxQueuedBytes};
std::atomic<size_t> s_maxMessageSize{WebSocket::kDefaultMaxMessageSize};

void websocketLibraryLog(int /*level*/, const char* line) {
    stage::log("WebSocket: %s", line);
}

// Moves a live state (connecting or open) to CLOSED; a closing or closed one stays.
bool closeLiveState(std::atomic<int>& state) {
    int s = state.load();
    while (s == WebSocket::CONNECTING || s == WebSocket::OPEN) {
        if (state.compare_exchange_weak(s, WebSocket::CLOSED)) return true;
    }
    return false;
}

}  // namespace

void WebSocket::setTrustedCAFile(const std::string& path) { trustedCAFile() = path; }

void WebSocket::setReceiveQueueLimits(size_t maxMessages, size_t maxBytes) {
    s_maxQueuedMessages = maxMessages;
    s_maxQueuedBytes = maxBytes;
}

void WebSocket::setMaxMessageSize(size_t maxBytes) { s_maxMessageSize = maxBytes; }

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
    if (!_wsHelper) return;
    if (closeLiveState(_connection->readyState())) _connection->requestClose();
    // A worker still closing is handed on; the helper unschedules itself.
    _wsHelper->release();
    _wsHelper = nullptr;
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

    WebSocketConnection::Settings settings;
    settings.host = _host;
    settings.port = _port;
    settings.path = _path;
    settings.secure = _secure;
    settings.caFile = trustedCAFile();
    settings.maxQueuedMessages = s_maxQueuedMessages;
    settings.maxQueuedBytes = s_maxQueuedBytes;
    settings.maxMessageSize = s_maxMessageSize;
    if (protocols && !protocols->empty()) {
        settings.protocols = *protocols;
    } else {
        settings.protocols = {"default-protocol"};
    }
    if (_secure) {
        // On the main thread, before the worker's session: the library's teardown at exit
        // is armed by its start, and the wait for the closing workers after it.
        TlsClientSession::startLibrary();
        WsClosingWorkers::tlsStarted();
    }
    _connection = std::make_shared<WebSocketConnection>(std::move(settings));

    _wsHelper = new WsThreadHelper(_connection);
    _wsHelper->createThread(*this);
    return true;
}

WebSocket::State WebSocket::getReadyState() const {
    return _connection ? static_cast<State>(_connection->readyState().load()) : CONNECTING;
}

void WebSocket::send(const std::string& message) {
    if (getReadyState() != OPEN) return;
    if (!Utf8Validator::isValid(message.data(), message.size())) {
        stage::log("WebSocket: a text of %zu bytes to %s is not UTF-8; not sent", message.size(), _host.c_str());
        // Told like any failure, on a later frame; the connection itself is unharmed.
        _connection->queues().sendMessageToUIThread(new WsMessage(WsMessage::ERROR_OCCURRED));
        return;
    }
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
    if (getReadyState() != OPEN) return;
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
    _connection->queues().sendMessageToSubThread(msg);
    _connection->wake();
}

void WebSocket::close() {
    if (!_wsHelper || _closeReported) return;
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(_wsHelper);
    // Closed for the program from here, whatever the worker is doing: a connection that has
    // failed, or that the peer has ended, was not reported yet, and now never will be by
    // the worker's event.
    _connection->readyState() = CLOSED;
    // An open connection sends what is queued and the close frame; nothing here waits. Its
    // worker goes with the closing ones now, held to their limit, not when the socket goes.
    _connection->requestClose();
    _wsHelper->handOverWorker();
    _closeReported = true;
    // Last: the delegate may destroy this socket inside the call.
    _delegate->onClose(this);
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
            // The worker's last act: it has ended. A failed connection, CLOSING until now,
            // is closed as well when the delegate hears of it.
            _wsHelper->joinSubThread();
            _connection->readyState() = CLOSED;
            _closeReported = true;
            _delegate->onClose(this);
            break;
        default:
            break;
    }
}

}  // namespace stage::network
