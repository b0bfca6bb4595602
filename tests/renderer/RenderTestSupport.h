#pragma once

// Shared pieces of the renderer tests: a renderer installed as the current one, and
// quads in clip space (the built-in programs see identity matrices here).
#include "stage/foundation/Types.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"

namespace stage::test {

// Installs a renderer (and a 480 x 320 window) for the lifetime of the object.
class InstalledRenderer {
public:
    explicit InstalledRenderer(bool withGL = true) {
        s_current = &renderer;
        RendererServices services;
        services.renderer = [] { return s_current; };
        services.winSize = [] { return Size(480, 320); };
        setRendererServices(services);
        if (withGL) renderer.initGLView();
    }
    ~InstalledRenderer() {
        setRendererServices(RendererServices());
        s_current = nullptr;
    }
    Renderer renderer;

private:
    static inline Renderer* s_current = nullptr;
};

// An axis-aligned quad from (x0, y0) to (x1, y1), white, texture corners 0..1.
inline V3F_C4B_T2F_Quad makeQuad(float x0, float y0, float x1, float y1) {
    V3F_C4B_T2F_Quad q{};
    const Color4B white(255, 255, 255, 255);
    q.tl = {Vec3(x0, y1, 0), white, Tex2F(0, 1)};
    q.bl = {Vec3(x0, y0, 0), white, Tex2F(0, 0)};
    q.tr = {Vec3(x1, y1, 0), white, Tex2F(1, 1)};
    q.br = {Vec3(x1, y0, 0), white, Tex2F(1, 0)};
    return q;
}

// The shared state of the projection-only textured program (no uniforms of its own).
inline GLProgramState* noMVPState() {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

}  // namespace stage::test
