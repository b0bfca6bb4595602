// Frame time of the renderer: N textured quads spread over M materials (textures),
// drawn into a small headless surface. Reports the draw calls per frame beside the time.
#include "stage/foundation/Configuration.h"
#include "stage/foundation/Types.h"
#include "stage/platform/linux/HeadlessGLContext.h"
#include "stage/renderer/GLDriverQuery.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/renderer/GroupCommand.h"
#include "stage/renderer/QuadCommand.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace stage;

Renderer* s_renderer = nullptr;

bool ensureContext() {
    static HeadlessGLContext* context = [] {
        setenv("LP_NUM_THREADS", "2", 0);
        auto* made = new HeadlessGLContext();
        if (!made->init(64, 64)) {
            delete made;
            return static_cast<HeadlessGLContext*>(nullptr);
        }
        installGLDriverQuery();
        Configuration::getInstance()->gatherGPUInfo();
        return made;
    }();
    return context != nullptr && context->makeCurrent();
}

// Makes `renderer` the one the renderer's services hand out, with its GL state set up,
// for the life of this object.
class InstalledRenderer {
public:
    explicit InstalledRenderer(Renderer& renderer) {
        s_renderer = &renderer;
        RendererServices services;
        services.renderer = [] { return s_renderer; };
        setRendererServices(services);
        renderer.initGLView();
    }
    ~InstalledRenderer() {
        setRendererServices(RendererServices());
        s_renderer = nullptr;
    }
    InstalledRenderer(const InstalledRenderer&) = delete;
    InstalledRenderer& operator=(const InstalledRenderer&) = delete;
};

V3F_C4B_T2F_Quad quadAt(float x, float y, float size) {
    const Color4B white(255, 255, 255, 255);
    V3F_C4B_T2F_Quad q{};
    q.tl = {Vec3(x, y + size, 0), white, Tex2F(0, 1)};
    q.bl = {Vec3(x, y, 0), white, Tex2F(0, 0)};
    q.tr = {Vec3(x + size, y + size, 0), white, Tex2F(1, 1)};
    q.br = {Vec3(x + size, y, 0), white, Tex2F(1, 0)};
    return q;
}

// One command per quad, as sprites make them; command i uses material i % M, in runs of
// N / M so that equal materials sit next to each other.
void BM_RenderQuads(benchmark::State& state) {
    if (!ensureContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int quads = static_cast<int>(state.range(0));
    const int materials = static_cast<int>(state.range(1));
    Renderer renderer;
    InstalledRenderer installed(renderer);
    GL::invalidateStateCache();

    std::vector<GLuint> textures(static_cast<size_t>(materials));
    glGenTextures(materials, textures.data());
    for (int i = 0; i < materials; ++i) {
        const unsigned char texel[4] = {static_cast<unsigned char>(i * 37), 128, 255, 255};
        glBindTexture(GL_TEXTURE_2D, textures[static_cast<size_t>(i)]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    GL::invalidateStateCache();
    GLProgramState* programState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);

    std::vector<V3F_C4B_T2F_Quad> data(static_cast<size_t>(quads));
    std::vector<QuadCommand> commands(static_cast<size_t>(quads));
    const int run = quads / materials > 0 ? quads / materials : 1;
    for (int i = 0; i < quads; ++i) {
        data[static_cast<size_t>(i)] = quadAt(-1.0f + 0.01f * float(i % 100), -1.0f + 0.01f * float(i / 100 % 100), 0.05f);
    }

    for (auto _ : state) {
        for (int i = 0; i < quads; ++i) {
            const GLuint texture = textures[static_cast<size_t>((i / run) % materials)];
            commands[static_cast<size_t>(i)].init(0, texture, programState, BlendFunc::ALPHA_PREMULTIPLIED,
                                                  &data[static_cast<size_t>(i)], 1, Mat4::IDENTITY);
            renderer.addCommand(&commands[static_cast<size_t>(i)]);
        }
        renderer.render();
        glFinish();
    }
    state.counters["draw_calls"] = static_cast<double>(renderer.getDrawnBatches());
    state.counters["vertices"] = static_cast<double>(renderer.getDrawnVertices());

    glDeleteTextures(materials, textures.data());
    GL::invalidateStateCache();
}

BENCHMARK(BM_RenderQuads)
    ->Args({1000, 1})
    ->Args({1000, 10})
    ->Args({10000, 1})
    ->Args({10000, 10})
    ->Args({10000, 100})
    ->Args({20000, 1})
    ->Unit(benchmark::kMillisecond);

// The walk over the queues alone: G groups of C custom commands with empty draw
// functions, half the commands at a negative and half at a positive global z, so no GL
// draw is issued and the time is the renderer's own per command.
void BM_WalkQueues(benchmark::State& state) {
    if (!ensureContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int groups = static_cast<int>(state.range(0));
    const int perGroup = static_cast<int>(state.range(1));
    Renderer renderer;
    InstalledRenderer installed(renderer);

    std::vector<std::unique_ptr<GroupCommand>> groupCommands;
    for (int g = 0; g < groups; ++g) groupCommands.push_back(std::make_unique<GroupCommand>());
    std::vector<CustomCommand> commands(static_cast<size_t>(groups * perGroup));
    for (CustomCommand& command : commands) command.func = [] {};

    for (auto _ : state) {
        for (int g = 0; g < groups; ++g) {
            // The ids stay those taken at construction: the time is the walk's, not the
            // manager's search for a free id.
            GroupCommand& group = *groupCommands[static_cast<size_t>(g)];
            renderer.addCommand(&group);
            renderer.pushGroup(group.getRenderQueueID());
            for (int i = 0; i < perGroup; ++i) {
                CustomCommand& command = commands[static_cast<size_t>(g * perGroup + i)];
                command.init(i % 2 == 0 ? -1.0f - float(i) : 1.0f + float(i));
                renderer.addCommand(&command);
            }
            renderer.popGroup();
        }
        renderer.render();
    }
    state.SetItemsProcessed(state.iterations() * groups * perGroup);

    groupCommands.clear();
}

BENCHMARK(BM_WalkQueues)->Args({1, 10000})->Args({100, 100})->Args({1000, 10})->Unit(benchmark::kMicrosecond);

}  // namespace
