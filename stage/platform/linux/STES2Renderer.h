#pragma once

// Stand-in for the phone's GLES 2 renderer of the GL view.
// Replaces: the object that creates the OpenGL ES 2.0 context and the framebuffer with
//   its colour, depth/stencil and multisample buffers, sizes them from the layer and
//   presents the colour buffer.
// Supports: one ES 2.0 context for the layer's drawable (SDL2 for a window, surfaceless
//   EGL with a pbuffer for headless runs); the drawable's own framebuffer 0 stands for the
//   default framebuffer and colour renderbuffer (their names are therefore 0), and its
//   24-bit depth / 8-bit stencil for the depth buffer; discarding the depth buffer before
//   presenting where the driver offers it; presenting with the window's buffer swap.
// Does not support: multisampling (a request is remembered but no sample is used), share
//   groups, colour formats other than the drawable's.

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>

namespace stage {

class HeadlessGLContext;
class STEAGLLayer;

class STES2Renderer : public Ref {
public:
    // Null (with a log line) when no ES 2.0 context can be made current for the layer.
    // The renderer holds one reference for its creator.
    static STES2Renderer* initWithDepthFormat(uint32_t depthFormat, uint32_t pixelFormat, void* sharegroup,
                                              bool multiSampling, unsigned int numberOfSamples,
                                              STEAGLLayer* layer);

    ~STES2Renderer() override;

    // Reads the drawable's size; true when the framebuffer is complete.
    bool resizeFromLayer(STEAGLLayer* layer);
    // Pixels.
    Size backingSize() const { return Size(static_cast<float>(backingWidth_), static_cast<float>(backingHeight_)); }
    std::string description() const;

    // Makes the context and drawable current on this thread.
    bool makeCurrent();
    // Discards what the next frame doesn't need and shows the colour buffer.
    void present(bool discardFramebufferSupported);

    void* context() const { return context_; }
    uint32_t defaultFramebuffer() const { return defaultFramebuffer_; }
    uint32_t colorRenderbuffer() const { return colorRenderbuffer_; }
    uint32_t msaaFramebuffer() const { return msaaFramebuffer_; }
    uint32_t msaaColorbuffer() const { return msaaColorbuffer_; }
    uint32_t depthFormat() const { return depthFormat_; }
    uint32_t pixelFormat() const { return pixelFormat_; }
    bool multiSampling() const { return multiSampling_; }

private:
    STES2Renderer() = default;

    void* context_ = nullptr;  // SDL_GLContext, or the headless context
    std::unique_ptr<HeadlessGLContext> headless_;
    STEAGLLayer* layer_ = nullptr;
    uint32_t depthFormat_ = 0;
    uint32_t pixelFormat_ = 0;
    bool multiSampling_ = false;
    uint32_t defaultFramebuffer_ = 0;
    uint32_t colorRenderbuffer_ = 0;
    uint32_t msaaFramebuffer_ = 0;
    int32_t backingWidth_ = 0;
    int32_t backingHeight_ = 0;
    uint32_t msaaColorbuffer_ = 0;
};

// Prints "OpenGL error 0x%04X in %s %d\n" when GL has an error pending.
void checkGLError(const char* where, int line);

}  // namespace stage
