#include "stage/network/WebSocket.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/network/TlsClientSession.h"
#include "stage/network/Utf8Validator.h"
#include "stage/network/WebSocketHandshake.h"
#include "stage/network/WebSocketLibrary.h"
#include "stage/network/WebSocketUrl.h"
#include "stage/network/WsThreadHelper.h"
#include "stage/scene/Director.h"

#include <libwebsockets.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace stage::network {

namespace {

std::string& trustedCAFile() {
    static std::string path;
    return path;
}

std::atomic<size_t> s_maxQueuedMessages{WebSocket::kDefaultMaxQueuedMessages};
std::atomic<size_t> s_maxQueuedBytes{WebSocket::kDefaultMaxQueuedBytes};
std::atomic<size_t> s_maxMessageSize{WebSocket::kDefaultMaxMessageSize};

int websocketLibraryCallback(lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len) {
    return WebSocketCallbackWrapper::onSocketCallback(wsi, static_cast<int>(reason), user, in, len);
}

void websocketLibraryLog(int /*level*/, const char* line) {
    stage::log("WebSocket: %s", line);
}

// Appends one masked frame (a client masks every frame it sends).
void appendFrame(std::vector<unsigned char>& out, int opcode, bool fin, const unsigned char* payload, size_t length,
                 uint32_t mask) {
    out.push_back(static_cast<unsigned char>((fin ? 0x80 : 0) | opcode));
    if (length < 126) {
        out.push_back(static_cast<unsigned char>(0x80 | length));
    } else if (length <= 0xffff) {
        out.push_back(0x80 | 126);
        out.push_back(static_cast<unsigned char>(length >> 8));
        out.push_back(static_cast<unsigned char>(length));
    } else {
        out.push_back(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(uint64_t{length} >> shift));
    }
    const unsigned char key[4] = {static_cast<unsigned char>(mask >> 24), static_cast<unsigned char>(mask >> 16),
                                  static_cast<unsigned char>(mask >> 8), static_cast<unsigned char>(mask)};
    out.insert(out.end(), key, key + 4);
    const size_t start = out.size();
    out.resize(start + length);
    for (size_t i = 0; i < length; ++i) out[start + i] = payload[i] ^ key[i & 3];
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

// Hands the messages read to the socket, one message each however many frames carried
// it, and answers control frames.
class WebSocket::FrameHandler : public WebSocketFrameReader::Handler {
public:
    FrameHandler(WebSocket& ws, lws* wsi) : _ws(ws), _wsi(wsi) {}

    uint16_t onMessageGrowing(uint64_t bytes) override {
        if (_ws._closing) return 0;
        // The message will wait in the received queue: it must fit there whole. The room
        // known only grows while the message is read (the main thread takes, nobody else
        // adds), so the queue is asked again only when the message outgrows it.
        if (bytes < _ws._receiveRoom) return 0;
        _ws._receiveRoom = _ws._wsHelper->roomForReceived(_ws._maxQueuedMessages, _ws._maxQueuedBytes);
        if (bytes < _ws._receiveRoom) return 0;
        _ws.failOnFullQueue(_wsi);
        return WebSocketFrameReader::POLICY_VIOLATION;
    }

    void onMessage(bool binary, std::vector<unsigned char>& bytes) override {
        if (_ws._closing) return;
        auto* data = new Data();
        data->isBinary = binary;
        const size_t size = bytes.size();
        data->bytes = new char[size + 1];
        if (size > 0) std::memcpy(data->bytes, bytes.data(), size);
        data->bytes[size] = '\0';  // text gets its terminator; binary never reads it
        data->len = static_cast<ssize_t>(size);
        auto* msg = new WsMessage(WsMessage::MESSAGE);
        msg->obj = data;
        _ws._receiveRoom = 0;  // this message takes some
        if (!_ws._wsHelper->queueReceivedMessage(msg, size + 1, _ws._maxQueuedMessages, _ws._maxQueuedBytes)) {
            delete msg;
            _ws.failOnFullQueue(_wsi);
        }
    }

    void onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
        if (_ws._closing) return;
        if (opcode == WebSocketFrameReader::PING) {
            _ws.queueControlFrame(_wsi, WebSocketFrameReader::PONG, payload, length);
        } else if (opcode == WebSocketFrameReader::CLOSE) {
            // Answered with the code it carried; the connection ends once the answer is out.
            _ws.queueControlFrame(_wsi, WebSocketFrameReader::CLOSE, payload, std::min<size_t>(length, 2));
            _ws._closing = true;
        }
    }

private:
    WebSocket& _ws;
    lws* _wsi;
};

void WebSocket::setTrustedCAFile(const std::string& path) { trustedCAFile() = path; }

void WebSocket::setReceiveQueueLimits(size_t maxMessages, size_t maxBytes) {
    s_maxQueuedMessages = maxMessages;
    s_maxQueuedBytes = maxBytes;
}

void WebSocket::setMaxMessageSize(size_t maxBytes) { s_maxMessageSize = maxBytes; }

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
    _frames = WebSocketFrameReader(s_maxMessageSize);

