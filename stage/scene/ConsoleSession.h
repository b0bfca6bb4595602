#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace stage {

// One connected console client (or a socket driven by hand through
// Console::parseCommand): its partial input and upload, which only the thread reading it
// touches, and its replies, which any thread queues under ConsoleReplies' mutex.
struct ConsoleSession {
    enum class Stage { Command, UploadName, UploadBody };
    // A reply place kept for the answer of one command answered on the main thread, or
    // replies of later commands queued behind such a place.
    struct Held {
        std::string bytes;
        bool done;
    };
    using Clock = std::chrono::steady_clock;

    ConsoleSession() = default;
    ~ConsoleSession() {
        if (upload)
            std::fclose(upload);  // what came before the client went stays written
    }
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    int fd = -1;
    int number = 0;  // what its commands' functions are given
    bool handDriven = false;  // a socket driven through parseCommand
    // The console thread's own (or the caller's of parseCommand on a socket that is no
    // client).
    std::string input;  // received bytes that make no whole command yet
    Stage stage = Stage::Command;
    std::string uploadName;
    std::FILE* upload = nullptr;
    std::string sending;  // bytes being sent; the first `sent` of them have gone
    size_t sent = 0;
    bool readClosed = false;  // the peer closed its side: the replies still go out
    bool failed = false;
    Clock::time_point lastReceived;
    Clock::time_point lastSent;
    // Guarded by ConsoleReplies' mutex: any thread queues replies, command exit marks it.
    std::string outbox;  // replies ready to go out
    // Main-thread answers still due, in command order, and the replies waiting behind them;
    // the first is place firstPlace, the next firstPlace + 1, and so on.
    std::deque<Held> held;
    uint64_t firstPlace = 0;
    size_t heldBytes = 0;
    size_t sendingLeft = 0;  // what the console thread left unsent, as of its last turn
    size_t queuedJobs = 0;  // main-thread work waiting to run for it
    bool overflowed = false;  // its answers passed the limit of unsent bytes
    bool leaving = false;
};

}  // namespace stage
