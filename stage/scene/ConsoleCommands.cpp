/*
 * Supplies the console's built-in commands: registerAll() puts them into the console's table, and
 * the longer ones continue in the command methods. Arguments are parsed and checked on the thread
 * that runs the line, and fixed texts and usage errors are answered there at once. Work on the
 * director, the view or the caches is handed to the main thread: changes through post(), reports
 * through reportFromMainThread(), main-loop directives through postDirective(). Posted functions
 * run after the command has returned, so they carry their values as copies.
 */
#include "stage/scene/ConsoleCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "stage/foundation/Configuration.h"
#include "stage/foundation/Utils.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/GLView.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Console.h"
#include "stage/scene/ConsoleWire.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"

namespace stage {

namespace {

// Limit for the longer axis of a swipe. A distance of exactly 4096 is still accepted and posts
// 4095 moves, as the last point is left to the End event.
constexpr float kMaxSwipeMoves = 4096;
// A format string shared by the fileutils and texture commands; both pass exactly one string for
// its %s.
constexpr const char* kUnsupportedFlush =
    "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing";

// The whole word reads as a finite floating-point number, with no leading blank
// (infinite or undefined coordinates would make endless swipes).
bool isFloat(const std::string& word) {
    // strtod skips leading blanks by itself, so they have to be refused here.
    if (word.empty() || ConsoleWire::isBlank(word[0]))
        return false;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // The end pointer must have reached the terminating zero: "1.5x" stops at the x and fails.
    // "inf", "nan" and an overflowing "1e999" parse completely but are not finite.
    return end && *end == '\0' && end != word.c_str() && std::isfinite(value);
}

// "-" per depth, the node's description, then its children.
void dumpNode(const Node* node, int depth, std::string* out, int* count) {
    // The root at depth 0 gets no dash, a grandchild gets two. The count includes the node itself,
    // so after the outermost call it is the size of the whole tree.
    out->append(static_cast<size_t>(depth), '-');
    *out += ConsoleWire::format(" %s\n", node->getDescription().c_str());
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
    // Reached only by a value that matches none of the enumerators above.
    return "unknown";
}

// Runs on the main thread through reportFromMainThread(). Without a FileUtils instance the report
// ends after its first heading.
std::string fileUtilsReport() {
    FileUtils* files = FileUtils::getInstance();
    std::string text = "\nSearch Paths:\n";
    if (!files)
        return text;
    for (const auto& path : files->getSearchPaths())
        text += ConsoleWire::format("%s\n", path.c_str());
    text += "\nResolution Order:\n";
    for (const auto& order : files->getSearchResolutionsOrder())
        text += ConsoleWire::format("%s\n", order.c_str());
    text += "\nWriteble Path:\n";
    text += ConsoleWire::format("%s\n", files->getWritablePath().c_str());
    text += "\nFull Path Cache:\n";
    for (const auto& [name, path] : files->getFullPathCache())
        text += ConsoleWire::format("%s -> %s\n", name.c_str(), path.c_str());
    return text;
}

std::string resolutionReport() {
    Director* d = Director::getInstance();
    const Size winSize = d->getWinSize();
    const Size pixels = d->getWinSizeInPixels();
    // Without a view, the design size and visible rectangle keep their default values and the
    // policy is printed as UNKNOWN.
    GLView* view = d->getOpenGLView();
    Size design;
    int policy = static_cast<int>(ResolutionPolicy::UNKNOWN);
    Rect visible;
    if (view) {
        design = view->getDesignResolutionSize();
        policy = static_cast<int>(view->getResolutionPolicy());
        visible = view->getVisibleRect();
    }
    // The %d conversions need int arguments, hence the casts; they cut off the fraction, so a
    // width of 479.9 prints as 479.
    return ConsoleWire::format("Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design "
                  "resolution)\nResolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: "
                  "%d x %d\n",
                  static_cast<int>(winSize.width), static_cast<int>(winSize.height),
                  static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                  static_cast<int>(design.width), static_cast<int>(design.height), policy,
                  static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                  static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
}

}  // namespace

// Only keeps the reference. The Console constructor calls registerAll() separately, once its
// members are built.
ConsoleCommands::ConsoleCommands(Console& console) : _console(console) {}

// Writes the table directly, without _commandsMutex: the Console constructor calls this before the
// console can be started. Later additions go through Console::addCommand(), which takes the lock.
void ConsoleCommands::registerAll() {
    auto add = [this](const char* name, const char* help,
                      std::function<void(int, const std::string&)> callback) {
        // onMainThread stays false for the built-in commands: their callbacks run where the line
        // is run and post for themselves what needs the main thread.
        _console._commands[name] = Console::Command{name, help, std::move(callback)};
    };
    add("config", "Print the Configuration object", [this](int client, const std::string&) {
        // reportFromMainThread() takes a plain function pointer, so the report lambdas in this
        // function must not capture anything. The text goes in as an argument of "%s", so a
        // percent sign in it is not read as a conversion.
        _console.reportFromMainThread(client, [] {
            return ConsoleWire::format("%s", Configuration::getInstance()->getInfo().c_str());
        });
    });
    add("debugmsg",
        "Whether or not to forward the debug messages on the console. Args: [on | off]",
        [this](int client, const std::string& args) {
            // Turning forwarding on or off gives no text, just the prompt. Other arguments, or
            // none, answer with the current state.
            if (args == "on" || args == "off")
                _console._replies.setForwardingLog(args == "on");
            else
                _console.reply(client, ConsoleWire::format("Debug message is: %s\n", _console._replies.isForwardingLog() ? "on" : "off"));
        });
    add("director", "director commands, type -h or [director help] to list supported directives",
        [this](int client, const std::string& args) { commandDirector(client, args); });
    add("exit", "Close connection to the console",
        [this](int client, const std::string&) { _console._replies.markLeaving(client); });
    add("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
        [this](int client, const std::string& args) { commandFileUtils(client, args); });
    add("fps", "Turn on / off the FPS. Args: [on | off] ", [this](int client, const std::string& args) {
        if (args == "on" || args == "off") {
            // Worked out before posting, so the lambda holds a bool of its own and not a reference
            // to args.
            const bool on = args == "on";
            _console.post([on] { Director::getInstance()->setDisplayStats(on); });
        } else {
            _console.reportFromMainThread(client, [] {
                return ConsoleWire::format("FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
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
        _console.reportFromMainThread(client, [] {
            std::string text = "\n";
            int count = 0;
            // With no running scene the report still comes, with a total of 0.
            if (Scene* scene = Director::getInstance()->getRunningScene())
                dumpNode(scene, 0, &text, &count);
            text += ConsoleWire::format("Total Nodes: %d\n", count);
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
    // Touches no engine state, so it is answered at once instead of being posted.
    add("version", "print version string ",
        [this](int client, const std::string&) { _console.reply(client, ConsoleWire::format("%s\n", "stage 3.2")); });
}

void ConsoleCommands::commandHelp(int client) {
    _console.replyFixed(client, "\nAvailable commands:\n");
    // Console::runLine() copies the command and releases this mutex before it calls the callback;
    // otherwise this lock, on a mutex that is not recursive, would deadlock.
    std::lock_guard<std::mutex> lock(_console._commandsMutex);
    for (const auto& [name, command] : _console._commands) {
        _console.reply(client, ConsoleWire::format("\t%s", name.c_str()));
        // Longer names get fewer tabs, so the help texts line up with tab stops 8 columns apart:
        // "help" (4 characters) gets 3 tabs, "projection" (10) gets 2. From 24 characters on the
        // count is 0 or less and the loop adds none.
        const int tabs = 3 - static_cast<int>(name.size() / 8);
        for (int i = 0; i < tabs; ++i)
            _console.reply(client, "\t");
        _console.reply(client, ConsoleWire::format("%s\n", command.help.c_str()));
    }
}

// Runs on the thread that read the line; the directives themselves only enter the directives'
// queue here. runLine() has already trimmed the words, so whole-string comparison is enough. An
// unknown directive changes nothing and gets only the prompt.
void ConsoleCommands::commandDirector(int client, const std::string& args) {
    if (args == "help" || args == "-h") {
        const char* help =
            "available director directives:\n\tpause, pause all scheduled timers, the draw rate "
            "will be 4 FPS to reduce CPU consumption\n\tend, exit this app.\n\tresume, resume all "
            "scheduled timers\n\tstop, Stops the animation. Nothing will be drawn.\n\tstart, "
            "Restart the animation again, Call this function only if [director stop] was called "
            "earlier\n";
        _console.reply(client, help);
    } else if (args == "pause") {
        // True makes the directive wait for the client's earlier main-thread work, which a paused
        // director would otherwise hold up; stop passes it for the same reason.
        _console.postDirective([] { Director::getInstance()->pause(); }, true);
    } else if (args == "resume") {
        _console.postDirective([] { Director::getInstance()->resume(); }, false);
    } else if (args == "stop") {
        _console.postDirective([] { Director::getInstance()->stopAnimation(); }, true);
    } else if (args == "start") {
        _console.postDirective([] { Director::getInstance()->startAnimation(); }, false);
    } else if (args == "end") {
        // The main-thread work of earlier commands runs first, so their answers go out
        // before the game ends (the console sends what is due as it stops).
        _console.postDirective([this] {
            // Has to come before end(), after which the earlier jobs could no longer give their
            // answers.
            _console._queue.runJobs(true);
            Director::getInstance()->end();
        }, false);
    }
}

void ConsoleCommands::commandFileUtils(int client, const std::string& args) {
    if (args == "flush") {
        _console.post([] {
            if (FileUtils* files = FileUtils::getInstance())
                files->purgeCachedEntries();
        });
    } else if (args.empty()) {
        // An empty argument asks for the report; it is built on the main thread, behind any flush
        // the same client sent before it.
        _console.reportFromMainThread(client, fileUtilsReport);
    } else {
        _console.reply(client, ConsoleWire::format(kUnsupportedFlush, args.c_str()));
    }
}

void ConsoleCommands::commandTexture(int client, const std::string& args) {
    if (args == "flush") {
        _console.post([] {
            if (TextureCache* cache = Director::getInstance()->getTextureCache())
                cache->removeAllTextures();
        });
    } else if (args.empty()) {
        _console.reportFromMainThread(client, [] {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            // Without a texture cache the answer is an empty text, followed by the prompt as
            // usual.
            const std::string info = cache ? cache->getCachedTextureInfo() : std::string();
            return ConsoleWire::format("%s", info.c_str());
        });
    } else {
        _console.reply(client, ConsoleWire::format(kUnsupportedFlush, args.c_str()));
    }
}

void ConsoleCommands::commandProjection(int client, const std::string& args) {
    if (args == "2d" || args == "3d") {
        // Decided before posting, so an unsupported word is refused at once and the main thread
        // receives just the enumerator.
        const auto projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        _console.post([projection] { Director::getInstance()->setProjection(projection); });
    } else if (!args.empty()) {
        _console.reply(client, ConsoleWire::format("Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n",
                         args.c_str()));
    } else {
        _console.reportFromMainThread(client, [] {
            return ConsoleWire::format("Current projection: %s\n", projectionName(Director::getInstance()->getProjection()));
        });
    }
}

void ConsoleCommands::commandResolution(int client, const std::string& args) {
    if (args.empty()) {
        _console.reportFromMainThread(client, resolutionReport);
        return;
    }
    int width = 0, height = 0, policy = 0;
    // Numbers that are missing or unreadable stay 0. "960 640" is therefore taken with policy 0,
    // while "960" alone leaves the height at 0 and is dropped below, with only the prompt as its
    // answer.
    std::sscanf(args.c_str(), "%d %d %d", &width, &height, &policy);
    // Sizes the view could not use and policies it does not know change nothing.
    if (width <= 0 || height <= 0 || policy < 0 ||
        policy > static_cast<int>(ResolutionPolicy::UNKNOWN))
        return;
    // Copies the three numbers, since the locals are gone by the time the main thread runs this.
    _console.post([width, height, policy] {
        if (GLView* view = Director::getInstance()->getOpenGLView())
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
    });
}

void ConsoleCommands::commandTouch(int client, const std::string& args) {
    const std::vector<std::string> words = ConsoleWire::words(args);
    if (args == "help" || args == "-h") {
        const char* help =
            "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 "
            "x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
        _console.reply(client, help);
        return;
    }
    // Other directives are ignored without a message; the empty check has to come first, as
    // words[0] needs an element.
    if (words.empty() || (words[0] != "tap" && words[0] != "swipe"))
        return;
    const bool tap = words[0] == "tap";
    // The directive counts as a word: "tap x y" makes 3 and "swipe x1 y1 x2 y2" makes 5. With a
    // wrong count the loop below checks no word.
    bool valid = words.size() == (tap ? 3u : 5u);
    for (size_t i = 1; valid && i < words.size(); ++i)
        valid = isFloat(words[i]);
    if (!valid) {
        const char* message = "touch: invalid arguments.\n";
        _console.reply(client, message);
        return;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    _touchId = std::rand();
    // A local copy for the lambdas to capture: the next touch command overwrites _touchId, perhaps
    // before the main thread has run this gesture. All events of one gesture carry the same id.
    const intptr_t id = _touchId;
    enum Phase { Begin, Move, End };
    // Delivers one event with a single touch point, hence the arrays of one element. The view is
    // looked up when the event runs, not when it is posted; without a view the event is dropped.
    auto touch = [id](Phase phase, float x, float y) {
        GLView* view = Director::getInstance()->getOpenGLView();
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
        // Begin and End share one posted function, so no other posted work runs between them.
        _console.post([touch, x1, y1] {
            touch(Begin, x1, y1);
            touch(End, x1, y1);
        });
        return;
    }
    const float x2 = static_cast<float>(utils::atof(words[3].c_str()));
    const float y2 = static_cast<float>(utils::atof(words[4].c_str()));
    // The distances still to go; the loop below counts the longer one down by 1 per move.
    float dx = std::abs(x1 - x2);
    float dy = std::abs(y1 - y2);
    // One move per point of distance: a client could otherwise queue billions of moves,
    // or loop for ever on an infinite distance.
    if (!(std::max(dx, dy) <= kMaxSwipeMoves)) {
        const char* message = "touch: invalid arguments.\n";
        _console.reply(client, message);
        return;
    }
    // Each event of a swipe is posted on its own. The main thread runs a line's work in posting
    // order, so Begin comes first, then the moves, then End.
    _console.post([touch, x1, y1] { touch(Begin, x1, y1); });
    float x = x1, y = y1;
    // Equal coordinates choose -1, which has no effect: the slope along that axis is then 0.
    const float stepX = x1 < x2 ? 1.0f : -1.0f;
    const float stepY = y1 < y2 ? 1.0f : -1.0f;
    // The longer axis advances a whole point per move and the other by the slope, which is at most
    // 1. A swipe from (0,0) to (4,2) has slope 0.5 and posts moves to (1,0.5), (2,1) and (3,1.5);
    // the loop stops with 1 left, and End goes to (4,2).
    if (dx > dy) {
        const float slope = dy / dx;
        while (dx > 1) {
            x += stepX;
            y += stepY * slope;
            dx -= 1;
            _console.post([touch, x, y] { touch(Move, x, y); });
        }
    } else {
        // Start and end may be the same point; the test avoids dividing 0 by 0, and the swipe is
        // then just Begin and End.
        const float slope = dy > 0 ? dx / dy : 0;
        while (dy > 1) {
            y += stepY;
            x += stepX * slope;
            dy -= 1;
            // Captured by value, so each posted move keeps the position of its own step while x
            // and y go on changing.
            _console.post([touch, x, y] { touch(Move, x, y); });
        }
    }
    // Uses the given end point rather than x and y, so rounding added up over the steps does not
    // shift where the touch ends.
    _console.post([touch, x2, y2] { touch(End, x2, y2); });
}

}  // namespace stage