    if (protocols && !protocols->empty()) {
        _protocolNames = *protocols;
    } else {
        _protocolNames = {"default-protocol"};
    }
    _wsProtocols.clear();
    for (const std::string& name : _protocolNames) {
        lws_protocols entry{};
        entry.name = name.c_str();
        entry.callback = websocketLibraryCallback;
        _wsProtocols.push_back(entry);
    }
    _wsProtocols.push_back(lws_protocols{});

    _wsHelper = new WsThreadHelper();
    _wsHelper->createThread(*this);
    return true;
}

void WebSocket::send(const std::string& message) {
    if (_readyState.load() != OPEN) return;
    if (!Utf8Validator::isValid(message.data(), message.size())) {
        stage::log("WebSocket: a text of %zu bytes to %s is not UTF-8; not sent", message.size(), _host.c_str());
        // Told like any failure, on a later frame; the connection itself is unharmed.
        _wsHelper->sendMessageToUIThread(new WsMessage(WsMessage::ERROR_OCCURRED));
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

    unsigned char key[16];
    for (size_t i = 0; i < sizeof key; i += 4) {
        const uint32_t r = _random();
        std::memcpy(key + i, &r, 4);
    }
    _handshake = std::make_unique<WebSocketHandshake>(WebSocketHandshake::base64(key, sizeof key), _protocolNames);

    // A raw connection: the library connects and carries the bytes; TLS for wss is ours.
    lws_client_connect_info connectInfo{};
    connectInfo.context = context;
    connectInfo.address = _host.c_str();
    connectInfo.port = static_cast<int>(_port);
    connectInfo.host = _host.c_str();
    connectInfo.method = "RAW";
    connectInfo.local_protocol_name = _wsProtocols[0].name;
    connectInfo.pwsi = &_wsInstance;
    if (!websocket_library::lws_client_connect_via_info(&connectInfo)) {
        _wsInstance = nullptr;
        reportError();
    }
}

int WebSocket::onSubThreadLoop() {
    const int state = _readyState.load();
    if (state == CLOSED || _wsHelper->needQuit() || !_wsContext) return 1;
    // A failed connection still sends its close frame, if it has one to send.
    if (state == CLOSING && !(_closing && _wsInstance != nullptr)) return 1;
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
    // A message cut short by the end is never delivered; its bytes go now.
    _frames = WebSocketFrameReader(0);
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
        // Connected (over TLS the library names it an adoption): the request goes out.
        case LWS_CALLBACK_RAW_CONNECTED:
        case LWS_CALLBACK_RAW_ADOPT:
            if (wsi != _wsInstance && _wsInstance != nullptr) break;
            _wsInstance = wsi;
            if (!_requestSent) {
                websocket_library::lws_set_timeout(wsi, PENDING_TIMEOUT_AWAITING_SERVER_RESPONSE, kHandshakeSeconds);
                if (_secure && !_tls && !startTls(wsi)) return -1;
                websocket_library::lws_callback_on_writable(wsi);
            }
            break;
        case LWS_CALLBACK_RAW_CLOSE:
            if (wsi != _wsInstance) break;
            _wsInstance = nullptr;
            // Dropped while connecting is a failed connection; once open, a close.
            if (_readyState.load() == CONNECTING) {
                reportError();
            } else {
                leaveLiveState(_readyState, CLOSED);
            }
            _wsHelper->quitSubThread();
            // A close made by the library's timers comes just before it waits for the
            // sockets again: wake that wait, or the worker sleeps on with nothing to serve.
            websocket_library::lws_cancel_service(websocket_library::lws_get_context(wsi));
            break;
        case LWS_CALLBACK_RAW_RX:
            if (_wsInstance != nullptr && wsi != _wsInstance) break;
            return receiveWire(wsi, static_cast<const unsigned char*>(in), len);
        case LWS_CALLBACK_RAW_WRITEABLE:
            if (_wsInstance != nullptr && wsi != _wsInstance) break;
            return onWritable(wsi);
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            // The main thread queued a message (or wants the worker to stop).
            if (_wsInstance && _upgraded && _readyState.load() == OPEN && _wsHelper->hasSubThreadMessages()) {
                websocket_library::lws_callback_on_writable(_wsInstance);
            }
            break;
        default:
            break;
    }
    return 0;
}

