// The game host program itself, run headless on a game folder made by the test.
#include "support/ConsoleClient.h"
#include "support/EncipherScript.h"
#include "support/ShellQuote.h"
#include "support/TempDir.h"
#include "support/TextCount.h"

#include "stage/ScriptKey.h"
#include "stage/platform/Image.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace stage::test {
namespace {

struct GameRun {
    int status = -1;
    std::string output;
    std::string errors;  // standard error, when it was kept apart
};

// `environment`: assignments put before the command, as a shell reads them; the game
// starts in `workingFolder` when one is given. Standard error joins the output unless
// `errorsFile` names a file to take it.
GameRun runGame(const std::string& arguments, const std::string& environment = {},
                const std::string& workingFolder = {}, const std::string& errorsFile = {}) {
    GameRun run;
    const std::string command = (workingFolder.empty() ? "" : "cd " + shellQuote(workingFolder) + " && ") +
                                environment + " " + std::string(stage::test::gameProgramPath()) + " " + arguments +
                                (errorsFile.empty() ? " 2>&1" : " 2>" + shellQuote(errorsFile));
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!errorsFile.empty()) run.errors = readFile(errorsFile);
    return run;
}

class GameProgramTest : public ::testing::Test {
protected:
    void script(const std::string& relative, const std::string& text) {
        ASSERT_TRUE(writeFile(dir.file(relative), encipherScript(text, STAGE_SCRIPT_KEY)));
    }
    std::string arguments(int frames) const {
        return "--headless --frames " + std::to_string(frames) + " --game " + dir.file("game") + " --writable " +
               dir.file("writable") + " --screenshot " + dir.file("shot.png");
    }
    TempDir dir;
};

