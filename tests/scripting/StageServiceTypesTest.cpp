// Module "st" types whose objects scripts cannot make by themselves yet: the user-default
// store (its getInstance is added after the module) and layer multiplexers (created by
// the hand-written "create"). The engine hands them to the script here; the rest of
// these types is tested by the scripts in lua/st.

#include "ScriptingFixture.h"
#include "support/TempDir.h"

#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/scene/Layer.h"
#include "stage/scene/LayerMultiplex.h"
#include "stage/scripting/lua-bindings/manual/LuaManualBindings.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

namespace stage::test {
namespace {

// Every test starts without a FileUtils or UserDefault instance left from an earlier one, and with
// the caches and writable folders pointed at its own temporary folder, so stored values do not
// pass from test to test.
class StageServiceTypesTest : public ScriptingTest {
protected:
    // The folders are set first and the two singletons dropped next, so instances made from the
    // base SetUp onwards are created with the temporary folder already in place.
    void SetUp() override {
        FileUtilsLinux::setCachesFolder(folder.path());
        FileUtilsLinux::setWritableFolder(folder.path());
        FileUtils::destroyInstance();
        UserDefault::destroyInstance();
        ScriptingTest::SetUp();
    }
    // Runs SetUp backwards. Destroying the store writes it, so that has to happen while FileUtils
    // and the folder settings are still there; clearing the folders earlier would send the write
    // elsewhere.
    void TearDown() override {
        ScriptingTest::TearDown();
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        FileUtilsLinux::setWritableFolder("");
        FileUtilsLinux::setCachesFolder("");
    }

    // Hands the object to scripts as the global name.
    template <class T>
    void setGlobal(const char* name, const char* type, T* object) {
        // The conversion leaves one value on the Lua stack and lua_setglobal pops it, so the stack
        // ends as it began. The type is the script name, such as "st.Layer".
        object_to_luaval(L(), type, object);
        lua_setglobal(L(), name);
    }

