#include "stage/scene/Console.h"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "stage/foundation/Base64.h"
#include "stage/foundation/Configuration.h"
#include "stage/scene/Director.h"
#include "stage/scene/DisplayLinkDirector.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/Utils.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/GLView.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Scene.h"

namespace stage {

namespace {

constexpr const char* kPrompt = "> ";
constexpr float kMaxSwipeMoves = 4096;
constexpr size_t kFormatBufferSize = 16386;
constexpr const char* kUnknownCommand = "Unknown command. Type 'help' for options\n";
constexpr const char* kUnsupportedFlush =
    "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing";

constexpr size_t kMaxLine = 512;      // a command line, its newline included
constexpr size_t kCommandWord = 6;    // "upload" is recognised in a line's first six bytes
constexpr size_t kMaxUploadName = 511;
constexpr size_t kReadChunk = 4096;
constexpr size_t kMaxReadPerTurn = 64 * 1024;  // then the other clients get their turn
// Replies and log lines a client has left unsent beyond this: it stopped reading.
constexpr size_t kMaxPendingOutput = 1024 * 1024;
// A client's commands wait while this much of their replies is unsent.
constexpr size_t kReplyBacklog = 256 * 1024;
// A client's main-thread work waiting to run, in pieces (a command's posted functions and
// its prompt): past this its commands wait unread.
constexpr size_t kMaxQueuedJobs = 1024;
// The console's main-thread work one frame starts at most, in pieces and in time.
constexpr size_t kJobsPerFrame = 256;
constexpr std::chrono::milliseconds kJobTimePerFrame(4);
// How long a stopping console lets its clients take what is due to them.
constexpr std::chrono::milliseconds kFlushLimit(250);
// Log lines the console thread has not handed out yet; more would only overflow every
// client, so they are not forwarded.
constexpr size_t kMaxLogQueue = 512 * 1024;
constexpr int kPollMilliseconds = 16;
constexpr std::chrono::milliseconds kDefaultStallLimit = std::chrono::seconds(30);

using SteadyClock = std::chrono::steady_clock;

// Sets a thread's pointer for a scope and gives it back its outer value at the end.
template <class T>
class ScopedSetting {
public:
    ScopedSetting(T*& slot, T* value) : _slot(slot), _outer(slot) { slot = value; }
    ~ScopedSetting() { _slot = _outer; }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    T*& _slot;
    T* const _outer;
};

// Sends what the socket takes now; the bytes sent, or -1 when the peer is gone (a reset
// peer is an error, never a signal).
ssize_t sendWithoutWaiting(int fd, const char* data, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(fd, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            return -1;
        }
    }
    return static_cast<ssize_t>(sent);
}

// printf-style text cut to the reply buffer, without a zero byte.
std::string vformat(const char* format, va_list args) {
    char buffer[kFormatBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    return text;
}

bool isTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Words between blanks; consecutive blanks give empty words, the empty text none.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    if (text.empty())
        return words;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(' ', start);
        words.push_back(text.substr(start, blank - start));
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    return words;
}

// The whole word reads as a finite floating-point number, with no leading blank
// (infinite or undefined coordinates would make endless swipes).
bool isFloat(const std::string& word) {
    if (word.empty() || isTrimmed(word[0]))
        return false;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    return end && *end == '\0' && end != word.c_str() && std::isfinite(value);
}

bool isForbiddenInName(char c) {
    return std::strchr(":/\\?%*<>\"|\r\n\t", c) != nullptr && c != '\0';
}

Director* director() {
    return Director::getInstance();
}

// "-" per depth, the node's description, then its children.
void dumpNode(const Node* node, int depth, std::string* out, int* count) {
    out->append(static_cast<size_t>(depth), '-');
    *out += format(" %s\n", node->getDescription().c_str());
    ++*count;
    for (const Node* child : node->getChildren())
        dumpNode(child, depth + 1, out, count);
}

const char* projectionName(Director::Projection projection) {
    switch (projection) {
    case Director::Projection::_2D: return "2d";
    case Director::Projection::_3D: return "3d";
    case Director::Projection::CUSTOM: return "custom";
    }
    return "unknown";
}

std::string fileUtilsReport() {
    FileUtils* files = FileUtils::getInstance();
    std::string text = "\nSearch Paths:\n";
    if (!files)
        return text;
    for (const auto& path : files->getSearchPaths())
        text += format("%s\n", path.c_str());
    text += "\nResolution Order:\n";
    for (const auto& order : files->getSearchResolutionsOrder())
        text += format("%s\n", order.c_str());
    text += "\nWriteble Path:\n";
    text += format("%s\n", files->getWritablePath().c_str());
    text += "\nFull Path Cache:\n";
    for (const auto& [name, path] : files->getFullPathCache())
        text += format("%s -> %s\n", name.c_str(), path.c_str());
    return text;
}

std::string resolutionReport() {
    Director* d = director();
    const Size winSize = d->getWinSize();
    const Size pixels = d->getWinSizeInPixels();
    GLView* view = d->getOpenGLView();
    Size design;
    int policy = static_cast<int>(ResolutionPolicy::UNKNOWN);
    Rect visible;
    if (view) {
        design = view->getDesignResolutionSize();
        policy = static_cast<int>(view->getResolutionPolicy());
        visible = view->getVisibleRect();
    }
    return format("Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design "
                  "resolution)\nResolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: "
                  "%d x %d\n",
                  static_cast<int>(winSize.width), static_cast<int>(winSize.height),
                  static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                  static_cast<int>(design.width), static_cast<int>(design.height), policy,
                  static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                  static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
}

}  // namespace

struct Console::Client {
    enum class Stage { Command, UploadName, UploadBody };

