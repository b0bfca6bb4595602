#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "stage/foundation/Configuration.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Director.h"
#include "stage/scene/DisplayLinkDirector.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/Touch.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Console.h"
#include "support/ConsoleClient.h"
#include "support/DirectorHarness.h"
#include "support/HangGuard.h"
#include "support/Patience.h"
#include "support/QuietStdout.h"
#include "support/TempDir.h"
#include "support/TextCount.h"

namespace stage {
namespace {

using namespace std::chrono_literals;

const std::string& kPrompt = test::kConsolePrompt;
using test::listenOnLoopback;

// A fixed message as the console sends it: with its terminating zero byte.
std::string fixed(const char* text) {
    return std::string(text) + '\0';
}

// Runs the functions the console has posted to the main thread so far. Two frames: the
// first one after a change of scene or view may pass without time.
void runPosted() {
    test::DirectorHarness::frame();
    test::DirectorHarness::frame();
}

// A terminal whose reads run the director's frames (unless told not to).
class Client : public test::ConsoleClient {
public:
    explicit Client(int port) : ConsoleClient(port, [] { test::DirectorHarness::frame(); }) {}
};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

using stage::test::countOf;

// Nothing more is on its way to the client: once everything posted so far has run, a
// following command's reply comes first.
void expectNothingMore(Client& client, const std::string& after = "") {
    runPosted();
    EXPECT_EQ(client.exchange("version\n", 13), "stage 3.2\n" + kPrompt) << after;
}

using test::HangGuard;

// Log lines of every thread (the console thread reports the clients it drops).
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        setLogForwarder(&LogCapture::record);
    }
    ~LogCapture() { setLogForwarder(nullptr); }
    // How many lines contain the text.
    static size_t count(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex());
        size_t n = 0;
        for (const std::string& line : lines())
            n += line.find(text) != std::string::npos;
        return n;
    }
    // The first line that contains the text, or "".
    static std::string find(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex());
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                return line;
        return "";
    }

private:
    static void record(const char* line) {
        std::lock_guard<std::mutex> lock(mutex());
        lines().push_back(line);
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
};

class ConsoleTest : public test::WindowedDirectorTest {
protected:
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        FileUtilsLinux::setWritableFolder(writable.path());
        FileUtils::destroyInstance();
        console = new Console();
        const int fd = listenOnLoopback(&port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    }
    void TearDown() override {
        if (console)
            console->release();
        FileUtils::destroyInstance();
        FileUtilsLinux::setWritableFolder("");
    }

    // Game commands answered on the main thread, as scripts add them: ping answers
    // "pong ARGS", twice answers in two pieces, quiet answers nothing.
    void addGameCommands() {
        auto add = [this](const char* name, std::function<void(int, const std::string&)> answer) {
            Console::Command command;
            command.name = name;
            command.onMainThread = true;
            command.callback = [this, answer](int fd, const std::string& args) {
                ++gameCalls;
                answer(fd, args);
            };
            console->addCommand(command);
        };
        add("ping", [this](int fd, const std::string& args) { console->send(fd, "pong " + args + "\n"); });
        add("twice", [this](int fd, const std::string&) {
            console->send(fd, "one\n");
            console->send(fd, "two\n");
        });
        add("quiet", [](int, const std::string&) {});
    }

    // A connected client that has read its first prompt.
    std::unique_ptr<Client> connect() {
        auto client = std::make_unique<Client>(port);
        EXPECT_TRUE(client->connected());
        EXPECT_EQ(client->read(3), kPrompt);
        return client;
    }

    test::TempDir writable;
    Console* console = nullptr;
    int port = 0;
    int gameCalls = 0;  // calls of the game commands, all on the main thread
};

TEST_F(ConsoleTest, RepliesOfTheConsoleThreadCommands) {
    auto client = connect();
    struct Case {
        const char* line;
        std::string reply;
    };
    const Case cases[] = {
        {"version\n", "stage 3.2\n" + kPrompt},
        {"debugmsg\n", "Debug message is: off\n" + kPrompt},
        {"debugmsg on\n", kPrompt},
        {"debugmsg x\n", "Debug message is: on\n" + kPrompt},
        {"nosuch\n", fixed("Unknown command. Type 'help' for options\n") + kPrompt},
        {"\n", fixed("Unknown command. Type 'help' for options\n") + kPrompt},
        {"\r\n", kPrompt},
        {"projection\n", "Current projection: 3d\n" + kPrompt},
        {"projection 4d\n",
         "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n" + kPrompt},
        {"fileutils bad\n",
         "Unsupported argument: 'bad'. Supported arguments: 'flush' or nothing" + kPrompt},
        {"texture bad\n",
         "Unsupported argument: 'bad'. Supported arguments: 'flush' or nothing" + kPrompt},
        {"fps\n", "FPS is: off\n" + kPrompt},
        {"touch tap 10\n", "touch: invalid arguments.\n" + kPrompt},
        {"touch tap 10 x\n", "touch: invalid arguments.\n" + kPrompt},
        {"touch swipe 1 2 3\n", "touch: invalid arguments.\n" + kPrompt},
        // Endless or huge swipes are refused rather than queued.
        {"touch swipe 0 0 inf 0\n", "touch: invalid arguments.\n" + kPrompt},
        {"touch swipe 0 0 1e9 0\n", "touch: invalid arguments.\n" + kPrompt},
        {"touch tap nan 1\n", "touch: invalid arguments.\n" + kPrompt},
        {"touch what\n", kPrompt},
        {"touch -h\n",
         "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 x2 "
         "y2: simulate touch swipe from (x1,y1) to (x2,y2).\n" + kPrompt},
        {"director help\n",
         "available director directives:\n\tpause, pause all scheduled timers, the draw rate will "
         "be 4 FPS to reduce CPU consumption\n\tend, exit this app.\n\tresume, resume all "
         "scheduled timers\n\tstop, Stops the animation. Nothing will be drawn.\n\tstart, Restart "
         "the animation again, Call this function only if [director stop] was called earlier\n" +
             kPrompt},
        {"upload\n", fixed("upload: invalid args! Type 'help' for options\n") + kPrompt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client->exchange(c.line, c.reply.size()), c.reply) << c.line;
        expectNothingMore(*client, c.line);
    }
}

