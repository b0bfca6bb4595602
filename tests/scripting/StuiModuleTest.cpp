// Modules "stui" and "stexp" after the Lua stack's start: the class-name map, and the
// video player's functions reaching the engine object (a subclass's overrides run).

#include "ScriptBindingFixture.h"

#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"
#include "stage/ui/ScrollView.h"
#include "stage/ui/VideoPlayer.h"

namespace stage::test {
namespace {

using stage::experimental::ui::VideoPlayer;

class RecordingPlayer : public VideoPlayer {
public:
    void seekTo(float seconds) override { seeks.push_back(seconds); }
    std::vector<float> seeks;
};

class StuiModule : public ScriptBindingTest {};

TEST_F(StuiModule, ClassNamesMapToTheModuleThatRegisteredThemLast) {
    EXPECT_EQ(g_typeCast["ScrollView"], "stui.ScrollView");
    EXPECT_EQ(g_typeCast["VideoPlayer"], "stexp.VideoPlayer");
    EXPECT_EQ(g_typeCast["Button"], "stui.Button");
    EXPECT_EQ(g_luaType[typeid(ui::ScrollView).name()], "stui.ScrollView");
    EXPECT_EQ(g_luaType[typeid(VideoPlayer).name()], "stexp.VideoPlayer");
}

TEST_F(StuiModule, TheVideoPlayersFunctionsReachItsEngineObject) {
    auto* player = new RecordingPlayer();
    player->autorelease();
    object_to_luaval(L(), "stexp.VideoPlayer", static_cast<VideoPlayer*>(player));
    lua_setglobal(L(), "player");
    run("function count(...) return select('#', ...) end");

    EXPECT_EQ(eval("tolua.type(player)"), "stexp.VideoPlayer");
    run("player:seekTo('12.5') player:seekTo(3)");
    ASSERT_EQ(player->seeks.size(), 2u);
    EXPECT_FLOAT_EQ(player->seeks[0], 12.5f);
    EXPECT_FLOAT_EQ(player->seeks[1], 3.0f);
    EXPECT_EQ(eval("count(player:seekTo('x'))"), "0");
    EXPECT_EQ(player->seeks.size(), 2u);

    run("player:setFileName(12)");
    EXPECT_EQ(player->getFileName(), "12");
    run("player:setFileName(nil)");
    EXPECT_EQ(eval("player:getFileName()"), "");
    run("player:onPlayEvent(0)");
    EXPECT_TRUE(player->isPlaying());
    run("player:onPlayEvent(2)");
    EXPECT_FALSE(player->isPlaying());
    run("player:setKeepAspectRatioEnabled(true)");
    EXPECT_TRUE(player->isKeepAspectRatioEnabled());
    EXPECT_EQ(eval("count(player:setKeepAspectRatioEnabled(1))"), "0");  // a number is no boolean
    EXPECT_TRUE(player->isKeepAspectRatioEnabled());
    EXPECT_EQ(eval("tolua.type(stexp.VideoPlayer:create())"), "stexp.VideoPlayer");
    EXPECT_EQ(eval("count(stexp.VideoPlayer:create(1))"), "0");
    EXPECT_EQ(eval("player:isEnabled()"), "true");  // a widget method
}

}  // namespace
}  // namespace stage::test