bool WebSocket::startTls(lws* wsi) {
    _tls = std::make_unique<TlsClientSession>();
    if (!_tls->start(_host, _caFile)) {
        stage::log("WebSocket: no TLS with %s: %s", _host.c_str(), _tls->failure().c_str());
        reportError();
        return false;
    }
    _tls->takeOutgoing(_wireOut);
    websocket_library::lws_callback_on_writable(wsi);
    return true;
}

int WebSocket::receiveWire(lws* wsi, const unsigned char* bytes, size_t length) {
    if (bytes == nullptr || length == 0) return 0;
    if (!_tls) return receive(wsi, bytes, length);
    std::vector<unsigned char> plain;
    const bool wasDone = _tls->handshakeDone();
    if (!_tls->receive(bytes, length, plain)) {
        stage::log("WebSocket: TLS with %s failed: %s", _host.c_str(), _tls->failure().c_str());
        reportError();
        return -1;
    }
    _tls->takeOutgoing(_wireOut);
    // Handshake bytes to answer, or the request to send now that TLS is up.
    if (!_wireOut.empty() || (!wasDone && _tls->handshakeDone())) websocket_library::lws_callback_on_writable(wsi);
    return plain.empty() ? 0 : receive(wsi, plain.data(), plain.size());
}

void WebSocket::failConnection(lws* wsi, uint16_t code, const std::string& reason) {
    stage::log("WebSocket: %s from %s; closing with %u", reason.c_str(), _host.c_str(), static_cast<unsigned>(code));
    reportError();
    const unsigned char payload[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    queueControlFrame(wsi, WebSocketFrameReader::CLOSE, payload, sizeof payload);
    _closing = true;
    _failing = true;
    // A peer that never takes the close frame does not hold the worker.
    websocket_library::lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, 2);
}

void WebSocket::failOnFullQueue(lws* wsi) {
    // The error reaches the game on the next frame instead of after the backlog.
    const size_t dropped = _wsHelper->dropReceivedMessages();
    failConnection(wsi, 1008,
                   "messages faster than the frames take them (limits " + std::to_string(_maxQueuedMessages) +
                       " messages, " + std::to_string(_maxQueuedBytes) + " bytes; " + std::to_string(dropped) +
                       " waiting messages dropped)");
}

void WebSocket::queueControlFrame(lws* wsi, int opcode, const unsigned char* payload, size_t length) {
    appendFrame(_controlOut, opcode, true, payload, length, nextMask());
    websocket_library::lws_callback_on_writable(wsi);
}