TEST_F(ConsoleTest, HelpListsEveryCommandInNameOrderWithTabs) {
    auto client = connect();
    client->send("help\n");
    // The list ends with the prompt, which nothing before it contains.
    const std::string reply =
        client->readUntil([](const std::string& bytes) { return endsWith(bytes, kPrompt); });
    const std::string head = fixed("\nAvailable commands:\n");
    ASSERT_EQ(reply.substr(0, head.size()), head);
    EXPECT_NE(reply.find("\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"),
              std::string::npos);
    EXPECT_NE(reply.find("\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"), std::string::npos);
    std::vector<std::string> names;
    std::istringstream lines(reply.substr(head.size()));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '\t')
            names.push_back(line.substr(1, line.find('\t', 1) - 1));
    const std::vector<std::string> expected = {"config",     "debugmsg", "director",   "exit",
                                               "fileutils",  "fps",      "help",       "projection",
                                               "resolution", "scenegraph", "texture",  "touch",
                                               "upload",     "version"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(reply.substr(reply.size() - 3), kPrompt);
    expectNothingMore(*client);
}

// A command answered on the main thread sends its answer, then one prompt.
TEST_F(ConsoleTest, MainThreadCommandsAnswerThenPrompt) {
    addGameCommands();
    test::DirectorHarness::runAndEnter(Scene::create());
    auto client = connect();
    const std::string scene = Director::getInstance()->getRunningScene()->getDescription();
    struct Case {
        const char* line;
        std::string reply;
    };
    const Case cases[] = {
        {"config\n", Configuration::getInstance()->getInfo() + kPrompt},
        {"scenegraph\n", "\n " + scene + "\nTotal Nodes: 1\n" + kPrompt},
        {"texture\n", Director::getInstance()->getTextureCache()->getCachedTextureInfo() + kPrompt},
        {"ping hello there\n", "pong hello there\n" + kPrompt},
        {"twice\n", "one\ntwo\n" + kPrompt},
        {"quiet\n", kPrompt},
        // Changes with no answer: the prompt once they are made.
        {"fps off\n", kPrompt},
        {"texture flush\n", kPrompt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client->exchange(c.line, c.reply.size()), c.reply) << c.line;
        expectNothingMore(*client, c.line);
    }
    // A report whose text the test does not rebuild: one prompt, at its end.
    client->send("fileutils\n");
    const std::string report =
        client->readUntil([](const std::string& bytes) { return endsWith(bytes, kPrompt); });
    EXPECT_EQ(report.rfind("\nSearch Paths:\n", 0), 0u) << report;
    EXPECT_EQ(report.find(kPrompt), report.size() - kPrompt.size()) << report;
    expectNothingMore(*client, "fileutils");
}

// Replies come in the order of the commands: one answered at once waits behind an
// earlier one the main thread has still to answer.
TEST_F(ConsoleTest, RepliesKeepTheOrderOfTheCommands) {
    addGameCommands();
    auto client = connect();
    const std::string replies = "pong a\n" + kPrompt + "stage 3.2\n" + kPrompt + kPrompt +
                                "Debug message is: off\n" + kPrompt + "one\ntwo\n" + kPrompt;
    EXPECT_EQ(client->exchange("ping a\nversion\nquiet\ndebugmsg\ntwice\n", replies.size()), replies);
    expectNothingMore(*client);
}

// While the director is paused the main thread runs no posted work: a game's command and
// the replies behind it wait for director resume.
TEST_F(ConsoleTest, DirectorPauseHoldsMainThreadCommandsUntilResume) {
    addGameCommands();
    auto client = connect();
    EXPECT_EQ(client->exchange("director pause\n", 3), kPrompt);
    EXPECT_TRUE(Director::getInstance()->isPaused());  // made before its prompt went out
    client->send("ping held\nversion\n");
    // The console has read those lines once another client sent later gets its answer.
    auto other = connect();
    EXPECT_EQ(other->exchange("version\n", 13), "stage 3.2\n" + kPrompt);
    runPosted();
    EXPECT_EQ(gameCalls, 0);
    const std::string replies = "pong held\n" + kPrompt + "stage 3.2\n" + kPrompt + kPrompt;
    EXPECT_EQ(client->exchange("director resume\n", replies.size()), replies);
    EXPECT_FALSE(Director::getInstance()->isPaused());
    EXPECT_EQ(gameCalls, 1);
    expectNothingMore(*client);
}

// A client that stops sending still gets the answers the main thread owes it, then the
// console closes the connection.
TEST_F(ConsoleTest, ClientThatStopsSendingGetsItsMainThreadAnswers) {
    addGameCommands();
    auto client = connect();
    client->send("ping bye\nversion\n");
    client->shutdownSending();
    const Client::Ending ending = client->readUntilClosed();
    EXPECT_TRUE(ending.closed);
    EXPECT_EQ(ending.bytes, "pong bye\n" + kPrompt + "stage 3.2\n" + kPrompt);
}

