#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        // Runs on the console thread with the client's socket and the argument text. The
        // socket never blocks: bytes a callback sends on it itself go out only as far as
        // it takes them at once.
        std::function<void(int fd, const std::string& args)> callback;
    };

    // Registers the fourteen built-in commands.
    Console();
    // Stops the console first.
    ~Console() override;

    // Opens a listening socket on the port and starts the console. It listens on the
    // loopback address (127.0.0.1) unless anyAddress is set: the console has no login, so
    // reaching it from other machines must be asked for.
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
    // once as far as the socket takes them. False when the client is to be dropped: its
    // peer closed the connection (an unfinished line then runs as it stands), reading
    // failed, or it asked to leave.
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

    // Queues bytes for the client on fd (any thread); a socket that is no client gets
    // at once what it takes without waiting.
    void reply(int fd, const std::string& bytes);
    // A fixed message, sent with its terminating zero byte.
    void replyFixed(int fd, const char* message);
    void replyPrompt(int fd);
    // The live client on fd, for replies posted to the main thread.
    ClientId clientFor(int fd);
    // Queues bytes for the client from the main thread, unless it has left meanwhile.
    void replyLater(const ClientId& client, const std::string& bytes);
    // Builds a report on the main thread and queues it, then a prompt, for the client that
    // asked (unless it has left meanwhile).
    void reportFromMainThread(int fd, std::string (*report)());
    // Runs fn on the main thread.
    void post(std::function<void()> fn);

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
};

}  // namespace stage