    ~Client() {
        if (upload)
            std::fclose(upload);  // what came before the client went stays written
    }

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
    SteadyClock::time_point lastReceived;
    SteadyClock::time_point lastSent;
    // Guarded by _clientsMutex: any thread queues replies, command exit marks it.
    std::string outbox;  // replies ready to go out
    // Main-thread answers still due, in command order, and the replies waiting behind them;
    // the first is place firstPlace, the next firstPlace + 1, and so on.
    std::deque<Held> held;
    uint64_t firstPlace = 0;
    size_t heldBytes = 0;
    size_t sendingLeft = 0;  // what sendReplies left unsent, as of its last turn
    size_t queuedJobs = 0;  // main-thread work waiting to run for it
    bool overflowed = false;  // its answers passed the limit of unsent bytes
    bool leaving = false;
};

thread_local Console::Line* Console::t_line = nullptr;
thread_local const Console::Answering* Console::t_answering = nullptr;

Console::Console() : _stallLimitMs(kDefaultStallLimit.count()) {
    _wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    registerBuiltins();
}

Console::~Console() {
    stop();
    if (_wake >= 0)
        ::close(_wake);
}

bool Console::listenOnTCP(int port, bool anyAddress) {
    // Refused before a socket is opened: the log would name a port nobody listens on.
    if (_running) {
        stage::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    char service[32];
    std::snprintf(service, sizeof service, "%d", port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = anyAddress ? AI_PASSIVE : 0;
    addrinfo* addresses = nullptr;
    const int error = ::getaddrinfo(anyAddress ? nullptr : "127.0.0.1", service, &hints, &addresses);
    if (error != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s", service, ::gai_strerror(error));
        return false;
    }
    int listenfd = -1;
    addrinfo* bound = nullptr;
    for (addrinfo* a = addresses; a; a = a->ai_next) {
        listenfd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (listenfd < 0)
            continue;
        const int on = 1;
        ::setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(listenfd, a->ai_addr, a->ai_addrlen) == 0) {
            bound = a;
            break;
        }
        ::close(listenfd);
        listenfd = -1;
    }
    if (!bound) {
        std::perror("net_listen:");
        ::freeaddrinfo(addresses);
        return false;
    }
    ::listen(listenfd, 50);

    // The port the socket really has: the system's choice when asked for port 0.
    int boundPort = port;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (::getsockname(listenfd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
        if (local.ss_family == AF_INET)
            boundPort = ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
        else if (local.ss_family == AF_INET6)
            boundPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    }
    char text[INET6_ADDRSTRLEN] = "";
    const void* raw = bound->ai_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(bound->ai_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(bound->ai_addr)->sin6_addr);
    if (::inet_ntop(bound->ai_family, raw, text, sizeof text))
        stage::log("Console: listening on  %s : %d", text, boundPort);
    else
        std::perror("inet_ntop");
    ::freeaddrinfo(addresses);
    if (listenOnFileDescriptor(listenfd))
        return true;
    ::close(listenfd);  // started meanwhile from another thread
    return false;
}

bool Console::listenOnFileDescriptor(int fd) {
    // Marked started before the thread exists, so two quick calls cannot both start one.
    bool expected = false;
    if (!_running.compare_exchange_strong(expected, true)) {
        stage::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    if (_thread.joinable())
        _thread.join();  // a loop that ended by itself
    // The writable folder is taken when the console starts rather than when the director
    // builds it, so that merely building a director creates no folder.
    FileUtils* files = FileUtils::getInstance();
    _writablePath = files ? files->getWritablePath() : std::string();
    _listenSocket = fd;
    _endRequested = false;
    _thread = std::thread(&Console::loop, this);
    return true;
}

void Console::stop() {
    if (_thread.joinable()) {
        _endRequested = true;
        _thread.join();
    }
}

void Console::addCommand(const Command& command) {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[command.name] = command;
}

void Console::send(int client, const std::string& text) {
    const Answering* answering = t_answering;
    if (answering && answering->console == this && answering->answer.client == client)
        answer(answering->answer, text);
    else
        reply(client, text);
}

void Console::log(const char* line) {
    if (!_forwardLog || !line)
        return;
    std::string copy(line);  // made before the lock: other loggers wait only for the append
    std::lock_guard<std::mutex> lock(_logQueueMutex);
    if (_logQueueBytes + copy.size() > kMaxLogQueue)
        return;
    _logQueueBytes += copy.size();
    _logQueue.push_back(std::move(copy));
}

void Console::setStallLimit(std::chrono::milliseconds limit) {
    _stallLimitMs = limit.count();
}

void Console::loop() {
    // A client that goes between the poll and the accept must not leave the thread
    // waiting in accept.
    const int flags = ::fcntl(_listenSocket, F_GETFL);
    if (flags >= 0)
        ::fcntl(_listenSocket, F_SETFL, flags | O_NONBLOCK);

    std::vector<pollfd> polled;
    std::vector<Client*> clients;
    while (!_endRequested) {
        polled.assign(1, pollfd{_listenSocket, POLLIN, 0});
        polled.push_back(pollfd{_wake, POLLIN, 0});
        clients.clear();
        {
            std::lock_guard<std::mutex> lock(_clientsMutex);
            for (const auto& client : _clients) {
                const size_t pending = client->sending.size() - client->sent + client->outbox.size();
                const bool backedUp = pendingLocked(*client) >= kReplyBacklog ||
                                      client->queuedJobs >= kMaxQueuedJobs;
                short events = 0;
                if (!client->readClosed && !backedUp)
                    events |= POLLIN;
                if (pending > 0)
                    events |= POLLOUT;
                polled.push_back(pollfd{client->fd, events, 0});
                clients.push_back(client.get());
            }
        }
        if (::poll(polled.data(), polled.size(), kPollMilliseconds) < 0 && errno != EINTR)
            log("Abnormal error in select()\n");
        if (polled[0].revents & POLLIN)
            acceptClients();
        if (polled[1].revents & POLLIN) {
            uint64_t count = 0;
            (void)!::read(_wake, &count, sizeof count);
        }
        // Only this thread removes clients, so the pointers hold until sendReplies.
        for (size_t i = 0; i < clients.size(); ++i) {
            const bool readable = polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR);
            // Input kept back while replies piled up runs once they have gone.
            if (readable || !clients[i]->input.empty())
                receive(*clients[i]);
        }
        flushLogQueue();
        sendReplies();
    }

    flushBeforeClosing();
    std::vector<std::unique_ptr<Client>> left;
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        left.swap(_clients);
    }
    for (auto& client : left)
        closeClient(std::move(client));
    ::close(_listenSocket);
    _listenSocket = -1;
    _running = false;
}

void Console::flushBeforeClosing() {
    const auto deadline = SteadyClock::now() + kFlushLimit;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_clientsMutex);
            for (const auto& client : _clients) {
                if (!client->outbox.empty() && !client->leaving) {
                    client->sending.erase(0, client->sent);
                    client->sent = 0;
                    client->sending += client->outbox;
                    client->outbox.clear();
                }
            }
        }
        // Only this thread changes the list and the bytes being sent.
        std::vector<pollfd> taking;
        for (const auto& client : _clients) {
            if (client->leaving || client->failed || client->sent >= client->sending.size())
                continue;
            const ssize_t n = sendWithoutWaiting(client->fd, client->sending.data() + client->sent,
                                                 client->sending.size() - client->sent);
            if (n < 0) {
                client->failed = true;
                continue;
            }
            client->sent += static_cast<size_t>(n);
            if (client->sent < client->sending.size())
                taking.push_back(pollfd{client->fd, POLLOUT, 0});
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (taking.empty() || left.count() <= 0)
            return;
        ::poll(taking.data(), taking.size(), static_cast<int>(std::min<int64_t>(left.count(), kPollMilliseconds)));
    }
}

