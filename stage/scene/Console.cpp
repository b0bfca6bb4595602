#include "stage/scene/Console.h"

#include <unistd.h>
#include <utility>

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/ConsoleWire.h"

namespace stage {

namespace {

constexpr const char* kUnknownCommand = "Unknown command. Type 'help' for options\n";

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

}  // namespace

thread_local Console::Line* Console::t_line = nullptr;
thread_local const Console::Answering* Console::t_answering = nullptr;

Console::Console()
    : _queue(_replies, [this] { _server.wake(); }),
      _reader(_replies, [this](int client, const std::string& line) { runLine(client, line); }),
      _server(_replies, _reader),
      _builtins(*this) {
    _builtins.registerAll();
}

Console::~Console() {
    stop();
}

bool Console::listenOnTCP(int port, bool anyAddress) {
    // Refused before a socket is opened: the log would name a port nobody listens on.
    if (isRunning()) {
        stage::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    const int fd = ConsoleServer::openListeningSocket(port, anyAddress);
    if (fd < 0)
        return false;
    if (listenOnFileDescriptor(fd))
        return true;
    ::close(fd);  // started meanwhile from another thread
    return false;
}

bool Console::listenOnFileDescriptor(int fd) {
    if (!_server.claim()) {
        stage::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    // The writable folder is taken when the console starts rather than when the director
    // builds it, so that merely building a director creates no folder.
    FileUtils* files = FileUtils::getInstance();
    _reader.setWritablePath(files ? files->getWritablePath() : std::string());
    _server.start(fd);
    return true;
}

void Console::stop() {
    _server.stop();
}

void Console::addCommand(const Command& command) {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[command.name] = command;
}

void Console::send(int client, const std::string& text) {
    const Answering* answering = t_answering;
    if (answering && answering->console == this && answering->answer.client == client)
        _replies.answer(answering->answer, text);
    else
        reply(client, text);
}

void Console::log(const char* line) {
    _replies.queueLog(line);
}

void Console::setStallLimit(std::chrono::milliseconds limit) {
    _server.setStallLimit(limit);
}

bool Console::parseCommand(int fd) {
    bool handDriven = false;
    ConsoleSession* client = _replies.sessionFor(fd, &handDriven);
    const bool keep = _reader.receive(*client);
    // A session is kept only while it holds part of a line or an upload, so that a later
    // socket given the same number starts afresh.
    if (handDriven && (!keep || (client->input.empty() && client->stage == ConsoleSession::Stage::Command)))
        _replies.dropSession(*client);
    return keep;
}

void Console::runLine(int client, const std::string& text) {
    Line line{this, client, ConsoleReplies::Answer{}, false, false, {}};
    {
        // The callback's replies and posts belong to this line.
        const ScopedSetting<Line> running(t_line, &line);
        const std::vector<std::string> words = ConsoleWire::words(text);
        Command command;
        bool found = false;
        if (!words.empty()) {
            std::lock_guard<std::mutex> lock(_commandsMutex);
            auto it = _commands.find(ConsoleWire::trim(words[0]));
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
                args += ConsoleWire::trim(words[i]);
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
    // order. A directive ends its answer itself.
    if (line.posted && !line.control) {
        line.work.push_back([this, answer = line.answer] { _replies.finishAnswer(answer); });
        _queue.queueJob(client, std::move(line.work));
    } else if (!line.posted) {
        replyPrompt(client);
    }
}

void Console::reply(int client, const std::string& bytes) {
    // A line that has posted work answers in its place among the client's replies.
    if (t_line && t_line->console == this && t_line->client == client && t_line->posted) {
        _replies.answer(t_line->answer, bytes);
        return;
    }
    _replies.reply(client, bytes);
}

void Console::replyFixed(int client, const char* message) {
    reply(client, ConsoleWire::withZero(message));
}

void Console::replyPrompt(int client) {
    replyFixed(client, ConsoleWire::kPrompt);
}

ConsoleReplies::Answer Console::openAnswer(Line& line) {
    if (line.posted)
        return line.answer;
    line.posted = true;
    line.answer = _replies.openAnswer(line.client);
    return line.answer;
}

void Console::reportFromMainThread(int client, std::string (*report)()) {
    post([this, client, report] { send(client, report()); });
}

std::function<void()> Console::answering(const ConsoleReplies::Answer& answer, std::function<void()> fn) {
    return [this, answer, fn = std::move(fn)] {
        // What fn sends its client is the answer.
        const Answering running{this, answer};
        const ScopedSetting<const Answering> scope(t_answering, &running);
        fn();
    };
}

void Console::post(std::function<void()> fn) {
    if (t_line && t_line->console == this) {
        const ConsoleReplies::Answer answer = openAnswer(*t_line);
        t_line->work.push_back(answering(answer, std::move(fn)));
        return;
    }
    std::vector<std::function<void()>> work;
    work.push_back(std::move(fn));
    _queue.queueJob(0, std::move(work));
}

void Console::postDirective(std::function<void()> fn, bool afterEarlierWork) {
    ConsoleReplies::Answer answer;
    int client = 0;
    if (t_line && t_line->console == this) {
        answer = openAnswer(*t_line);
        t_line->control = true;
        client = t_line->client;
    }
    _queue.queueDirective(client, answer, answering(answer, std::move(fn)), afterEarlierWork);
}

}  // namespace stage
