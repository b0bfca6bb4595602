// A timeline's script frame listener driven from the engine side: the frame arrives under
// the registered type of its class ("sted.Frame" for a class scripts do not know), the id
// goes with the listener (replaced, or its timeline destroyed), a listener that replaces
// itself finishes its call, and a value that is no function calls nothing.

#include "ScriptBindingFixture.h"

#include "stage/editor/timeline/ActionTimeline.h"
#include "stage/editor/timeline/Frame.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"

#include <string>
#include <typeinfo>

namespace stage::test {
namespace {

using editor::timeline::ActionTimeline;
using editor::timeline::EventFrame;
using editor::timeline::Frame;

// A keyframe class that no script module registers.
class UnlistedTimelineFrame : public Frame {
public:
    UnlistedTimelineFrame() { autorelease(); }
    void onEnter(Frame*) override {}
    Frame* clone() const override { return new UnlistedTimelineFrame(); }
};

class LuaEditorExtrasTest : public ScriptBindingTest {
protected:
    void SetUp() override {
        ScriptBindingTest::SetUp();
        // The event frame's script type, as its module's registration records it.
        const char* runtime = typeid(EventFrame).name();
        addedEventFrameType = g_luaType.emplace(runtime, "sted.EventFrame").second;
        timeline = ActionTimeline::create();
        timeline->retain();
        luaPushEngineObject(L(), timeline, "sted.ActionTimeline");
        lua_setglobal(L(), "timeline");
        run("seen = {}");
    }
    void TearDown() override {
        if (timeline) timeline->release();
        if (addedEventFrameType) g_luaType.erase(typeid(EventFrame).name());
        ScriptBindingTest::TearDown();
    }

    ActionTimeline* timeline = nullptr;
    bool addedEventFrameType = false;
};

TEST_F(LuaEditorExtrasTest, FrameArrivesUnderItsRegisteredTypeElseTheBaseType) {
    run("timeline:setFrameEventCallFunc(function(frame, extra) seen[#seen + 1] = tolua.type(frame) .. "
        "' ' .. tostring(extra) end)");
    timeline->emitFrameEvent(EventFrame::create());
    timeline->emitFrameEvent(new UnlistedTimelineFrame());
    EXPECT_EQ(eval("table.concat(seen, ',')"), "sted.EventFrame nil,sted.Frame nil");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaEditorExtrasTest, IdGoesWithTheListener) {
    const int start = liveFunctionIds();
    for (int i = 0; i < 20; ++i) run("timeline:setFrameEventCallFunc(function() seen[#seen + 1] = 'x' end)");
    EXPECT_EQ(liveFunctionIds(), start + 1);
    timeline->emitFrameEvent(EventFrame::create());
    EXPECT_EQ(eval("#seen"), "1");
    timeline->release();
    timeline = nullptr;
    run("timeline = nil collectgarbage() collectgarbage()");
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(liveFunctionIds(), start);
}

TEST_F(LuaEditorExtrasTest, ListenerReplacingItselfFinishesItsCall) {
    const int start = liveFunctionIds();
    run("timeline:setFrameEventCallFunc(function(frame)"
        "  timeline:setFrameEventCallFunc(function() seen[#seen + 1] = 'second' end)"
        "  collectgarbage()"
        "  seen[#seen + 1] = 'first:' .. tolua.type(frame)"
        "end)");
    timeline->emitFrameEvent(EventFrame::create());
    timeline->emitFrameEvent(EventFrame::create());
    EXPECT_EQ(eval("table.concat(seen, ',')"), "first:sted.EventFrame,second");
    EXPECT_EQ(liveFunctionIds(), start + 1);
}

TEST_F(LuaEditorExtrasTest, ValuesThatAreNoFunctionCallNothing) {
    const int start = liveFunctionIds();
    for (const char* value : {"nil", "5", "'f'", "{}"}) {
        run(std::string("timeline:setFrameEventCallFunc(") + value + ")");
        timeline->emitFrameEvent(EventFrame::create());
        EXPECT_EQ(lua_gettop(L()), 0) << value;
    }
    EXPECT_EQ(liveFunctionIds(), start);
    EXPECT_EQ(eval("select('#', timeline:setFrameEventCallFunc())"), "0");
    EXPECT_EQ(eval("pcall(timeline.setFrameEventCallFunc, st.Node:create(), print)"), "false");
}

}  // namespace
}  // namespace stage::test