void Console::acceptClients() {
    for (;;) {
        const int fd = ::accept4(_listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;  // none left, or none can be taken now: the next poll tells
        }
        auto client = std::make_unique<Client>();
        client->fd = fd;
        client->lastReceived = client->lastSent = SteadyClock::now();
        client->outbox.assign(kPrompt, std::strlen(kPrompt) + 1);
        std::lock_guard<std::mutex> lock(_clientsMutex);
        client->number = _nextClient++;
        _byNumber[client->number] = client.get();
        _clients.push_back(std::move(client));
    }
}

Console::Client* Console::sessionFor(int fd, bool* handDriven) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const auto& client : _clients) {
        if (client->fd == fd) {
            *handDriven = false;
            return client.get();
        }
    }
    *handDriven = true;
    std::unique_ptr<Client>& session = _handDriven[fd];
    if (!session) {
        session = std::make_unique<Client>();
        session->fd = fd;
        session->handDriven = true;
        session->number = _nextClient++;
        _byNumber[session->number] = session.get();
    }
    return session.get();
}

bool Console::parseCommand(int fd) {
    bool handDriven = false;
    Client* client = sessionFor(fd, &handDriven);
    const bool keep = receive(*client);
    // A session is kept only while it holds part of a line or an upload, so that a later
    // socket given the same number starts afresh.
    if (handDriven && (!keep || (client->input.empty() && client->stage == Client::Stage::Command))) {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        _byNumber.erase(client->number);
        _handDriven.erase(fd);
    }
    return keep;
}

bool Console::receive(Client& client) {
    if (!runInput(client))
        return false;
    char buffer[kReadChunk];
    size_t received = 0;
    while (!client.readClosed && received < kMaxReadPerTurn && !isBackedUp(client)) {
        const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            client.failed = true;
            return false;
        }
        if (n == 0) {
            client.readClosed = true;
        } else {
            client.input.append(buffer, static_cast<size_t>(n));
            received += static_cast<size_t>(n);
            client.lastReceived = SteadyClock::now();
        }
        if (!runInput(client))
            return false;
    }
    return !client.readClosed;
}

bool Console::runInput(Client& client) {
    size_t used = 0;
    bool progress = true;
    while (progress && !isLeaving(client) && !isBackedUp(client)) {
        switch (client.stage) {
        case Client::Stage::Command: progress = takeCommand(client, &used); break;
        case Client::Stage::UploadName: progress = takeUploadName(client, &used); break;
        case Client::Stage::UploadBody: progress = takeUploadBody(client, &used); break;
        }
    }
    client.input.erase(0, used);
    if (!isLeaving(client))
        return true;
    client.input.clear();
    return false;
}

