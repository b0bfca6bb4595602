// The least a headless start can cost on this machine's graphics driver: a process that
// only makes the surfaceless display, the pbuffer and the OpenGL ES 2.0 context the game
// host makes (same configuration and size), makes it current, and ends. bench_startup
// runs it next to the host so that the host's own share above the driver shows.
#include "stage/platform/linux/HeadlessGLConfig.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

int main() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return 1;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return 1;
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, stage::kHeadlessConfigAttribs, &config, 1, &count) || count < 1) return 1;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, 960, EGL_HEIGHT, 640, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, stage::kHeadlessContextAttribs);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, surface, surface, context)) {
        std::fprintf(stderr, "bench_context_floor: no context (0x%04X)\n", eglGetError());
        return 1;
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    return 0;
}
