#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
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
        // Runs on the console thread with the client's socket and the argument text.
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
    // Ends the loop (within one 16 ms select) and waits for the thread; returns at once
    // when the console is not running. The console can be started again afterwards.
    void stop();
    // Adds a command, replacing one of the same name (built-in ones included).
    void addCommand(const Command& command);
    // Queues a copy of a log line for the clients while forwarding is on (command
    // debugmsg); any thread.
    void log(const char* line);

    bool isRunning() const { return _running; }

    // Reads one command line from a client socket and runs it (a step of the console
    // thread; public so that tests and the fuzzer can drive it). False when reading
    // failed and the client is to be dropped.
    bool parseCommand(int fd);

private:
    // A connected client. The generation tells a client from a later one that was given
    // the same socket number after the first left.
    struct Client {
        int fd;
        uint64_t generation;
    };

    void loop();
    void addClient(int fd);
    void removeClient(int fd);
    void commandUpload(int fd);
    void flushLogQueue();

    // The live client on fd, for replies posted to the main thread.
    Client clientFor(int fd);
    // Sends bytes to the client from the main thread, unless it has left meanwhile.
    void replyLater(const Client& client, const std::string& bytes);
    // Builds a report on the main thread and sends it, then a prompt, to the client that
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
    int _maxSocket = -1;
    std::vector<Client> _clients;
    // Guards _clients: the console thread changes it, posted replies read it while they
    // send, so a socket cannot be closed and reused in the middle of a reply.
    std::mutex _clientsMutex;
    uint64_t _nextGeneration = 1;
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endRequested{false};
    std::string _writablePath;
    std::map<std::string, Command> _commands;  // ordered by name, as help lists them
    std::mutex _commandsMutex;
    std::atomic<bool> _forwardLog{false};
    std::mutex _logQueueMutex;
    std::vector<std::string> _logQueue;
    intptr_t _touchId = 0;
};

}  // namespace stage