// A line is read as the console always has: its first six bytes (up to a newline) are
// looked at for "upload"; a newline among them ends the line without being part of it;
// otherwise the line runs to its newline (kept) or to 512 bytes. At the end of the
// connection what has come is the line.
bool Console::takeCommand(Client& client, size_t* used) {
    const bool end = client.readClosed;
    const std::string_view rest = std::string_view(client.input).substr(*used);
    if (rest.empty())
        return false;
    const std::string_view head = rest.substr(0, kCommandWord);
    const size_t newline = head.find('\n');
    if (newline != std::string_view::npos) {
        *used += newline + 1;
        runLine(client.number, std::string(head.substr(0, newline)));
        return true;
    }
    if (head.size() < kCommandWord && !end)
        return false;
    if (head == "upload") {
        if (rest.size() == kCommandWord && !end)
            return false;
        const bool blank = rest.size() > kCommandWord && rest[kCommandWord] == ' ';
        *used += std::min(rest.size(), kCommandWord + 1);
        if (blank) {
            client.stage = Client::Stage::UploadName;
            client.uploadName.clear();
        } else {
            replyFixed(client.number, "upload: invalid args! Type 'help' for options\n");
            replyPrompt(client.number);
        }
        return true;
    }
    const std::string_view line = rest.substr(0, kMaxLine);
    const size_t lineEnd = line.find('\n', kCommandWord);
    size_t length = line.size();
    if (lineEnd != std::string_view::npos)
        length = lineEnd + 1;
    else if (line.size() < kMaxLine && !end)
        return false;
    *used += length;
    runLine(client.number, std::string(line.substr(0, length)));
    return true;
}

void Console::runLine(int client, const std::string& text) {
    Line line{this, client, Answer{}, false, false, {}};
    {
        // The callback's replies and posts belong to this line.
        const ScopedSetting<Line> running(t_line, &line);
        const std::vector<std::string> words = split(text);
        Command command;
        bool found = false;
        if (!words.empty()) {
            std::lock_guard<std::mutex> lock(_commandsMutex);
            auto it = _commands.find(trim(words[0]));
            if (it != _commands.end()) {
                command = it->second;
                found = true;
            }
        }
        if (found) {
            std::string args;
            for (size_t i = 1; i < words.size(); ++i) {
                if (i > 1)
                    args += ' ';
                args += trim(words[i]);
            }
            if (command.callback && command.onMainThread)
                post([callback = command.callback, client, args] { callback(client, args); });
            else if (command.callback)
                command.callback(client, args);
        } else if (text != "\r") {
            replyFixed(client, kUnknownCommand);
        }
    }
    // After all the work the line posted: the main thread runs a client's work in posting
    // order. Work at the start of the main loop ends its answer itself.
    if (line.posted && !line.control) {
        line.work.push_back([this, answer = line.answer] { finishAnswer(answer); });
        queueJob(client, std::move(line.work));
    } else if (!line.posted) {
        replyPrompt(client);
    }
}

// The name runs to a blank, to 511 bytes or to the end of the connection. A refused
// character ends the upload; the rest of the line is then read as a command.
bool Console::takeUploadName(Client& client, size_t* used) {
    while (*used < client.input.size() && client.uploadName.size() < kMaxUploadName) {
        const char c = client.input[(*used)++];
        if (c == ' ') {
            openUpload(client);
            return true;
        }
        if (isForbiddenInName(c)) {
            client.stage = Client::Stage::Command;
            replyFixed(client.number, "upload: invalid file name!\n");
            replyPrompt(client.number);
            return true;
        }
        client.uploadName += c;
    }
    if (client.uploadName.size() < kMaxUploadName && !client.readClosed)
        return false;
    openUpload(client);
    return true;
}

void Console::openUpload(Client& client) {
    // A command run by hand on a console that was never started still writes into the
    // writable folder.
    std::string folder = _writablePath;
    if (folder.empty())
        if (FileUtils* files = FileUtils::getInstance())
            folder = files->getWritablePath();
    const std::string path = folder + client.uploadName;
    client.upload = std::fopen(path.c_str(), "wb");
    if (!client.upload) {
        client.stage = Client::Stage::Command;
        replyFixed(client.number, "can't create file!\n");
        replyPrompt(client.number);
        return;
    }
    client.stage = Client::Stage::UploadBody;
}

// Groups of four Base64 characters, each decoded and written as it comes. A group cut
// short by a newline or by the end of the connection ends the body and is not written.
bool Console::takeUploadBody(Client& client, size_t* used) {
    for (;;) {
        const std::string_view group = std::string_view(client.input).substr(*used, 4);
        const size_t newline = group.find('\n');
        if (newline != std::string_view::npos) {
            *used += newline + 1;
            break;
        }
        if (group.size() < 4) {
            if (!client.readClosed)
                return false;
            *used += group.size();
            break;
        }
        unsigned char* decoded = nullptr;
        const int length =
            base64Decode(reinterpret_cast<const unsigned char*>(group.data()), 4, &decoded);
        if (decoded && length > 0)
            std::fwrite(decoded, 1, static_cast<size_t>(length), client.upload);
        std::free(decoded);
        *used += 4;
    }
    finishUpload(client);
    return true;
}

void Console::finishUpload(Client& client) {
    std::fclose(client.upload);
    client.upload = nullptr;
    client.stage = Client::Stage::Command;
    replyPrompt(client.number);
}

size_t Console::pendingLocked(const Client& client) {
    return client.sendingLeft + client.outbox.size() + client.heldBytes;
}

bool Console::isBackedUp(const Client& client) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    const size_t pending = client.sending.size() - client.sent + client.outbox.size() + client.heldBytes;
    return pending >= kReplyBacklog || client.queuedJobs >= kMaxQueuedJobs;
}

bool Console::isLeaving(const Client& client) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    return client.leaving;
}

void Console::markLeaving(int client) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    if (Client* c = clientLocked(client))
        c->leaving = true;
}

void Console::removeClient(Client* client) {
    std::unique_ptr<Client> gone;
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        for (auto it = _clients.begin(); it != _clients.end(); ++it) {
            if (it->get() == client) {
                gone = std::move(*it);
                _clients.erase(it);
                break;
            }
        }
    }
    if (gone)
        closeClient(std::move(gone));
}

