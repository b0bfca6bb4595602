#pragma once

#include "stage/network/WebSocketFrameReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <sys/types.h>

struct lws;
struct lws_context;
struct lws_protocols;

namespace stage::network {

class TlsClientSession;
class WebSocketHandshake;
class WsThreadHelper;
struct WsMessage;

// One WebSocket connection. The connection runs on a worker thread of its own; events
// reach the delegate on the main thread, one per frame, through the director's scheduler.
// Everything here but the worker's own steps is main-thread only. The library connects and
// carries the bytes; TLS, the handshake and the frames are done here, so that a frame a
// client must refuse (a masked one, say) fails the connection with its close code.
class WebSocket {
public:
    enum State { CONNECTING = 0, OPEN = 1, CLOSING = 2, CLOSED = 3 };
    enum ErrorCode { CONNECTION_FAILURE = 1 };

    // One message. A received text message has one zero byte after its `len` bytes.
    struct Data {
        char* bytes = nullptr;
        ssize_t len = 0;
        ssize_t issued = 0;  // bytes already written, while sending
        bool isBinary = false;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // Largest incoming message kept (all its frames together); a peer that announces more
    // fails the connection with 1009 (message too big).
    static constexpr size_t kDefaultMaxMessageSize = 16u * 1024u * 1024u;
    // Outgoing messages go out in frames of at most this many bytes.
    static constexpr size_t kSendChunkSize = 2048;
    // Most frames written in one writable notice, so reading is not starved.
    static constexpr int kFramesPerWritableNotice = 64;
    // Seconds a server has to answer the opening handshake.
    static constexpr int kHandshakeSeconds = 20;
    // Received messages wait for the main thread, which takes one a frame. A peer that
    // sends faster fills the queue: past either limit the messages still waiting are
    // dropped and the connection fails (onError, then onClose). A message being received
    // counts against the limits from its first frame on.
    static constexpr size_t kDefaultMaxQueuedMessages = 10000;
    static constexpr size_t kDefaultMaxQueuedBytes = 32u * 1024u * 1024u;

    WebSocket();
    // Stops and joins the worker and frees everything; calls no delegate method.
    virtual ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Parses the address, builds the sub-protocol table ("default-protocol" when the list
    // is absent or empty) and starts the worker. Always true.
    bool init(const Delegate& delegate, const std::string& url,
              const std::vector<std::string>* protocols = nullptr);

    // Both are dropped unless the state is OPEN.
    // A text message. Text that is not valid UTF-8 (overlong forms, surrogate halves,
    // values past U+10FFFF and cut-off characters included) is refused: a peer must fail
    // the connection on such a text frame. Nothing is sent, a log line says why, and the
    // delegate gets onError (CONNECTION_FAILURE) on a later frame; the connection stays
    // open. Bytes that may not be text go out with the binary send.
    void send(const std::string& message);
    // A binary message of any bytes.
    void send(const unsigned char* binaryMsg, unsigned int len);

    // On CONNECTING or OPEN: stops the worker and calls onClose before it returns. Queued
    // events are never delivered after it.
    void close();

    State getReadyState() const { return static_cast<State>(_readyState.load()); }

    const std::string& getHost() const { return _host; }
    unsigned int getPort() const { return _port; }
    const std::string& getPath() const { return _path; }
    bool isSecure() const { return _secure; }

    // Trust this PEM file of authorities (empty: the system's store) for connections of
    // sockets initialised afterwards. For tests with a CA of their own.
    static void setTrustedCAFile(const std::string& path);
    // The received-message queue's limits (messages; bytes, each message counting its
    // length plus one) for sockets initialised afterwards.
    static void setReceiveQueueLimits(size_t maxMessages, size_t maxBytes);
    // The largest received message kept, for sockets initialised afterwards.
    static void setMaxMessageSize(size_t maxBytes);

    // Worker side.
    virtual void onSubThreadStarted();
    virtual int onSubThreadLoop();
    virtual void onSubThreadEnded();
    // Main thread: one queued event to the delegate.
    virtual void onUIThreadReceiveMessage(WsMessage* msg);

    int onSocketCallback(lws* wsi, int reason, void* user, void* in, size_t len);

private:
    class FrameHandler;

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
    uint32_t nextMask() { return _random(); }
    void queueToWorker(WsMessage* msg);
    void wakeWorker();
    void stopWorker();

    std::atomic<int> _readyState{CONNECTING};
    std::string _host;
    unsigned int _port = 80;
    std::string _path = "/";
    bool _secure = false;
    std::string _caFile;
    size_t _maxQueuedMessages = kDefaultMaxQueuedMessages;
    size_t _maxQueuedBytes = kDefaultMaxQueuedBytes;

    // Worker only.
    lws* _wsInstance = nullptr;
    size_t _receiveRoom = 0;  // room in the received queue known to be there, in bytes
    bool _errorReported = false;
    bool _tearingDown = false;
    std::unique_ptr<WebSocketHandshake> _handshake;
    bool _requestSent = false;
    bool _upgraded = false;
    WebSocketFrameReader _frames{kDefaultMaxMessageSize};
    std::vector<unsigned char> _controlOut;  // control frames waiting to go out
    bool _closing = false;  // a close frame is queued or out; the connection then ends
    bool _failing = false;  // this end failed the connection: it waits for the peer to end it
    int _closeWrites = 0;   // writable notices since the close frame went out
    std::random_device _random;  // masking keys
    std::unique_ptr<TlsClientSession> _tls;  // on a secure connection
    std::vector<unsigned char> _wireOut;     // TLS bytes waiting to go out

    WsThreadHelper* _wsHelper = nullptr;
    // Written by the worker, read by the main thread to wake it, under this mutex.
    std::mutex _contextMutex;
    lws_context* _wsContext = nullptr;
    Delegate* _delegate = nullptr;

    std::vector<std::string> _protocolNames;
    std::vector<lws_protocols> _wsProtocols;
};

// Hands each library notice to the socket that owns the context.
class WebSocketCallbackWrapper {
public:
    static int onSocketCallback(lws* wsi, int reason, void* user, void* in, size_t len);
};

}  // namespace stage::network