    // Being a member, it outlives TearDown, so the folder still exists when the store is written
    // there.
    TempDir folder;
};

// Pins how many generated functions each type has, so adding or dropping a binding means changing
// a number in the expected text. A set of hand-written names is built first, and the script skips
// the names in it.
TEST_F(StageServiceTypesTest, TheServiceAndSceneTypesHaveTheirFunctionsAndBases) {
    // The hand-written functions installed after the generated ones are not counted.
    lua_newtable(L());
    size_t manualCount = 0;
    const ManualFunction* manual = stageManualFunctions(&manualCount);
    for (size_t i = 0; i < manualCount; ++i) {
        // An entry without a function stays out of the set, so a generated function of that name
        // is still counted.
        if (!manual[i].function) continue;
        lua_pushboolean(L(), 1);
        lua_setfield(L(), -2, (std::string(manual[i].type) + "." + manual[i].name).c_str());
    }
    // Keys have the form "st.FileUtils.getStringFromFile", which is what the script joins from
    // "st.", the type name and the function name. Both sides must build them alike or nothing is
    // filtered out.
    lua_setglobal(L(), "handWritten");
    run(R"(
        local function count(name)
            local n = 0
            for key, value in pairs(st[name]) do
                if type(value) == "function" and key:sub(1, 1) ~= "." and key:sub(1, 2) ~= "__"
                    and not handWritten["st." .. name .. "." .. key] then n = n + 1 end
            end
            return n
        end
        counts = {}
        for _, name in ipairs({ "Ref", "Console", "EventListener", "Event", "EventDispatcher", "Touch", "EventTouch",
                                "EventKeyboard", "Director", "Scheduler", "Timer", "UserDefault", "FileUtils", "Scene",
                                "LayerMultiplex", "ProtectedNode", "Sprite" }) do
            counts[#counts + 1] = name .. "=" .. count(name)
        end
        counts = table.concat(counts, " ")
        local touch, sprite, key = st.Touch:new(), st.Sprite:create(), st.EventKeyboard:new(1, true)
        inherits = touch.retain ~= nil and sprite.addChild ~= nil and key.getType ~= nil and key.retain ~= nil
            and st.FileUtils:getInstance().retain == nil and st.Director:getInstance().getReferenceCount == nil
    )");
    // FileUtils's getStringFromFile is generated and then replaced by the hand-written one.
    EXPECT_EQ(globalString("counts"),
              "Ref=3 Console=4 EventListener=4 Event=4 EventDispatcher=15 Touch=10 EventTouch=3 EventKeyboard=1 "
              "Director=63 Scheduler=3 Timer=6 UserDefault=14 FileUtils=22 Scene=4 LayerMultiplex=3 "
              "ProtectedNode=10 Sprite=29");
    // Checked both ways: Touch, Sprite and EventKeyboard objects must reach functions of their
    // bases, while FileUtils and Director must not offer retain and getReferenceCount.
    EXPECT_TRUE(globalBoolean("inherits"));
}

// Each getter is called without and with a default. %q makes the empty string visible as "", and
// tostring is needed because table.concat refuses booleans. The expected "0" for float and double
// relies on a Lua that prints whole floats without ".0", which 5.3 and later do not.
TEST_F(StageServiceTypesTest, UserDefaultGettersGiveTheirDefaultsForMissingKeys) {
    setGlobal("store", "st.UserDefault", UserDefault::getInstance());
    run(R"(
        results = table.concat({
            string.format("%q", store:getStringForKey("never")),
            store:getStringForKey("never", "fallback"),
            tostring(store:getBoolForKey("never")),
            tostring(store:getBoolForKey("never", true)),
            store:getIntegerForKey("never"), store:getIntegerForKey("never", -4),
            store:getFloatForKey("never"), store:getFloatForKey("never", 1.5),
            store:getDoubleForKey("never"), store:getDoubleForKey("never", 2.25),
        }, " ")
    )");
    EXPECT_EQ(globalString("results"), "\"\" fallback false true 0 -4 0 1.5 0 2.25");
}

// Also covers conversion of arguments: the string "12" is stored as the integer 12, while a table
// is refused and leaves its key unset, so the later read gives the default 7. The 1e-12 tolerance
// would catch a double narrowed to float, since 1/3 is then off by about 1e-8.
TEST_F(StageServiceTypesTest, UserDefaultValuesRoundTripAndKeysEndAtAZeroByte) {
    setGlobal("store", "st.UserDefault", UserDefault::getInstance());
    run(R"(
        store:setIntegerForKey("count", "12")
        store:setBoolForKey("flag", true)
        store:setFloatForKey("ratio", 0.5)
        store:setDoubleForKey("precise", 1 / 3)
        store:setStringForKey("name", "text")
        store:setIntegerForKey("cut\0here", 9)
        store:setIntegerForKey("refused", {})
        store:flush()
        results = table.concat({
            store:getIntegerForKey("count"), tostring(store:getBoolForKey("flag")), store:getFloatForKey("ratio"),
            tostring(math.abs(store:getDoubleForKey("precise") - 1 / 3) < 1e-12),
            store:getStringForKey("name"), store:getIntegerForKey("cut"), store:getIntegerForKey("refused", 7),
        }, " ")
        xmlPath = st.UserDefault:getXMLFilePath()
        xmlExists = st.UserDefault:isXMLFileExist()
    )");
    // Keys reach the store as C strings: "cut\0here" is the key "cut".
    EXPECT_EQ(globalString("results"), "12 true 0.5 true text 9 7");
    // Just the file name is compared, because the path in front of it may differ from run to run.
    EXPECT_NE(globalString("xmlPath").find("UserDefault.xml"), std::string::npos);
    // The answer is false even after values were set and flush was called.
    EXPECT_FALSE(globalBoolean("xmlExists"));
}

// The script keeps its "store" global after destroying the instance, then reads, writes and
// flushes through it.
TEST_F(StageServiceTypesTest, AStoreKeptAcrossDestroyInstanceDoesNothing) {
    setGlobal("store", "st.UserDefault", UserDefault::getInstance());
    run(R"(
        store:setIntegerForKey("kept", 5)
        st.UserDefault:destroyInstance()
        staleRead = store:getIntegerForKey("kept")
        store:setIntegerForKey("stale", 1)
        store:flush()
    )");
    // Has to come before the getInstance call below, which would create a store and hide one made
    // by a stale call.
    EXPECT_EQ(UserDefault::existingInstance(), nullptr) << "a stale call makes no new store";
    // A read that reached a store would give a number, 5 or 0, so nil shows the call returned
    // nothing.
    EXPECT_EQ(globalString("staleRead"), "<nil>");
    setGlobal("fresh", "st.UserDefault", UserDefault::getInstance());
    run(R"(
        freshKept = fresh:getIntegerForKey("kept")
        freshStale = fresh:getIntegerForKey("stale", -1)
    )");
    EXPECT_EQ(globalNumber("freshKept"), 5) << "destroyInstance wrote the store";
    // The default -1 differs from the 1 the stale call tried to write, so a missing key and a
    // written one cannot be confused.
    EXPECT_EQ(globalNumber("freshStale"), -1) << "the stale call wrote nothing";
    EXPECT_TRUE(errors().empty());
}

TEST_F(StageServiceTypesTest, LayerMultiplexRefusesIndexesOutsideItsList) {
    Vector<Layer*> layers;
    layers.pushBack(Layer::create());
    layers.pushBack(Layer::create());
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    ASSERT_NE(multiplex, nullptr);
    // Keeps the multiplexer alive across all the script calls and checks below, until the matching
    // release at the end.
    multiplex->retain();
    setGlobal("multiplex", "st.LayerMultiplex", multiplex);
    setGlobal("extra", "st.Layer", Layer::create());

    // One script call and the state expected after it. A null child skips the check of which layer
    // is shown.
    struct Case {
        const char* call;
        int enabled;  // the shown layer afterwards
        const Layer* child;
    };
    // The order matters, because all cases act on one multiplexer and a refused call must leave
    // what the case before it left. Layer 0 stays through five refusals, switchTo(1) shows layer
    // 1, and the numeric string '0' goes back. Index 2 is refused at first but works in the last
    // case, once addLayer has made the list three long.
    const Case cases[] = {
        {"multiplex:switchTo(2)", 0, layers.at(0)},
        {"multiplex:switchTo(-1)", 0, layers.at(0)},
        {"multiplex:switchTo(2147483647)", 0, layers.at(0)},
        {"multiplex:switchTo('x')", 0, layers.at(0)},
        {"multiplex:switchTo()", 0, layers.at(0)},
        {"multiplex:switchTo(1)", 1, layers.at(1)},
        {"multiplex:switchTo('0')", 0, layers.at(0)},
        {"multiplex:switchToAndReleaseMe(5)", 0, layers.at(0)},
        {"multiplex:switchToAndReleaseMe(-3)", 0, layers.at(0)},
        {"multiplex:addLayer(extra) multiplex:switchTo(2)", 2, nullptr},
    };
    for (const Case& c : cases) {
        run(c.call);
        EXPECT_EQ(multiplex->getEnabledLayer(), c.enabled) << c.call;
        // Exactly one layer is attached at a time. This is an ASSERT because the next check reads
        // child 0.
        ASSERT_EQ(multiplex->getChildrenCount(), 1u) << c.call;
        if (c.child) EXPECT_EQ(multiplex->getChildren().at(0), c.child) << c.call;
    }
    // Layer 2 is showing after the last case, so this call gives up slot 2 and shows layer 0.
    run("multiplex:switchToAndReleaseMe(0)");
    EXPECT_EQ(multiplex->getEnabledLayer(), 0);
    EXPECT_EQ(multiplex->getLayerAt(2), nullptr) << "the shown layer was let go";
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(0));
    // Refusals are silent: bad indexes, 'x' and the missing argument must leave no recorded error.
    EXPECT_TRUE(errors().empty());
    multiplex->release();
}

}  // namespace
}  // namespace stage::test
