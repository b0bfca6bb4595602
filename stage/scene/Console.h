#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "stage/foundation/Ref.h"

namespace stage {

// A line-oriented TCP command server for inspecting and steering a running game from a
// terminal: configuration, scene graph, texture cache and file-lookup reports, the
// statistics display, projection and design resolution, the director, simulated touches
// and file uploads into the writable folder. It can also forward every log line to the
// connected terminals.
//
// The console's own thread accepts clients and parses commands; everything that touches
// the scene graph, the renderer or the caches is posted to the main thread. The director
// creates the one console and owns it.
//
// Every command's reply ends with exactly one prompt, after its answer; a command answered
// on the main thread gets its prompt once its posted work has run there (with no answer,
// once the change is made). A client's replies go out in the order of its commands, so a
// later command answered at once waits behind an earlier one still due from the main
// thread (which runs nothing while the director is paused).
class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        // Runs on the console thread with the client's socket and the argument text (on
        // the main thread when onMainThread is set). What it hands to send() for that
        // socket is the command's answer; the prompt follows when it returns. Bytes it
        // writes to the socket itself skip the client's queue and go out only as far as
        // the socket takes them at once.
        std::function<void(int fd, const std::string& args)> callback;
        // The console posts the callback to the main thread, where scripts and the scene
        // may be used, and sends the prompt once it has run.
        bool onMainThread = false;
    };

    // Registers the fourteen built-in commands.
    Console();
    // Stops the console first.
    ~Console() override;

    // Opens a listening socket on the port and starts the console. It listens on the
    // loopback address (127.0.0.1) unless anyAddress is set: the console has no login, so
    // reaching it from other machines must be asked for. Port 0 takes a free port of the
    // system's choice; the log line "Console: listening on  ADDRESS : PORT" names the port.
    // False, with nothing opened, when the port cannot be bound or the console runs.
    bool listenOnTCP(int port, bool anyAddress = false);
    // Records the writable path (uploads go there) and starts the console thread on an
    // already listening socket; false when started.
    bool listenOnFileDescriptor(int fd);
    // Ends the loop (within one 16 ms poll: nothing on the console thread waits for a
    // client) and waits for the thread; returns at once when the console is not running.
    // The console can be started again afterwards.
    void stop();
    // Adds a command, replacing one of the same name (built-in ones included).
    void addCommand(const Command& command);
    // Sends text to a client; any thread. From a command's callback, for the socket it
    // was given, the text is part of that command's answer (before its prompt) and is
    // dropped if the client has left meanwhile, even when a new client has been given the
    // same socket number. Otherwise it goes to the console's client on that socket after
    // the replies already due to it; nothing is sent on a socket the console has closed;
    // another socket (one driven through parseCommand) gets what it takes at once.
    void send(int fd, const std::string& text);
    // Queues a copy of a log line for the clients while forwarding is on (command
    // debugmsg); any thread. It never waits for a client: the console thread sends.
    void log(const char* line);
    // How long a client may leave a command line or an upload unfinished, or leave its
    // replies unread, before it is dropped; 30 seconds unless set.
    void setStallLimit(std::chrono::milliseconds limit);

    bool isRunning() const { return _running; }

    // Reads what is waiting on a client socket, without waiting for more, and runs every
    // command line it completes (an upload is written as its bytes come); a partial line
    // is kept for the next call. A step of the console thread, public so that tests and
    // the fuzzer can drive it on a socket of their own, whose replies are then sent at
    // once as far as the socket takes them, except those of commands answered on the main
    // thread (answer and prompt), which reach only the console's own clients. False when
    // the client is to be dropped: its peer closed the connection (an unfinished line then
    // runs as it stands), reading failed, or it asked to leave.
    bool parseCommand(int fd);