void Console::closeClient(std::unique_ptr<Client> client) {
    // The upload first: once the socket closes, the peer may look at the file.
    if (client->upload) {
        std::fclose(client->upload);
        client->upload = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        _byNumber.erase(client->number);
    }
    ::close(client->fd);
}

void Console::flushLogQueue() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(_logQueueMutex);
        lines.swap(_logQueue);
        _logQueueBytes = 0;
    }
    if (lines.empty())
        return;
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const auto& client : _clients)
        if (!client->leaving)
            for (const std::string& line : lines)
                client->outbox += line;
}

void Console::sendReplies() {
    const auto now = SteadyClock::now();
    const std::chrono::milliseconds stallLimit(_stallLimitMs.load());
    std::vector<Client*> gone;
    // Only this thread changes the list, so it can be walked without the lock.
    for (const auto& owned : _clients) {
        Client& client = *owned;
        bool answersDue = false;
        bool overflowed = false;
        {
            std::lock_guard<std::mutex> lock(_clientsMutex);
            answersDue = !client.held.empty();
            overflowed = client.overflowed;
            if (client.leaving) {
                gone.push_back(&client);
                continue;
            }
            if (!client.outbox.empty()) {
                client.sending.erase(0, client.sent);
                client.sent = 0;
                client.sending += client.outbox;
                client.outbox.clear();
            }
        }
        if (client.failed) {
            gone.push_back(&client);
            continue;
        }
        if (client.sent < client.sending.size()) {
            const ssize_t n = sendWithoutWaiting(client.fd, client.sending.data() + client.sent,
                                                 client.sending.size() - client.sent);
            if (n < 0) {
                gone.push_back(&client);
                continue;
            }
            client.sent += static_cast<size_t>(n);
            if (n > 0)
                client.lastSent = now;
        }
        const size_t waiting = client.sending.size() - client.sent;
        if (waiting == 0) {
            client.sending.clear();
            client.sent = 0;
            client.lastSent = now;
        }
        {
            std::lock_guard<std::mutex> lock(_clientsMutex);
            client.sendingLeft = waiting;
        }
        // Commands kept back behind unsent replies or main-thread work are not the
        // client's stall.
        if (isBackedUp(client))
            client.lastReceived = now;
        const bool unfinished = !client.input.empty() || client.stage != Client::Stage::Command;
        if (overflowed || waiting > kMaxPendingOutput || (waiting > 0 && now - client.lastSent > stallLimit)) {
            stage::log("Console: dropped client %d, it stopped reading (%zu bytes waiting)",
                       client.number, waiting);
            gone.push_back(&client);
        } else if (unfinished && now - client.lastReceived > stallLimit) {
            stage::log("Console: dropped client %d, it left %s unfinished for %lld ms", client.number,
                       client.stage == Client::Stage::Command ? "a command line" : "an upload",
                       static_cast<long long>(stallLimit.count()));
            gone.push_back(&client);
        } else if (client.readClosed && waiting == 0 && !unfinished && !answersDue) {
            gone.push_back(&client);  // it closed its side and has had every reply
        }
    }
    for (Client* client : gone)
        removeClient(client);
}

Console::Client* Console::clientLocked(int client) {
    const auto found = _byNumber.find(client);
    return found != _byNumber.end() ? found->second : nullptr;
}

void Console::reply(int client, const std::string& bytes) {
    // A line that has posted work answers in its place among the client's replies.
    if (t_line && t_line->console == this && t_line->client == client && t_line->posted) {
        answer(t_line->answer, bytes);
        return;
    }
    int socket = -1;
    bool given = false;
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        Client* c = clientLocked(client);
        if (c && !c->handDriven) {
            queueLocked(*c, bytes);
            return;
        }
        if (c) {
            socket = c->fd;
        } else if (client > 0 && client < _nextClient) {
            // Gone: said once per client, however often a script sends to it.
            given = true;
            if (_goneTold.size() <= static_cast<size_t>(client))
                _goneTold.resize(static_cast<size_t>(client) + 1);
            if (_goneTold[static_cast<size_t>(client)])
                return;
            _goneTold[static_cast<size_t>(client)] = true;
        } else {
            // Never given: said once for all such numbers, which take no memory.
            if (_unknownTold)
                return;
            _unknownTold = true;
        }
    }
    if (socket >= 0)
        sendWithoutWaiting(socket, bytes.data(), bytes.size());
    else if (given)
        stage::log("Console: client %d has left; what was sent to it is dropped", client);
    else
        stage::log("Console: no client %d was ever connected; what is sent to such numbers is dropped",
                   client);
}

void Console::queueLocked(Client& client, const std::string& bytes) {
    if (client.leaving)
        return;
    if (client.held.empty()) {
        client.outbox += bytes;
        return;
    }
    // Behind an answer still due, in a place of their own.
    if (!client.held.back().done)
        client.held.push_back(Held{std::string(), true});
    client.held.back().bytes += bytes;
    client.heldBytes += bytes.size();
}

void Console::replyFixed(int client, const char* message) {
    reply(client, std::string(message, std::strlen(message) + 1));
}

void Console::replyPrompt(int client) {
    replyFixed(client, kPrompt);
}

Console::Answer Console::openAnswer(Line& line) {
    if (line.posted)
        return line.answer;
    line.posted = true;
    line.answer.client = line.client;
    // A socket driven by hand keeps no place: its main-thread answers go nowhere.
    std::lock_guard<std::mutex> lock(_clientsMutex);
    Client* client = clientLocked(line.client);
    if (client && !client->handDriven && !client->leaving) {
        client->held.push_back(Held{std::string(), false});
        line.answer.place = client->firstPlace + client->held.size() - 1;
        line.answer.kept = true;
    }
    return line.answer;
}

