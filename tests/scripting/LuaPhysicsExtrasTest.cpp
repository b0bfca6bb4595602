// The log lines of the physics point-list functions: two lines naming the binding for a
// list that gives no points, none for a list that converts, and no engine call for an
// empty list (nil comes back).

#include "ScriptBindingFixture.h"

#include "stage/foundation/Log.h"

#include <string>
#include <vector>

namespace stage::test {
namespace {

// The log forwarder lambda captures nothing, so the collected lines must live in static storage,
// which all tests in this file share.
std::vector<std::string>& physicsLogLines() {
    static std::vector<std::string> lines;
    return lines;
}

class LuaPhysicsExtrasTest : public ScriptBindingTest {
protected:
    void SetUp() override {
        ScriptBindingTest::SetUp();
        // Drops lines left over from an earlier test. The forwarder is installed last, so whatever
        // the base set-up logs is not collected.
        physicsLogLines().clear();
        setLogForwarder([](const char* line) { physicsLogLines().emplace_back(line); });
    }
    void TearDown() override {
        // Removed before the base tear-down, so its log lines do not reach the list.
        setLogForwarder(nullptr);
        ScriptBindingTest::TearDown();
    }
    // The lines logged since the last call, without their line ends, joined by "|".
    std::string takeLines() {
        std::string joined;
        // Works on a copy of each line. For example, "a\n" and "b\n" are returned as "a|b".
        for (std::string line : physicsLogLines()) {
            while (!line.empty() && line.back() == '\n') line.pop_back();
            joined += (joined.empty() ? "" : "|") + line;
        }
        // Emptying the list ties the next result to the calls made after this one.
        physicsLogLines().clear();
        return joined;
    }
};

TEST_F(LuaPhysicsExtrasTest, ListsThatGiveNoPointsLogTwoLinesNamingTheBinding) {
    struct Case {
        const char* call;
        const char* function;
        // The number of values returned, then the type of the first if there is one. A wrong
        // argument or a bad entry gives "0", nothing at all, while an empty list still returns one
        // value.
        const char* results;
    } cases[] = {
        {"st.PhysicsBody:createPolygon(5)", "lua_stage_physics_PhysicsBody_createPolygon", "0"},
        {"st.PhysicsBody:createEdgeChain({ {x = 1, y = 2}, 7 })", "lua_stage_physics_PhysicsBody_createEdgeChain", "0"},
        {"st.PhysicsBody:createEdgePolygon({})", "lua_stage_physics_PhysicsBody_createEdgePolygon", "1 nil"},
        {"st.PhysicsShape:recenterPoints('x')", "lua_stage_physics_PhysicsShape_recenterPoints", "0"},
        {"st.PhysicsShape:getPolyonCenter({})", "lua_stage_physics_PhysicsShape_getPolyonCenter", "1 table"},
        {"st.PhysicsShapePolygon:create({})", "lua_stage_physics_PhysicsShapePolygon_create", "1 nil"},
        {"st.PhysicsShapePolygon:calculateArea({})", "lua_stage_physics_PhysicsShapePolygon_calculateArea", "1 number"},
        {"st.PhysicsShapePolygon:calculateMoment(1, nil)", "lua_stage_physics_PhysicsShapePolygon_calculateMoment", "0"},
        {"st.PhysicsShapeEdgePolygon:create(true)", "lua_stage_physics_PhysicsShapeEdgePolygon_create", "0"},
        {"st.PhysicsShapeEdgeChain:create({})", "lua_stage_physics_PhysicsShapeEdgeChain_create", "1 nil"},
    };
    for (const Case& c : cases) {
        // select('#', ...) counts nil as well, which is how "1 nil" can be told apart from "0".
        EXPECT_EQ(eval(std::string("(function(...) return select('#', ...) .. (select('#', ...) > 0 and ' ' .. "
                                   "type((...)) or '') end)(") + c.call + ")"),
                  c.results)
            << c.call;
        // Taken once per case and kept, because a second call would return an empty string.
        const std::string lines = takeLines();
        EXPECT_NE(lines.find(std::string("lua: ERROR: File ")), std::string::npos) << c.call << ": " << lines;
        // The "|" in the searched text requires the two lines to be neighbours: the first must end
        // with the binding's name and the next must begin with the message.
        EXPECT_NE(lines.find(std::string("Function: ") + c.function + "|Invalid Native Object"), std::string::npos)
            << c.call << ": " << lines;
    }
}

TEST_F(LuaPhysicsExtrasTest, ListsThatConvertLogNothing) {
    // Checking the type of the result shows that a body was really made, so the silence checked
    // next belongs to a successful call.
    EXPECT_EQ(eval("tolua.type(st.PhysicsBody:createPolygon({ {x = 0, y = 0}, {x = 2, y = 0}, {x = 2, y = 2} }))"),
              "st.PhysicsBody");
    EXPECT_EQ(takeLines(), "");
}

}  // namespace
}  // namespace stage::test
