#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "stage/foundation/Ref.h"
#include "stage/scene/ConsoleCommands.h"
#include "stage/scene/ConsoleLineReader.h"
#include "stage/scene/ConsoleMainThreadQueue.h"
#include "stage/scene/ConsoleReplies.h"
#include "stage/scene/ConsoleServer.h"

namespace stage {

// A line-oriented TCP command server for inspecting and steering a running game from a
// terminal: configuration, scene graph, texture cache and file-lookup reports, the
// statistics display, projection and design resolution, the director, simulated touches
// and file uploads into the writable folder. It can also forward every log line to the
// connected terminals.
//
// The console's own thread accepts clients and parses commands; everything that touches
// or reads the engine (the scene graph, the renderer, the caches, the director's and the
// view's state, so the fps, projection and resolution reports too) is posted to the main
// thread. The director creates the one console and owns it; when the director ends, the
// console stops before anything else goes, and no log line reaches it once it is freed.
//
// Every command's reply ends with exactly one prompt, after its answer; a command answered
// on the main thread gets its prompt once its posted work has run there (with no answer,
// once the change is made). A client's replies go out in the order of its commands, so a
// later command answered at once waits behind an earlier one still due from the main
// thread (which runs nothing while the director is paused).
//
// A command's function is given a client number that names the connection: numbers are
// never given twice while the console lives, so an answer sent after the client has left
// reaches nobody, whichever client has its socket now.
//
// The director's own directives (pause, resume, stop, start, end) change the main loop, so
// they run on the main thread too, all through one queue in the order the console read
// them (one client's in the order sent), at the frame clock's next refresh or the main
// loop's next pass, paused or stopped alike. A pause or a stop first waits for the
// main-thread work its client sent before it, while that work can run (the director
// neither paused nor stopped, the client within its backlog); the directives behind it
// wait with it. Resume and start wait for nothing, so a paused or stopped game takes them
// at once; end first runs the console's main-thread work that came before it, so every
// earlier answer goes out before the game ends.
//
// Nothing a client sends is held without bound: its unsent replies and its commands
// waiting for the main thread are held to a backlog, past which the console stops reading
// it; a client whose replies stay unsent is dropped. The main thread runs a bounded share
// of the console's work per frame.
//
// Its parts, each in a file of its own, by the thread they run on: ConsoleServer, the
// console thread (sockets, clients, sending, dropping); ConsoleLineReader, the thread that
// reads a client (line protocol, uploads); ConsoleCommands, the built-in commands (on the
// console thread; what touches the engine is posted); ConsoleReplies, any thread (the
// clients by number, their reply queues and held answers, forwarded log lines);
// ConsoleMainThreadQueue, queued from any thread and run on the main thread (the jobs and
// the director's directives). This class ties them together: the command table and the
// running of a line.
class Console : public Ref {
public:
    struct Command {
        std::string name;
        std::string help;
        // Runs on the console thread with the client's number and the argument text (on
        // the main thread when onMainThread is set). What it hands to send() for that
        // client is the command's answer; the prompt follows when it returns.
        std::function<void(int client, const std::string& args)> callback;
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
    // Ends the loop (within one 16 ms poll), gives the clients what is already due to them
    // as far as they take it within a quarter of a second, and waits for the thread;
    // returns at once when the console is not running. The console can be started again
    // afterwards.
    void stop();
    // Adds a command, replacing one of the same name (built-in ones included).
    void addCommand(const Command& command);
    // Sends text to a client, named by the number its command was given; any thread. From
    // a command's callback, for that client, the text is part of the command's answer
    // (before its prompt). Otherwise it goes after the replies already due to the client.
    // Text for a client that has left is dropped (the log says so once per client). A
    // socket driven through parseCommand gets what it takes at once.
    void send(int client, const std::string& text);
    // Queues a copy of a log line for the clients while forwarding is on (command
    // debugmsg); any thread. It never waits for a client: the console thread sends.
    void log(const char* line);
    // How long a client may leave a command line or an upload unfinished, or leave its
    // replies unread, before it is dropped; 30 seconds unless set.
    void setStallLimit(std::chrono::milliseconds limit);

    bool isRunning() const { return _server.isRunning(); }

    // Reads what is waiting on a client socket, without waiting for more, and runs every
    // command line it completes (an upload is written as its bytes come); a partial line
    // is kept for the next call. A step of the console thread, public so that tests and
    // the fuzzer can drive it on a socket of their own, whose replies are then sent at
    // once as far as the socket takes them, except those of commands answered on the main
    // thread (answer and prompt), which reach only the console's own clients. Such a
    // socket is a client of its own, with a number of its own, while part of a line or an
    // upload is kept for it. False when the client is to be dropped: its peer closed the
    // connection (an unfinished line then runs as it stands), reading failed, or it asked
    // to leave.
    bool parseCommand(int fd);

private:
    friend class ConsoleCommands;

    // The command line the console thread is running (replies and posts of its callback).
    struct Line {
        Console* console;
        int client;
        ConsoleReplies::Answer answer;
        bool posted;
        bool control;  // a director directive: its answer ends in the directives' queue
        // Its main-thread work, queued whole once the line has run: the main thread runs a
        // line's work and its prompt in one go (a pause among them holds nothing of it).
        std::vector<std::function<void()>> work;
    };
    // The posted work the main thread is running, and the answer it gives.
    struct Answering {
        Console* console;
        ConsoleReplies::Answer answer;
    };
    static thread_local Line* t_line;
    static thread_local const Answering* t_answering;

    // Runs one command line of a client (the line reader's thread): looks the command up
    // and calls it, or posts it; the prompt follows its answer.
    void runLine(int client, const std::string& line);
    // Queues bytes for a client; from the line being run, once it has posted work, they
    // join its answer.
    void reply(int client, const std::string& bytes);
    // A fixed message, sent with its terminating zero byte.
    void replyFixed(int client, const char* message);
    void replyPrompt(int client);
    // Keeps a place for the answer of the line being run, in order among the client's
    // replies (the first time the line posts work).
    ConsoleReplies::Answer openAnswer(Line& line);
    // Builds a report on the main thread as the answer of the command being run.
    void reportFromMainThread(int client, std::string (*report)());
    // Runs fn on the main thread on a frame the director runs its scheduler; called by a
    // command's callback, fn's sends to its client are the command's answer, and the
    // command's prompt waits for fn.
    void post(std::function<void()> fn);
    // A director directive: fn runs on the main thread in the directives' queue, behind
    // every directive read before it, even while the director is paused or stopped;
    // afterEarlierWork: once the client's earlier main-thread work has run, while it can.
    void postDirective(std::function<void()> fn, bool afterEarlierWork);
    // Wraps fn so that what it sends its client is the answer.
    std::function<void()> answering(const ConsoleReplies::Answer& answer, std::function<void()> fn);

    std::map<std::string, Command> _commands;  // ordered by name, as help lists them
    std::mutex _commandsMutex;
    ConsoleReplies _replies;
    ConsoleMainThreadQueue _queue;
    ConsoleLineReader _reader;
    ConsoleServer _server;
    ConsoleCommands _builtins;
};

}  // namespace stage
