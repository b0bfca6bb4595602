// The action timeline cache of module "sted" on a cache object handed to scripts from
// the engine (the module itself gives scripts none): loads from text, copies, removals,
// and a value kept across destroyInstance, whose calls then do nothing.

#include "ScriptBindingFixture.h"

#include "stage/editor/timeline/ActionTimelineCache.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

namespace stage::test {
namespace {

using editor::timeline::ActionTimelineCache;

// One position timeline of two keyframes for the nodes of action tag 3, over 40 frames.
const char* const kCachedTimelineFile =
    R"({"action": {"duration": 40, "speed": 0.5, "timelines": [)"
    R"({"frameType": "PositionFrame", "actionTag": 3, "frames": [)"
    R"({"frameIndex": 20, "tween": true, "x": 8, "y": 9}, {"frameIndex": 0, "tween": true, "x": 1, "y": 2}]},)"
    R"({"frameType": "NoSuchFrame", "actionTag": 4, "frames": []}]}})";

class StedTimelineCache : public ScriptBindingTest {
protected:
    void SetUp() override {
        ScriptBindingTest::SetUp();
        run("function count(...) return select('#', ...) end");
        lua_pushstring(L(), kCachedTimelineFile);
        lua_setglobal(L(), "content");
    }
    void TearDown() override {
        ActionTimelineCache::destroyInstance();
        ScriptBindingTest::TearDown();
    }
    // The live cache in the global `name`.
    void handCache(const char* name) {
        object_to_luaval(L(), "sted.ActionTimelineCache", ActionTimelineCache::getInstance());
        lua_setglobal(L(), name);
    }
};

TEST_F(StedTimelineCache, LoadsKeepsAndCopiesActions) {
    handCache("cache");
    EXPECT_EQ(eval("tolua.type(cache)"), "sted.ActionTimelineCache");
    EXPECT_EQ(eval("cache.retain == nil and cache.getReferenceCount == nil"), "true");
    run(R"(
        loaded = cache:loadAnimationActionWithContent("walk.json", content)
        again = cache:loadAnimationActionWithContent("walk.json", "not even json")
        copy = cache:createAction("walk.json")
    )");
    EXPECT_EQ(eval("tolua.type(loaded)"), "sted.ActionTimeline");
    EXPECT_EQ(eval("rawequal(loaded, again)"), "true");  // kept under the name, not parsed again
    EXPECT_EQ(eval("loaded:getDuration() .. ' ' .. loaded:getTimeSpeed() .. ' ' .. #loaded:getTimelines()"),
              "40 0.5 1");
    EXPECT_EQ(eval("tolua.type(copy) .. ' ' .. tostring(rawequal(copy, loaded)) .. ' ' .. copy:getDuration()"),
              "sted.ActionTimeline false 40");
    run(R"(
        timeline = copy:getTimelines()[1]
        frames = timeline:getFrames()
    )");
    EXPECT_EQ(eval("timeline:getActionTag() .. ' ' .. #frames .. ' ' .. tolua.type(frames[1])"), "3 2 sted.PositionFrame");
    EXPECT_EQ(eval("frames[1]:getFrameIndex() .. ' ' .. frames[2]:getX() .. ' ' .. frames[2]:getY()"), "0 8 9");
    EXPECT_EQ(eval("rawequal(timeline:getActionTimeline(), copy)"), "true");

    // Removed: the next load parses its text again.
    run("cache:removeAction('walk.json') fresh = cache:loadAnimationActionWithContent('walk.json', '{}')");
    EXPECT_EQ(eval("tostring(rawequal(fresh, loaded)) .. ' ' .. fresh:getDuration() .. ' ' .. #fresh:getTimelines()"),
              "false 0 0");
    run("cache:purge() cache:init() other = cache:loadAnimationActionWithContent('walk.json', content)");
    EXPECT_EQ(eval("other:getDuration()"), "40");
    EXPECT_EQ(eval("count(cache:loadAnimationActionWithContent('a.json'))"), "0");
    EXPECT_EQ(eval("count(cache:createAction())"), "0");
}

TEST_F(StedTimelineCache, AValueKeptAcrossDestroyInstanceDoesNothing) {
    handCache("kept");
    run("kept:loadAnimationActionWithContent('walk.json', content)");
    run("sted.ActionTimelineCache:destroyInstance()");
    EXPECT_EQ(ActionTimelineCache::existingInstance(), nullptr);
    // Every member function on the stale value: no results, no new singleton made.
    run(R"(
        results = count(kept:createAction("walk.json")) + count(kept:loadAnimationActionWithFile("walk.json"))
            + count(kept:loadAnimationActionWithContent("walk.json", content)) + count(kept:purge())
            + count(kept:init()) + count(kept:removeAction("walk.json"))
    )");
    EXPECT_EQ(eval("results"), "0");
    EXPECT_EQ(ActionTimelineCache::existingInstance(), nullptr);

    // A new singleton starts empty and its value works; the old one still does nothing.
    handCache("live");
    EXPECT_EQ(eval("live:loadAnimationActionWithContent('walk.json', '{}'):getDuration()"), "0");
    EXPECT_EQ(eval("count(kept:purge()) == 0 or rawequal(kept, live)"), "true");
    EXPECT_EQ(eval("count(sted.ActionTimelineCache.destroyInstance(live, 1))"), "0");  // one argument too many
    EXPECT_NE(ActionTimelineCache::existingInstance(), nullptr);
}

}  // namespace
}  // namespace stage::test
