// Headless GL context: see HeadlessGLContext.h for what this stand-in covers.
#include "stage/platform/linux/HeadlessGLContext.h"

#include "stage/foundation/Log.h"
#include "stage/platform/linux/HeadlessGLConfig.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#if defined(__SANITIZE_ADDRESS__)
#define STAGE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested instead of joined to the line above with &&, because a preprocessor without __has_feature
// could not parse the call in the same condition.
#define STAGE_UNDER_ASAN 1
#endif
#endif

namespace stage {

HeadlessGLContext::~HeadlessGLContext() {
    destroy();
}

// Each stage is stored in its member as soon as it succeeds, so a later failure can hand the
// partly built state to destroy(). Calling init() again first drops the previous context, even
// when the new size is then refused.
bool HeadlessGLContext::init(int width, int height) {
    destroy();
    if (width < 1 || height < 1) {
        log("HeadlessGLContext: invalid size %d x %d", width, height);
        return false;
    }
    // An extension entry point, so it is looked up at run time and may be absent.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        log("HeadlessGLContext: eglGetPlatformDisplayEXT is missing");
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        log("HeadlessGLContext: no surfaceless EGL display (0x%04X)", eglGetError());
        return false;
    }
    // Stored only once initialised: destroy() takes a null display_ to mean there is nothing to
    // release, so the failures above simply return.
    display_ = display;

    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches and then reports zero configurations,
    // hence the check of count.
    if (!eglChooseConfig(display, kHeadlessConfigAttribs, &config, 1, &count) || count < 1) {
        log("HeadlessGLContext: no RGBA8888 / depth 24 / stencil 8 pbuffer configuration");
        destroy();
        return false;
    }
    config_ = config;

    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE) {
        log("HeadlessGLContext: pbuffer creation failed (0x%04X)", eglGetError());
        destroy();
        return false;
    }
    surface_ = surface;

    // The bound API is per-thread state that decides which kind of context eglCreateContext makes,
    // so this has to come before it.
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, kHeadlessContextAttribs);
    if (context == EGL_NO_CONTEXT) {
        log("HeadlessGLContext: OpenGL ES 2.0 context creation failed (0x%04X)", eglGetError());
        destroy();
        return false;
    }
    context_ = context;
    width_ = width;
    height_ = height;
    return makeCurrent();
}

bool HeadlessGLContext::makeCurrent() {
    if (context_ == nullptr) return false;
    if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
        log("HeadlessGLContext: eglMakeCurrent failed (0x%04X)", eglGetError());
        return false;
    }
    return true;
}

void HeadlessGLContext::destroy() {
    if (display_ == nullptr) return;
    EGLDisplay display = display_;
    // EGL puts off destroying a context that is still current, so it is released first. With no
    // context on either side both handles compare equal, which the null test filters out.
    if (eglGetCurrentContext() == context_ && context_ != nullptr)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != nullptr) eglDestroyContext(display, context_);
    if (surface_ != nullptr) eglDestroySurface(display, surface_);
#if !defined(STAGE_UNDER_ASAN)
    // The driver keeps a little memory past eglTerminate; under the leak checker the
    // display simply stays open until the process ends.
    eglTerminate(display);
#endif
    // Clearing the handles makes a second destroy() a no-op, as when init() fails and the
    // destructor runs later.
    display_ = nullptr;
    config_ = nullptr;
    surface_ = nullptr;
    context_ = nullptr;
    width_ = 0;
    height_ = 0;
}

}  // namespace stage
