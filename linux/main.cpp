// stage-game: the game host. Opens the window (or a headless surface), starts the game
// and drives frames until the window closes or the frame count is reached.
#include "AppController.h"
#include "AppDelegate.h"
#include "GameStart.h"

#include "ComPlatfrom/kit/BundleLocations.h"

#include "stage/Version.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Clock.h"
#include "stage/foundation/StartupPhases.h"
#include "stage/platform/GLView.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/platform/linux/RunLoop.h"
#include "stage/platform/linux/STEAGLView.h"
#include "stage/scene/Director.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Options {
    bool headless = false;
    long long frames = -1;
    std::string screenshot;
    std::string gameDir;
    std::string writableDir;
    std::string cachesDir;
};

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: stage-game [--headless] [--frames N] [--screenshot FILE] [--game DIR] [--writable DIR]\n"
                 "                  [--caches DIR]\n"
                 "  --headless         render offscreen (no display needed)\n"
                 "  --frames N         stop after N frames\n"
                 "  --screenshot FILE  save the last frame as PNG\n"
                 "  --game DIR         the game folder (default: the bundled game)\n"
                 "  --writable DIR     the folder for saved data\n"
                 "  --caches DIR       the caches folder (the older user-defaults file)\n"
                 "  --version          print the version line\n");
}

// 0: go on; otherwise the exit status.
int parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "stage-game: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames") {
            const char* v = value("--frames");
            if (!v) return 2;
            char* end = nullptr;
            errno = 0;
            options.frames = std::strtoll(v, &end, 10);
            if (!*v || *end || options.frames < 0) {
                std::fprintf(stderr, "stage-game: --frames wants a whole number, not \"%s\"\n", v);
                return 2;
            }
            if (errno == ERANGE) {
                std::fprintf(stderr, "stage-game: --frames %s is out of range\n", v);
                return 2;
            }
        } else if (arg == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v) return 2;
            options.screenshot = v;
        } else if (arg == "--game") {
            const char* v = value("--game");
            if (!v) return 2;
            options.gameDir = v;
        } else if (arg == "--writable") {
            const char* v = value("--writable");
            if (!v) return 2;
            options.writableDir = v;
        } else if (arg == "--caches") {
            const char* v = value("--caches");
            if (!v) return 2;
            options.cachesDir = v;
        } else if (arg == "--version") {
            std::printf("%s\n", STAGE_VERSION_LINE);
            return -1;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return -1;
        } else {
            std::fprintf(stderr, "stage-game: unknown option \"%s\"\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    return 0;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A game folder holds the start script; anything else is a mistyped path, refused before
// a window opens rather than run as an empty game.
bool checkGameFolder(const std::string& folder) {
    if (!isFolder(folder)) {
        std::fprintf(stderr, "stage-game: --game \"%s\": no such folder\n", folder.c_str());
        return false;
    }
    struct stat st;
    const std::string start = folder + "/" + stage::kGameStartScript;
    if (::stat(start.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "stage-game: --game \"%s\": not a game folder (no %s)\n", folder.c_str(),
                     stage::kGameStartScript);
        return false;
    }
    return true;
}

// The folder for saved data must exist (made here when missing) and take new files, or
// every save of the game would be lost without a word.
bool prepareWritableFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!isFolder(folder)) {
        const std::string reason = ec ? ec.message() : std::string("a file of that name is in the way");
        std::fprintf(stderr, "stage-game: --writable \"%s\": cannot create the folder: %s\n", folder.c_str(),
                     reason.c_str());
        return false;
    }
    std::string probe = folder + "/.stage-game-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        std::fprintf(stderr, "stage-game: --writable \"%s\": cannot write in the folder: %s\n", folder.c_str(),
                     std::strerror(errno));
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// The folder of the running program, where the build puts the account platform's pictures.
std::string programFolder(const char* argv0) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) program = std::filesystem::absolute(argv0 ? argv0 : "", error);
    return program.parent_path().string();
}

bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return (x && *x) || (wayland && *wayland) || (driver && *driver);
}

// Saves the frame as the screen shows it: the window ignores the framebuffer's alpha, so
// the picture is opaque.
bool savePng(const std::string& path, const uint8_t* rgba, int width, int height) {
    std::vector<uint8_t> opaque(rgba, rgba + static_cast<size_t>(width) * height * 4);
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    auto* image = new stage::Image();
    bool ok = image->initWithRawData(opaque.data(), static_cast<ssize_t>(opaque.size()), width, height, 8) &&
              image->saveToFile(path, false);
    image->release();
    return ok;
}

// The host's last look at the frame as a game that ended itself tears the director down:
// set while the frames run (the director's purge hooks take plain functions).
std::function<void()> s_lastLookBeforeTheEnd;

// The director's clock read from the run loop's simulated time.
std::function<bool(stage::ClockTime&)> simulatedClock(stage::RunLoop* loop) {
    return [loop](stage::ClockTime& now) {
        const double seconds = 1000.0 + loop->now();
        now.seconds = static_cast<int64_t>(seconds);
        now.microseconds = static_cast<int64_t>(std::llround((seconds - std::floor(seconds)) * 1e6));
        if (now.microseconds >= 1000000) {
            now.seconds += 1;
            now.microseconds -= 1000000;
        }
        return true;
    };
}

}  // namespace

