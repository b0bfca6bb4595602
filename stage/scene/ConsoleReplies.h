#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "stage/scene/ConsoleSession.h"

namespace stage {

// The console's clients by number and the replies queued for them. Any thread queues
// replies and main-thread answers here, under one mutex; only the console thread adds or
// removes clients (ConsoleServer), and nothing is sent while the mutex is held. Forwarded
// log lines wait here too until the console thread hands them out.
class ConsoleReplies {
public:
    // Where a command's main-thread answer goes: its client and the place kept for it
    // (its number among the client's places, counted from the client's first).
    struct Answer {
        int client = 0;
        uint64_t place = 0;
        bool kept = false;  // false: the answer goes nowhere (no console client)
    };

    // A client's commands wait while this much of their replies is unsent.
    static constexpr size_t kReplyBacklog = 256 * 1024;
    // Replies and log lines a client has left unsent beyond this: it stopped reading.
    static constexpr size_t kMaxPendingOutput = 1024 * 1024;
    // A client's main-thread work waiting to run, in pieces (a command's posted functions
    // and its prompt): past this its commands wait unread.
    static constexpr size_t kMaxQueuedJobs = 1024;

    std::mutex& mutex() { return _mutex; }
    // The clients the console thread serves, in connection order: under mutex(), or on
    // the console thread without it (only that thread changes the list).
    std::vector<std::unique_ptr<ConsoleSession>>& clientsLocked() { return _clients; }
    // The live client of a number, under mutex(); null once it has left.
    ConsoleSession* clientLocked(int client);

    // Console thread: a newly accepted client, given its number; the prompt waits for it.
    ConsoleSession* add(std::unique_ptr<ConsoleSession> session);
    // Takes a client out of the list; null when it is not there. Its number still names
    // it until forget.
    std::unique_ptr<ConsoleSession> take(ConsoleSession* session);
    // Its number names no client any more: what is sent to it is dropped.
    void forget(const ConsoleSession& session);
    // Takes every client out (the console stops).
    std::vector<std::unique_ptr<ConsoleSession>> takeAll();
    // The client on fd, or a session of its own for a socket that is no client.
    ConsoleSession* sessionFor(int fd, bool* handDriven);
    // Ends a hand-driven socket's session.
    void dropSession(ConsoleSession& session);

    // Queues bytes for a client (any thread), after the replies due to it; a socket driven
    // by hand gets at once what it takes without waiting. Text for a client that has left
    // is dropped, with one log line per client.
    void reply(int client, const std::string& bytes);
    // Appends bytes after the replies the client is due, under mutex().
    static void queueLocked(ConsoleSession& client, const std::string& bytes);
    // Unsent replies of the client, held answers included, under mutex().
    static size_t pendingLocked(const ConsoleSession& client);

    // Keeps a place for the answer of a command the client's line posts, in order among
    // its replies; a socket driven by hand, or a client gone or leaving, keeps none.
    Answer openAnswer(int client);
    // Adds bytes to a main-thread answer, unless its client has left meanwhile.
    void answer(const Answer& answer, const std::string& bytes);
    // Ends a main-thread answer with the prompt and lets it go out, with the replies that
    // waited behind it.
    void finishAnswer(const Answer& answer);

    // Whether the client is over its backlog of unsent replies or waiting work.
    bool isBackedUp(const ConsoleSession& client);
    // The same, under mutex(), on the thread that reads the client.
    static bool isBackedUpLocked(const ConsoleSession& client);
    // Whether the client's unsent replies stand over the backlog (its work then waits).
    bool isOverReplyBacklog(int client);
    bool isLeaving(const ConsoleSession& client);
    // Whether more of the client's input may run now: it is neither leaving nor backed up.
    bool mayRunInput(const ConsoleSession& client);
    // Marks a client to be dropped once its current command has run (command exit).
    void markLeaving(int client);
    // Counts main-thread work queued for the client (negative: work that ran).
    void countJobs(int client, long pieces);

    // Whether log lines are forwarded to the clients (command debugmsg); any thread.
    void setForwardingLog(bool on) { _forwardLog = on; }
    bool isForwardingLog() const { return _forwardLog; }
    // Any thread: keeps a copy of a log line for every client while forwarding is on,
    // within a bound.
    void queueLog(const char* line);
    // Console thread: appends the kept log lines to every client's replies.
    void flushLog();

private:
    // The client's place for an answer, under _mutex; null once the client has left.
    ConsoleSession::Held* heldLocked(const Answer& answer, ConsoleSession** owner);

    std::mutex _mutex;
    std::vector<std::unique_ptr<ConsoleSession>> _clients;
    // Every live client by number, sessions driven by hand included.
    std::unordered_map<int, ConsoleSession*> _byNumber;
    // Sessions of sockets driven through parseCommand by hand, by socket.
    std::map<int, std::unique_ptr<ConsoleSession>> _handDriven;
    int _nextClient = 1;  // never reused
    // The gone clients whose dropped sends the log has named, by number; and whether it
    // has named a number never given.
    std::vector<bool> _goneTold;
    bool _unknownTold = false;
    std::atomic<bool> _forwardLog{false};
    // Held only to add lines or to take them all: never while sending.
    std::mutex _logMutex;
    std::vector<std::string> _log;
    size_t _logBytes = 0;
};

}  // namespace stage
