#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "stage/scene/ConsoleLineReader.h"
#include "stage/scene/ConsoleReplies.h"
#include "stage/scene/ConsoleSession.h"

namespace stage {

// The console's socket server, its own thread: accepts clients, reads each in turn
// through the line reader (a client over its backlog waits unread), sends what is due to
// them without waiting, hands out forwarded log lines, and drops the clients that left,
// stopped reading or stalled.
class ConsoleServer {
public:
    ConsoleServer(ConsoleReplies& replies, ConsoleLineReader& reader);
    // Stops the thread first.
    ~ConsoleServer();
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;

    // A listening socket on the port (the loopback address unless anyAddress), named by
    // the log line "Console: listening on  ADDRESS : PORT"; -1 when none can be bound.
    static int openListeningSocket(int port, bool anyAddress);
    // Marks the server started; false when it already is.
    bool claim();
    // Starts the thread on a listening socket, once claimed.
    void start(int fd);
    // Ends the loop (within one 16 ms poll), gives the clients what is already due to them
    // as far as they take it within a quarter of a second, and waits for the thread.
    void stop();
    bool isRunning() const { return _running; }
    void setStallLimit(std::chrono::milliseconds limit) { _stallLimitMs = limit.count(); }
    // Any thread: the poll wakes to read clients that waited behind main-thread work.
    void wake();

private:
    void loop();
    // Gives the clients what is due to them before they are closed, for a short while.
    void flushBeforeClosing();
    void acceptClients();
    void removeClient(ConsoleSession* client);
    void closeClient(std::unique_ptr<ConsoleSession> client);
    // Sends what each client's socket takes without waiting, then drops the clients that
    // left, stopped reading or stalled.
    void sendReplies();

    ConsoleReplies& _replies;
    ConsoleLineReader& _reader;
    int _listenSocket = -1;
    // Written once main-thread work has run: the poll wakes.
    int _wake = -1;
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endRequested{false};
    std::atomic<int64_t> _stallLimitMs;
};

}  // namespace stage