TEST_F(ConsoleTest, CommandsChangeTheDirectorOnTheMainThread) {
    auto client = connect();
    // Each command's prompt goes out once its change is made.
    EXPECT_EQ(client->exchange("fps on\r\n", 3), kPrompt);
    EXPECT_TRUE(Director::getInstance()->isDisplayStats());
    EXPECT_EQ(client->exchange("projection 2d\n", 3), kPrompt);
    EXPECT_EQ(Director::getInstance()->getProjection(), Director::Projection::_2D);
    EXPECT_EQ(client->exchange("resolution 240 160 2\n", 3), kPrompt);
    GLView* view = Director::getInstance()->getOpenGLView();
    EXPECT_EQ(view->getDesignResolutionSize().width, 240);
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    // Unusable sizes and unknown policies change nothing.
    for (const char* line : {"resolution -5 10 1\n", "resolution 100 100 99\n", "resolution x\n"}) {
        EXPECT_EQ(client->exchange(line, 3), kPrompt);
        runPosted();
        EXPECT_EQ(view->getDesignResolutionSize().width, 240) << line;
    }
    const Size win = Director::getInstance()->getWinSize();
    char report[512];
    std::snprintf(report, sizeof report,
                  "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t240 x 160 (design "
                  "resolution)\nResolution Policy: 2\nVisible Rect:\n\torigin: %d x %d\n\tsize: "
                  "%d x %d\n",
                  int(win.width), int(win.height), int(win.width), int(win.height),
                  int(view->getVisibleOrigin().x), int(view->getVisibleOrigin().y),
                  int(view->getVisibleSize().width), int(view->getVisibleSize().height));
    EXPECT_EQ(client->exchange("resolution\n", std::strlen(report) + 3), report + kPrompt);
}

TEST_F(ConsoleTest, TouchesReachListeners) {
    std::vector<std::string> seen;
    std::vector<intptr_t> ids;
    auto* listener = EventListenerTouchOneByOne::create();
    auto record = [&](const char* what, Touch* touch) {
        const Vec2 p = touch->getLocationInView();
        char text[64];
        std::snprintf(text, sizeof text, "%s %g,%g", what, p.x, p.y);
        seen.push_back(text);
        ids.push_back(touch->getID());
    };
    listener->onTouchBegan = [&](Touch* t, Event*) { record("began", t); return true; };
    listener->onTouchMoved = [&](Touch* t, Event*) { record("moved", t); };
    listener->onTouchEnded = [&](Touch* t, Event*) { record("ended", t); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);

    auto client = connect();
    // The prompt goes out once the touches have reached the listener.
    EXPECT_EQ(client->exchange("touch tap 10 20\n", 3), kPrompt);
    EXPECT_EQ(seen, (std::vector<std::string>{"began 10,20", "ended 10,20"}));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]);

    seen.clear();
    EXPECT_EQ(client->exchange("touch swipe 0 0 10 5\n", 3), kPrompt);
    std::vector<std::string> expected = {"began 0,0"};
    for (int i = 1; i <= 9; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "moved %g,%g", float(i), 0.5f * i);
        expected.push_back(text);
    }
    expected.push_back("ended 10,5");
    EXPECT_EQ(seen, expected);
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ConsoleTest, UploadWritesDecodedBytesIntoTheWritableFolder) {
    auto client = connect();
    EXPECT_EQ(client->exchange("upload a.txt QUJD\n", 3), kPrompt);
    EXPECT_EQ(test::readFile(writable.file("a.txt")), "ABC");
    // A final group shorter than four characters is dropped.
    EXPECT_EQ(client->exchange("upload b.bin QUJDRA\n", 3), kPrompt);
    EXPECT_EQ(test::readFile(writable.file("b.bin")), "ABC");

    // The rest of the line after a refused name runs as a command of its own.
    const std::string refused = fixed("upload: invalid file name!\n") + kPrompt +
                                fixed("Unknown command. Type 'help' for options\n") + kPrompt;
    for (const char* name : {"a/b.txt", "..\\x", "x:y", "%s", "a*"}) {
        EXPECT_EQ(client->exchange(std::string("upload ") + name + " QUJD\n", refused.size()),
                  refused)
            << name;
    }
    EXPECT_FALSE(std::filesystem::exists(writable.path() + "/../x"));
    // A name that is a folder cannot be created.
    const std::string cannot = fixed("can't create file!\n") + kPrompt +
                               fixed("Unknown command. Type 'help' for options\n") + kPrompt;
    EXPECT_EQ(client->exchange("upload .. QUJD\n", cannot.size()), cannot);
}

