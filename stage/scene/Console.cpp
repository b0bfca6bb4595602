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
#include <netdb.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "stage/foundation/Base64.h"
#include "stage/foundation/Configuration.h"
#include "stage/scene/Director.h"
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

// Sends every byte; a reset peer is an error, never a signal.
void sendAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// Fixed messages go out with their terminating zero byte.
void sendFixed(int fd, const char* message) {
    sendAll(fd, message, std::strlen(message) + 1);
}

void sendPrompt(int fd) {
    sendFixed(fd, kPrompt);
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

void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
void sendFormatted(int fd, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    sendAll(fd, text.data(), text.size());
}

// One byte at a time into buffer, at most maxLength bytes, stopping after a newline.
// Returns the bytes read (a closed connection ends the read early) or -1 on an error;
// *newline tells whether a newline ended it.
ssize_t readBytes(int fd, char* buffer, size_t maxLength, bool* newline) {
    *newline = false;
    size_t count = 0;
    while (count < maxLength) {
        char c;
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        buffer[count++] = c;
        if (c == '\n') {
            *newline = true;
            break;
        }
    }
    return static_cast<ssize_t>(count);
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

Console::Console() {
    registerBuiltins();
}

Console::~Console() {
    stop();
}

bool Console::listenOnTCP(int port, bool anyAddress) {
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

    char text[INET6_ADDRSTRLEN] = "";
    const void* raw = bound->ai_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(bound->ai_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(bound->ai_addr)->sin6_addr);
    if (::inet_ntop(bound->ai_family, raw, text, sizeof text))
        stage::log("Console: listening on  %s : %d", text, port);
    else
        std::perror("inet_ntop");
    ::freeaddrinfo(addresses);
    return listenOnFileDescriptor(listenfd);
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

void Console::log(const char* line) {
    if (!_forwardLog || !line)
        return;
    std::lock_guard<std::mutex> lock(_logQueueMutex);
    _logQueue.emplace_back(line);
}

void Console::loop() {
    fd_set readSet;
    FD_ZERO(&readSet);
    FD_SET(_listenSocket, &readSet);
    _maxSocket = _listenSocket;

    while (!_endRequested) {
        fd_set copy = readSet;
        timeval timeout{0, 16000};
        const int ready = ::select(_maxSocket + 1, &copy, nullptr, nullptr, &timeout);
        if (ready == -1) {
            if (errno != EINTR)
                log("Abnormal error in select()\n");
        } else if (ready > 0) {
            int handled = 0;
            if (FD_ISSET(_listenSocket, &copy)) {
                const int fd = ::accept(_listenSocket, nullptr, nullptr);
                if (fd >= 0 && fd < FD_SETSIZE) {
                    FD_SET(fd, &readSet);
                    addClient(fd);
                    if (fd > _maxSocket)
                        _maxSocket = fd;
                    sendPrompt(fd);
                } else if (fd >= 0) {
                    ::close(fd);  // beyond what select can watch
                }
                ++handled;
            }
            // A snapshot: commands (exit) may take clients out while we walk.
            std::vector<Client> clients;
            {
                std::lock_guard<std::mutex> lock(_clientsMutex);
                clients = _clients;
            }
            for (const Client& client : clients) {
                if (handled >= ready)
                    break;
                if (!FD_ISSET(client.fd, &copy))
                    continue;
                ++handled;
                int waiting = 0;
                const bool alive = ::ioctl(client.fd, FIONREAD, &waiting) == 0 && waiting > 0;
                if (!alive || !parseCommand(client.fd)) {
                    FD_CLR(client.fd, &readSet);
                    removeClient(client.fd);
                }
            }
            // Clients that left through a command.
            std::lock_guard<std::mutex> lock(_clientsMutex);
            for (const Client& client : clients) {
                bool present = false;
                for (const Client& c : _clients)
                    present = present || c.fd == client.fd;
                if (!present)
                    FD_CLR(client.fd, &readSet);
            }
        }
        flushLogQueue();
    }

    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const Client& client : _clients)
        ::close(client.fd);
    _clients.clear();
    ::close(_listenSocket);
    _listenSocket = -1;
    _running = false;
}

void Console::addClient(int fd) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    _clients.push_back(Client{fd, _nextGeneration++});
}

void Console::removeClient(int fd) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (auto it = _clients.begin(); it != _clients.end(); ++it) {
        if (it->fd == fd) {
            ::close(fd);
            _clients.erase(it);
            return;
        }
    }
}