// A downloaded start script shadows the packaged one; its error reaches the scripts'
// handler and the frames still run to the end.
TEST_F(GameProgramTest, DownloadedStartScriptRunsAndItsErrorDoesNotStopTheFrames) {
    script("game/stage/Deprecated.lua",
           "function __G__TRACKBACK__(m) io.write('handled: ', tostring(m), '\\n') io.flush() return m end");
    script("game/src/main.lua", "io.write('packaged main\\n') io.flush()");
    script("writable/__data__/src/main.lua", "io.write('downloaded main\\n') io.flush() error('broken start')");

    GameRun run = runGame(arguments(30));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("downloaded main"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("packaged main"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("handled: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("broken start"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("stage-game: 30 frames; last frame written to"), std::string::npos) << run.output;
    EXPECT_FALSE(readFile(dir.file("shot.png")).empty());
}

TEST_F(GameProgramTest, ScriptsEncipheredWithAnotherKeyDoNotRun) {
    script("game/stage/Deprecated.lua",
           "function __G__TRACKBACK__(m) io.write('handled: ', tostring(m), '\\n') io.flush() return m end");
    ASSERT_TRUE(writeFile(dir.file("game/src/main.lua"),
                          encipherScript("io.write('wrong key ran\\n') io.flush()", "notthebuildskeyatall")));
    GameRun run = runGame(arguments(3));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("wrong key ran"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("cannot decrypt"), std::string::npos) << run.output;
}

TEST_F(GameProgramTest, BadOptionsAreRefused) {
    for (const char* bad : {"--frames", "--frames -3", "--frames x", "--no-such-option",
                            "--frames 99999999999999999999", "--frames 9223372036854775808"}) {
        GameRun run = runGame(bad);
        EXPECT_EQ(run.status, 2) << bad << "\n" << run.output;
    }
    EXPECT_NE(runGame("--frames 99999999999999999999").output.find("out of range"), std::string::npos);
}

// Folders that cannot hold a game or its saved data are usage errors, refused before the
// start (no start-up line, no frame) with a message naming the folder.
TEST_F(GameProgramTest, FoldersThatCannotServeAreRefusedBeforeTheStart) {
    script("game/src/main.lua", "io.write('main ran\\n') io.flush()");
    ASSERT_TRUE(writeFile(dir.file("empty/readme.txt"), "no scripts here"));
    ASSERT_TRUE(writeFile(dir.file("a-file"), "not a folder"));
    struct Case {
        std::string game, writable, named;
    };
    const Case cases[] = {
        {"/no/such/folder", dir.file("writable"), "/no/such/folder"},
        {dir.file("no-such-game"), dir.file("writable"), dir.file("no-such-game")},
        {dir.file("empty"), dir.file("writable"), dir.file("empty")},
        {dir.file("game"), dir.file("a-file"), dir.file("a-file")},
        {dir.file("game"), dir.file("a-file/saves"), dir.file("a-file/saves")},
    };
    for (const Case& c : cases) {
        GameRun run = runGame("--headless --frames 2 --game " + c.game + " --writable " + c.writable);
        SCOPED_TRACE(c.game + " " + c.writable + "\n" + run.output);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find("stage-game: "), std::string::npos);
        EXPECT_NE(run.output.find("\"" + c.named + "\""), std::string::npos) << "the message names the folder";
        EXPECT_EQ(run.output.find("start: "), std::string::npos);
        EXPECT_EQ(run.output.find("main ran"), std::string::npos);
    }
    // A writable folder that does not exist yet is made.
    GameRun run = runGame("--headless --frames 1 --game " + dir.file("game") + " --writable " +
                          dir.file("new/saves"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("main ran"), std::string::npos) << run.output;
}

// Each start-up script's outcome is in the log: ran only when it did, missing, or failed
// with the error's text.
TEST_F(GameProgramTest, TheLogTellsWhatBecameOfEachStartUpScript) {
    script("game/stage/DeprecatedClass.lua", "io.write('class ran\\n') io.flush()");
    script("game/stage/Deprecated.lua", "error('compat broke here')");
    script("game/src/main.lua", "error('main broke too')");
    GameRun run = runGame(arguments(2));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    EXPECT_NE(out.find("start: stage/DeprecatedEnum.lua is missing"), std::string::npos) << out;
    EXPECT_NE(out.find("start: ran stage/DeprecatedClass.lua"), std::string::npos) << out;
    EXPECT_NE(out.find("start: stage/Deprecated.lua failed: "), std::string::npos) << out;
    EXPECT_NE(out.find("compat broke here"), std::string::npos) << out;
    EXPECT_NE(out.find("start: src/main.lua failed: "), std::string::npos) << out;
    EXPECT_NE(out.find("main broke too"), std::string::npos) << out;
    for (const char* notRun : {"ran stage/DeprecatedEnum.lua", "ran stage/Deprecated.lua", "ran src/main.lua"})
        EXPECT_EQ(out.find(notRun), std::string::npos) << notRun << "\n" << out;
}

// A game that played a sound ends with its own lines: the audio engine closes its device
// and context at exit (OpenAL's null output, whose library reports any device left open).
TEST_F(GameProgramTest, TheAudioEngineClosesItsDeviceAtExit) {
    std::filesystem::create_directories(dir.file("game/res"));
    std::filesystem::copy_file(std::string(gameSourceDir()) + "/res/tap.wav", dir.file("game/res/tap.wav"));
    script("game/src/main.lua",
           "local id = st.SimpleAudioEngine:getInstance():playEffect('res/tap.wav') "
           "io.write('effect ', tostring(id ~= 0), '\\n') io.flush()");
    GameRun run = runGame(arguments(3), "ALSOFT_DRIVERS=null");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("effect true"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not closed"), std::string::npos) << run.output;
    const std::string last = "last frame written to " + dir.file("shot.png") + "\n";
    EXPECT_EQ(run.output.compare(run.output.size() - std::min(run.output.size(), last.size()), last.size(), last), 0)
        << run.output;
}

// A game may end the director itself; the host then stops and exits cleanly, with or
// without a number of frames asked for.
TEST_F(GameProgramTest, AGameThatEndsTheDirectorEndsTheRun) {
    script("game/src/main.lua",
           "local director, passes = st.Director:getInstance(), 0 "
           "director:getScheduler():scheduleScriptFunc(function() passes = passes + 1 "
           "  if passes == 3 then io.write('ending\\n') io.flush() director:endToLua() end end, 0, false) "
           "director:runWithScene(st.Scene:create())");
    for (const char* frames : {"", " --frames 30"}) {
        GameRun run = runGame("--headless --game " + dir.file("game") + " --writable " + dir.file("writable") + frames);
        EXPECT_EQ(run.status, 0) << frames << "\n" << run.output;
        EXPECT_NE(run.output.find("ending"), std::string::npos) << frames << "\n" << run.output;
    }
}

// How the game is shown: headless, or in a window of SDL's offscreen driver (no display
// needed).
struct Surface {
    const char* what;
    const char* option;
    const char* environment;
};
const Surface kSurfaces[] = {
    {"headless", "--headless", ""},
    {"window", "", "SDL_VIDEODRIVER=offscreen"},
};

// A game may end the director while its start script runs, before any frame, with or
// without a scene run first: the run ends at once with status 0, whether or not a number
// of frames was asked for. A run that kept going is killed after a minute and fails.
TEST_F(GameProgramTest, AGameThatEndsItselfWhileItStartsEnds) {
    struct Start {
        const char* what;
        const char* lua;
    };
    const Start starts[] = {
        {"alone", "io.write('ending\\n') io.flush() st.Director:getInstance():endToLua()"},
        {"after running a scene",
         "local director = st.Director:getInstance() director:runWithScene(st.Scene:create()) "
         "io.write('ending\\n') io.flush() director:endToLua()"},
    };
    for (const Start& start : starts) {
        script("game/src/main.lua", start.lua);
        for (const Surface& surface : kSurfaces) {
            for (const char* frames : {" --frames 5", ""}) {
                if (!*surface.option && !*frames) continue;  // a window without a count runs until closed
                GameRun run = runGame(std::string(surface.option) + frames + " --game " + dir.file("game") +
                                          " --writable " + dir.file("writable"),
                                      std::string(surface.environment) + " timeout -s KILL 60");
                SCOPED_TRACE(std::string(start.what) + ", " + surface.what + frames + "\n" + run.output);
                EXPECT_EQ(run.status, 0);
                EXPECT_NE(run.output.find("ending"), std::string::npos);
            }
        }
    }
}

// Reads one pixel of a PNG (y down); {-1, -1, -1} when the file is no picture.
std::array<int, 3> pixelOf(const std::string& path, int x, int y) {
    Image shot;
    if (!shot.initWithImageFile(path) || x >= shot.getWidth() || y >= shot.getHeight()) return {-1, -1, -1};
    const unsigned char* p = shot.getData() + (static_cast<size_t>(y) * shot.getWidth() + x) * 4;
    return {p[0], p[1], p[2]};
}

// A game that ends itself before the frame count is reached leaves the picture of the last
// frame it drew: blue frames, then a green one in which it ends. A game that ends before
// drawing anything, or a run of no frames, has no picture: standard error says so and the
// status is 1.
TEST_F(GameProgramTest, AGameThatEndsItselfLeavesItsLastFrameAsThePicture) {
    script("game/src/main.lua",
           "local director, passes = st.Director:getInstance(), 0 "
           "local scene, layer = st.Scene:create(), st.LayerColor:create({ r = 0, g = 0, b = 255, a = 255 }) "
           "scene:addChild(layer) "
           "director:getScheduler():scheduleScriptFunc(function() passes = passes + 1 "
           "  if passes == 3 then layer:setColor({ r = 0, g = 255, b = 0 }) director:endToLua() end end, 0, false) "
           "director:runWithScene(scene)");
    for (const Surface& surface : kSurfaces) {
        SCOPED_TRACE(surface.what);
        std::remove(dir.file("shot.png").c_str());
        GameRun run = runGame(std::string(surface.option) + " --frames 100 --game " + dir.file("game") +
                                  " --writable " + dir.file("writable") + " --screenshot " + dir.file("shot.png"),
                              std::string(surface.environment) + " timeout -s KILL 60");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("last frame written to " + dir.file("shot.png")), std::string::npos) << run.output;
        EXPECT_EQ(pixelOf(dir.file("shot.png"), 10, 10), (std::array<int, 3>{0, 255, 0})) << run.output;
    }

    // A game that ends before its first frame, and a run asked for no frames at all.
    script("game/src/main.lua", "st.Director:getInstance():endToLua()");
    script("still/src/main.lua", "st.Director:getInstance():runWithScene(st.Scene:create())");
    const std::pair<const char*, const char*> noFrame[] = {{"game", " --frames 100"}, {"still", " --frames 0"}};
    for (const auto& [game, frames] : noFrame) {
        for (const Surface& surface : kSurfaces) {
            SCOPED_TRACE(std::string(surface.what) + frames);
            std::remove(dir.file("shot.png").c_str());
            GameRun run = runGame(std::string(surface.option) + frames + " --game " + dir.file(game) + " --writable " +
                                      dir.file("writable") + " --screenshot " + dir.file("shot.png"),
                                  std::string(surface.environment) + " timeout -s KILL 60", {}, dir.file("errors.txt"));
            EXPECT_EQ(run.status, 1) << run.output << run.errors;
            EXPECT_NE(run.errors.find("stage-game: no frame was drawn; no picture written to " + dir.file("shot.png")),
                      std::string::npos)
                << run.errors;
            EXPECT_FALSE(std::filesystem::exists(dir.file("shot.png")));
        }
    }
}

// A port on 127.0.0.1 held (bound, not listening) until the socket is closed: the game's
// console binds it too, and nothing else can take it meanwhile.
int holdPort(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

using stage::test::countOf;

// A game that counts its frames, answers `frames` on its console and runs `sceneScript`
// (with `director` at hand), on a thread of its own; killed if it outlives the test's
// patience, since a game that stopped its frames never ends. `client` is connected to its
// console unless the game did not start.
struct ConsoleGame {
    GameRun run;
    std::thread game;
    std::unique_ptr<ConsoleClient> client;
    ~ConsoleGame() {
        if (game.joinable()) game.join();
    }
};

void startConsoleGame(ConsoleGame& console, const TempDir& dir, const std::string& sceneScript) {
    int port = 0;
    const int held = holdPort(&port);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(writeFile(dir.file("game/src/main.lua"),
                          encipherScript("local director, frames = st.Director:getInstance(), 0 "
                                         "director:getScheduler():scheduleScriptFunc(function() frames = frames + 1 "
                                         "end, 0, false) "
                                         "local console = director:getConsole() "
                                         "console:addCommand({name = 'frames'}, function(client) "
                                         "console:send(client, frames .. '\\n') end) " +
                                             sceneScript + "if not console:listenOnTCP(" + std::to_string(port) +
                                             ") then os.exit(3) end",
                                         STAGE_SCRIPT_KEY)));
    console.game = std::thread([&console, &dir] {
        console.run = runGame("--headless --game " + dir.file("game") + " --writable " + dir.file("writable"),
                              "timeout -s KILL " + std::to_string(kPatience.count()));
    });
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < giveUp) {
        console.client = std::make_unique<ConsoleClient>(port, nullptr);
        if (console.client->connected()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the game is starting
    }
    ::close(held);
}

// The console steers a running game from its own thread: many pauses and resumes (every
// prompt comes, and the frames go on after them), then a burst of scenegraph lines ended
// by director end: every answer and prompt arrives before the game ends, with status 0.
TEST_F(GameProgramTest, TheConsoleSteersTheRunningGameAndEndsItAfterItsAnswers) {
    ConsoleGame console;
    startConsoleGame(console, dir, "local scene = st.Scene:create() for i = 1, 4 do scene:addChild(st.Node:create()) end "
                              "director:runWithScene(scene) ");
    std::unique_ptr<ConsoleClient>& client = console.client;
    ASSERT_TRUE(client && client->connected());
    EXPECT_EQ(client->read(3), kConsolePrompt);

    constexpr int kPairs = 500;
    int pairs = 0;
    for (; pairs < kPairs; ++pairs)
        if (client->exchange("director pause\n", 3) != kConsolePrompt ||
            client->exchange("director resume\n", 3) != kConsolePrompt)
            break;
    EXPECT_EQ(pairs, kPairs);
    auto frames = [&client] {
        client->send("frames\n");
        const std::string reply = client->readUntil(
            [](const std::string& bytes) { return bytes.size() >= 3 && bytes.compare(bytes.size() - 3, 3, kConsolePrompt) == 0; });
        return std::atol(reply.c_str());
    };
    const long before = frames();
    EXPECT_GT(frames(), before);

    std::string burst;
    for (int i = 0; i < 200; ++i) burst += "scenegraph\n";
    client->send(burst + "director end\n");
    const ConsoleClient::Ending ending = client->readUntilClosed();
    EXPECT_TRUE(ending.closed);
    EXPECT_EQ(countOf(ending.bytes, "Total Nodes: 5\n" + kConsolePrompt), 200u);
    EXPECT_EQ(countOf(ending.bytes, kConsolePrompt), 201u);  // director end's own too
    console.game.join();
    EXPECT_EQ(console.run.status, 0) << console.run.output;
}

// Director directives written together take effect in the order written: a pause and a
// resume (or a stop and a start) in one write leave the game running, and a game command
// behind them is answered, with frames going on.
TEST_F(GameProgramTest, DirectorDirectivesInOneWriteTakeEffectInOrder) {
    // Each pair on a game of its own, so that one left paused or stopped spoils no other.
    for (const char* pair : {"director pause\ndirector resume\n", "director stop\ndirector start\n"}) {
        SCOPED_TRACE(pair);
        ConsoleGame console;
        startConsoleGame(console, dir, "director:runWithScene(st.Scene:create()) ");
        std::unique_ptr<ConsoleClient>& client = console.client;
        ASSERT_TRUE(client && client->connected());
        EXPECT_EQ(client->read(3), kConsolePrompt);
        // The frame count the game answers; 0 when no answer comes (the game stayed paused
        // or stopped).
        auto frames = [&client] {
            client->send("frames\n");
            const std::string reply =
                client->readUntil([](const std::string& bytes) { return countOf(bytes, kConsolePrompt) == 1; });
            return std::atol(reply.c_str());
        };
        const long first = frames();
        long last = first;
        int answered = 0;
        for (int round = 0; round < 10; ++round) {
            EXPECT_EQ(client->exchange(pair, 6), kConsolePrompt + kConsolePrompt);
            last = frames();
            if (last <= 0) break;
            ++answered;
        }
        EXPECT_EQ(answered, 10);
        EXPECT_GT(last, first);
        client->send("director end\n");
        EXPECT_TRUE(client->waitClosed());
        console.game.join();
        EXPECT_EQ(console.run.status, 0) << console.run.output;
    }
}

TEST_F(GameProgramTest, AScreenshotThatCannotBeWrittenIsReportedOnce) {
    script("game/src/main.lua", "io.write('main ran\\n') io.flush()");
    const std::string shot = dir.file("no-such-folder/shot.png");
    GameRun run = runGame("--headless --frames 2 --game " + dir.file("game") + " --writable " + dir.file("writable") +
                          " --screenshot " + shot);
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string error = "stage-game: cannot write " + shot;
    const size_t first = run.output.find(error);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(error, first + 1), std::string::npos) << run.output;
}

// A headless run's frames go by on a simulated 60 Hz clock, however fast they are drawn:
// sixty frames are one second of game time (what the net's and the updater's wall-clock
// limits are not measured in).
TEST_F(GameProgramTest, AHeadlessRunsFramesAreSixtiethsOfASecond) {
    script("game/src/main.lua",
           "local frames, seconds = 0, 0 "
           "st.Director:getInstance():getScheduler():scheduleScriptFunc(function(dt) "
           "  frames, seconds = frames + 1, seconds + dt "
           "  if frames == 60 then io.write(('60 frames: %.4f seconds\\n'):format(seconds)) io.flush() end "
           "end, 0, false) "
           "st.Director:getInstance():runWithScene(st.Scene:create())");
    GameRun run = runGame(arguments(62));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("60 frames: 1.0000 seconds"), std::string::npos) << run.output;
}

// Beyond the host's native modules, the scripts find the socket library's C halves and
// the file-system module preloaded, and its Lua halves in the installed Lua folders.
TEST_F(GameProgramTest, TheScriptsFindThePreloadedModulesByName) {
    const std::vector<std::string> modules = {"socket", "mime", "ltn12", "socket.url", "socket.http", "socket.tp",
                                              "socket.ftp", "socket.smtp", "socket.headers", "socket.mbox", "lfs"};
    std::string list;
    for (const std::string& name : modules) list += "'" + name + "', ";
    script("game/src/main.lua",
           "local names = {} for name in pairs(package.preload) do names[#names + 1] = name end "
           "table.sort(names) io.write('preloaded: ', table.concat(names, ' '), '\\n') "
           "for _, name in ipairs({ " + list + "}) do "
           "  io.write(name, ': ', tostring((pcall(require, name))), '\\n') "
           "end io.flush()");
    GameRun run = runGame(arguments(1));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("preloaded: lfs mime.core socket.core\n"), std::string::npos) << run.output;
    for (const std::string& name : modules)
        EXPECT_NE(run.output.find("\n" + name + ": true\n"), std::string::npos) << name << run.output;
}

// The host runs no scene of its own: the start script finds none and runs its own.
TEST_F(GameProgramTest, TheStartScriptFindsNoSceneRunning) {
    script("game/src/main.lua",
           "local d = st.Director:getInstance() "
           "io.write('running at start: ', tostring(d:getRunningScene()), '\\n') io.flush() "
           "local s = st.Scene:create() s:setName('from the script') d:runWithScene(s)");
    GameRun run = runGame(arguments(3));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("running at start: nil"), std::string::npos) << run.output;
}