Console::Held* Console::heldLocked(const Answer& answer, Client** owner) {
    if (!answer.kept)
        return nullptr;
    Client* client = clientLocked(answer.client);
    if (!client || client->leaving || client->overflowed || answer.place < client->firstPlace ||
        answer.place - client->firstPlace >= client->held.size())
        return nullptr;
    *owner = client;
    return &client->held[answer.place - client->firstPlace];
}

void Console::answer(const Answer& answer, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    Client* client = nullptr;
    Held* held = heldLocked(answer, &client);
    if (!held)
        return;
    held->bytes += bytes;
    client->heldBytes += bytes.size();
    // Answers it does not take are not kept without bound: the console drops it.
    if (pendingLocked(*client) > kMaxPendingOutput)
        client->overflowed = true;
}

void Console::finishAnswer(const Answer& answer) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    Client* client = nullptr;
    Held* held = heldLocked(answer, &client);
    if (!held)
        return;
    held->bytes.append(kPrompt, std::strlen(kPrompt) + 1);
    client->heldBytes += std::strlen(kPrompt) + 1;
    held->done = true;
    while (!client->held.empty() && client->held.front().done) {
        client->heldBytes -= client->held.front().bytes.size();
        client->outbox += client->held.front().bytes;
        client->held.pop_front();
        ++client->firstPlace;
    }
}

void Console::reportFromMainThread(int client, std::string (*report)()) {
    post([this, client, report] { send(client, report()); });
}

std::function<void()> Console::answering(const Answer& answer, std::function<void()> fn) {
    return [this, answer, fn = std::move(fn)] {
        // What fn sends its client is the answer.
        const Answering running{this, answer};
        const ScopedSetting<const Answering> scope(t_answering, &running);
        fn();
    };
}

void Console::post(std::function<void()> fn) {
    if (t_line && t_line->console == this) {
        const Answer answer = openAnswer(*t_line);
        t_line->work.push_back(answering(answer, std::move(fn)));
        return;
    }
    std::vector<std::function<void()>> work;
    work.push_back(std::move(fn));
    queueJob(0, std::move(work));
}

void Console::postDirective(std::function<void()> fn, bool afterEarlierWork) {
    Answer answer;
    int client = 0;
    if (t_line && t_line->console == this) {
        answer = openAnswer(*t_line);
        t_line->control = true;
        client = t_line->client;
    }
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        if (Client* c = clientLocked(client))
            ++c->queuedJobs;
    }
    {
        std::lock_guard<std::mutex> lock(_jobsMutex);
        _directives.push_back(
            Directive{client, answer, answering(answer, std::move(fn)), afterEarlierWork ? _nextJob : 0});
    }
    postDirectiveRun();
}

void Console::postDirectiveRun() {
    {
        std::lock_guard<std::mutex> lock(_jobsMutex);
        if (_directivesPosted)
            return;
        _directivesPosted = true;
    }
    std::weak_ptr<int> alive = _alive;
    director()->performInMainLoop([this, alive] {
        if (alive.expired())
            return;
        {
            std::lock_guard<std::mutex> lock(_jobsMutex);
            _directivesPosted = false;
        }
        runDirectives();
    });
}

bool Console::isDueLocked(const Directive& directive) {
    if (directive.after == 0)
        return true;
    const auto found = _jobs.find(directive.client);
    if (found == _jobs.end() || found->second.front().number >= directive.after)
        return true;
    // Work that cannot run now would hold this directive, and every one behind it, for
    // good: it takes effect before that work.
    Director* d = director();
    if (d->isPaused())
        return true;
    if (const auto* link = dynamic_cast<const DisplayLinkDirector*>(d); link && link->isInvalid())
        return true;
    std::lock_guard<std::mutex> clients(_clientsMutex);
    const Client* c = clientLocked(directive.client);
    return c && pendingLocked(*c) >= kReplyBacklog;
}

void Console::runDirectives() {
    // A directive's own work (end runs the queued jobs) runs no directive inside it.
    if (_runningDirectives)
        return;
    _runningDirectives = true;
    bool waiting = false;
    for (;;) {
        Directive directive;
        {
            std::lock_guard<std::mutex> lock(_jobsMutex);
            if (_directives.empty())
                break;
            if (!isDueLocked(_directives.front())) {
                waiting = true;
                break;
            }
            directive = std::move(_directives.front());
            _directives.pop_front();
        }
        directive.fn();
        // The answer ends here: the loop's next pass may purge the director.
        finishAnswer(directive.answer);
        std::lock_guard<std::mutex> lock(_clientsMutex);
        if (Client* c = clientLocked(directive.client))
            --c->queuedJobs;
    }
    _runningDirectives = false;
    if (waiting)
        postDirectiveRun();
}

void Console::queueJob(int client, std::vector<std::function<void()>> work) {
    {
        std::lock_guard<std::mutex> lock(_clientsMutex);
        if (Client* c = clientLocked(client))
            c->queuedJobs += work.size();
    }
    {
        std::lock_guard<std::mutex> lock(_jobsMutex);
        std::deque<Job>& jobs = _jobs[client];
        if (jobs.empty())
            _jobTurns.push_back(client);
        jobs.push_back(Job{client, std::move(work), _nextJob++});
        if (_jobsPosted)
            return;
        _jobsPosted = true;
    }
    postJobRun();
}