int WebSocket::receive(lws* wsi, const unsigned char* bytes, size_t len) {
    if (_closing) return 0;
    if (!_upgraded) {
        size_t consumed = 0;
        const WebSocketHandshake::State state = _handshake->feed(reinterpret_cast<const char*>(bytes), len, consumed);
        if (state == WebSocketHandshake::State::READING) return 0;
        if (state == WebSocketHandshake::State::REFUSED) {
            stage::log("WebSocket: %s refused the connection: %s", _host.c_str(), _handshake->failure().c_str());
            reportError();
            return -1;
        }
        _upgraded = true;
        websocket_library::lws_set_timeout(wsi, NO_PENDING_TIMEOUT, 0);
        int expected = CONNECTING;
        if (_readyState.compare_exchange_strong(expected, OPEN)) {
            _wsHelper->sendMessageToUIThread(new WsMessage(WsMessage::OPEN));
        }
        bytes += consumed;
        len -= consumed;
    }
    FrameHandler handler(*this, wsi);
    // A full queue has failed the connection already.
    const uint16_t code = _frames.feed(bytes, len, handler);
    if (code != 0 && !_closing) failConnection(wsi, code, _frames.failureReason());
    return 0;
}

bool WebSocket::emit(lws* wsi, const unsigned char* bytes, size_t length) {
    std::vector<unsigned char> padded(LWS_PRE);
    if (_tls) {
        if (!_tls->send(bytes, length)) {
            stage::log("WebSocket: TLS with %s failed: %s", _host.c_str(), _tls->failure().c_str());
            return false;
        }
        _tls->takeOutgoing(padded);
    } else {
        padded.insert(padded.end(), bytes, bytes + length);
    }
    if (padded.size() == LWS_PRE) return true;
    return websocket_library::lws_write(wsi, padded.data() + LWS_PRE, padded.size() - LWS_PRE, LWS_WRITE_RAW) >= 0;
}

bool WebSocket::flushWire(lws* wsi) {
    if (_wireOut.empty()) return true;
    std::vector<unsigned char> padded(LWS_PRE);
    padded.insert(padded.end(), _wireOut.begin(), _wireOut.end());
    _wireOut.clear();
    return websocket_library::lws_write(wsi, padded.data() + LWS_PRE, padded.size() - LWS_PRE, LWS_WRITE_RAW) >= 0;
}

int WebSocket::onWritable(lws* wsi) {
    if (!flushWire(wsi)) return -1;
    if (_tls && !_tls->handshakeDone()) return 0;
    if (!_requestSent) {
        WebSocketUrl url;
        url.host = _host;
        url.port = _port;
        url.path = _path;
        url.secure = _secure;
        const std::string request = _handshake->request(url);
        if (!emit(wsi, reinterpret_cast<const unsigned char*>(request.data()), request.size())) return -1;
        _requestSent = true;
        return 0;
    }
    if (!_controlOut.empty()) {
        std::vector<unsigned char> frames;
        frames.swap(_controlOut);
        if (!emit(wsi, frames.data(), frames.size())) return -1;
    }
    // The close frame is out. Answering the peer's close, the connection ends here. After
    // a failure the peer may still be sending, and closing on bytes not yet read would
    // reset the connection and could lose the close frame on its way: the write side is
    // shut once the library has sent all of it (it notices writability again only then),
    // and what still comes is dropped until the peer ends the connection or the close
    // time runs out.
    if (_closing) {
        if (!_failing) return -1;
        if (++_closeWrites == 1) {
            websocket_library::lws_callback_on_writable(wsi);
        } else if (_closeWrites == 2) {
            const int fd = websocket_library::lws_get_socket_fd(wsi);
            if (fd >= 0) ::shutdown(fd, SHUT_WR);
        }
        return 0;
    }
    if (!_upgraded || _readyState.load() != OPEN) return 0;
    return writeFrames(wsi);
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
        int opcode;
        bool fin;
        if (data->issued == 0) {
            opcode = msg->what == WsMessage::SEND_STRING ? WebSocketFrameReader::TEXT : WebSocketFrameReader::BINARY;
            fin = static_cast<size_t>(data->len) <= kSendChunkSize;
        } else {
            opcode = WebSocketFrameReader::CONTINUATION;
            fin = chunk == remaining;
        }
        std::vector<unsigned char> frame;
        frame.reserve(14 + chunk);
        appendFrame(frame, opcode, fin, reinterpret_cast<const unsigned char*>(data->bytes) + data->issued, chunk,
                    nextMask());
        if (!emit(wsi, frame.data(), frame.size())) {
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
