// GL-backed layer: see STEAGLLayer.h for what this stand-in covers.
#include "stage/platform/linux/STEAGLLayer.h"

#include "stage/foundation/Log.h"
#include "stage/platform/linux/SdlLibrary.h"


namespace stage {

namespace {
// Both values are read late: the kind when a view makes its layer, the title in open(). Later
// changes do not reach a window already open.
STEAGLLayer::Kind g_defaultKind = STEAGLLayer::Kind::Window;
std::string g_windowTitle = "Stage";
}  // namespace

void STEAGLLayer::setDefaultKind(Kind kind) {
    g_defaultKind = kind;
}

STEAGLLayer::Kind STEAGLLayer::getDefaultKind() {
    return g_defaultKind;
}

void STEAGLLayer::setWindowTitle(const std::string& title) {
    g_windowTitle = title;
}

// A scale of zero, below zero or NaN becomes 1.
STEAGLLayer::STEAGLLayer(Kind kind, const Rect& frame, float scale)
    : kind_(kind), frame_(frame), scale_(scale > 0 ? scale : 1.0f) {}

STEAGLLayer::~STEAGLLayer() {
    // A window exists only after a successful InitSubSystem, so this gives back exactly the one
    // that open() took.
    if (window_) {
        sdl::api().DestroyWindow(window_);
        sdl::api().QuitSubSystem(SDL_INIT_VIDEO);
        // The last user of SDL also lets go of what SDL opened on the side (the session bus).
        if (sdl::api().WasInit(0) == 0) sdl::api().Quit();
    }
}

bool STEAGLLayer::open() {
    // A headless layer has nothing to open, and a second call must not initialise the video
    // subsystem again, since the destructor quits it once.
    if (kind_ == Kind::Headless || window_) return true;

    if (!sdl::open()) return false;
    sdl::api().SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    // Touches and mouse stay separate: the view turns each into touches itself.
    sdl::api().SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    sdl::api().SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (sdl::api().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("STEAGLLayer: no video: %s", sdl::api().GetError());
        return false;
    }
    // The attributes must be set before the window is created, because its pixel format is chosen
    // from them.
    sdl::api().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl::api().GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl::api().GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl::api().GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    sdl::api().GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    sdl::api().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // RGB565 asks for 5 + 6 + 5 bits and no alpha; any other format, an empty one included, asks
    // for 8 bits in each of four channels.
    bool rgb565 = colorFormat == "EAGLColorFormat565";
    sdl::api().GL_SetAttribute(SDL_GL_RED_SIZE, rgb565 ? 5 : 8);
    sdl::api().GL_SetAttribute(SDL_GL_GREEN_SIZE, rgb565 ? 6 : 8);
    sdl::api().GL_SetAttribute(SDL_GL_BLUE_SIZE, rgb565 ? 5 : 8);
    sdl::api().GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgb565 ? 0 : 8);

    window_ = sdl::api().CreateWindow(g_windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(frame_.size.width), static_cast<int>(frame_.size.height),
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        log("STEAGLLayer: cannot open a window: %s", sdl::api().GetError());
        // The destructor only quits video when there is a window, so it is given back here.
        sdl::api().QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void STEAGLLayer::drawableSize(int& width, int& height) const {
    if (window_) {
        sdl::api().GL_GetDrawableSize(window_, &width, &height);
        return;
    }
    // A headless frame of 480 x 320 at scale 2 is 960 x 640 pixels; fractions are cut off.
    width = static_cast<int>(frame_.size.width * scale_);
    height = static_cast<int>(frame_.size.height * scale_);
}

float STEAGLLayer::contentsScale() const {
    if (window_) {
        int w = 0, h = 0, dw = 0, dh = 0;
        sdl::api().GetWindowSize(window_, &w, &h);
        sdl::api().GL_GetDrawableSize(window_, &dw, &dh);
        // A window 800 wide with a drawable 1600 wide gives 2. The scale passed to the constructor
        // plays no part for a window, and a width of 0 gives 1 instead of a division by zero.
        return w > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f;
    }
    return scale_;
}

}  // namespace stage
