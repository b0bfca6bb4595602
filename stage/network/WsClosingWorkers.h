#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

namespace stage::network {

class WebSocketConnection;
class WsThreadHelper;

// The workers of connections the program has closed (or whose socket is gone) while they
// still close: the queue, the close frame, the peer's answer. Each ends on its own once
// the peer answers or ends the connection, or makes no progress for the stall limit
// (WsCloseTimer; after a failure, within the close time). At most kMaxClosing of them wait for the peer's answer at once: past
// that, the one closing longest stops waiting once its close frame is out (at once when it
// is out already), so a game that opens and closes many sockets against a peer that never
// answers does not pile up threads. Until then it reads and drops what the peer sends;
// then its worker ends and its socket lingers (WsLingeringSockets), still read, until the
// peer has taken everything and ends the connection, or its close timer is over. At the
// program's exit the sockets still open close (the program exited without closing them or
// letting them go), and the workers still at it, lingering sockets included, are waited
// for at most kExitWait, then dropped.
class WsClosingWorkers {
public:
    // Enough for a game that closes a few dozen sockets in one frame to have each wait for
    // its peer's answer; few enough that the waiting threads stay a small share of memory.
    static constexpr size_t kMaxClosing = 64;
    static constexpr std::chrono::milliseconds kExitWait{1000};
    // How long a worker told to stop may take to end.
    static constexpr std::chrono::milliseconds kQuitWait{200};

    // Main thread: takes the worker thread of a connection that is closing, with the
    // connection, when the program closes it or its socket goes. Workers already ended are
    // joined here, and the oldest are told to stop waiting when there are too many.
    static void adopt(std::thread worker, std::shared_ptr<WebSocketConnection> connection);
    // Waits for every worker taken, and then the lingering sockets, at most `limit` in
    // all; the connections still closing then are dropped and their workers joined. Run
    // at the program's exit.
    static void finish(std::chrono::milliseconds limit);
    // Workers taken that are still closing and may wait for the peer's answer (neither
    // ended nor told to stop waiting). Never above the limit.
    static size_t count();
    // The limit on count(), for tests (kMaxClosing until set).
    static void setMaxClosing(size_t limit);

    // Main thread: a socket's worker has started, and the socket is open until forgotten
    // (its helper goes). At the program's exit a socket still open hands its worker over
    // closing (WsThreadHelper::closeAtExit).
    static void started(WsThreadHelper* helper);
    static void forget(WsThreadHelper* helper);

    // Worker: its last act, so that a wait at exit sees it.
    static void workerEnded();
    // Main thread: the TLS library has been started. It cleans up at the program's exit,
    // and exit handlers run the last armed first: the wait for the workers is armed (again)
    // after it, so the connections still closing end before TLS goes.
    static void tlsStarted();
};

}  // namespace stage::network
