// Modules "stui" and "stexp" after the Lua stack's start: the class-name map, and the
// video player's functions reaching the engine object (a subclass's overrides run).

#include "ScriptBindingFixture.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Log.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"
#include "stage/tilemaps/FastTMXTiledMap.h"
#include "stage/tilemaps/TMXTiledMap.h"
#include "stage/ui/ScrollView.h"
#include "stage/ui/VideoPlayer.h"

namespace stage::test {
namespace {

using stage::experimental::ui::VideoPlayer;

// Recorded values prove that a script call reaches the object's own override, since this class is
// not registered and is pushed as a VideoPlayer. The override replaces the base seekTo, so a seek
// leaves no trace but its entry in seeks.
class RecordingPlayer : public VideoPlayer {
public:
    void seekTo(float seconds) override { seeks.push_back(seconds); }
    std::vector<float> seeks;
};

// The log callback gets only the line and no context argument, so the lines gather in a variable
// of namespace scope.
std::vector<std::string> g_stuiLogLines;
void captureStuiLog(const char* line) { g_stuiLogLines.push_back(line); }

class StuiModule : public ScriptBindingTest {
protected:
    // The log lines a script chunk writes.
    std::vector<std::string> logOf(const std::string& code) {
        // The clear drops lines of an earlier chunk, and the forwarder is taken off again right
        // after the run, so the result holds just what this code logged.
        g_stuiLogLines.clear();
        setLogForwarder(captureStuiLog);
        run(code);
        setLogForwarder(nullptr);
        return g_stuiLogLines;
    }
};

// g_typeCast has one slot for each short class name, so a later module replaces the name.
// g_luaType is keyed by typeid name, so two classes that share a short name both keep their script
// types there.
TEST_F(StuiModule, ClassNamesMapToTheModuleThatRegisteredThemLast) {
    EXPECT_EQ(g_typeCast["ScrollView"], "stui.ScrollView");
    EXPECT_EQ(g_typeCast["VideoPlayer"], "stexp.VideoPlayer");
    EXPECT_EQ(g_typeCast["Button"], "stui.Button");
    EXPECT_EQ(g_luaType[typeid(ui::ScrollView).name()], "stui.ScrollView");
    EXPECT_EQ(g_luaType[typeid(VideoPlayer).name()], "stexp.VideoPlayer");
    // The fast tile map takes the class names; each run-time type keeps its own script type.
    EXPECT_EQ(g_typeCast["TMXLayer"], "stexp.TMXLayer");
    EXPECT_EQ(g_typeCast["TMXTiledMap"], "stexp.TMXTiledMap");
    EXPECT_EQ(g_luaType[typeid(experimental::TMXLayer).name()], "stexp.TMXLayer");
    EXPECT_EQ(g_luaType[typeid(experimental::TMXTiledMap).name()], "stexp.TMXTiledMap");
    EXPECT_EQ(g_luaType[typeid(TMXLayer).name()], "st.TMXLayer");
    EXPECT_EQ(g_luaType[typeid(TMXTiledMap).name()], "st.TMXTiledMap");
}

TEST_F(StuiModule, TheVideoPlayersFunctionsReachItsEngineObject) {
    // The autorelease pool takes over the reference from new, which is why the test never calls
    // release().
    auto* player = new RecordingPlayer();
    player->autorelease();
    object_to_luaval(L(), "stexp.VideoPlayer", static_cast<VideoPlayer*>(player));
    lua_setglobal(L(), "player");
    run("function count(...) return select('#', ...) end");

    EXPECT_EQ(eval("tolua.type(player)"), "stexp.VideoPlayer");
    // The string '12.5' converts to a number as usual in Lua and arrives as 12.5. The string 'x'
    // below does not, so that call returns nothing and seeks stays at two entries.
    run("player:seekTo('12.5') player:seekTo(3)");
    ASSERT_EQ(player->seeks.size(), 2u);
    EXPECT_FLOAT_EQ(player->seeks[0], 12.5f);
    EXPECT_FLOAT_EQ(player->seeks[1], 3.0f);
    EXPECT_EQ(eval("count(player:seekTo('x'))"), "0");
    EXPECT_EQ(player->seeks.size(), 2u);

    run("player:setFileName(12)");
    EXPECT_EQ(player->getFileName(), "12");
    // A nil file name is taken as the empty string and replaces the "12" set before.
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

// A nil where a widget may be left out is no fault; a destroyed widget is logged.
TEST_F(StuiModule, FailedCallsAndNilAreSilentAndADestroyedObjectLogsTwoLines) {
    // The extra retain on list and widget carries them over the pool clear below. Nothing retains
    // gone, so the clear destroys it while its Lua value stays in the global.
    run("list = stui.ListView:create() list:retain() widget = stui.Widget:create() widget:retain() "
        "gone = stui.Button:new()");
    PoolManager::getInstance()->getCurrentPool()->clear();  // gone is destroyed
    for (const char* silent : {"widget:setEnabled(true, 1)", "widget:setEnabled(1)", "widget:setActionTag('x')",
                               "list:getItem()", "list:pushBackCustomItem(5)", "stui.Widget.setEnabled(5, true)",
                               "gone:setEnabled(true)", "stui.Helper.seekWidgetByTag(widget, 1)",
                               "list:pushBackCustomItem(nil)"}) {
        EXPECT_TRUE(logOf(silent).empty()) << silent;
    }
    // The destroyed button fails as an argument, which is logged, whereas gone:setEnabled(true)
    // above failed as the receiver, which is not.
    const auto lines = logOf("list:pushBackCustomItem(gone)");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("lua: ERROR: File "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Function: luaval_to_object"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Invalid Native Object\n");
    EXPECT_EQ(eval("#list:getItems()"), "0");
    // These releases balance the two retains made at the start.
    run("list:release() widget:release()");
}

}  // namespace
}  // namespace stage::test