// A client that sends part of a line, or stops inside an upload, keeps no other client
// waiting; its line or upload goes on when the rest comes.
TEST_F(ConsoleTest, UnfinishedLineOrUploadHoldsNoOtherClient) {
    struct Case {
        const char* start;
        const char* rest;
        std::string reply;
        const char* file;  // what the upload wrote, when there is one
        const char* bytes;
    };
    const Case cases[] = {
        {"vers", "ion\n", "stage 3.2\n" + kPrompt, nullptr, nullptr},
        {"upload", " whole.bin QUJD\n", kPrompt, "whole.bin", "ABC"},
        {"upload par", "t.bin QUJD\n", kPrompt, "part.bin", "ABC"},
        {"upload half.bin QUJDQU", "JD\n", kPrompt, "half.bin", "ABCABC"},
    };
    for (const Case& c : cases) {
        auto slow = connect();
        slow->send(c.start);
        auto other = connect();
        // The other client is answered while the start waits; anything the console had
        // answered to the start alone would come before the reply to the rest.
        EXPECT_EQ(other->exchange("version\n", 13), "stage 3.2\n" + kPrompt) << c.start;
        EXPECT_EQ(slow->exchange(c.rest, c.reply.size()), c.reply) << c.start;
        expectNothingMore(*slow, c.start);
        if (c.file) {
            EXPECT_EQ(test::readFile(writable.file(c.file)), c.bytes) << c.start;
        }
    }
}

