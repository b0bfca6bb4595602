#pragma once

// What the headless GL context asks the driver for. Kept apart from HeadlessGLContext so
// that the start-up benchmark's context floor, a program linked with nothing of the
// engine, asks for exactly the same.
#include <EGL/egl.h>

namespace stage {

inline constexpr EGLint kHeadlessConfigAttribs[] = {
    EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
    EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
    EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
    EGL_NONE,
};

inline constexpr EGLint kHeadlessContextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

}  // namespace stage
