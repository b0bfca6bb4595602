// Hand-written functions of sted.ActionTimeline that the table marks @manual: the ones
// taking frame numbers, which a script may give far outside the action. Each number is
// clamped to 0 to the duration before it reaches the engine.

#include <algorithm>

#include "stage/editor/timeline/ActionTimeline.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace lw = stage::lua_words;
using editor::timeline::ActionTimeline;

namespace {

constexpr const char* kActionTimelineType = "sted.ActionTimeline";

// The integer argument at lo, clamped to the action's frames; false when it is no number.
bool readTimelineFrame(lua_State* L, int lo, const ActionTimeline* action, int* frame) {
    lw::Int n;
    if (!n.read(L, lo)) return false;
    *frame = std::clamp(int(n.get()), 0, std::max(action->getDuration(), 0));
    return true;
}

bool readTimelineLoop(lua_State* L, int lo, bool* loop) {
    lw::Bool flag;
    if (!flag.read(L, lo)) return false;
    *loop = flag.get();
    return true;
}

}  // namespace

int lua_stage_editor_ActionTimeline_setCurrentFrame(lua_State* L) {
    auto* self = lw::self<ActionTimeline>(L, kActionTimelineType);
    int frame = 0;
    if (self && lua_gettop(L) == 2 && readTimelineFrame(L, 2, self, &frame)) self->setCurrentFrame(frame);
    return 0;
}

int lua_stage_editor_ActionTimeline_gotoFrameAndPause(lua_State* L) {
    auto* self = lw::self<ActionTimeline>(L, kActionTimelineType);
    int frame = 0;
    if (self && lua_gettop(L) == 2 && readTimelineFrame(L, 2, self, &frame)) self->gotoFrameAndPause(frame);
    return 0;
}

// The overload by the number of arguments alone: start; start, loop; start, end, loop;
// start, end, current, loop.
int lua_stage_editor_ActionTimeline_gotoFrameAndPlay(lua_State* L) {
    auto* self = lw::self<ActionTimeline>(L, kActionTimelineType);
    if (!self) return 0;
    const int argc = lua_gettop(L) - 1;
    if (argc < 1 || argc > 4) return 0;
    int frames[3] = {0, 0, 0};
    const int frameCount = argc == 1 ? 1 : argc - 1;
    for (int i = 0; i < frameCount; ++i) {
        if (!readTimelineFrame(L, 2 + i, self, &frames[i])) return 0;
    }
    bool loop = true;
    if (argc > 1 && !readTimelineLoop(L, argc + 1, &loop)) return 0;
    switch (argc) {
    case 1: self->gotoFrameAndPlay(frames[0]); break;
    case 2: self->gotoFrameAndPlay(frames[0], loop); break;
    case 3: self->gotoFrameAndPlay(frames[0], frames[1], loop); break;
    default: self->gotoFrameAndPlay(frames[0], frames[1], frames[2], loop); break;
    }
    return 0;
}