void Console::postJobRun() {
    // One run at a time through the scheduler, which runs nothing while the director is
    // paused; a run that leaves work posts the next, which comes a frame later.
    std::weak_ptr<int> alive = _alive;
    director()->getScheduler()->performFunctionInMainThread([this, alive] {
        if (alive.expired())
            return;
        runJobs(false);
        {
            std::lock_guard<std::mutex> lock(_jobsMutex);
            _jobsPosted = !_jobs.empty();
            if (!_jobsPosted)
                return;
        }
        postJobRun();
    });
}

bool Console::runJobs(bool all) {
    const bool left = runShare(all);
    // Clients held back behind that work may be read again now, not a poll later.
    const uint64_t one = 1;
    if (_wake >= 0)
        (void)!::write(_wake, &one, sizeof one);
    return left;
}

bool Console::runShare(bool all) {
    const auto start = SteadyClock::now();
    size_t ran = 0;
    size_t passed = 0;  // clients passed over in a row, whose replies wait unsent
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(_jobsMutex);
            if (_jobTurns.empty())
                return false;
            if (!all && (ran >= kJobsPerFrame || SteadyClock::now() - start >= kJobTimePerFrame ||
                         passed >= _jobTurns.size()))
                return true;
            // One piece of each client's work in turn.
            const int client = _jobTurns.front();
            _jobTurns.pop_front();
            bool backedUp = false;
            if (!all) {
                std::lock_guard<std::mutex> clients(_clientsMutex);
                const Client* c = clientLocked(client);
                backedUp = c && pendingLocked(*c) >= kReplyBacklog;
            }
            if (backedUp) {
                _jobTurns.push_back(client);
                ++passed;
                continue;
            }
            passed = 0;
            auto found = _jobs.find(client);
            job = std::move(found->second.front());
            found->second.pop_front();
            if (found->second.empty())
                _jobs.erase(found);
            else
                _jobTurns.push_back(client);
        }
        for (const auto& fn : job.work)
            fn();
        ran += job.work.size();
        {
            std::lock_guard<std::mutex> lock(_clientsMutex);
            if (Client* c = clientLocked(job.client))
                c->queuedJobs -= std::min(c->queuedJobs, job.work.size());
        }
        // A directive that waited for this work takes effect now, before later work.
        runDirectives();
        // What a pause holds waits for resume.
        if (!all && director()->isPaused())
            return true;
    }
}

void Console::registerBuiltins() {
    auto add = [this](const char* name, const char* help,
                      std::function<void(int, const std::string&)> callback) {
        _commands[name] = Command{name, help, std::move(callback)};
    };
    add("config", "Print the Configuration object", [this](int client, const std::string&) {
        reportFromMainThread(client, [] {
            return format("%s", Configuration::getInstance()->getInfo().c_str());
        });
    });
    add("debugmsg",
        "Whether or not to forward the debug messages on the console. Args: [on | off]",
        [this](int client, const std::string& args) {
            if (args == "on" || args == "off")
                _forwardLog = args == "on";
            else
                reply(client, format("Debug message is: %s\n", _forwardLog ? "on" : "off"));
        });
    add("director", "director commands, type -h or [director help] to list supported directives",
        [this](int client, const std::string& args) { commandDirector(client, args); });
    add("exit", "Close connection to the console",
        [this](int client, const std::string&) { markLeaving(client); });
    add("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
        [this](int client, const std::string& args) { commandFileUtils(client, args); });
    add("fps", "Turn on / off the FPS. Args: [on | off] ", [this](int client, const std::string& args) {
        if (args == "on" || args == "off") {
            const bool on = args == "on";
            post([on] { director()->setDisplayStats(on); });
        } else {
            reportFromMainThread(client, [] {
                return format("FPS is: %s\n", director()->isDisplayStats() ? "on" : "off");
            });
        }
    });
    add("help", "Print this message", [this](int client, const std::string&) { commandHelp(client); });
    add("projection", "Change or print the current projection. Args: [2d | 3d]",
        [this](int client, const std::string& args) { commandProjection(client, args); });
    add("resolution",
        "Change or print the window resolution. Args: [width height resolution_policy | ]",
        [this](int client, const std::string& args) { commandResolution(client, args); });
    add("scenegraph", "Print the scene graph", [this](int client, const std::string&) {
        reportFromMainThread(client, [] {
            std::string text = "\n";
            int count = 0;
            if (Scene* scene = director()->getRunningScene())
                dumpNode(scene, 0, &text, &count);
            text += format("Total Nodes: %d\n", count);
            return text;
        });
    });
    add("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
        [this](int client, const std::string& args) { commandTexture(client, args); });
    add("touch",
        "simulate touch event via console, type -h or [touch help] to list supported directives",
        [this](int client, const std::string& args) { commandTouch(client, args); });
    // Handled before the table lookup; listed for help.
    add("upload", "upload file. Args: [filename base64_encoded_data]", nullptr);
    add("version", "print version string ",
        [this](int client, const std::string&) { reply(client, format("%s\n", "stage 3.2")); });
}

void Console::commandHelp(int client) {
    replyFixed(client, "\nAvailable commands:\n");
    std::lock_guard<std::mutex> lock(_commandsMutex);
    for (const auto& [name, command] : _commands) {
        reply(client, format("\t%s", name.c_str()));
        const int tabs = 3 - static_cast<int>(name.size() / 8);
        for (int i = 0; i < tabs; ++i)
            reply(client, "\t");
        reply(client, format("%s\n", command.help.c_str()));
    }
}