private:
    // A connected client: its partial input, upload and unsent replies.
    struct Client;
    // A client as a reply posted to the main thread names it. The generation tells a
    // client from a later one that was given the same socket number after the first left.
    struct ClientId {
        int fd;
        uint64_t generation;
    };
    // The reply of one command answered on the main thread, or replies of later commands
    // queued behind such a reply.
    struct Held {
        uint64_t ticket;  // 0 for the replies of later commands
        std::string bytes;
        bool done;
    };
    // Where a command's main-thread answer goes: its client and the reply kept for it.
    struct Answer {
        ClientId client{-1, 0};
        uint64_t ticket = 0;
    };
    // The command line the console thread is running (replies and posts of its callback).
    struct Line {
        Console* console;
        int fd;
        Answer answer;
        bool posted;
    };
    // The posted work the main thread is running, and the answer it gives.
    struct Answering {
        Console* console;
        Answer answer;
    };
    static thread_local Line* t_line;
    static thread_local const Answering* t_answering;

    void loop();
    void acceptClients();
    // The client on fd, or a session of its own for a socket that is no client.
    Client* sessionFor(int fd, bool* handDriven);
    // Reads and runs; false when the client is to be dropped.
    bool receive(Client& client);
    // Runs the commands and upload bytes the client's input holds; false when it is leaving.
    bool runInput(Client& client);
    bool takeCommand(Client& client, size_t* used);
    bool takeUploadName(Client& client, size_t* used);
    bool takeUploadBody(Client& client, size_t* used);
    void openUpload(Client& client);
    void finishUpload(Client& client);
    void runLine(int fd, const std::string& line);
    // Replies and log lines waiting for the client; its commands wait while there are many.
    size_t pendingOutput(const Client& client);
    bool isLeaving(const Client& client);
    // Marks a client to be dropped once its current command has run (command exit).
    void markLeaving(int fd);
    void removeClient(Client* client);
    void closeClient(std::unique_ptr<Client> client);
    void flushLogQueue();
    // Sends what each client's socket takes without waiting, then drops the clients that
    // left, stopped reading or stalled.
    void sendReplies();

    // Queues bytes for the client on fd (any thread), after the replies due to it; a
    // socket that is no client (nor one the console closed) gets at once what it takes
    // without waiting.
    void reply(int fd, const std::string& bytes);
    // Appends bytes after the replies the client is due, under _clientsMutex.
    void queueLocked(Client& client, const std::string& bytes);
    // A fixed message, sent with its terminating zero byte.
    void replyFixed(int fd, const char* message);
    void replyPrompt(int fd);
    // The live client for an answer, under _clientsMutex; null once it has left.
    Client* answeringClientLocked(const ClientId& client);
    // Keeps a place for the answer of the line being run, in order among the client's
    // replies (the first time the line posts work).
    Answer openAnswer(Line& line);
    // Adds bytes to a main-thread answer, unless its client has left meanwhile.
    void answer(const Answer& answer, const std::string& bytes);
    // Ends a main-thread answer with the prompt and lets it go out, with the replies that
    // waited behind it.
    void finishAnswer(const Answer& answer);
    // Builds a report on the main thread as the answer of the command being run.
    void reportFromMainThread(int fd, std::string (*report)());
    // Runs fn on the main thread; called by a command's callback, fn's sends to its client
    // are the command's answer, and the command's prompt waits for fn.
    void post(std::function<void()> fn);
    // Runs fn on the main thread unless the console is gone by then.
    void postRaw(std::function<void()> fn);

    void registerBuiltins();
    void commandHelp(int fd);
    void commandDirector(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandTexture(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);

    int _listenSocket = -1;
    // Only the console thread adds or removes clients, always under _clientsMutex; every
    // thread queues replies under it. Nothing is sent while it is held.
    std::vector<std::unique_ptr<Client>> _clients;
    // Sessions of sockets driven through parseCommand by hand, by socket.
    std::map<int, std::unique_ptr<Client>> _handDriven;
    std::mutex _clientsMutex;
    // Numbers of client sockets the console has closed and not given to a client since
    // (guarded by _clientsMutex): a late send must not reach whatever now has the number.
    std::set<int> _closedNumbers;
    uint64_t _nextGeneration = 1;
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endRequested{false};
    std::atomic<int64_t> _stallLimitMs;
    std::string _writablePath;
    std::map<std::string, Command> _commands;  // ordered by name, as help lists them
    std::mutex _commandsMutex;
    std::atomic<bool> _forwardLog{false};
    // Held only to add lines or to take them all: never while sending.
    std::mutex _logQueueMutex;
    std::vector<std::string> _logQueue;
    size_t _logQueueBytes = 0;
    intptr_t _touchId = 0;
    // Work posted to the main thread checks this before it touches the console.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace stage
