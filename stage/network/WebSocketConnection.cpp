#include "stage/network/WebSocketConnection.h"

#include "stage/foundation/Log.h"
#include "stage/network/TlsClientSession.h"
#include "stage/network/WebSocket.h"
#include "stage/network/WebSocketHandshake.h"
#include "stage/network/WebSocketLibrary.h"
#include "stage/network/WebSocketUrl.h"
#include "stage/network/WsClosingWorkers.h"
#include "stage/network/WsLingeringSockets.h"

#include <fcntl.h>
#include <libwebsockets.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

namespace stage::network {

namespace {

int websocketLibraryCallback(lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len) {
    return WebSocketCallbackWrapper::onSocketCallback(wsi, static_cast<int>(reason), user, in, len);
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

int WebSocketCallbackWrapper::onSocketCallback(lws* wsi, int reason, void* /*user*/, void* in, size_t len) {
    lws_context* context = wsi ? websocket_library::lws_get_context(wsi) : nullptr;
    auto* connection = context ? static_cast<WebSocketConnection*>(websocket_library::lws_context_user(context))
                               : nullptr;
    return connection ? connection->onSocketCallback(wsi, reason, in, len) : 0;
}

// Hands the messages read to the main thread, one message each however many frames
// carried it, and answers control frames. Once the connection is ending, messages are
// dropped; a closing one only watches for the peer's close frame.
class WebSocketConnection::FrameHandler : public WebSocketFrameReader::Handler {
public:
    FrameHandler(WebSocketConnection& connection, lws* wsi) : _c(connection), _wsi(wsi) {}

    uint16_t onMessageGrowing(uint64_t bytes) override {
        if (_c._ending != Ending::NONE) return 0;
        // The message will wait in the received queue: it must fit there whole. The room
        // known only grows while the message is read (the main thread takes, nobody else
        // adds), so the queue is asked again only when the message outgrows it.
        if (bytes < _c._receiveRoom) return 0;
        _c._receiveRoom = _c._queues.roomForReceived(_c._settings.maxQueuedMessages, _c._settings.maxQueuedBytes);
        if (bytes < _c._receiveRoom) return 0;
        _c.failOnFullQueue(_wsi);
        return WebSocketFrameReader::POLICY_VIOLATION;
    }

    void onMessage(bool binary, std::vector<unsigned char>& bytes) override {
        if (_c._ending != Ending::NONE) return;
        auto* data = new WebSocket::Data();
        data->isBinary = binary;
        const size_t size = bytes.size();
        data->bytes = new char[size + 1];
        if (size > 0) std::memcpy(data->bytes, bytes.data(), size);
        data->bytes[size] = '\0';  // text gets its terminator; binary never reads it
        data->len = static_cast<ssize_t>(size);
        auto* msg = new WsMessage(WsMessage::MESSAGE);
        msg->obj = data;
        _c._receiveRoom = 0;  // this message takes some
        if (!_c._queues.queueReceivedMessage(msg, size + 1, _c._settings.maxQueuedMessages,
                                             _c._settings.maxQueuedBytes)) {
            delete msg;
            _c.failOnFullQueue(_wsi);
        }
    }

    void onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
        if (_c._ending == Ending::CLOSING) {
            if (opcode == WebSocketFrameReader::CLOSE) _c._peerClosed = true;
            return;
        }
        if (_c._ending != Ending::NONE) return;
        if (opcode == WebSocketFrameReader::PING) {
            _c.queueControlFrame(_wsi, WebSocketFrameReader::PONG, payload, length);
        } else if (opcode == WebSocketFrameReader::CLOSE) {
            // Answered with the code it carried; the connection ends once the answer is out.
            _c.queueControlFrame(_wsi, WebSocketFrameReader::CLOSE, payload, std::min<size_t>(length, 2));
            _c._ending = Ending::ANSWERING;
        }
    }

private:
    WebSocketConnection& _c;
    lws* _wsi;
};

WebSocketConnection::WebSocketConnection(Settings settings)
    : _settings(std::move(settings)), _frames(_settings.maxMessageSize) {
    for (const std::string& name : _settings.protocols) {
        lws_protocols entry{};
        entry.name = name.c_str();
        entry.callback = websocketLibraryCallback;
        _wsProtocols.push_back(entry);
    }
    _wsProtocols.push_back(lws_protocols{});
}

WebSocketConnection::~WebSocketConnection() = default;

void WebSocketConnection::wake() {
    std::lock_guard<std::mutex> lock(_contextMutex);
    if (_wsContext) websocket_library::lws_cancel_service(_wsContext);
}

void WebSocketConnection::requestClose() {
    _closeRequested = true;
    wake();
}

void WebSocketConnection::quit() {
    _quit = true;
    wake();
}

void WebSocketConnection::stopWaiting() {
    _stopWaiting = true;
    wake();
}

void WebSocketConnection::run() {
    onSubThreadStarted();
    while (!_quit.load()) {
        if (onSubThreadLoop() != 0) break;
    }
    onSubThreadEnded();
    _ended = true;
    WsClosingWorkers::workerEnded();
}

void WebSocketConnection::reportError() {
    if (_errorReported) return;
    _errorReported = true;
    leaveLiveState(_readyState, WebSocket::CLOSING);
    _queues.sendMessageToUIThread(new WsMessage(WsMessage::ERROR_OCCURRED));
}

void WebSocketConnection::onSubThreadStarted() {
    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _wsProtocols.data();
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    lws_context* context = websocket_library::lws_create_context(&info);
    if (!context) {
        stage::log("WebSocket: could not create the connection context for %s", _settings.host.c_str());
        reportError();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _wsContext = context;
    }
    // Closed (or gone) before it connected: nothing to connect for.
    if (_quit.load() || _closeRequested.load()) return;

    unsigned char key[16];
    for (size_t i = 0; i < sizeof key; i += 4) {
        const uint32_t r = _random();
        std::memcpy(key + i, &r, 4);
    }
    _handshake = std::make_unique<WebSocketHandshake>(WebSocketHandshake::base64(key, sizeof key), _settings.protocols);

    // A raw connection: the library connects and carries the bytes; TLS for wss is ours.
    lws_client_connect_info connectInfo{};
    connectInfo.context = context;
    connectInfo.address = _settings.host.c_str();
    connectInfo.port = static_cast<int>(_settings.port);
    connectInfo.host = _settings.host.c_str();
    connectInfo.method = "RAW";
    connectInfo.local_protocol_name = _wsProtocols[0].name;
    connectInfo.pwsi = &_wsInstance;
    if (!websocket_library::lws_client_connect_via_info(&connectInfo)) {
        _wsInstance = nullptr;
        reportError();
    }
}

int WebSocketConnection::onSubThreadLoop() {
    if (_quit.load() || !_wsContext) return 1;
    if (_closeRequested.load() && !_closeSeen) {
        _closeSeen = true;
        if (!beginClose()) return 1;
    }
    if (_stopWaiting.load() && _closeOut.load()) {
        endWithoutAnswer();
        return 1;
    }
    // A failed connection still sends its close frame, if it has one to send.
    if (_readyState.load() == WebSocket::CLOSING && !(_ending != Ending::NONE && _wsInstance != nullptr)) return 1;
    // Sleeps in poll until the connection has work, a timer is due or the main thread
    // wakes it (lws_cancel_service).
    if (websocket_library::lws_service(_wsContext, 0) < 0) {
        reportError();
        return 1;
    }
    return 0;
}

bool WebSocketConnection::beginClose() {
    if (_ending != Ending::NONE) return true;  // already ending its own way
    if (_wsInstance == nullptr || !_upgraded) return false;
    _ending = Ending::CLOSING;
    // What was queued goes out however slowly the peer reads; a peer that stops taking it,
    // or stops reading without answering, does not hold the worker (WsCloseTimer).
    _closeTimer.emplace(WsCloseTimer::Clock::now());
    armCloseTimer(_wsInstance);
    websocket_library::lws_callback_on_writable(_wsInstance);
    return true;
}

void WebSocketConnection::armCloseTimer(lws* wsi) {
    const auto now = WsCloseTimer::Clock::now();
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(_closeTimer->nextLook(now) - now);
    websocket_library::lws_set_timer_usecs(wsi, std::max<lws_usec_t>(1, wait.count()));
}

int WebSocketConnection::onCloseTimer(lws* wsi) {
    if (_ending != Ending::CLOSING || !_closeTimer) return 0;
    const auto now = WsCloseTimer::Clock::now();
    const int fd = websocket_library::lws_get_socket_fd(wsi);
    _closeTimer->looked(now, fd >= 0 ? WsCloseTimer::look(fd) : WsCloseTimer::Look{}, _closeOut.load());
    const WsCloseTimer::End end = _closeTimer->end(now);
    if (end == WsCloseTimer::End::NONE) {
        armCloseTimer(wsi);
        return 0;
    }
    if (end == WsCloseTimer::End::STALLED) {
        stage::log("WebSocket: %s took nothing of what was sent before the close for %lld ms; dropping the connection",
                   _settings.host.c_str(), static_cast<long long>(_closeTimer->stallLimit().count()));
    }
    return -1;
}

void WebSocketConnection::onSubThreadEnded() {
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
    _queues.sendMessageToUIThread(new WsMessage(WsMessage::CLOSE));
}

int WebSocketConnection::onSocketCallback(lws* wsi, int reason, void* in, size_t len) {
    if (_tearingDown) return 0;
    switch (reason) {
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            stage::log("WebSocket: connection to %s:%u failed: %s", _settings.host.c_str(), _settings.port,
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
                websocket_library::lws_set_timeout(wsi, PENDING_TIMEOUT_AWAITING_SERVER_RESPONSE,
                                                   WebSocket::kHandshakeSeconds);
                if (_settings.secure && !_tls && !startTls(wsi)) return -1;
                websocket_library::lws_callback_on_writable(wsi);
            }
            break;
        case LWS_CALLBACK_RAW_CLOSE:
            if (wsi != _wsInstance) break;
            _wsInstance = nullptr;
            // Dropped while connecting is a failed connection; once open, a close.
            if (_readyState.load() == WebSocket::CONNECTING) {
                reportError();
            } else {
                leaveLiveState(_readyState, WebSocket::CLOSED);
            }
            _quit = true;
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
        case LWS_CALLBACK_TIMER:
            if (wsi != _wsInstance) break;
            return onCloseTimer(wsi);
        case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
            // The main thread queued a message (a close or a quit is seen by the loop).
            if (_wsInstance && _upgraded && _ending == Ending::NONE && _readyState.load() == WebSocket::OPEN &&
                _queues.hasSubThreadMessages()) {
                websocket_library::lws_callback_on_writable(_wsInstance);
            }
            break;
        default:
            break;
    }
    return 0;
}

bool WebSocketConnection::startTls(lws* wsi) {
    _tls = std::make_unique<TlsClientSession>();
    const bool started = _tls->start(_settings.host, _settings.caFile);
    if (!started) {
        stage::log("WebSocket: no TLS with %s: %s", _settings.host.c_str(), _tls->failure().c_str());
        reportError();
        return false;
    }
    _tls->takeOutgoing(_wireOut);
    websocket_library::lws_callback_on_writable(wsi);
    return true;
}

int WebSocketConnection::receiveWire(lws* wsi, const unsigned char* bytes, size_t length) {
    if (bytes == nullptr || length == 0) return 0;
    if (!_tls) return receive(wsi, bytes, length);
    std::vector<unsigned char> plain;
    const bool wasDone = _tls->handshakeDone();
    if (!_tls->receive(bytes, length, plain)) {
        stage::log("WebSocket: TLS with %s failed: %s", _settings.host.c_str(), _tls->failure().c_str());
        reportError();
        return -1;
    }
    _tls->takeOutgoing(_wireOut);
    // Handshake bytes to answer, or the request to send now that TLS is up.
    if (!_wireOut.empty() || (!wasDone && _tls->handshakeDone())) websocket_library::lws_callback_on_writable(wsi);
    return plain.empty() ? 0 : receive(wsi, plain.data(), plain.size());
}

void WebSocketConnection::failConnection(lws* wsi, uint16_t code, const std::string& reason) {
    stage::log("WebSocket: %s from %s; closing with %u", reason.c_str(), _settings.host.c_str(),
               static_cast<unsigned>(code));
    reportError();
    const unsigned char payload[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    queueControlFrame(wsi, WebSocketFrameReader::CLOSE, payload, sizeof payload);
    _ending = Ending::FAILING;
    // A peer that never takes the close frame does not hold the worker.
    websocket_library::lws_set_timeout(wsi, PENDING_TIMEOUT_CLOSE_SEND, WebSocket::kCloseSeconds);
    _closeDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(WebSocket::kCloseSeconds);
}

void WebSocketConnection::failOnFullQueue(lws* wsi) {
    // The error reaches the game on the next frame instead of after the backlog.
    const size_t dropped = _queues.dropReceivedMessages();
    failConnection(wsi, 1008,
                   "messages faster than the frames take them (limits " +
                       std::to_string(_settings.maxQueuedMessages) + " messages, " +
                       std::to_string(_settings.maxQueuedBytes) + " bytes; " + std::to_string(dropped) +
                       " waiting messages dropped)");
}

void WebSocketConnection::queueControlFrame(lws* wsi, int opcode, const unsigned char* payload, size_t length) {
    appendFrame(_controlOut, opcode, true, payload, length, nextMask());
    websocket_library::lws_callback_on_writable(wsi);
}

int WebSocketConnection::receive(lws* wsi, const unsigned char* bytes, size_t len) {
    if (_ending == Ending::ANSWERING || _ending == Ending::FAILING) return 0;
    if (!_upgraded) {
        size_t consumed = 0;
        const WebSocketHandshake::State state = _handshake->feed(reinterpret_cast<const char*>(bytes), len, consumed);
        if (state == WebSocketHandshake::State::READING) return 0;
        if (state == WebSocketHandshake::State::REFUSED) {
            stage::log("WebSocket: %s refused the connection: %s", _settings.host.c_str(),
                       _handshake->failure().c_str());
            reportError();
            return -1;
        }
        _upgraded = true;
        websocket_library::lws_set_timeout(wsi, NO_PENDING_TIMEOUT, 0);
        int expected = WebSocket::CONNECTING;
        if (_readyState.compare_exchange_strong(expected, WebSocket::OPEN)) {
            _queues.sendMessageToUIThread(new WsMessage(WsMessage::OPEN));
        }
        bytes += consumed;
        len -= consumed;
    }
    FrameHandler handler(*this, wsi);
    const uint16_t code = _frames.feed(bytes, len, handler);
    if (_ending == Ending::CLOSING) {
        // Closing, the connection ends on a fault of the peer's, or on its close frame once
        // ours is out.
        return code != 0 || (_peerClosed && _closeFrameSent) ? -1 : 0;
    }
    // A full queue has failed the connection already.
    if (code != 0 && _ending == Ending::NONE) failConnection(wsi, code, _frames.failureReason());
    return 0;
}

bool WebSocketConnection::emit(lws* wsi, const unsigned char* bytes, size_t length) {
    std::vector<unsigned char> padded(LWS_PRE);
    if (_tls) {
        if (!_tls->send(bytes, length)) {
            stage::log("WebSocket: TLS with %s failed: %s", _settings.host.c_str(), _tls->failure().c_str());
            return false;
        }
        _tls->takeOutgoing(padded);
    } else {
        padded.insert(padded.end(), bytes, bytes + length);
    }
    if (padded.size() == LWS_PRE) return true;
    return websocket_library::lws_write(wsi, padded.data() + LWS_PRE, padded.size() - LWS_PRE, LWS_WRITE_RAW) >= 0;
}

bool WebSocketConnection::flushWire(lws* wsi) {
    if (_wireOut.empty()) return true;
    std::vector<unsigned char> padded(LWS_PRE);
    padded.insert(padded.end(), _wireOut.begin(), _wireOut.end());
    _wireOut.clear();
    return websocket_library::lws_write(wsi, padded.data() + LWS_PRE, padded.size() - LWS_PRE, LWS_WRITE_RAW) >= 0;
}

int WebSocketConnection::onWritable(lws* wsi) {
    if (!flushWire(wsi)) return -1;
    if (_tls && !_tls->handshakeDone()) return 0;
    if (!_requestSent) {
        WebSocketUrl url;
        url.host = _settings.host;
        url.port = _settings.port;
        url.path = _settings.path;
        url.secure = _settings.secure;
        const std::string request = _handshake->request(url);
        if (!emit(wsi, reinterpret_cast<const unsigned char*>(request.data()), request.size())) return -1;
        _requestSent = true;
        return 0;
    }
    if (!_controlOut.empty()) {
        std::vector<unsigned char> frames;
        frames.swap(_controlOut);
        if (!emit(wsi, frames.data(), frames.size())) return -1;
        if (_closeFrameQueued) _closeFrameSent = true;
    }
    switch (_ending) {
        case Ending::ANSWERING:
            // The answer to the peer's close is out: the connection ends here.
            return -1;
        case Ending::FAILING:
            // After a failure the peer may still be sending, and closing on bytes not yet
            // read would reset the connection and could lose the close frame on its way:
            // the write side is shut once the library has sent all of it (it notices
            // writability again only then), and what still comes is dropped until the peer
            // ends the connection or the close time runs out.
            if (++_closeWrites == 1) {
                websocket_library::lws_callback_on_writable(wsi);
            } else if (_closeWrites == 2) {
                const int fd = websocket_library::lws_get_socket_fd(wsi);
                if (fd >= 0) ::shutdown(fd, SHUT_WR);
                _closeOut = true;
            }
            return 0;
        case Ending::CLOSING:
            // Every message queued before the close, then the close frame; then the peer's
            // answer is awaited (or its end of the connection, or the end of the close
            // timer). The system taking more is the peer's progress.
            _closeTimer->progressed(WsCloseTimer::Clock::now());
            if (_closeFrameSent) {
                if (!_closeOut.load()) noteCloseFrameWritten(wsi);
                return _peerClosed ? -1 : 0;
            }
            return _closeFrameQueued ? 0 : writeFrames(wsi);
        case Ending::NONE:
            break;
    }
    if (!_upgraded || _readyState.load() != WebSocket::OPEN) return 0;
    return writeFrames(wsi);
}

void WebSocketConnection::noteCloseFrameWritten(lws* wsi) {
    // A write the socket did not take whole is held by the library, which sends the rest
    // before it tells of writability again.
    if (websocket_library::lws_send_pipe_choked(wsi)) {
        websocket_library::lws_callback_on_writable(wsi);
        return;
    }
    _closeOut = true;
    // Nothing follows the close frame: the sending side ends after it, so a peer that reads
    // to the end of the connection ends it once it has read everything.
    const int fd = websocket_library::lws_get_socket_fd(wsi);
    if (fd >= 0) ::shutdown(fd, SHUT_WR);
}

void WebSocketConnection::endWithoutAnswer() {
    const int fd = _wsInstance ? websocket_library::lws_get_socket_fd(_wsInstance) : -1;
    if (fd < 0) return;
    // The sending side ends after the close frame. The system may still hold much of what
    // was written, the peer may still be sending, and input left unread when the socket
    // closes would reset the connection, which drops what was not sent yet. So the socket
    // stays open on a descriptor of its own when the library closes its one: read and
    // dropped until the peer ends the connection or the close timer is over.
    ::shutdown(fd, SHUT_WR);
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own >= 0) {
        WsLingeringSockets::adopt(own, _closeTimer ? *_closeTimer : WsCloseTimer::overAt(_closeDeadline));
        return;
    }
    stage::log("WebSocket: no descriptor left to finish closing the connection to %s", _settings.host.c_str());
    unsigned char scrap[4096];
    for (int i = 0; i < 64 && ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT) > 0; ++i) {
    }
}

int WebSocketConnection::writeFrames(lws* wsi) {
    // Frames go out back to back while the socket takes them whole; once it is choked the
    // library holds the rest of a write, and the next frame waits for the next notice.
    for (int i = 0; i < WebSocket::kFramesPerWritableNotice; ++i) {
        if (i > 0 && websocket_library::lws_send_pipe_choked(wsi)) break;
        bool more = false;
        if (!writeNextFrame(wsi, more)) {
            // The library only fails a write on a connection it is dropping.
            stage::log("WebSocket: write to %s failed; closing", _settings.host.c_str());
            return -1;
        }
        if (more) continue;
        if (_ending == Ending::CLOSING) {
            // All sent: the close frame follows (1000, a normal close).
            static const unsigned char kNormalClosure[2] = {0x03, 0xe8};
            queueControlFrame(wsi, WebSocketFrameReader::CLOSE, kNormalClosure, sizeof kNormalClosure);
            _closeFrameQueued = true;
        }
        return 0;
    }
    websocket_library::lws_callback_on_writable(wsi);
    return 0;
}

bool WebSocketConnection::writeNextFrame(lws* wsi, bool& more) {
    bool failed = false;
    _queues.withSubThreadFront([&](WsMessage* msg) {
        auto* data = static_cast<WebSocket::Data*>(msg->obj);
        const size_t remaining = static_cast<size_t>(data->len - data->issued);
        const size_t chunk = std::min(remaining, WebSocket::kSendChunkSize);
        int opcode;
        bool fin;
        if (data->issued == 0) {
            opcode = msg->what == WsMessage::SEND_STRING ? WebSocketFrameReader::TEXT : WebSocketFrameReader::BINARY;
            fin = static_cast<size_t>(data->len) <= WebSocket::kSendChunkSize;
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

}  // namespace stage::network