void Console::commandDirector(int client, const std::string& args) {
    if (args == "help" || args == "-h") {
        const char* help =
            "available director directives:\n\tpause, pause all scheduled timers, the draw rate "
            "will be 4 FPS to reduce CPU consumption\n\tend, exit this app.\n\tresume, resume all "
            "scheduled timers\n\tstop, Stops the animation. Nothing will be drawn.\n\tstart, "
            "Restart the animation again, Call this function only if [director stop] was called "
            "earlier\n";
        reply(client, help);
    } else if (args == "pause") {
        postDirective([] { director()->pause(); }, true);
    } else if (args == "resume") {
        postDirective([] { director()->resume(); }, false);
    } else if (args == "stop") {
        postDirective([] { director()->stopAnimation(); }, true);
    } else if (args == "start") {
        postDirective([] { director()->startAnimation(); }, false);
    } else if (args == "end") {
        // The main-thread work of earlier commands runs first, so their answers go out
        // before the game ends (the console sends what is due as it stops).
        postDirective([this] {
            runJobs(true);
            director()->end();
        }, false);
    }
}

void Console::commandFileUtils(int client, const std::string& args) {
    if (args == "flush") {
        post([] {
            if (FileUtils* files = FileUtils::getInstance())
                files->purgeCachedEntries();
        });
    } else if (args.empty()) {
        reportFromMainThread(client, fileUtilsReport);
    } else {
        reply(client, format(kUnsupportedFlush, args.c_str()));
    }
}

void Console::commandTexture(int client, const std::string& args) {
    if (args == "flush") {
        post([] {
            if (TextureCache* cache = director()->getTextureCache())
                cache->removeAllTextures();
        });
    } else if (args.empty()) {
        reportFromMainThread(client, [] {
            TextureCache* cache = director()->getTextureCache();
            const std::string info = cache ? cache->getCachedTextureInfo() : std::string();
            return format("%s", info.c_str());
        });
    } else {
        reply(client, format(kUnsupportedFlush, args.c_str()));
    }
}

void Console::commandProjection(int client, const std::string& args) {
    if (args == "2d" || args == "3d") {
        const auto projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        post([projection] { director()->setProjection(projection); });
    } else if (!args.empty()) {
        reply(client, format("Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n",
                         args.c_str()));
    } else {
        reportFromMainThread(client, [] {
            return format("Current projection: %s\n", projectionName(director()->getProjection()));
        });
    }
}

void Console::commandResolution(int client, const std::string& args) {
    if (args.empty()) {
        reportFromMainThread(client, resolutionReport);
        return;
    }
    int width = 0, height = 0, policy = 0;
    std::sscanf(args.c_str(), "%d %d %d", &width, &height, &policy);
    // Sizes the view could not use and policies it does not know change nothing.
    if (width <= 0 || height <= 0 || policy < 0 ||
        policy > static_cast<int>(ResolutionPolicy::UNKNOWN))
        return;
    post([width, height, policy] {
        if (GLView* view = director()->getOpenGLView())
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
    });
}

void Console::commandTouch(int client, const std::string& args) {
    const std::vector<std::string> words = split(args);
    if (args == "help" || args == "-h") {
        const char* help =
            "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 "
            "x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
        reply(client, help);
        return;
    }
    if (words.empty() || (words[0] != "tap" && words[0] != "swipe"))
        return;
    const bool tap = words[0] == "tap";
    bool valid = words.size() == (tap ? 3u : 5u);
    for (size_t i = 1; valid && i < words.size(); ++i)
        valid = isFloat(words[i]);
    if (!valid) {
        const char* message = "touch: invalid arguments.\n";
        reply(client, message);
        return;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    _touchId = std::rand();
    const intptr_t id = _touchId;
    enum Phase { Begin, Move, End };
    auto touch = [id](Phase phase, float x, float y) {
        GLView* view = director()->getOpenGLView();
        if (!view)
            return;
        intptr_t ids[1] = {id};
        float xs[1] = {x};
        float ys[1] = {y};
        if (phase == Begin)
            view->handleTouchesBegin(1, ids, xs, ys);
        else if (phase == Move)
            view->handleTouchesMove(1, ids, xs, ys);
        else
            view->handleTouchesEnd(1, ids, xs, ys);
    };
    const float x1 = static_cast<float>(utils::atof(words[1].c_str()));
    const float y1 = static_cast<float>(utils::atof(words[2].c_str()));
    if (tap) {
        post([touch, x1, y1] {
            touch(Begin, x1, y1);
            touch(End, x1, y1);
        });
        return;
    }
    const float x2 = static_cast<float>(utils::atof(words[3].c_str()));
    const float y2 = static_cast<float>(utils::atof(words[4].c_str()));
    float dx = std::abs(x1 - x2);
    float dy = std::abs(y1 - y2);
    // One move per point of distance: a client could otherwise queue billions of moves,
    // or loop for ever on an infinite distance.
    if (!(std::max(dx, dy) <= kMaxSwipeMoves)) {
        const char* message = "touch: invalid arguments.\n";
        reply(client, message);
        return;
    }
    post([touch, x1, y1] { touch(Begin, x1, y1); });
    float x = x1, y = y1;
    const float stepX = x1 < x2 ? 1.0f : -1.0f;
    const float stepY = y1 < y2 ? 1.0f : -1.0f;
    if (dx > dy) {
        const float slope = dy / dx;
        while (dx > 1) {
            x += stepX;
            y += stepY * slope;
            dx -= 1;
            post([touch, x, y] { touch(Move, x, y); });
        }
    } else {
        const float slope = dy > 0 ? dx / dy : 0;
        while (dy > 1) {
            y += stepY;
            x += stepX * slope;
            dy -= 1;
            post([touch, x, y] { touch(Move, x, y); });
        }
    }
    post([touch, x2, y2] { touch(End, x2, y2); });
}

}  // namespace stage
