// Interposed GL entry points for the frame benchmarks: the software rasterizer does its
// vertex work and triangle set-up inside the draw and buffer calls, and retires a frame's
// binned work in the next clear, on the calling thread, so their time is taken out of the
// frame to leave the engine's own part.
#include "bench/support/DriverTime.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double s_driverMilliseconds = 0;
thread_local int s_driverDepth = 0;

template <class F>
F next(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "bench: no driver entry point %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(symbol);
}

// Adds the time of its scope to the driver's total.
class DriverScope {
public:
    DriverScope() : _start(stage::bench::ThreadClock::now()) { ++s_driverDepth; }
    ~DriverScope() {
        --s_driverDepth;
        s_driverMilliseconds +=
            std::chrono::duration<double, std::milli>(stage::bench::ThreadClock::now() - _start).count();
    }
    DriverScope(const DriverScope&) = delete;
    DriverScope& operator=(const DriverScope&) = delete;

private:
    stage::bench::ThreadClock::time_point _start;
};

// Marks a driver call whose time stays in the frame: only its allocations are the
// driver's.
class DriverCall {
public:
    DriverCall() { ++s_driverDepth; }
    ~DriverCall() { --s_driverDepth; }
    DriverCall(const DriverCall&) = delete;
    DriverCall& operator=(const DriverCall&) = delete;
};

PFNGLMAPBUFFEROESPROC s_realMapBufferOES = nullptr;
PFNGLUNMAPBUFFEROESPROC s_realUnmapBufferOES = nullptr;

void* GL_APIENTRY timedMapBufferOES(GLenum target, GLenum access) {
    DriverScope scope;
    return s_realMapBufferOES(target, access);
}

GLboolean GL_APIENTRY timedUnmapBufferOES(GLenum target) {
    DriverScope scope;
    return s_realUnmapBufferOES(target);
}

}  // namespace

namespace stage::bench {

double driverMilliseconds() { return s_driverMilliseconds; }
bool insideDriverCall() { return s_driverDepth > 0; }
void resetDriverTime() { s_driverMilliseconds = 0; }

}  // namespace stage::bench

extern "C" {

__eglMustCastToProperFunctionPointerType EGLAPIENTRY eglGetProcAddress(const char* procname) {
    using F = __eglMustCastToProperFunctionPointerType(EGLAPIENTRY*)(const char*);
    static const auto real = next<F>("eglGetProcAddress");
    __eglMustCastToProperFunctionPointerType function = real(procname);
    if (function == nullptr || procname == nullptr) return function;
    if (std::strcmp(procname, "glMapBufferOES") == 0) {
        s_realMapBufferOES = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(function);
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(timedMapBufferOES);
    }
    if (std::strcmp(procname, "glUnmapBufferOES") == 0) {
        s_realUnmapBufferOES = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(function);
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(timedUnmapBufferOES);
    }
    return function;
}

GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static const auto real = next<void(GL_APIENTRY*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    DriverScope scope;
    real(mode, count, type, indices);
}

// The director clears the frame before it visits the scene; the rasterizer retires the
// previous frame's binned work in that call, which grows with what was drawn.
GL_APICALL void GL_APIENTRY glClear(GLbitfield mask) {
    static const auto real = next<void(GL_APIENTRY*)(GLbitfield)>("glClear");
    DriverScope scope;
    real(mask);
}

GL_APICALL void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    static const auto real = next<void(GL_APIENTRY*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    DriverScope scope;
    real(target, size, data, usage);
}

// The headless view's present: the rasterizer starts the frame's work in it.
GL_APICALL void GL_APIENTRY glFlush() {
    static const auto real = next<void(GL_APIENTRY*)()>("glFlush");
    DriverCall call;
    real();
}

GL_APICALL void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    static const auto real = next<void(GL_APIENTRY*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    DriverScope scope;
    real(target, offset, size, data);
}

}  // extern "C"