void Console::flushLogQueue() {
    std::lock_guard<std::mutex> logLock(_logQueueMutex);
    if (_logQueue.empty())
        return;
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const std::string& line : _logQueue)
        for (const Client& client : _clients)
            sendAll(client.fd, line.data(), line.size());
    _logQueue.clear();
}

Console::Client Console::clientFor(int fd) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const Client& client : _clients)
        if (client.fd == fd)
            return client;
    return Client{fd, 0};  // not a client (a command called by hand): replies are dropped
}

void Console::replyLater(const Client& client, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(_clientsMutex);
    for (const Client& c : _clients) {
        if (c.fd == client.fd && c.generation == client.generation) {
            sendAll(c.fd, bytes.data(), bytes.size());
            return;
        }
    }
}

void Console::reportFromMainThread(int fd, std::string (*report)()) {
    const Client client = clientFor(fd);
    post([this, client, report] { replyLater(client, report() + std::string(kPrompt, 3)); });
}

void Console::post(std::function<void()> fn) {
    director()->getScheduler()->performFunctionInMainThread(fn);
}

bool Console::parseCommand(int fd) {
    char buffer[512];
    bool newline = false;
    ssize_t n = readBytes(fd, buffer, 6, &newline);
    if (n < 0)
        return false;
    if (n == 6 && std::strncmp(buffer, "upload", 6) == 0) {
        char c = 0;
        bool nl = false;
        if (readBytes(fd, &c, 1, &nl) == 1 && c == ' ')
            commandUpload(fd);
        else
            sendFixed(fd, "upload: invalid args! Type 'help' for options\n");
        sendPrompt(fd);
        return true;
    }
    std::string line;
    if (newline) {
        line.assign(buffer, static_cast<size_t>(n - 1));
    } else {
        const ssize_t more = readBytes(fd, buffer + n, 506, &newline);
        if (more < 0) {
            sendPrompt(fd);
            sendFixed(fd, "Unknown error!\n");
            return false;
        }
        line.assign(buffer, static_cast<size_t>(n + more));
    }

    const std::vector<std::string> words = split(line);
    if (words.empty()) {
        sendFixed(fd, kUnknownCommand);
        sendPrompt(fd);
        return true;
    }
    Command command;
    bool found = false;
    {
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
        if (command.callback)
            command.callback(fd, args);
    } else if (line != "\r") {
        sendFixed(fd, kUnknownCommand);
    }
    sendPrompt(fd);
    return true;
}

void Console::commandUpload(int fd) {
    std::string name;
    for (;;) {
        char c = 0;
        bool nl = false;
        if (name.size() >= 511 || readBytes(fd, &c, 1, &nl) != 1 || c == ' ')
            break;
        if (isForbiddenInName(c)) {
            sendFixed(fd, "upload: invalid file name!\n");
            return;
        }
        name += c;
    }
    const std::string path = _writablePath + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        sendFixed(fd, "can't create file!\n");
        return;
    }
    for (;;) {
        char group[4] = {'=', '=', '=', '='};
        bool nl = false;
        if (readBytes(fd, group, 4, &nl) != 4 || nl)
            break;
        unsigned char* decoded = nullptr;
        const int length =
            base64Decode(reinterpret_cast<const unsigned char*>(group), 4, &decoded);
        if (decoded && length > 0)
            std::fwrite(decoded, 1, static_cast<size_t>(length), file);
        std::free(decoded);
    }
    std::fclose(file);
}

