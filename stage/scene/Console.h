#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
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
// or reads the engine (the scene graph, the renderer, the caches, the director's and the
// view's state, so the fps, projection and resolution reports too) is posted to the main
// thread. The director creates the one console and owns it.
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

    bool isRunning() const { return _running; }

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
    // A connected client: its partial input, upload and unsent replies.
    struct Client;
    // A reply place kept for the answer of one command answered on the main thread, or
    // replies of later commands queued behind such a place.
    struct Held {
        std::string bytes;
        bool done;
    };
    // Where a command's main-thread answer goes: its client and the place kept for it
    // (its number among the client's places, counted from the client's first).
    struct Answer {
        int client = 0;
        uint64_t place = 0;
        bool kept = false;  // false: the answer goes nowhere (no console client)
    };
    // The command line the console thread is running (replies and posts of its callback).
    struct Line {
        Console* console;
        int client;
        Answer answer;
        bool posted;
        bool control;  // a director directive: its answer ends in the directives' queue
        // Its main-thread work, queued whole once the line has run: the main thread runs a
        // line's work and its prompt in one go (a pause among them holds nothing of it).
        std::vector<std::function<void()>> work;
    };
    // The posted work the main thread is running, and the answer it gives.
    struct Answering {
        Console* console;
        Answer answer;
    };
    // The main-thread work of one command line (or of a post outside any line).
    struct Job {
        int client;
        std::vector<std::function<void()>> work;
        uint64_t number = 0;  // in the order queued, over every client
    };
    // A director directive waiting in the directives' queue.
    struct Directive {
        int client;
        Answer answer;
        std::function<void()> fn;
        // Runs once the client's jobs numbered below this have run; 0: at once.
        uint64_t after;
    };
    static thread_local Line* t_line;
    static thread_local const Answering* t_answering;

    void loop();
    // Gives the clients what is due to them before they are closed, for a short while.
    void flushBeforeClosing();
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
    void runLine(int client, const std::string& line);
    // Whether the client is over its backlog: its commands then wait unread.
    bool isBackedUp(const Client& client);
    // Unsent replies of the client, held answers included, under _clientsMutex.
    static size_t pendingLocked(const Client& client);
    bool isLeaving(const Client& client);
    // Marks a client to be dropped once its current command has run (command exit).
    void markLeaving(int client);
    void removeClient(Client* client);
    void closeClient(std::unique_ptr<Client> client);
    void flushLogQueue();
    // Sends what each client's socket takes without waiting, then drops the clients that
    // left, stopped reading or stalled.
    void sendReplies();

    // The live client of a number, under _clientsMutex; null once it has left.
    Client* clientLocked(int client);
    // Queues bytes for a client (any thread), after the replies due to it; a socket driven
    // by hand gets at once what it takes without waiting.
    void reply(int client, const std::string& bytes);
    // Appends bytes after the replies the client is due, under _clientsMutex.
    void queueLocked(Client& client, const std::string& bytes);
    // A fixed message, sent with its terminating zero byte.
    void replyFixed(int client, const char* message);
    void replyPrompt(int client);
    // Keeps a place for the answer of the line being run, in order among the client's
    // replies (the first time the line posts work).
    Answer openAnswer(Line& line);
    // The client's place for an answer, under _clientsMutex; null once the client has left.
    Held* heldLocked(const Answer& answer, Client** owner);
    // Adds bytes to a main-thread answer, unless its client has left meanwhile.
    void answer(const Answer& answer, const std::string& bytes);
    // Ends a main-thread answer with the prompt and lets it go out, with the replies that
    // waited behind it.
    void finishAnswer(const Answer& answer);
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
    // Main thread: runs the directives due, in order, up to one that waits for its
    // client's work; while one waits, looks again at the main loop's next pass.
    void runDirectives();
    // Whether the first directive may run now, under _jobsMutex.
    bool isDueLocked(const Directive& directive);
    // Has the main loop run the directives' queue at its next pass.
    void postDirectiveRun();
    // Wraps fn so that what it sends its client is the answer.
    std::function<void()> answering(const Answer& answer, std::function<void()> fn);
    // Queues a client's main-thread work and has the scheduler run the queue.
    void queueJob(int client, std::vector<std::function<void()>> work);
    // Has the scheduler run the queue once (on the next frame it updates).
    void postJobRun();
    // Main thread: runs queued work, a bounded share of it unless `all` (whole lines, one
    // client's after another's, skipping clients over their backlog, whose work waits, and
    // none after a line that paused the director); true when work is left.
    bool runJobs(bool all);
    // runJobs without waking the console thread.
    bool runShare(bool all);

    void registerBuiltins();
    void commandHelp(int client);
    void commandDirector(int client, const std::string& args);
    void commandTouch(int client, const std::string& args);
    void commandResolution(int client, const std::string& args);
    void commandFileUtils(int client, const std::string& args);
    void commandTexture(int client, const std::string& args);
    void commandProjection(int client, const std::string& args);

    int _listenSocket = -1;
    // Only the console thread adds or removes clients, always under _clientsMutex; every
    // thread queues replies under it. Nothing is sent while it is held.
    std::vector<std::unique_ptr<Client>> _clients;
    // Every live client by number, sessions driven by hand included (guarded by
    // _clientsMutex).
    std::unordered_map<int, Client*> _byNumber;
    // Sessions of sockets driven through parseCommand by hand, by socket.
    std::map<int, std::unique_ptr<Client>> _handDriven;
    std::mutex _clientsMutex;
    int _nextClient = 1;  // never reused (guarded by _clientsMutex)
    // The gone clients whose dropped sends the log has named, by number (guarded by
    // _clientsMutex); and whether it has named a number never given.
    std::vector<bool> _goneTold;
    bool _unknownTold = false;
    // Main-thread work by client, each in command order, and the clients that have some in
    // the order they are served (guarded by _jobsMutex). A client's count of waiting work
    // is kept on the client under _clientsMutex.
    std::mutex _jobsMutex;
    std::unordered_map<int, std::deque<Job>> _jobs;
    std::deque<int> _jobTurns;
    bool _jobsPosted = false;  // a run of the queue is posted to the scheduler
    uint64_t _nextJob = 1;
    // Director directives in the order read (guarded by _jobsMutex), and whether a run
    // of them is queued for the main loop.
    std::deque<Directive> _directives;
    bool _directivesPosted = false;
    bool _runningDirectives = false;  // main thread only
    // Written by the main thread once it has run work: the console thread's poll wakes
    // to read clients that waited behind it.
    int _wake = -1;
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