// Lines and uploads cut at any byte run as if they had come whole.
TEST_F(ConsoleTest, InputCutAtEveryByteRunsAsWhole) {
    const std::string input = "version\n\r\nupload\nuploadx\nupload cut.bin QUJDRA\nupload a/b QUJD\n" +
                              std::string(600, 'v') + "\nprojection 4d\r\nnosuch";
    auto run = [this, &input](size_t pieceSize) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        std::string replies;
        auto collect = [&] {
            char buffer[4096];
            ssize_t n;
            while ((n = ::recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                replies.append(buffer, static_cast<size_t>(n));
        };
        for (size_t at = 0; at < input.size(); at += pieceSize) {
            const std::string piece = input.substr(at, pieceSize);
            EXPECT_EQ(::send(fds[1], piece.data(), piece.size(), 0), static_cast<ssize_t>(piece.size()));
            EXPECT_TRUE(console->parseCommand(fds[0]));
            collect();
        }
        ::shutdown(fds[1], SHUT_WR);
        EXPECT_FALSE(console->parseCommand(fds[0]));  // the unfinished "nosuch" runs now
        collect();
        ::close(fds[0]);
        ::close(fds[1]);
        return replies;
    };
    const std::string whole = run(input.size());
    EXPECT_EQ(test::readFile(writable.file("cut.bin")), "ABC");
    EXPECT_NE(whole.find("stage 3.2\n"), std::string::npos);
    const std::string last = fixed("Unknown command. Type 'help' for options\n") + kPrompt;
    ASSERT_GE(whole.size(), last.size());
    EXPECT_EQ(whole.substr(whole.size() - last.size()), last);
    for (size_t pieceSize : {1u, 2u, 5u, 7u})
        EXPECT_EQ(run(pieceSize), whole) << pieceSize;
}

// A client that leaves a line or an upload unfinished beyond the limit is dropped and
// says so in the log; what an upload brought stays written.
TEST_F(ConsoleTest, StalledClientIsDroppedWithALogLine) {
    LogCapture log;
    console->setStallLimit(100ms);
    for (const char* start : {"vers", "upload stalled.bin QUJDQU"}) {
        auto slow = connect();
        slow->send(start);
        EXPECT_TRUE(slow->waitClosed()) << start;
    }
    EXPECT_NE(LogCapture::find("left a command line unfinished"), "");
    EXPECT_NE(LogCapture::find("left an upload unfinished"), "");
    EXPECT_EQ(test::readFile(writable.file("stalled.bin")), "ABC");
    auto other = connect();
    EXPECT_EQ(other->exchange("version\n", 13), "stage 3.2\n" + kPrompt);
}

// However the clients behave, stop returns and closes them.
TEST_F(ConsoleTest, StopReturnsWhateverTheClientsDo) {
    auto halfLine = connect();
    halfLine->send("vers");
    auto halfUpload = connect();
    halfUpload->send("upload stop.bin QUJD");
    auto neverReads = connect();
    neverReads->send("debugmsg on\n");
    EXPECT_EQ(neverReads->read(3), kPrompt);
    const std::string line(64 * 1024, 'x');
    for (int i = 0; i < 64; ++i)
        console->log(line.c_str());
    neverReads->send(std::string(4096, 'h'));  // and some input it never finishes
    // The console has handed the lines out once they start to arrive.
    ASSERT_TRUE(neverReads->waitUntilReadable());
    {
        HangGuard guard("Console::stop", test::kPatience);
        console->stop();
    }
    EXPECT_FALSE(console->isRunning());
    EXPECT_TRUE(halfLine->waitClosed());
    EXPECT_TRUE(halfUpload->waitClosed());
    EXPECT_TRUE(neverReads->waitClosed());
}

// A client with log forwarding on that never reads is dropped once its unsent lines
// pass the limit; meanwhile every log call returns and frames go on.
TEST_F(ConsoleTest, ClientThatNeverReadsIsDroppedWhileTheGameLogs) {
    LogCapture log;
    auto neverReads = connect();
    neverReads->send("debugmsg on\n");
    EXPECT_EQ(neverReads->read(3), kPrompt);
    const std::string line = std::string(64 * 1024 - 1, 'x') + "\n";
    bool dropped = false;
    {
        // Bounded by time, not by a count of lines: an optimised build logs far faster
        // than the console thread's poll cycles hand the lines out.
        HangGuard guard("logging with a client that never reads", 2 * test::kPatience);
        const auto giveUp = std::chrono::steady_clock::now() + test::kPatience;
        while (!dropped && std::chrono::steady_clock::now() < giveUp) {
            console->log(line.c_str());
            test::DirectorHarness::frame();
            std::this_thread::sleep_for(1ms);
            dropped = !LogCapture::find("stopped reading").empty();
        }
    }
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(neverReads->waitClosed());
    // A later client gets its prompt, the lines logged before the drop, and replies.
    // Any queued lines are handed out in the turn that accepts it, before its first command
    // is read; log lines hold no prompt.
    Client other(port);
    other.send("debugmsg off\n");
    const std::string first = other.readUntil(
        [](const std::string& bytes) { return bytes.size() >= 6 && endsWith(bytes, kPrompt); });
    EXPECT_EQ(first.substr(0, 3), kPrompt);
    EXPECT_TRUE(first.size() >= 6 && endsWith(first, kPrompt)) << first.size() << " bytes";
    EXPECT_EQ(other.exchange("version\n", 13), "stage 3.2\n" + kPrompt);
}

TEST_F(ConsoleTest, AddedCommandReplacesABuiltIn) {
    console->addCommand({"version", "mine", [this](int client, const std::string& args) {
                             console->send(client, "mine:" + args + "\n");
                         }});
    auto client = connect();
    EXPECT_EQ(client->exchange("version  a  b\n", 13), "mine: a  b\n" + kPrompt);
}

TEST_F(ConsoleTest, ForwardedLogLinesReachEveryClient) {
    auto first = connect();
    auto second = connect();
    console->log("not forwarded\n");
    EXPECT_EQ(first->exchange("debugmsg on\n", 3), kPrompt);
    console->log("hello\n");
    EXPECT_EQ(first->read(6), "hello\n");
    EXPECT_EQ(second->read(6), "hello\n");
}

TEST_F(ConsoleTest, ExitClosesOnlyThatClient) {
    auto first = connect();
    auto second = connect();
    first->send("exit\n");
    const Client::Ending ending = first->readUntilClosed();
    EXPECT_TRUE(ending.closed);
    EXPECT_EQ(ending.bytes, "");
    EXPECT_EQ(second->exchange("version\n", 13), "stage 3.2\n" + kPrompt);
}

// An answer from the main thread goes to the client that asked, never to a later client
// given the same socket number.
TEST_F(ConsoleTest, PostedReplyNeverReachesALaterClient) {
    addGameCommands();
    auto first = connect();
    // The commands are posted, but no frame runs before the client leaves and the console
    // closes its socket; their prompts wait for their answers.
    first->send("config\nping late\nexit\n");
    const Client::Ending ending = first->readUntilClosed(false);
    ASSERT_TRUE(ending.closed);
    EXPECT_EQ(ending.bytes, "");
    first->close();
    auto second = std::make_unique<Client>(port);
    ASSERT_TRUE(second->connected());
    EXPECT_EQ(second->read(3, false), kPrompt);
    // The later client is accepted (perhaps on the same socket number); the posted work
    // runs now, and its answers reach nobody.
    expectNothingMore(*second);
    EXPECT_EQ(gameCalls, 1);
}

// A command's function is given a number that names its client's connection: what is
// sent to it after the client left reaches no later client, even one given the same
// socket, and the log says so once; the number of a client still there reaches it.
TEST_F(ConsoleTest, LateAnswerNeverReachesALaterClient) {
    LogCapture log;
    std::vector<int> given;
    Console::Command later;
    later.name = "later";
    later.onMainThread = true;
    later.callback = [&given](int client, const std::string&) { given.push_back(client); };
    console->addCommand(later);
    auto first = connect();
    EXPECT_EQ(first->exchange("later\n", 3), kPrompt);
    first->send("exit\n");
    ASSERT_TRUE(first->waitClosed(false));
    first->close();
    // Accepted after the first left: the system gives it the lowest free socket number,
    // the one the first had.
    auto second = connect();
    EXPECT_EQ(second->exchange("later\n", 3), kPrompt);
    ASSERT_EQ(given.size(), 2u);
    EXPECT_NE(given[0], given[1]);
    // As a game's schedule would answer, after its client left.
    console->send(given[0], "late answer for the first client\n");
    console->send(given[0], "and more\n");
    expectNothingMore(*second);
    EXPECT_EQ(LogCapture::count("has left"), 1u);
    console->send(given[1], "for the second\n");
    EXPECT_EQ(second->read(15), "for the second\n");
    expectNothingMore(*second);
}

// What is sent to clients that have left is dropped with one log line per client, however
// the sends to several of them interleave; a number never given is said once too.
TEST_F(ConsoleTest, SendsToGoneClientsAreLoggedOncePerClient) {
    std::vector<int> given;
    Console::Command who;
    who.name = "who";
    who.onMainThread = true;
    who.callback = [&given](int client, const std::string&) { given.push_back(client); };
    console->addCommand(who);
    for (int i = 0; i < 2; ++i) {
        auto client = connect();
        EXPECT_EQ(client->exchange("who\n", 3), kPrompt);
        client->send("exit\n");
        ASSERT_TRUE(client->waitClosed(false));
    }
    ASSERT_EQ(given.size(), 2u);
    LogCapture log;
    // As a game that answers both every frame would.
    for (int frame = 0; frame < 50; ++frame) {
        console->send(given[0], "late\n");
        console->send(given[1], "late\n");
        console->send(1 << 30, "nobody\n");
        test::DirectorHarness::frame();
    }
    EXPECT_EQ(LogCapture::count("client " + std::to_string(given[0]) + " has left"), 1u);
    EXPECT_EQ(LogCapture::count("client " + std::to_string(given[1]) + " has left"), 1u);
    EXPECT_EQ(LogCapture::count("has left"), 2u);
    EXPECT_EQ(LogCapture::count(std::to_string(1 << 30)), 1u);
}

// The director's own directives change the main loop on the main thread, at the start of
// its next pass, paused or stopped alike; their prompts come once they are made.
TEST_F(ConsoleTest, DirectorDirectivesTakeEffectOnTheMainThread) {
    auto client = connect();
    auto other = connect();
    EXPECT_EQ(client->exchange("director pause\n", 3), kPrompt);
    ASSERT_TRUE(Director::getInstance()->isPaused());
    client->send("director resume\n");
    // The console has run that line once another client that sent later has its answer
    // (the console reads its clients in turn); no frame runs meanwhile.
    EXPECT_EQ(other->exchange("version\n", 13, false), "stage 3.2\n" + kPrompt);
    EXPECT_TRUE(Director::getInstance()->isPaused());  // no pass of the main loop since
    EXPECT_EQ(client->read(3), kPrompt);
    EXPECT_FALSE(Director::getInstance()->isPaused());

    EXPECT_EQ(client->exchange("director stop\n", 3), kPrompt);
    const unsigned int stopped = Director::getInstance()->getTotalFrames();
    runPosted();
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), stopped);
    EXPECT_EQ(client->exchange("director start\n", 3), kPrompt);
    runPosted();
    EXPECT_GT(Director::getInstance()->getTotalFrames(), stopped);

    // Pauses and resumes back to back: every prompt comes, and the frames go on.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(client->exchange("director pause\n", 3), kPrompt) << i;
        ASSERT_EQ(client->exchange("director resume\n", 3), kPrompt) << i;
    }
    EXPECT_FALSE(Director::getInstance()->isPaused());
    const unsigned int frames = Director::getInstance()->getTotalFrames();
    runPosted();
    EXPECT_GT(Director::getInstance()->getTotalFrames(), frames);
    expectNothingMore(*client);
}

