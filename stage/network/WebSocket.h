#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace stage::network {

class WebSocketConnection;
class WsThreadHelper;
struct WsMessage;

// One WebSocket connection. The connection runs on a worker thread of its own
// (WebSocketConnection); events reach the delegate on the main thread, one per frame,
// through the director's scheduler. Everything here is main-thread only.
//
// Ending a connection:
// - close() and the destructor (so the scripts' collector, at the latest when the game
//   ends): the messages sent before go out first, in order, then a close frame with 1000 (a
//   normal close, at the program's end too), however slowly the peer reads them, as long as
//   its system takes more within kCloseStallSeconds; the sending side ends after it. A
//   peer's system takes more only once the peer has read a window's worth (about 64 KB
//   within one machine, a sixteenth of its receive buffer when that is bigger), so a peer
//   that reads less than that in kCloseStallSeconds looks stalled. The connection then
//   waits for the peer's close frame, or its end of the connection: it is dropped once the
//   peer has taken (or, with everything in its system, announced room for) nothing more for
//   kCloseStallSeconds (WsCloseTimer). The closing goes on on the worker, after the socket
//   itself is gone if need be: close() does not wait for it, and the program's end waits
//   about a second at most for sockets still closing (WsClosingWorkers). At most
//   WsClosingWorkers::kMaxClosing connections wait for their peer's answer at once: past
//   that, the one closing longest stops waiting once its messages and close frame are
//   handed to the system; its socket goes on being read (what the peer sends is dropped)
//   under the same limit, without a thread of its own, so that nothing on its way is lost.
//   A socket not yet open is dropped at once.
// - The peer's close frame is answered with its code; then onClose.
// - A connection that fails (refused, an unknown host, a refused handshake, TLS, a frame
//   a client must refuse): onError (CONNECTION_FAILURE) with the state CLOSING, then
//   onClose. A failed connection never had onOpen, and that tells it from a closed one.
// Whichever way it ends, onClose is called once (unless the socket is destroyed first),
// with the state CLOSED, which it keeps.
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
    // Seconds a failed connection waits for the peer to end it once its close frame is
    // queued.
    static constexpr int kCloseSeconds = 2;
    // Seconds a closed connection waits while the peer takes nothing of what is still to go
    // (its last messages, its close frame), or, once its system has everything, reads
    // nothing more, before it is dropped.
    static constexpr int kCloseStallSeconds = 30;  // as long as the console gives a client that stalls
    // Received messages wait for the main thread, which takes one a frame. A peer that
    // sends faster fills the queue: past either limit the messages still waiting are
    // dropped and the connection fails (onError, then onClose). A message being received
    // counts against the limits from its first frame on.
    static constexpr size_t kDefaultMaxQueuedMessages = 10000;
    static constexpr size_t kDefaultMaxQueuedBytes = 32u * 1024u * 1024u;

    WebSocket();
    // Closes an open connection as close() does, without calling the delegate; the
    // closing goes on without the socket. Frees everything else.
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

    // Unless onClose has been called already: the state becomes CLOSED and onClose is
    // called before it returns; an open connection closes on the worker (see above), and
    // close() returns at once whatever the peer does. Queued events are never delivered
    // after it. Once onClose has been called it does nothing.
    void close();

    State getReadyState() const;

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

    // Main thread: one queued event to the delegate.
    virtual void onUIThreadReceiveMessage(WsMessage* msg);

private:
    void queueToWorker(WsMessage* msg);

    std::string _host;
    unsigned int _port = 80;
    std::string _path = "/";
    bool _secure = false;

    // Shared with the worker, which may keep it after the socket is gone.
    std::shared_ptr<WebSocketConnection> _connection;
    WsThreadHelper* _wsHelper = nullptr;
    Delegate* _delegate = nullptr;
    bool _closeReported = false;  // onClose has been called: it never is again
};

}  // namespace stage::network
