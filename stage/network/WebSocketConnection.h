#pragma once

#include "stage/network/WebSocketFrameReader.h"
#include "stage/network/WsCloseTimer.h"
#include "stage/network/WsMessageQueues.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

struct lws;
struct lws_context;
struct lws_protocols;

namespace stage::network {

class TlsClientSession;
class WebSocketHandshake;

// One WebSocket connection as its worker thread runs it. The library connects and carries
// the bytes; TLS, the opening handshake, the frames both ways and the closing handshake are
// done here, so that a frame a client must refuse (a masked one, say) fails the connection
// with its close code. The socket (main thread) and the worker share it: a socket that goes
// while its connection is still closing leaves the close to the worker, and the connection
// goes with the worker.
class WebSocketConnection {
public:
    struct Settings {
        std::string host;
        unsigned int port = 80;
        std::string path = "/";
        bool secure = false;
        std::string caFile;  // trusted authorities for TLS; empty: the system's
        size_t maxQueuedMessages = 0;
        size_t maxQueuedBytes = 0;
        size_t maxMessageSize = 0;
        std::vector<std::string> protocols;  // offered sub-protocols, never empty
    };

    explicit WebSocketConnection(Settings settings);
    ~WebSocketConnection();
    WebSocketConnection(const WebSocketConnection&) = delete;
    WebSocketConnection& operator=(const WebSocketConnection&) = delete;

    // Both threads: the socket's state (WebSocket::State) and the queues between them.
    std::atomic<int>& readyState() { return _readyState; }
    WsMessageQueues& queues() { return _queues; }

    // Main thread.
    // Wakes the worker: a message to send, a close or a quit to see.
    void wake();
    // The program closes the connection. An open one sends what is queued, then a close
    // frame (1000), however slowly the peer takes them, and waits for the peer's answer or
    // its end of the connection; a peer that makes no progress for
    // WebSocket::kCloseStallSeconds is dropped (WsCloseTimer). One not open yet is dropped
    // at once. A connection already ending goes on as it was.
    void requestClose();
    // Stops the worker at its next step, whatever the connection is doing.
    void quit();
    // The closing connection no longer waits for the peer's close frame: it ends once what
    // was queued and its own close frame are out (at once when they are already).
    void stopWaiting();
    // Both threads: everything queued before the close and the close frame have been
    // handed to the system's socket, so ending the connection now loses nothing.
    bool closeFrameOut() const { return _closeOut.load(); }
    // The worker has run to its end (its thread is about to return).
    bool hasEnded() const { return _ended.load(); }

    // The worker thread's body: connects, serves the connection until it ends, and queues
    // the close event last.
    void run();

    // Worker: one library notice.
    int onSocketCallback(lws* wsi, int reason, void* in, size_t len);

private:
    class FrameHandler;

    // How the connection is ending, if it is.
    enum class Ending {
        NONE,
        ANSWERING,  // the peer's close frame is answered; the connection ends once that is out
        FAILING,    // this end failed it: after the close frame, read and drop until the peer ends it
        CLOSING,    // the program closed it: the queue, the close frame, then the peer's answer
    };

    void onSubThreadStarted();
    // One service step; non-zero ends the worker.
    int onSubThreadLoop();
    void onSubThreadEnded();

    // The program's close, seen by the worker. False when there is no open connection to
    // close, so the worker ends now.
    bool beginClose();
    void reportError();
    // Bytes from the connection: through TLS first on a secure one.
    int receiveWire(lws* wsi, const unsigned char* bytes, size_t length);
    // The plain stream: the handshake's reply, then frames.
    int receive(lws* wsi, const unsigned char* bytes, size_t length);
    bool startTls(lws* wsi);
    // Fails the connection with a close frame of this code; nothing more is delivered.
    void failConnection(lws* wsi, uint16_t code, const std::string& reason);
    // The received queue passed its limits: what waits is dropped and the connection fails
    // (policy violation).
    void failOnFullQueue(lws* wsi);
    // Queues a control frame to go out before any data.
    void queueControlFrame(lws* wsi, int opcode, const unsigned char* payload, size_t length);
    int onWritable(lws* wsi);
    int writeFrames(lws* wsi);
    // One frame of the front message; `more` tells whether anything is left to send.
    bool writeNextFrame(lws* wsi, bool& more);
    // Writes plain bytes (encrypted on a secure connection).
    bool emit(lws* wsi, const unsigned char* bytes, size_t length);
    // Writes the TLS bytes that the session made while reading.
    bool flushWire(lws* wsi);
    // The close frame has been written: once the library holds none of it back, it is out.
    void noteCloseFrameWritten(lws* wsi);
    // CLOSING: the close timer's look at the socket; non-zero drops the connection.
    int onCloseTimer(lws* wsi);
    void armCloseTimer(lws* wsi);
    // The connection ends with its close frame out and no answer from the peer; the socket
    // lingers until the peer has taken everything (WsLingeringSockets).
    void endWithoutAnswer();
    uint32_t nextMask() { return _random(); }

    const Settings _settings;
    std::atomic<int> _readyState{0};
    WsMessageQueues _queues;
    std::atomic<bool> _quit{false};
    std::atomic<bool> _closeRequested{false};
    std::atomic<bool> _ended{false};
    std::atomic<bool> _stopWaiting{false};
    std::atomic<bool> _closeOut{false};
    // Written by the worker, read by the main thread to wake it, under this mutex.
    std::mutex _contextMutex;
    lws_context* _wsContext = nullptr;
    std::vector<lws_protocols> _wsProtocols;

    // Worker only.
    lws* _wsInstance = nullptr;
    size_t _receiveRoom = 0;  // room in the received queue known to be there, in bytes
    bool _errorReported = false;
    bool _tearingDown = false;
    std::unique_ptr<WebSocketHandshake> _handshake;
    bool _requestSent = false;
    bool _upgraded = false;
    WebSocketFrameReader _frames;
    std::vector<unsigned char> _controlOut;  // control frames waiting to go out
    Ending _ending = Ending::NONE;
    bool _closeSeen = false;        // the program's close has been taken up
    bool _closeFrameQueued = false;  // CLOSING: its close frame waits in _controlOut
    bool _closeFrameSent = false;    // CLOSING: its close frame is out
    bool _peerClosed = false;        // CLOSING: the peer's close frame has come
    int _closeWrites = 0;            // FAILING: writable notices since the close frame went out
    std::chrono::steady_clock::time_point _closeDeadline;  // FAILING: the close time is over
    std::optional<WsCloseTimer> _closeTimer;                // CLOSING
    std::random_device _random;      // masking keys
    std::unique_ptr<TlsClientSession> _tls;  // on a secure connection
    std::vector<unsigned char> _wireOut;     // TLS bytes waiting to go out
};

// Hands each library notice to the connection that owns the context.
class WebSocketCallbackWrapper {
public:
    static int onSocketCallback(lws* wsi, int reason, void* user, void* in, size_t len);
};

}  // namespace stage::network