// Director directives take effect in the order the console read them, one client's lines
// in the order sent and different clients' in the order they reached the console, however
// many come in one write; each prompt comes once its directive took effect. A pause still
// waits for the client's earlier main-thread work and holds its later work until resume.
TEST_F(ConsoleTest, DirectorDirectivesTakeEffectInTheOrderRead) {
    addGameCommands();
    auto* director = static_cast<DisplayLinkDirector*>(Director::getInstance());
    struct Case {
        std::vector<std::pair<int, std::string>> sends;  // client (0 or 1) and its bytes
        std::string replies[2];  // all each client gets
        bool paused;
        bool stopped;
        int gameCalls;
    };
    const Case cases[] = {
        {{{0, "director pause\ndirector resume\n"}}, {kPrompt + kPrompt, ""}, false, false, 0},
        {{{0, "director stop\ndirector start\n"}}, {kPrompt + kPrompt, ""}, false, false, 0},
        {{{0, "director resume\ndirector pause\n"}}, {kPrompt + kPrompt, ""}, true, false, 0},
        {{{0, "director start\ndirector stop\n"}}, {kPrompt + kPrompt, ""}, false, true, 0},
        {{{0, "director pause\ndirector stop\ndirector resume\ndirector start\n"}},
         {kPrompt + kPrompt + kPrompt + kPrompt, ""}, false, false, 0},
        {{{0, "director pause\n"}, {1, "director resume\n"}}, {kPrompt, kPrompt}, false, false, 0},
        {{{0, "director stop\n"}, {1, "director start\n"}}, {kPrompt, kPrompt}, false, false, 0},
        {{{1, "director resume\n"}, {0, "director pause\n"}}, {kPrompt, kPrompt}, true, false, 0},
        // The pause comes after the earlier game command and holds the later one until
        // resume, which runs first.
        {{{0, "ping a\ndirector pause\nping b\ndirector resume\n"}},
         {"pong a\n" + kPrompt + kPrompt + "pong b\n" + kPrompt + kPrompt, ""}, false, false, 2},
        {{{0, "ping a\ndirector stop\nping b\ndirector start\n"}},
         {"pong a\n" + kPrompt + kPrompt + "pong b\n" + kPrompt + kPrompt, ""}, false, false, 2},
    };
    for (const Case& c : cases) {
        const std::string what = c.sends[0].second + (c.sends.size() > 1 ? c.sends[1].second : "");
        std::unique_ptr<Client> clients[2] = {connect(), connect()};
        auto witness = connect();
        gameCalls = 0;
        for (const auto& [index, bytes] : c.sends) {
            clients[index]->send(bytes);
            // The console has read those lines once a client that sent later is answered
            // (it reads its clients in turn); no frame runs meanwhile.
            EXPECT_EQ(witness->exchange("version\n", 13, false), "stage 3.2\n" + kPrompt) << what;
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(clients[i]->read(c.replies[i].size()), c.replies[i]) << what << " client " << i;
        // Nothing left to take effect later.
        for (int i = 0; i < 4; ++i)
            test::DirectorHarness::frame();
        EXPECT_EQ(director->isPaused(), c.paused) << what;
        EXPECT_EQ(director->isInvalid(), c.stopped) << what;
        EXPECT_EQ(gameCalls, c.gameCalls) << what;
        director->resume();
        director->startAnimation();
        runPosted();
        for (auto& client : clients)
            expectNothingMore(*client, what);
    }
}

// Reports of the director's and the view's state (fps, projection, resolution) are made on
// the main thread, in order with the changes the console made before them: a report after
// a change shows it, and a client changing them while another reads meets no race.
TEST_F(ConsoleTest, ReportsOfTheEngineStateFollowTheChangesBeforeThem) {
    auto client = connect();
    GLView* view = Director::getInstance()->getOpenGLView();
    const std::string changesAndReports =
        "fps on\nfps\nprojection 2d\nprojection\nresolution 240 160 2\nresolution\n";
    const std::string head = kPrompt + "FPS is: on\n" + kPrompt + kPrompt + "Current projection: 2d\n" +
                             kPrompt + kPrompt + "Window Size:\n";
    client->send(changesAndReports);
    const std::string replies =
        client->readUntil([](const std::string& bytes) { return bytes.find("Visible Rect") != std::string::npos && endsWith(bytes, kPrompt); });
    EXPECT_EQ(replies.substr(0, head.size()), head);
    EXPECT_NE(replies.find("\t240 x 160 (design resolution)\nResolution Policy: 2\n"), std::string::npos) << replies;

    // One client reads while another changes, on frames that run meanwhile: the console
    // thread reads the second client's lines while the main thread runs the first's.
    auto changer = connect();
    constexpr int kLines = 100;
    for (int round = 0; round < 10; ++round) {
        std::string changes, reads;
        for (int i = 0; i < kLines; ++i) {
            changes += i % 2 ? "fps off\nprojection 3d\nresolution 200 100 1\n"
                             : "fps on\nprojection 2d\nresolution 240 160 2\n";
            reads += "fps\nprojection\nresolution\n";
        }
        changer->send(changes);
        client->send(reads);
        std::string prompts;
        for (int i = 0; i < 3 * kLines; ++i)
            prompts += kPrompt;
        EXPECT_EQ(changer->read(prompts.size()), prompts) << round;
        const std::string read = client->readUntil([](const std::string& bytes) {
            return countOf(bytes, "Visible Rect") == kLines && endsWith(bytes, kPrompt);
        });
        EXPECT_EQ(countOf(read, "FPS is: "), size_t(kLines)) << round;
        EXPECT_EQ(countOf(read, "Current projection: "), size_t(kLines)) << round;
    }
    EXPECT_EQ(view->getDesignResolutionSize().width, 200);
    expectNothingMore(*client);
    expectNothingMore(*changer);
}

// Commands the main thread answers count against a client's backlog: while the director
// is paused the console stops reading a client that sent more of them than it holds, and
// after resume each frame runs a bounded share; every answer still comes, in order.
TEST_F(ConsoleTest, MainThreadCommandsAreHeldToABacklogAndRunInShares) {
    addGameCommands();
    auto client = connect();
    EXPECT_EQ(client->exchange("director pause\n", 3), kPrompt);
    constexpr int kLines = 4000;
    std::string lines;
    for (int i = 0; i < kLines; ++i)
        lines += "ping " + std::to_string(i) + "\n";
    client->send(lines);
    auto other = connect();
    EXPECT_EQ(other->exchange("version\n", 13, false), "stage 3.2\n" + kPrompt);
    EXPECT_EQ(gameCalls, 0);
    // The frames until resume's prompt comes run a share of the commands each, and so do
    // the next ones: at most 256 pieces of work (a command and its prompt are two).
    EXPECT_EQ(other->exchange("director resume\n", 3), kPrompt);
    int before = gameCalls;
    for (int frame = 0; frame < 8; ++frame) {
        test::DirectorHarness::frame();
        EXPECT_LE(gameCalls - before, 128) << frame;
        before = gameCalls;
    }
    std::string expected;
    for (int i = 0; i < kLines; ++i)
        expected += "pong " + std::to_string(i) + "\n" + kPrompt;
    EXPECT_EQ(client->read(expected.size()), expected);
    EXPECT_EQ(gameCalls, kLines);
    expectNothingMore(*client);
}

TEST_F(ConsoleTest, StopsAndStartsAgain) {
    auto client = connect();
    console->stop();
    EXPECT_FALSE(console->isRunning());
    const Client::Ending ending = client->readUntilClosed();
    EXPECT_TRUE(ending.closed);
    EXPECT_EQ(ending.bytes, "");

    int again = 0;
    const int fd = listenOnLoopback(&again);
    ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    port = again;
    auto next = connect();
    EXPECT_EQ(next->exchange("version\n", 13), "stage 3.2\n" + kPrompt);

    int other = 0;
    const int busy = listenOnLoopback(&other);
    EXPECT_FALSE(console->listenOnFileDescriptor(busy));  // already started
    ::close(busy);
}

// The port the console's log line names, or -1 without the line.
int loggedListeningPort() {
    const std::string prefix = "Console: listening on  127.0.0.1 : ";
    const std::string line = LogCapture::find("Console: listening on");
    if (line.compare(0, prefix.size(), prefix) != 0 || !endsWith(line, "\n"))
        return -1;
    const std::string digits = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

// The log line names the port the console really listens on, the system's choice for port
// 0 as much as one asked for, and a client there gets answers.
TEST(ConsoleStandaloneTest, LogNamesTheBoundPortAndClientsThereGetAnswers) {
    test::DirectorHarness harness;
    auto* console = new Console();
    console->stop();  // never started: returns at once
    struct Case {
        const char* what;
        bool systemsChoice;
    };
    const Case cases[] = {{"port 0", true}, {"a port asked for", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int port = 0;
        bool listening = false;
        // A port asked for was free a moment ago; another program may take it before the
        // console does, so a failure tries another one.
        for (int attempt = 0; attempt < 20 && !listening; ++attempt) {
            LogCapture log;
            int asked = 0;
            if (!c.systemsChoice)
                ::close(listenOnLoopback(&asked));
            if (!console->listenOnTCP(asked))
                continue;
            listening = true;
            port = loggedListeningPort();
            if (!c.systemsChoice) {
                EXPECT_EQ(port, asked);
            }
        }
        ASSERT_TRUE(listening);
        ASSERT_GT(port, 0);
        Client client(port);
        ASSERT_TRUE(client.connected());
        EXPECT_EQ(client.read(3), kPrompt);
        EXPECT_EQ(client.exchange("version\n", 13), "stage 3.2\n" + kPrompt);
        {
            // A running console refuses before it opens a socket: no line names a port.
            LogCapture again;
            EXPECT_FALSE(console->listenOnTCP(0));
            EXPECT_EQ(LogCapture::find("Console: listening on"), "");
            EXPECT_NE(LogCapture::find("Console already started"), "");
        }
        console->stop();
    }
    console->release();
}

}  // namespace
}  // namespace stage

namespace stage {
namespace {

// The director builds its console idle, and every log line reaches it.
TEST(DirectorConsoleTest, LogLinesReachTheDirectorsConsole) {
    test::DirectorHarness harness;
    Console* console = Director::getInstance()->getConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->isRunning());
    int port = 0;
    const int fd = listenOnLoopback(&port);
    ASSERT_TRUE(console->listenOnFileDescriptor(fd));
    Client client(port);
    EXPECT_EQ(client.read(3), kPrompt);
    EXPECT_EQ(client.exchange("debugmsg on\n", 3), kPrompt);
    stage::log("to the console %d", 7);
    EXPECT_EQ(client.read(17), "to the console 7\n");
}

// Waits, without ordering anything between the threads (so that the race detector still
// sees what they did as unordered), until `reached` is true; false after kPatience.
template <class Reached>
bool waitUnordered(Reached reached) {
    const auto limit = std::chrono::steady_clock::now() + test::kPatience;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Other threads log at any moment, a socket's thread as it drops its connection: a line
// logged while the director ends reaches its console or nothing, never a console that is
// gone. Threads log throughout directors made and ended one after another, their consoles
// idle or serving a client that asked for the log lines.
TEST(DirectorConsoleTest, LinesLoggedByOtherThreadsAsTheDirectorEndsReachItsConsoleOrNothing) {
    constexpr int kLoggers = 4;
    constexpr int kRounds = 8;
    std::atomic<bool> done{false};
    std::atomic<long> logged{0};
    std::vector<std::thread> loggers;
    bool ran = true;
    {
        // Hundreds of thousands of lines: printed to /dev/null.
        test::QuietStdout quiet;
        for (int i = 0; i < kLoggers; ++i)
            loggers.emplace_back([&done, &logged] {
                while (!done.load(std::memory_order_relaxed)) {
                    stage::log("dropping the connection");
                    logged.fetch_add(1, std::memory_order_relaxed);
                }
            });
        for (int round = 0; round < kRounds; ++round) {
            std::unique_ptr<Client> client;  // connected until the director has ended
            test::DirectorHarness harness;  // ends the director as it goes
            Console* console = Director::getInstance()->getConsole();
            if (round % 2 == 1) {
                int port = 0;
                ran = console->listenOnFileDescriptor(listenOnLoopback(&port)) && ran;
                client = std::make_unique<Client>(port);
                // Its first prompt and the command's; the lines may follow at once.
                ran = client->exchange("debugmsg on\n", 6).compare(0, 6, kPrompt + kPrompt) == 0 && ran;
            }
            // Lines begun once this director's console was in place.
            const long before = logged.load(std::memory_order_relaxed);
            ran = waitUnordered([&] { return logged.load(std::memory_order_relaxed) > before + 2 * kLoggers; }) && ran;
        }
        done = true;
        for (std::thread& logger : loggers)
            logger.join();
    }
    EXPECT_TRUE(ran);
}

// What the console thread does with a command it read as the director ends is over before
// the director's services go: a command answered on the main thread is handed to the
// director's scheduler by the console thread.
TEST(DirectorConsoleTest, CommandReadAsTheDirectorEndsIsDoneWithItsServicesFirst) {
    test::DirectorHarness harness;
    Console* console = Director::getInstance()->getConsole();
    std::atomic<bool> marked{false};
    Console::Command ping;
    ping.name = "ping";
    ping.onMainThread = true;
    ping.callback = [console](int client, const std::string&) { console->send(client, "pong\n"); };
    console->addCommand(ping);
    Console::Command mark;
    mark.name = "mark";  // on the console thread, after the line before it was handed over
    mark.callback = [&marked](int, const std::string&) { marked.store(true, std::memory_order_relaxed); };
    console->addCommand(mark);
    int port = 0;
    ASSERT_TRUE(console->listenOnFileDescriptor(listenOnLoopback(&port)));
    Client client(port);
    ASSERT_EQ(client.read(3), kPrompt);
    // Nothing waits for the main thread now: the next such command goes to the scheduler.
    ASSERT_EQ(client.exchange("ping\n", 8), "pong\n" + kPrompt);
    client.send("ping\nmark\n");
    ASSERT_TRUE(waitUnordered([&marked] { return marked.load(std::memory_order_relaxed); }));
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
}

}  // namespace
}  // namespace stage