void Console::registerBuiltins() {
    auto add = [this](const char* name, const char* help,
                      std::function<void(int, const std::string&)> callback) {
        _commands[name] = Command{name, help, std::move(callback)};
    };
    add("config", "Print the Configuration object", [this](int fd, const std::string&) {
        reportFromMainThread(fd, [] {
            return format("%s", Configuration::getInstance()->getInfo().c_str());
        });
    });
    add("debugmsg",
        "Whether or not to forward the debug messages on the console. Args: [on | off]",
        [this](int fd, const std::string& args) {
            if (args == "on" || args == "off")
                _forwardLog = args == "on";
            else
                sendFormatted(fd, "Debug message is: %s\n", _forwardLog ? "on" : "off");
        });
    add("director", "director commands, type -h or [director help] to list supported directives",
        [this](int fd, const std::string& args) { commandDirector(fd, args); });
    add("exit", "Close connection to the console",
        [this](int fd, const std::string&) { removeClient(fd); });
    add("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
        [this](int fd, const std::string& args) { commandFileUtils(fd, args); });
    add("fps", "Turn on / off the FPS. Args: [on | off] ", [this](int fd, const std::string& args) {
        if (args == "on" || args == "off") {
            const bool on = args == "on";
            post([on] { director()->setDisplayStats(on); });
        } else {
            sendFormatted(fd, "FPS is: %s\n", director()->isDisplayStats() ? "on" : "off");
        }
    });
    add("help", "Print this message", [this](int fd, const std::string&) { commandHelp(fd); });
    add("projection", "Change or print the current projection. Args: [2d | 3d]",
        [this](int fd, const std::string& args) { commandProjection(fd, args); });
    add("resolution",
        "Change or print the window resolution. Args: [width height resolution_policy | ]",
        [this](int fd, const std::string& args) { commandResolution(fd, args); });
    add("scenegraph", "Print the scene graph", [this](int fd, const std::string&) {
        reportFromMainThread(fd, [] {
            std::string text = "\n";
            int count = 0;
            if (Scene* scene = director()->getRunningScene())
                dumpNode(scene, 0, &text, &count);
            text += format("Total Nodes: %d\n", count);
            return text;
        });
    });
    add("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
        [this](int fd, const std::string& args) { commandTexture(fd, args); });
    add("touch",
        "simulate touch event via console, type -h or [touch help] to list supported directives",
        [this](int fd, const std::string& args) { commandTouch(fd, args); });
    // Handled before the table lookup; listed for help.
    add("upload", "upload file. Args: [filename base64_encoded_data]", nullptr);
    add("version", "print version string ",
        [](int fd, const std::string&) { sendFormatted(fd, "%s\n", "stage 3.2"); });
}

void Console::commandHelp(int fd) {
    sendFixed(fd, "\nAvailable commands:\n");
    std::lock_guard<std::mutex> lock(_commandsMutex);
    for (const auto& [name, command] : _commands) {
        sendFormatted(fd, "\t%s", name.c_str());
        const int tabs = 3 - static_cast<int>(name.size() / 8);
        for (int i = 0; i < tabs; ++i)
            sendAll(fd, "\t", 1);
        sendFormatted(fd, "%s\n", command.help.c_str());
    }
}

void Console::commandDirector(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        const char* help =
            "available director directives:\n\tpause, pause all scheduled timers, the draw rate "
            "will be 4 FPS to reduce CPU consumption\n\tend, exit this app.\n\tresume, resume all "
            "scheduled timers\n\tstop, Stops the animation. Nothing will be drawn.\n\tstart, "
            "Restart the animation again, Call this function only if [director stop] was called "
            "earlier\n";
        sendAll(fd, help, std::strlen(help));
    } else if (args == "pause") {
        post([] { director()->pause(); });
    } else if (args == "resume") {
        director()->resume();
    } else if (args == "stop") {
        post([] { director()->stopAnimation(); });
    } else if (args == "start") {
        director()->startAnimation();
    } else if (args == "end") {
        director()->end();
    }
}

void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        if (FileUtils* files = FileUtils::getInstance())
            files->purgeCachedEntries();
    } else if (args.empty()) {
        reportFromMainThread(fd, fileUtilsReport);
    } else {
        sendFormatted(fd, kUnsupportedFlush, args.c_str());
    }
}

void Console::commandTexture(int fd, const std::string& args) {
    if (args == "flush") {
        post([] {
            if (TextureCache* cache = director()->getTextureCache())
                cache->removeAllTextures();
        });
    } else if (args.empty()) {
        reportFromMainThread(fd, [] {
            TextureCache* cache = director()->getTextureCache();
            const std::string info = cache ? cache->getCachedTextureInfo() : std::string();
            return format("%s", info.c_str());
        });
    } else {
        sendFormatted(fd, kUnsupportedFlush, args.c_str());
    }
}

void Console::commandProjection(int fd, const std::string& args) {
    if (args == "2d" || args == "3d") {
        const auto projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        post([projection] { director()->setProjection(projection); });
    } else if (!args.empty()) {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n",
                      args.c_str());
    } else {
        sendFormatted(fd, "Current projection: %s\n", projectionName(director()->getProjection()));
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    if (args.empty()) {
        const std::string report = resolutionReport();
        sendAll(fd, report.data(), report.size());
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

void Console::commandTouch(int fd, const std::string& args) {
    const std::vector<std::string> words = split(args);
    if (args == "help" || args == "-h") {
        const char* help =
            "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 "
            "x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
        sendAll(fd, help, std::strlen(help));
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
        sendAll(fd, message, std::strlen(message));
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
        sendAll(fd, message, std::strlen(message));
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