int main(int argc, char** argv) {
    using namespace stage;
    StartupPhases::mark("main");

    Options options;
    if (int status = parse(argc, argv, options)) return status < 0 ? 0 : status;
    if (!options.gameDir.empty() && !checkGameFolder(options.gameDir)) return 2;
    if (!options.writableDir.empty() && !prepareWritableFolder(options.writableDir)) return 2;
    std::printf("%s\n", STAGE_VERSION_LINE);

    // Folders first: they are read when the file utilities are made.
    FileUtilsLinux::setResourceRoot(options.gameDir.empty() ? STAGE_DEFAULT_GAME_DIR : options.gameDir);
    if (!options.writableDir.empty()) FileUtilsLinux::setWritableFolder(options.writableDir);
    if (!options.cachesDir.empty()) FileUtilsLinux::setCachesFolder(options.cachesDir);
    account::BundleLocations::setFallbackFolders({programFolder(argv[0]) + "/VADedAdedivuzResources.bundle"});

    GLView::setMainScreenBounds(Rect(0, 0, 960, 640));
    const bool askedHeadless = options.headless || !displayAvailable();

    RunLoop* loop = RunLoop::main();
    if (askedHeadless) {
        // Frames back to back on a simulated clock: every run draws the same frames.
        loop->setPacing(RunLoop::Pacing::Simulated);
        Clock::setSource(simulatedClock(loop));
    }

    auto* app = new AppDelegate();
    AppController controller;
    if (!controller.didFinishLaunching(*app, askedHeadless)) {
        std::fprintf(stderr, "stage-game: no OpenGL ES 2.0 surface, not even a headless one\n");
        delete app;
        return 1;
    }
    const bool headless = controller.isHeadless();
    // A window that could not be opened: frames as fast as they come, on the simulated clock.
    if (headless && !askedHeadless) {
        loop->setPacing(RunLoop::Pacing::Simulated);
        Clock::setSource(simulatedClock(loop));
    }
    // A run without a display is for looking at afterwards: bounded, with a picture.
    if (headless && !options.headless) {
        if (options.frames < 0) options.frames = 120;
        if (options.screenshot.empty()) options.screenshot = FileUtils::getInstance()->getWritablePath() + "last-frame.png";
        std::printf("stage-game: no display, running headless\n");
    }
    Director* director = Director::getInstance();
    // Held until the end of main: a game may end the director itself (st.Director's
    // endToLua, the console's "director end"), and its purge must not leave this pointer
    // to a freed object.
    director->retain();

    // The picture is of the last frame drawn, written once the frames are over. A run that
    // reaches its frame count takes its last frame as it is presented. A game that ends
    // itself takes the frame it drew last: read back as the director ends, before the view
    // goes (a headless surface keeps its pixels after a swap); a window's back buffer is
    // undefined after a swap, so a window run takes every frame as it is presented and keeps
    // the latest.
    struct Picture {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        bool taken = false;
    } picture;
    auto keep = [&picture](const uint8_t* rgba, int width, int height) {
        picture.rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
        picture.width = width;
        picture.height = height;
        picture.taken = true;
    };
    auto eaglView = [director]() -> STEAGLView* {
        GLView* view = director->getOpenGLView();
        return view ? view->getEAGLView() : nullptr;
    };
    auto readBack = [&] {
        STEAGLView* view = eaglView();
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        if (view && view->makeContextCurrent() && view->readPixels(pixels, width, height))
            keep(pixels.data(), width, height);
    };
    if (!options.screenshot.empty()) {
        if (!headless) {
            if (STEAGLView* view = eaglView()) view->captureNextFrame(keep);
            loop->setFrameObserver([&] {
                if (STEAGLView* view = eaglView()) view->captureNextFrame(keep);
            });
        } else {
            if (options.frames > 0) {
                loop->setLastFrameObserver([&] {
                    if (STEAGLView* view = eaglView()) view->captureNextFrame(keep);
                });
            }
            s_lastLookBeforeTheEnd = [&] {
                if (!picture.taken && director->getTotalFrames() > 0) readBack();
            };
            Director::addPurgeHooks(nullptr, [] {
                if (s_lastLookBeforeTheEnd) s_lastLookBeforeTheEnd();
            });
        }
    }
    const long long frames = loop->run(options.frames);
    s_lastLookBeforeTheEnd = nullptr;
    loop->setFrameObserver(nullptr);
    loop->setLastFrameObserver(nullptr);
    StartupPhases::mark("frames");
    StartupPhases::write();

    // A last frame that never reached the screen while the view is still there: take what
    // it holds. Without a frame drawn (--frames 0) it holds only the cleared surface, which
    // is no picture of the game.
    if (!options.screenshot.empty() && !picture.taken && headless && director->getTotalFrames() > 0) readBack();
    bool written = false;
    if (!options.screenshot.empty()) {
        if (!picture.taken) {
            std::fprintf(stderr, "stage-game: no frame was drawn; no picture written to %s\n",
                         options.screenshot.c_str());
        } else if (!(written = savePng(options.screenshot, picture.rgba.data(), picture.width, picture.height))) {
            std::fprintf(stderr, "stage-game: cannot write %s\n", options.screenshot.c_str());
        } else {
            std::printf("stage-game: %lld frames; last frame written to %s\n", frames, options.screenshot.c_str());
        }
    }

    // Unless the game ended it already, the director's next pass purges it and ends the view.
    if (director->getOpenGLView()) {
        director->end();
        director->mainLoop();
    }
    director->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    delete app;
    Clock::setSource(nullptr);
    // 1 when a picture was asked for and none was written.
    return options.screenshot.empty() || written ? 0 : 1;
}
