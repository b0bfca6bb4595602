#pragma once

// Stand-in for the phone's GL surface in headless runs and tests.
// Replaces: the device's EAGL layer and its colour, depth and stencil renderbuffers.
// Supports: one OpenGL ES 2.0 context on Mesa's surfaceless EGL platform with an
//   offscreen RGBA8888 pbuffer of a chosen size (depth 24, stencil 8) as framebuffer 0;
//   making it current on the calling thread; reading pixels back goes through plain GL.
// Does not support: showing anything, resizing, multisampling, shared contexts, vsync.
// Mesa hands out a newer ES context than asked for; the engine keeps to ES 2.0 calls.

namespace stage {

class HeadlessGLContext {
public:
    HeadlessGLContext() = default;
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    // Opens the display, creates the pbuffer (width x height pixels) and the context.
    // False (with a log line) when any step fails; the object then holds nothing.
    bool init(int width, int height);
    // Makes the context and its pbuffer current on this thread.
    bool makeCurrent();
    bool isValid() const { return context_ != nullptr; }

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }

private:
    void destroy();

    void* display_ = nullptr;   // EGLDisplay
    void* config_ = nullptr;    // EGLConfig
    void* surface_ = nullptr;   // EGLSurface
    void* context_ = nullptr;   // EGLContext
    int width_ = 0;
    int height_ = 0;
};

}  // namespace stage
