#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

namespace stage::network {

class WebSocketConnection;

// The workers of sockets that are gone while their connections still close (the queue, the
// close frame, the peer's answer). Each ends on its own within the close time; at the
// program's exit the ones still at it are waited for at most kExitWait, then dropped.
class WsClosingWorkers {
public:
    static constexpr std::chrono::milliseconds kExitWait{1000};
    // How long a worker told to stop may take to end.
    static constexpr std::chrono::milliseconds kQuitWait{200};

    // Main thread: takes the worker thread of a socket that is going, with its connection.
    // Workers already ended are joined here as well.
    static void adopt(std::thread worker, std::shared_ptr<WebSocketConnection> connection);
    // Waits for every worker taken, at most `limit`; the connections still closing then
    // are dropped and their workers joined. Run at the program's exit.
    static void finish(std::chrono::milliseconds limit);
    // Workers taken that are still closing.
    static size_t count();

    // Worker: its last act, so that a wait at exit sees it.
    static void workerEnded();
    // Worker: the TLS library has been started. It cleans up at the program's exit, and
    // exit handlers run the last armed first: the wait for the workers is armed (again)
    // after it, so the connections still closing end before TLS goes.
    static void tlsStarted();
};

}  // namespace stage::network
