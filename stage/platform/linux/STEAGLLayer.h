#pragma once

// Stand-in for the phone's GL-backed view layer.
// Replaces: the layer whose drawable the colour renderbuffer is allocated from.
// Supports: two kinds of drawable, chosen once at start-up: an SDL2 window (shown, not
//   resizable, high-DPI aware) whose GLES 2.0 context the renderer creates, or a headless
//   drawable of a fixed pixel size (an offscreen pbuffer on Mesa's surfaceless EGL
//   platform). Both come with 24-bit depth and 8-bit stencil.
// Does not support: resizing a headless drawable, several windows, retained backing
//   (the window's back buffer is undefined after presenting, as on the phone).

#include "stage/foundation/math/Geometry.h"

#include <string>

struct SDL_Window;

namespace stage {

class STEAGLLayer {
public:
    enum class Kind { Window, Headless };

    // Which drawable the next view gets; the host sets it once (Window by default).
    static void setDefaultKind(Kind kind);
    static Kind getDefaultKind();
    // The window title.
    static void setWindowTitle(const std::string& title);

    // frame: the view's frame in points; scale: pixels per point for headless drawables.
    STEAGLLayer(Kind kind, const Rect& frame, float scale);
    ~STEAGLLayer();
    STEAGLLayer(const STEAGLLayer&) = delete;
    STEAGLLayer& operator=(const STEAGLLayer&) = delete;

    // Opens the window (when it is one); false with a log line when it cannot.
    bool open();

    Kind kind() const { return kind_; }
    SDL_Window* window() const { return window_; }
    // The drawable's size in pixels.
    void drawableSize(int& width, int& height) const;
    // Pixels per point: the window's drawable over its size, or the scale given.
    float contentsScale() const;

    bool opaque = false;
    bool retainedBacking = false;
    std::string colorFormat;

private:
    Kind kind_;
    Rect frame_;
    float scale_;
    SDL_Window* window_ = nullptr;
};

}  // namespace stage