// The bundled game draws its scene through module "st": a sky over a strip of ground.
TEST_F(GameProgramTest, TheBundledGameShowsItsScene) {
    GameRun run = runGame("--headless --frames 3 --writable " + dir.file("writable") + " --screenshot " +
                          dir.file("shot.png"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("main.lua: scene running"), std::string::npos) << run.output;
    Image shot;
    ASSERT_TRUE(shot.initWithImageFile(dir.file("shot.png"))) << run.output;
    ASSERT_EQ(shot.getWidth(), 960);
    auto pixel = [&](int x, int y) {
        const unsigned char* p = shot.getData() + (static_cast<size_t>(y) * shot.getWidth() + x) * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto sky = pixel(300, 450), ground = pixel(5, 630);
    EXPECT_GT(sky[2], sky[0] + 40) << "blue sky above";
    EXPECT_GT(ground[1], ground[0] + 20) << "green ground below";
    EXPECT_GT(ground[1], ground[2] + 20) << "green ground below";
}

// Counts the pixels of a box of a screenshot (y down) that pass a test of their colour.
int countPixels(const Image& shot, int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& test) {
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const unsigned char* p = shot.getData() + (static_cast<size_t>(y) * shot.getWidth() + x) * 4;
            if (test(p[0], p[1], p[2])) ++count;
        }
    }
    return count;
}

