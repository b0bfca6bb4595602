// stagelua: runs Lua files and chunks in the engine's script stack, without a window.
//
//   stagelua [options] [FILE [ARGS...]]
//     --root DIR     the resource folder (the game folder) relative names are found in
//     --search DIR   search DIR too, after the folders before it
//     --key KEY      decipher script files with KEY
//     --build-key    decipher script files with the build's key
//     --path DIR     append "DIR/?.lua" to package.path
//     -e CHUNK       run CHUNK
//     -r MODULE      run a module the way the engine runs script files (require)
//     --view WxH     give the director a headless GL view of W by H pixels, so scripts can
//                    run scenes and drive frames (st.Director's mainLoop), each pass one
//                    animation interval of simulated time later; adds the table
//                    stagelua with drawnBatches(), the draw calls of the last frame drawn,
//                    touch(phase, id, x, y) and accelerate(x, y, z, timestamp), input
//                    as the view and the sensor report it
//     FILE           run the file (deciphered when a key is set), with ARGS in `arg`
//
// require finds modules through the engine's file lookup (the game folder and the search
// folders), then through package.path. The engine keeps only the absolute entries of
// Lua's paths; this tool, run from the folder of the scripts it tests, puts "./?.lua"
// back in front of package.path, so Lua files of the working folder load (native
// libraries there never do). Either way a precompiled chunk is refused, and with a key
// so is a file not enciphered with it; a refused file ends the search with the refusal.
// The game's native modules protobufl and net are open, as in the game host.
// Options run in the order given. The script function print is discarded, as in the
// engine: scripts report with io.write. An error that reaches the default
// "__G__TRACKBACK__" is written to standard error and makes the exit status 1 (scripts
// may define their own handler). Exit status 2: bad command line or unreadable FILE.
#include "stage/ScriptKey.h"
#include "stage/audio/SimpleAudioEngine.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Clock.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Application.h"
#include "stage/platform/GLView.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/platform/linux/STAccelerometerDispatcher.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"

#include "classes/net/binding/lua_net.h"
#include "classes/pbc/binding/lua_protobufl.h"
#include "classes/utils/binding/lua_bridge.h"
#include "classes/utils/binding/lua_utils.h"

extern "C" {
#include <lauxlib.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool g_failed = false;
bool g_viewOpen = false;

int defaultTraceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushstring(L, message ? message : "(error object is not a string)");
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    std::fprintf(stderr, "stagelua: %s\n", lua_tostring(L, -1));
    g_failed = true;
    lua_settop(L, 1);
    return 1;
}

int usage(const char* problem) {
    std::fprintf(stderr,
                 "stagelua: %s\n"
                 "usage: stagelua [--root DIR] [--search DIR] [--key KEY | --build-key] [--path DIR] [--view WxH] "
                 "[-e CHUNK] [-r MODULE] [FILE [ARGS...]]\n",
                 problem);
    return 2;
}

bool readFile(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    *data = out.str();
    return true;
}

// Compiles the chunk through the stack and runs it with the arguments; a compile error
// is reported like a run-time one.
void runChunk(stage::LuaStack* stack, const std::string& data, const std::string& chunkName,
              const std::vector<std::string>& args) {
    lua_State* L = stack->getLuaState();
    if (stack->luaLoadBuffer(L, data.data(), static_cast<int>(data.size()), chunkName.c_str()) != 0) {
        std::fprintf(stderr, "stagelua: %s\n", lua_tostring(L, -1));
        g_failed = true;
        stack->clean();
        return;
    }
    for (const std::string& arg : args) lua_pushlstring(L, arg.data(), arg.size());
    stack->executeFunction(static_cast<int>(args.size()));
    stack->clean();
}

