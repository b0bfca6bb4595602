// GLES 2 renderer of the view: see STES2Renderer.h for what this stand-in covers.
#include "stage/platform/linux/STES2Renderer.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/platform/linux/GLDriverPin.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/platform/linux/SdlLibrary.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

namespace stage {

// glGetError hands back one recorded error and clears it, so a second pending error stays for the
// next call. The error may come from any GL call since the last check, not just the one before it.
// It is printed and execution goes on.
void checkGLError(const char* where, int line) {
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) std::printf("OpenGL error 0x%04X in %s %d\n", error, where, line);
}

// Creates the context, makes it current, then makes GL calls, in that order. Each failure after
// allocation releases the half-built renderer, so its destructor frees whatever was made, and
// returns null. On success the caller receives the reference that `new` created. The share group
// and sample count are ignored.
STES2Renderer* STES2Renderer::initWithDepthFormat(uint32_t depthFormat, uint32_t pixelFormat, void* sharegroup,
                                                  bool multiSampling, unsigned int numberOfSamples,
                                                  STEAGLLayer* layer) {
    (void)sharegroup;
    (void)numberOfSamples;
    if (!layer) return nullptr;
    auto* renderer = new STES2Renderer;
    // Set before the first failure exit, because the destructor reads the layer to decide how to
    // dispose of the context.
    renderer->layer_ = layer;
    if (layer->kind() == STEAGLLayer::Kind::Window) {
        // A window layer that did not open has no window (and maybe no window library).
        if (!layer->window()) {
            log("STES2Renderer: the layer has no window");
            renderer->release();
            return nullptr;
        }
        SDL_GLContext context = sdl::api().GL_CreateContext(layer->window());
        if (!context) {
            log("STES2Renderer: no OpenGL ES 2.0 context: %s", sdl::api().GetError());
            renderer->release();
            return nullptr;
        }
        // Stored before makeCurrent is tried, so that a failure there still deletes the context
        // through release.
        renderer->context_ = context;
        pinGLDriverUnderLeakChecker();
        // The frame driver paces frames itself; a blocking swap would halve the rate when
        // the two clocks drift.
        sdl::api().GL_SetSwapInterval(0);
    } else {
        int width = 0, height = 0;
        layer->drawableSize(width, height);
        renderer->headless_.reset(new HeadlessGLContext);
        if (!renderer->headless_->init(width, height)) {
            renderer->release();
            return nullptr;
        }
        // Only an alias of the object headless_ owns. It makes the null test in makeCurrent pass
        // and must not be cast to an SDL context or deleted.
        renderer->context_ = renderer->headless_.get();
    }
    if (!renderer->makeCurrent()) {
        renderer->release();
        return nullptr;
    }

    renderer->depthFormat_ = depthFormat;
    renderer->pixelFormat_ = pixelFormat;
    renderer->multiSampling_ = multiSampling;
    // The drawable's framebuffer 0 is the default framebuffer and colour buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFramebuffer_);
    if (multiSampling) log("STES2Renderer: multisampling is not available; drawing without it");
    checkGLError("-[STES2Renderer initWithDepthFormat:withPixelFormat:withSharegroup:withMultiSampling:"
                 "withNumberOfSamples:]",
                 __LINE__);
    return renderer;
}

// The layer must still have its window here, since a current context is detached from it before
// being deleted. In headless mode resetting headless_ frees the context.
STES2Renderer::~STES2Renderer() {
    if (layer_ && layer_->kind() == STEAGLLayer::Kind::Window && context_) {
        if (sdl::api().GL_GetCurrentContext() == context_) sdl::api().GL_MakeCurrent(layer_->window(), nullptr);
        sdl::api().GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    headless_.reset();
    context_ = nullptr;
}

bool STES2Renderer::makeCurrent() {
    if (!context_) return false;
    if (headless_) return headless_->makeCurrent();
    // SDL reports success as 0, so any other value is a failure.
    if (sdl::api().GL_MakeCurrent(layer_->window(), static_cast<SDL_GLContext>(context_)) != 0) {
        log("STES2Renderer: cannot make the context current: %s", sdl::api().GetError());
        return false;
    }
    return true;
}

// Needs a current context and leaves the default framebuffer bound. A null layer returns false
// with the stored size untouched.
bool STES2Renderer::resizeFromLayer(STEAGLLayer* layer) {
    if (!layer) return false;
    layer->drawableSize(backingWidth_, backingHeight_);
    checkGLError("-[STES2Renderer resizeFromLayer:]", __LINE__);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    checkGLError("-[STES2Renderer resizeFromLayer:]", __LINE__);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

std::string STES2Renderer::description() const {
    // The cast keeps the low 32 bits of the address: 0x7F0012345678 prints as 12345678.
    return StringUtils::format("<%s = %08X | size = %ix%i>", "STES2Renderer",
                               static_cast<unsigned int>(reinterpret_cast<uintptr_t>(this)), backingWidth_,
                               backingHeight_);
}

void STES2Renderer::present(bool discardFramebufferSupported) {
    if (discardFramebufferSupported && depthFormat_) {
        // The extension string is checked first because eglGetProcAddress may return a non-null
        // pointer for a function the driver does not support.
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        auto discard = extensions && std::strstr(extensions, "GL_EXT_discard_framebuffer")
                           ? reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(
                                 eglGetProcAddress("glDiscardFramebufferEXT"))
                           : nullptr;
        if (discard) {
            GLint bound = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            // Framebuffer 0 names its attachments differently from an object's.
            const GLenum attachment = bound == 0 ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT;
            discard(GL_FRAMEBUFFER, 1, &attachment);
        }
    }
    if (headless_) {
        // There is no window to swap, so the queued commands are only submitted; glFlush does not
        // wait for them to finish.
        glFlush();
    } else if (layer_ && layer_->window()) {
        sdl::api().GL_SwapWindow(layer_->window());
    }
}

}  // namespace stage