// The bundled game is the engine's end-to-end test: after a second of play its picture
// shows the tile map, the crates the physics world let fall, the fire's particles, the
// hero and the widgets.
TEST_F(GameProgramTest, TheBundledGameShowsEachOfItsSystems) {
    GameRun run = runGame("--headless --frames 60 --writable " + dir.file("writable") + " --screenshot " +
                          dir.file("shot.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("script error"), std::string::npos) << run.output;
    Image shot;
    ASSERT_TRUE(shot.initWithImageFile(dir.file("shot.png"))) << run.output;
    ASSERT_EQ(shot.getWidth(), 960);
    ASSERT_EQ(shot.getHeight(), 640);
    const auto crate = [](int r, int g, int b) { return r > g + 40 && g > b + 20; };
    struct Check {
        const char* what;
        int x0, y0, x1, y1;
        std::function<bool(int, int, int)> colour;
        int atLeast, atMost;
    };
    const std::vector<Check> checks = {
        {"tile map: the stone ledge", 612, 420, 796, 444,
         [](int r, int g, int b) { return r > 100 && std::abs(r - g) < 8 && b >= r && b < r + 20; }, 3500, 100000},
        {"tile map: grass over soil", 0, 610, 959, 639,
         [](int r, int g, int b) { return g > r + 40 || (r > g + 15 && g > b + 20 && r < 160); }, 25000, 100000},
        {"physics: crates resting on the ledge", 640, 384, 780, 415, crate, 1200, 100000},
        {"physics: nothing left where they started", 640, 240, 780, 330, crate, 0, 0},
        {"physics: a crate on the ground", 284, 576, 316, 607, crate, 700, 100000},
        {"particles: the fire", 100, 500, 220, 607,
         [](int r, int g, int b) { return r > 150 && r > g + 60 && r > b + 60; }, 300, 100000},
        {"the hero", 456, 548, 504, 606, [](int r, int g, int b) { return r > 220 && g > 200 && b > 170 && b < 210; },
         600, 100000},
        {"widget: the score's digit", 50, 8, 90, 48, [](int r, int g, int b) { return r > 200 && g > 180 && b < 120; },
         40, 100000},
        {"widget: the drop button", 884, 20, 940, 76, [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; },
         600, 100000},
        {"widget: the button's arrow", 900, 30, 924, 66,
         [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; }, 100, 100000},
    };
    for (const Check& c : checks) {
        const int n = countPixels(shot, c.x0, c.y0, c.x1, c.y1, c.colour);
        EXPECT_GE(n, c.atLeast) << c.what;
        EXPECT_LE(n, c.atMost) << c.what;
    }
}

// The ten-line example runs from its source folder once the folder form of stagecrypt has
// packed it, as ./run.sh --game does; an edit of its main.lua shows at the next run.
TEST_F(GameProgramTest, TheHelloExampleRunsFromItsSourceFolderAndShowsAnEdit) {
    const std::string source = std::string(gameSourceDir()) + "/../examples/hello";
    const std::string pack = std::string(stagecryptPath()) + " --build-key --mirror ";
    ASSERT_EQ(std::system((pack + source + " " + dir.file("packed") + " >/dev/null").c_str()), 0);
    const std::string run = "--headless --frames 3 --game " + dir.file("packed") + " --writable " + dir.file("writable") +
                            " --screenshot " + dir.file("shot.png");
    GameRun first = runGame(run);
    ASSERT_EQ(first.status, 0) << first.output;
    Image shot;
    ASSERT_TRUE(shot.initWithImageFile(dir.file("shot.png"))) << first.output;
    const auto background = [](int r, int g, int b) { return r == 30 && g == 60 && b == 110; };
    EXPECT_EQ(countPixels(shot, 0, 0, 9, 9, background), 100) << "the background";
    EXPECT_GT(countPixels(shot, 200, 180, 760, 260, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }), 300)
        << "the greeting";
    EXPECT_GT(countPixels(shot, 440, 376, 520, 456, [](int r, int g, int b) { return r > 220 && g > 200 && b > 170; }), 100)
        << "the hero";

    // The author edits a copy of the example: another background colour.
    std::filesystem::copy(source, dir.file("hello"), std::filesystem::copy_options::recursive);
    std::string text = readFile(dir.file("hello/src/main.lua"));
    const std::string colour = "r = 30, g = 60, b = 110";
    ASSERT_NE(text.find(colour), std::string::npos);
    text.replace(text.find(colour), colour.size(), "r = 120, g = 30, b = 30");
    ASSERT_TRUE(writeFile(dir.file("hello/src/main.lua"), text));
    ASSERT_EQ(std::system((pack + dir.file("hello") + " " + dir.file("packed") + " >/dev/null").c_str()), 0);
    GameRun second = runGame(run);
    ASSERT_EQ(second.status, 0) << second.output;
    Image edited;
    ASSERT_TRUE(edited.initWithImageFile(dir.file("shot.png"))) << second.output;
    EXPECT_EQ(countPixels(edited, 0, 0, 9, 9, [](int r, int g, int b) { return r == 120 && g == 30 && b == 30; }), 100)
        << "the edited background";
}

// Started from a folder that holds a native library and Lua files named like modules,
// the game loads none of them: its search paths hold absolute entries only (the game's
// folders are searched by the engine, never as the working folder). What the game needs
// still loads: its own modules and the Lua halves of the installed socket library.
TEST_F(GameProgramTest, NothingLoadsFromTheFolderTheGameStartsIn) {
    const std::string work = dir.file("work");
    std::filesystem::create_directories(work);
    std::filesystem::copy_file(plainModulePath(), work + "/plainmod.so");
    const std::string lua = "ranFromWork = true local f = io.open('lua.loaded', 'w') f:write('ran') f:close()";
    ASSERT_TRUE(writeFile(work + "/plainlua.lua", lua));
    ASSERT_TRUE(writeFile(work + "/keyedlua.lua", encipherScript(lua, STAGE_SCRIPT_KEY)));
    ASSERT_TRUE(writeFile(work + "/src/fromwork.lua", encipherScript(lua, STAGE_SCRIPT_KEY)));
    script("game/src/helper.lua", "return 'helper'");
    script("game/src/main.lua",
           "for _, name in ipairs({'plainmod', 'plainlua', 'keyedlua', 'src/fromwork', 'src/helper', 'socket'}) do "
           "  local ok, result = pcall(require, name) "
           "  io.write(name, ': ', tostring(ok), ' ', ok and type(result) or tostring(result):match('^[^\\n]*'), "
           "'\\n') end "
           "for _, field in ipairs({'path', 'cpath'}) do "
           "  for entry in package[field]:gmatch('[^;]+') do io.write(field, ' entry ', entry, '\\n') end end "
           "io.write('ran from work: ', tostring(ranFromWork), '\\n') io.flush()");

    GameRun run = runGame(arguments(3), "", work);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    for (const char* line : {"plainmod: false module 'plainmod' not found:\n", "plainlua: false module 'plainlua' not found:\n",
                             "keyedlua: false module 'keyedlua' not found:\n",
                             "src/fromwork: false module 'src/fromwork' not found:\n", "src/helper: true string\n",
                             "socket: true table\n", "ran from work: nil\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_FALSE(std::filesystem::exists(work + "/plainmod.loaded")) << "the native library was loaded";
    EXPECT_FALSE(std::filesystem::exists(work + "/lua.loaded")) << "a Lua file of the working folder ran";
    int entries = 0;
    for (size_t at = out.find("path entry "); at != std::string::npos; at = out.find("path entry ", at + 1)) {
        ++entries;
        EXPECT_EQ(out.compare(at + 11, 1, "/"), 0) << out.substr(at, out.find('\n', at) - at);
    }
    EXPECT_GT(entries, 0) << out;
    EXPECT_NE(out.find("stage-game: 3 frames"), std::string::npos) << out;
}

// A module found nowhere: the error names the files the engine looked for in the game
// folder and the writable data folder first, with their full paths.
TEST_F(GameProgramTest, AMissingModuleErrorNamesTheGameFolders) {
    script("game/src/main.lua",
           "local ok, message = pcall(require, 'src/nothere') "
           "io.write('required: ', tostring(ok), '\\n', tostring(message), '\\nend of message\\n') io.flush()");
    GameRun run = runGame(arguments(2));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string game = dir.file("game") + "/", data = dir.file("writable") + "/__data__/";
    std::string expected = "required: false\nmodule 'src/nothere' not found:\n\tno field package.preload['src/nothere']";
    for (const std::string& path : {data + "src/nothere.luac", game + "src/nothere.luac", data + "src/nothere.lua",
                                    game + "src/nothere.lua"})
        expected += "\n\tno file '" + path + "'";
    const size_t at = run.output.find(expected);
    ASSERT_NE(at, std::string::npos) << expected << "\n" << run.output;
    // Lua's own list follows: installed library folders only.
    const std::string rest = run.output.substr(at + expected.size(), run.output.find("end of message") - at - expected.size());
    EXPECT_EQ(rest.rfind("\n\tno file '/", 0), 0u) << rest;
    EXPECT_EQ(rest.find("'./"), std::string::npos) << rest;
    EXPECT_EQ(rest.find(game), std::string::npos) << rest;
}

// Libraries only some games use are opened when first needed: drawing the bundled scene
// headless loads none of them (the loader reports each library it starts).
TEST_F(GameProgramTest, TheBundledSceneLoadsNoLibraryItDoesNotUse) {
    GameRun run = runGame("--headless --frames 3 --writable " + dir.file("writable"), "LD_DEBUG=libs");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output.find("calling init: "), std::string::npos) << "the loader reported nothing";
    for (const char* library : {"libcairo.so", "libpango-1.0.so", "libpangocairo-1.0.so", "libglib-2.0.so",
                                "libgobject-2.0.so", "libSDL2", "libgstreamer-1.0.so", "libopenal.so",
                                "libsndfile.so", "libwebsockets.so", "libcrypto.so", "libcurl"}) {
        EXPECT_EQ(run.output.find(std::string("/") + library), std::string::npos) << library << " was loaded";
    }
}

}  // namespace
}  // namespace stage::test