void setArgTable(lua_State* L, const std::string& script, const std::vector<std::string>& args) {
    lua_newtable(L);
    lua_pushstring(L, script.c_str());
    lua_rawseti(L, -2, 0);
    for (size_t i = 0; i < args.size(); ++i) {
        lua_pushlstring(L, args[i].data(), args[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setglobal(L, "arg");
}

bool takesValue(const std::string& option) {
    return option == "--root" || option == "--search" || option == "--key" || option == "--path" || option == "-e" ||
           option == "-r" || option == "--view";
}

int drawnBatches(lua_State* L) {
    stage::Renderer* renderer = stage::Director::getInstance()->getRenderer();
    lua_pushnumber(L, renderer ? static_cast<lua_Number>(renderer->getDrawnBatches()) : 0);
    return 1;
}

// touch(phase, id, x, y): one touch as the view reports it, at a point in view pixels;
// phase is "began", "moved", "ended" or "cancelled".
int touch(lua_State* L) {
    stage::GLView* view = stage::Director::getInstance()->getOpenGLView();
    const std::string phase = luaL_checkstring(L, 1);
    intptr_t id = static_cast<intptr_t>(luaL_checkinteger(L, 2));
    float x = static_cast<float>(luaL_checknumber(L, 3)), y = static_cast<float>(luaL_checknumber(L, 4));
    if (!view) return 0;
    if (phase == "began") view->handleTouchesBegin(1, &id, &x, &y);
    else if (phase == "moved") view->handleTouchesMove(1, &id, &x, &y);
    else if (phase == "ended") view->handleTouchesEnd(1, &id, &x, &y);
    else if (phase == "cancelled") view->handleTouchesCancel(1, &id, &x, &y);
    else luaL_argerror(L, 1, "began, moved, ended or cancelled");
    return 0;
}

// accelerate(x, y, z, timestamp): a reading as the sensor would give it.
int accelerate(lua_State* L) {
    stage::STAccelerometerDispatcher::sharedAccelerometerDispather()->injectReading(
        luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3), luaL_checknumber(L, 4));
    return 0;
}

// Scripts drive the director pass by pass, on a simulated clock: every reading is one
// animation interval after the one before, and the director reads it once a pass. So each
// pass advances the game by exactly one frame (1/60 s by default) however long it takes to
// draw on a busy machine, and a script's run repeats exactly; a script that waits for
// time to pass runs passes, never sleeps.
void installFrameClock() {
    stage::Clock::setSource([micros = int64_t{1000} * 1000000](stage::ClockTime& now) mutable {
        const double interval = stage::Director::getInstance()->getAnimationInterval();
        micros += std::max<int64_t>(1, std::llround(interval * 1e6));
        now.seconds = micros / 1000000;
        now.microseconds = micros % 1000000;
        return true;
    });
}

// Opens the headless view of "WxH" for the director; false when the size does not read
// or no GL surface can be made.
bool openView(lua_State* L, const std::string& size) {
    int width = 0, height = 0;
    char rest = 0;
    if (std::sscanf(size.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 || height <= 0 ||
        width > 8192 || height > 8192)
        return false;
    stage::STEAGLLayer::setDefaultKind(stage::STEAGLLayer::Kind::Headless);
    stage::GLView* view = stage::GLView::createWithRect("stagelua", stage::Rect(0, 0, width, height));
    if (!view) return false;
    stage::Director::getInstance()->setOpenGLView(view);
    g_viewOpen = true;
    installFrameClock();

    static const luaL_Reg kHostFunctions[] = {
        {"drawnBatches", drawnBatches}, {"touch", touch}, {"accelerate", accelerate}, {nullptr, nullptr}};
    luaL_register(L, "stagelua", kHostFunctions);
    lua_pop(L, 1);
    return true;
}

int run(int argc, char** argv) {
    // The resource folder must be known before the file utilities start.
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        std::string option = argv[i];
        if (option == "--root" && i + 1 < argc) stage::FileUtilsLinux::setResourceRoot(argv[i + 1]);
        if (takesValue(option)) ++i;
    }

    // The engine's own script engine and stack, so that node, touch, key, timer and draw
    // events reach the script functions registered for them as they do in the game.
    stage::LuaEngine* engine = stage::LuaEngine::getInstance();
    stage::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || !stack->getLuaState()) {
        std::fprintf(stderr, "stagelua: cannot create the Lua state\n");
        return 1;
    }
    stage::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = stack->getLuaState();
    lua_pushcfunction(L, defaultTraceback);
    lua_setglobal(L, "__G__TRACKBACK__");
    stack->executeString("package.path = './?.lua;' .. package.path");

    // The game's native modules, opened as the game host opens them.
    luaopen_protobufl(L);
    luaopen_net(L);
    luaopen_utils(L);
    luaopen_bridge(L);
    lua_settop(L, 0);

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (takesValue(option)) {
            if (i + 1 >= argc) return usage(("missing value after " + option).c_str());
            std::string value = argv[++i];
            if (option == "--root") {
                // taken before the start
            } else if (option == "--search") {
                stage::FileUtils* files = stage::FileUtils::getInstance();
                if (files) files->addSearchPath(std::filesystem::absolute(value).string());
            } else if (option == "--key") {
                stack->setXXTEAKeyAndSign(value.data(), static_cast<int>(value.size()), nullptr, 0);
            } else if (option == "--path") {
                stack->addSearchPath(value.c_str());
            } else if (option == "--view") {
                if (!openView(L, value)) {
                    std::fprintf(stderr, "stagelua: cannot open a headless view of %s\n", value.c_str());
                    return 2;
                }
            } else if (option == "-e") {
                runChunk(stack, value, "=(command line)", {});
            } else {
                stack->executeScriptFile(value.c_str());
                stack->clean();
            }
        } else if (option == "--build-key") {
            stack->setXXTEAKeyAndSign(STAGE_SCRIPT_KEY, static_cast<int>(std::strlen(STAGE_SCRIPT_KEY)), nullptr, 0);
        } else if (!option.empty() && option[0] == '-') {
            return usage(("unknown option " + option).c_str());
        } else {
            std::vector<std::string> args(argv + i + 1, argv + argc);
            std::string data;
            if (!readFile(option, &data)) {
                std::fprintf(stderr, "stagelua: cannot read %s\n", option.c_str());
                return 2;
            }
            setArgTable(L, option, args);
            runChunk(stack, data, "@" + option, args);
            break;  // what follows the file belongs to the script
        }
    }
    return g_failed ? 1 : 0;
}

}  // namespace

// The application object scripts reach as st.Application, built before any script runs as
// the game host builds its own; the frame loop stays the tool's (it never launches).
class ToolApplication : public stage::Application {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

int main(int argc, char** argv) {
    // Outlives the clean-up below; its destruction finds the script engine and pools gone.
    ToolApplication application;
    int status = run(argc, argv);
    if (g_viewOpen) {
        // The director's next pass purges it and ends the view.
        stage::Director* director = stage::Director::getInstance();
        director->end();
        director->mainLoop();
    }
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    // As the game host does at exit: the audio device and context close.
    sound::SimpleAudioEngine::end();
    stage::ScriptEngineManager::destroyInstance();
    stage::FileUtils::destroyInstance();
    stage::PoolManager::destroyInstance();
    return status;
}
