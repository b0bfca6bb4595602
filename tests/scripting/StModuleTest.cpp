// Module "st" as scripts see it: registration, the calling conventions of the generated
// wrappers and the object conversions they rest on. Every test runs twice: on a bare
// script state with register_all_stage alone, and after the full script stack start-up.

#include "LuaChunks.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Touch.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Node.h"
#include "stage/scene/Scene.h"
#include "stage/text/MenuItemAtlasFont.h"
#include "stage/scripting/lua-bindings/generated/st/register.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaManualBindings.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"
#include "support/gl/GLTest.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace stage::test {
namespace {

namespace lw = stage::lua_words;

// A node of a class no module registers.
class RecordingNode : public Node {
public:
    void cleanup() override {
        ++cleanups;
        Node::cleanup();
    }
    int cleanups = 0;
};

struct TypeRow {
    std::string name, base;
    bool built;
};

// The module's types table, as the generator reads it.
std::vector<TypeRow> typesTable() {
    std::ifstream in(std::string(stage::test::bindingTablesDir()) + "/st/types.txt");
    std::vector<TypeRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, base, engine, header;
        if (!(words >> name >> base >> engine >> header) || name.rfind("st.", 0) != 0) continue;
        rows.push_back({name, base == "-" ? "" : base, header != "-"});
    }
    return rows;
}

// Script type -> the function names its class table lists (every st table).
std::map<std::string, std::set<std::string>> tableFunctions() {
    std::map<std::string, std::set<std::string>> functions;
    // A header may end in the class directive " @ref".
    const std::regex header(R"(^-?\s*\*\*(st\.\w+)\*\*: engine class.*?(?:functions?|own)\.?(?:\s*:\s*(.*?))?(?: @ref)?$)");
    const std::regex function(R"(^-?\s*`?([A-Za-z_]\w*)`?\s+.*->.*$)");
    std::map<std::string, std::vector<std::string>> shapes;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(stage::test::bindingTablesDir()) + "/st")) {
        if (entry.path().extension() != ".txt" || entry.path().filename() == "types.txt") continue;
        std::ifstream in(entry.path());
        std::string line, current, shape;
        while (std::getline(in, line)) {
            std::smatch m;
            if (line.empty() || line[0] == '#' || line.rfind("include ", 0) == 0) continue;
            if (line.rfind("shape ", 0) == 0) {
                shape = line.substr(6);
                continue;
            }
            if (line == "end") {
                shape.clear();
                continue;
            }
            if (!shape.empty()) {
                std::regex_match(line, m, function);
                shapes[shape].push_back(m[1]);
                continue;
            }
            if (line.rfind("use ", 0) == 0) {
                for (auto& name : shapes[line.substr(4)]) functions[current].insert(name);
                continue;
            }
            if (std::regex_match(line, m, header)) {
                current = m[1];
                functions[current];
                std::string rest = m[2];
                if (!rest.empty() && std::regex_match(rest, m, function)) functions[current].insert(m[1]);
                continue;
            }
            if (std::regex_match(line, m, function)) functions[current].insert(m[1]);
        }
    }
    return functions;
}

enum class StartUp { ModuleAlone, FullStack };

class StModule : public ::testing::TestWithParam<StartUp> {
protected:
    void SetUp() override {
        if (GetParam() == StartUp::FullStack) {
            engine = LuaEngine::getInstance();
            ScriptEngineManager::getInstance()->setScriptEngine(engine);
            L = engine->getLuaStack()->getLuaState();
        } else {
            L = luaL_newstate();
            luaL_openlibs(L);
            toluafix_open(L);
            toluafix_open_runtime(L);
            g_luaType.clear();
            g_typeCast.clear();
            EXPECT_EQ(register_all_stage(L), 1);
            lua_settop(L, 0);
        }
    }

    void TearDown() override {
        if (engine) {
            PoolManager::getInstance()->getCurrentPool()->clear();
            ScriptEngineManager::destroyInstance();
        } else {
            lua_close(L);
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }

    void run(const std::string& code) { runLuaChunk(L, code); }

    // The values a chunk returns, as text ("nil" for nil), joined by spaces.
    std::string eval(const std::string& code) { return evalLuaChunk(L, code); }

    // Makes obj the global name, pushed under type.
    template <class T>
    void global(const char* name, T* obj, const char* type) {
        object_to_luaval(L, type, obj);
        lua_setglobal(L, name);
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

INSTANTIATE_TEST_SUITE_P(StartUps, StModule, ::testing::Values(StartUp::ModuleAlone, StartUp::FullStack),
                         [](const auto& info) {
                             return info.param == StartUp::ModuleAlone ? std::string("ModuleAlone")
                                                                       : std::string("FullStack");
                         });

// ---- registration ----

TEST_P(StModule, RegistersEveryTypeWithItsBaseAndExactlyTheTablesFunctions) {
    const auto rows = typesTable();
    ASSERT_EQ(rows.size(), 246u);
    const auto functions = tableFunctions();
    ASSERT_EQ(functions.at("st.Node").size(), 132u);
    for (const TypeRow& row : rows) {
        const std::string shortName = row.name.substr(3);
        SCOPED_TRACE(row.name);
        // The class table is the type's metatable; its own metatable is the base's.
        EXPECT_EQ(eval("return rawequal(st." + shortName + ", debug.getregistry()['" + row.name + "'])"), "true");
        if (!row.base.empty())
            EXPECT_EQ(eval("return rawequal(getmetatable(st." + shortName + "), st." + row.base.substr(3) + ")"),
                      "true");
        else
            EXPECT_EQ(eval("local m = getmetatable(st." + shortName + ") return m == nil or rawget(m, '.isclass') == nil and m ~= st.Ref"),
                      "true");
        // Exactly the functions its table lists (tolua's own entries start with "__" or ".").
        std::set<std::string> found;
        lua_getglobal(L, "st");
        lua_getfield(L, -1, shortName.c_str());
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
                std::string key = lua_tostring(L, -2);
                if (key.rfind("__", 0) != 0 && key[0] != '.') found.insert(key);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        auto expected = functions.count(row.name) ? functions.at(row.name) : std::set<std::string>{};
        // The full start-up adds the hand-written functions.
        if (GetParam() == StartUp::FullStack) {
            size_t count = 0;
            const ManualFunction* manual = stageManualFunctions(&count);
            for (size_t i = 0; i < count; ++i) {
                if (manual[i].function && row.name == manual[i].type) expected.insert(manual[i].name);
            }
        }
        EXPECT_EQ(found, expected);
    }
}

TEST_P(StModule, TypeMapsHoldTheirPairs) {
    const auto rows = typesTable();
    size_t built = 0;
    // The full start-up registers module "stexp" later, whose fast tile map takes these names.
    const std::set<std::string> takenByStexp = {"TMXTiledMap", "TMXLayer"};
    for (const TypeRow& row : rows) {
        const std::string name = row.name.substr(3);
        const bool taken = GetParam() == StartUp::FullStack && takenByStexp.count(name) > 0;
        EXPECT_EQ(g_typeCast[name], taken ? "stexp." + name : row.name);
        built += row.built;
    }
    if (GetParam() == StartUp::ModuleAlone) {
        EXPECT_EQ(g_typeCast.size(), rows.size());
        EXPECT_EQ(g_luaType.size(), built);
    } else {  // later registrations of the stack start add their own classes
        EXPECT_GE(g_typeCast.size(), rows.size());
        EXPECT_GE(g_luaType.size(), built);
        EXPECT_EQ(g_typeCast["GLNode"], "st.GLNode");
    }
    EXPECT_EQ(g_luaType["N5stage4NodeE"], "st.Node");
    EXPECT_EQ(g_luaType[typeid(Scene).name()], "st.Scene");
    EXPECT_EQ(g_luaType[typeid(Touch).name()], "st.Touch");
    EXPECT_EQ(g_luaType.count(typeid(RecordingNode).name()), 0u);
}

// ---- calling conventions ----

TEST_P(StModule, SelfMustBeALiveObjectOfTheClass) {
    auto* touch = new Touch();
    touch->autorelease();
    global("touch", touch, "st.Touch");
    auto* node = new RecordingNode();
    node->autorelease();
    node->setTag(4);
    global("node", node, "st.Node");
    struct Case {
        const char* call;
        const char* results;
    };
    const Case cases[] = {
        {"return select('#', st.Node.getTag(node))", "1"},
        {"return select('#', st.Node.getTag(5))", "0"},
        {"return select('#', st.Node.getTag('x'))", "0"},
        {"return select('#', st.Node.getTag({}))", "0"},
        {"return select('#', st.Node.getTag(st.Node))", "0"},
        {"return select('#', st.Node.getTag(io.stdout))", "0"},
        {"return select('#', st.Node.getTag(touch))", "0"},
        {"return select('#', st.Node.getTag())", "0"},
        {"return select('#', st.Node.setTag(touch, 9))", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.call), c.results) << c.call;
    EXPECT_EQ(node->getTag(), 4);
}

TEST_P(StModule, OverloadsChooseByCountThenConversion) {
    run("parent = st.Node:create() a, b, c, d = st.Node:create(), st.Node:create(), st.Node:create(), st.Node:create()\n"
        "parent:addChild(a, 2, '7')\n"
        "parent:addChild(b, 3, 'seven')\n"
        "parent:addChild(c, 'front')\n"
        "parent:addChild(d, '4')\n");
    EXPECT_EQ(eval("return a:getLocalZOrder(), a:getTag(), a:getName()"), "2 7 ");
    EXPECT_EQ(eval("return b:getLocalZOrder(), b:getTag(), b:getName()"), "3 -1 seven");
    EXPECT_EQ(eval("return c:getParent(), d:getParent() == parent, d:getLocalZOrder()"), "nil true 4");
    // One number is no form of setPosition; a table and two numbers are.
    run("n = st.Node:create() n:setPosition(5)");
    EXPECT_EQ(eval("return n:getPositionX(), n:getPositionY()"), "0 0");
    run("n:setPosition(5, 6) m = st.Node:create() m:setPosition({x = 5, y = 6})");
    EXPECT_EQ(eval("return n:getPositionX(), n:getPositionY(), m:getPositionX(), m:getPositionY()"), "5 6 5 6");
    run("m:setPosition({x = 1})");
    EXPECT_EQ(eval("return m:getPositionX(), m:getPositionY()"), "1 0");
    EXPECT_EQ(eval("return select('#', n:setPosition(1, 2, 3)), n:getPositionX()"), "0 5");
}

TEST_P(StModule, ShorterFormsPassTheirDefaults) {
    auto* parent = Node::create();
    global("parent", parent, "st.Node");
    std::vector<RecordingNode*> children;
    for (int i = 0; i < 6; ++i) {
        auto* child = new RecordingNode();
        child->autorelease();
        child->setTag(i);
        child->setName("c" + std::to_string(i));
        parent->addChild(child);
        children.push_back(child);
        global(("c" + std::to_string(i)).c_str(), child, "st.Node");
    }
    run("parent:removeChild(c0) parent:removeChild(c1, false)\n"
        "parent:removeChildByTag(2) parent:removeChildByTag(3, false)\n"
        "parent:removeChildByName('c4') parent:removeChildByName('c5', false)");
    EXPECT_EQ(parent->getChildrenCount(), 0);
    const int expected[] = {1, 0, 1, 0, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(children[i]->cleanups, expected[i]) << i;
}

TEST_P(StModule, OpacityKeepsTheLowEightBits) {
    run("n = st.Node:create()");
    for (auto [value, expected] : std::vector<std::pair<std::string, std::string>>{
             {"256", "0"}, {"-1", "255"}, {"127.9", "127"}, {"'200'", "200"}, {"2^40 + 3", "3"}}) {
        run("n:setOpacity(" + value + ")");
        EXPECT_EQ(eval("return n:getOpacity()"), expected) << value;
    }
}

TEST_P(StModule, NullObjectsAndUnregisteredTypesReachScriptsAsNil) {
    run("n = st.Node:create()");
    EXPECT_EQ(eval("return select('#', n:getParent()), n:getParent(), n:getChildByTag(3), n:getChildByName('x')"),
              "1 nil nil nil");
    EXPECT_EQ(eval("return type(n:getChildren()), #n:getChildren()"), "table 0");
    // An object whose class and named type are both unregistered: one nil, not a stray value.
    auto* node = new RecordingNode();
    node->autorelease();
    lua_pushstring(L, "below");
    for (const char* type : {"st.TextureAtlas", "st.FontAtlas", "st.PointArray"}) {
        const int top = lua_gettop(L);
        object_to_luaval(L, type, node);
        ASSERT_EQ(lua_gettop(L), top + 1) << type;
        EXPECT_TRUE(lua_isnil(L, -1)) << type;
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
}

TEST_P(StModule, PushesAreMostDerivedWithStableIdentity) {
    auto* scene = Scene::create();
    auto* plain = new RecordingNode();
    plain->autorelease();
    scene->addChild(plain);
    global("viaNode", static_cast<Node*>(scene), "st.Node");
    global("again", scene, "st.Scene");
    global("child", plain, "st.Node");
    EXPECT_EQ(eval("return tolua.type(viaNode), rawequal(viaNode, again)"), "st.Scene true");
    EXPECT_EQ(eval("return rawequal(viaNode:getChildren()[1], child), rawequal(child:getParent(), viaNode)"),
              "false true");  // the child's class is unregistered: left out of the array
    EXPECT_EQ(eval("return #viaNode:getChildren()"), "0");
    run("second = st.Node:create() viaNode:addChild(second)");
    EXPECT_EQ(eval("local c = viaNode:getChildren() return #c, rawequal(c[1], second), tolua.type(second:getScene())"),
              "1 true st.Scene");
}

// The character-map item has no script create: it reaches scripts as engine objects do,
// under its own type, with its label's functions.
TEST_P(StModule, ACharacterMapMenuItemReachesScriptsUnderItsOwnType) {
    ASSERT_TRUE(GLTest::ensureContext());  // the label loads its character map as a texture
    const std::string sheet = std::string(fixturesDir()) + "/scripting/st/sheet.png";
    MenuItemAtlasFont* item = MenuItemAtlasFont::create("12", sheet, 8, 8, '0');
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(MenuItemAtlasFont::create("12", sheet + ".missing", 8, 8, '0'), nullptr);
    global("item", static_cast<Node*>(item), "st.Node");
    EXPECT_EQ(eval("return tolua.type(item), tolua.type(item:getLabel()), item:getLabel():getString()"),
              "st.MenuItemAtlasFont st.LabelAtlas 12");
}

TEST_P(StModule, AHeldObjectGetsItsOwnTypeBackAfterAPushRetypedIt) {
    auto* scene = Scene::create();
    global("held", scene, "st.Scene");
    global("held", scene, "st.Node");
    // A plain push under a type that is not the object's gives the userdata that type ...
    tolua_pushusertype_internal(L, static_cast<Ref*>(scene), "st.Texture2D", 0);
    lua_setglobal(L, "retyped");
    EXPECT_EQ(eval("return rawequal(held, retyped), tolua.type(held)"), "true st.Texture2D");
    // ... and the next push of the object gives it its own type again.
    global("again", scene, "st.Node");
    EXPECT_EQ(eval("return rawequal(held, again), tolua.type(held)"), "true st.Scene");
}

TEST_P(StModule, ObjectArgumentsAcceptNilOrTheirTypeOnly) {
    auto* touch = new Touch();
    touch->autorelease();
    global("touch", touch, "st.Touch");
    global("scene", Scene::create(), "st.Scene");
    run("n = st.Node:create()");
    struct Case {
        const char* expression;
        bool accepted;
        bool null;
    };
    const Case cases[] = {{"nil", true, true},      {"n", true, false},      {"scene", true, false},
                          {"touch", false, false},  {"5", false, false},     {"'n'", false, false},
                          {"{}", false, false},     {"io.stdout", false, false}};
    for (const Case& c : cases) {
        run("probe = " + std::string(c.expression));
        lua_getglobal(L, "probe");
        const int lo = lua_gettop(L);
        lw::Object<Node> asNode;
        EXPECT_EQ(asNode.read(L, lo, "st.Node"), c.accepted) << c.expression;
        if (c.accepted) EXPECT_EQ(asNode.get() == nullptr, c.null) << c.expression;
        lw::Needed<lw::Object<Node>> needed;
        EXPECT_EQ(needed.read(L, lo, "st.Node"), c.accepted && !c.null) << c.expression;
        // Unregistered types: nil only.
        lw::Object<Renderer> renderer;
        EXPECT_EQ(renderer.read(L, lo, "st.Renderer"), std::string(c.expression) == "nil") << c.expression;
        lua_settop(L, 0);
    }
    // The engine needs a renderer: three-argument visit and draw refuse nil.
    EXPECT_EQ(eval("return select('#', n:visit(nil, {}, 0)), select('#', n:draw(nil, {}, 0))"), "0 0");
}

// Where the reference lets an object be left out (`st.T`), nil logs nothing, in generated
// and hand-bound functions alike. A destroyed object, and nil where the engine needs an
// object (`st.T!`), log the two lines once a call.
TEST_P(StModule, NilWhereAnObjectMayBeLeftOutLogsNothing) {
    if (GetParam() != StartUp::FullStack) GTEST_SKIP() << "needs the physics classes and the hand-bound functions";
    run("n = st.Node:create() n:setPhysicsBody(st.PhysicsBody:createCircle(4)) texture = st.Texture2D:new() "
        "one = st.DelayTime:create(1) gone = st.PhysicsBody:createCircle(1)");
    for (const char* name : {"n", "texture", "one"}) run(std::string(name) + ":retain()");
    PoolManager::getInstance()->getCurrentPool()->clear();  // gone is destroyed
    ASSERT_EQ(eval("return tolua.type(n:getPhysicsBody()), tolua.isnull(gone)"), "st.PhysicsBody true");
    struct Case {
        const char* chunk;
        const char* results;
        int loggedLines;
    };
    const Case cases[] = {
        {"n:setPhysicsBody(nil) return n:getPhysicsBody()", "nil", 0},  // the body is gone
        {"return texture:initWithImage(nil)", "false", 0},
        {"return tolua.type(st.EventFocus:new(nil, nil))", "st.EventFocus", 0},
        {"return st.Sequence:create(one, nil, one):getDuration()", "2", 0},  // hand-bound
        {"return select('#', st.TableView:create({width = 8, height = 8}, nil))", "1", 0},  // hand-bound
        // An object of another class matches no form, silently, as ever.
        {"return select('#', n:setPhysicsBody(n))", "0", 0},
        {"n:setPhysicsBody(gone) return n:getPhysicsBody()", "nil", 2},
        {"return select('#', st.Animate:create(nil))", "1", 2},  // refused: the engine needs an animation
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(eval(c.chunk), c.results) << c.chunk;
        const auto& lines = LogCapture::lines();
        ASSERT_EQ(static_cast<int>(lines.size()), c.loggedLines) << c.chunk << "\n" << LogCapture::all();
        if (c.loggedLines) {
            EXPECT_NE(lines[0].find("Function: luaval_to_object"), std::string::npos) << lines[0];
            EXPECT_EQ(lines[1], "Invalid Native Object\n");
        }
    }
    run("n:release() texture:release() one:release()");
}

TEST_P(StModule, VectorArgumentsSkipWhatIsNotOfTheirClass) {
    auto* touch = new Touch();
    touch->autorelease();
    global("touch", touch, "st.Touch");
    global("b", Scene::create(), "st.Scene");
    run("a = st.Node:create() list = {a, 5, 'x', touch, io.stdout, {}, b}");
    lua_getglobal(L, "list");
    Vector<Node*> nodes;
    ASSERT_TRUE(luaval_to_stvector(L, -1, &nodes));
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes.at(0)->getReferenceCount(), 2u);  // the autorelease pool's and the vector's
    EXPECT_NE(dynamic_cast<Scene*>(nodes.at(1)), nullptr);
    lua_pushnumber(L, 3);
    EXPECT_FALSE(luaval_to_stvector(L, -1, &nodes));
    lua_settop(L, 0);
}

TEST_P(StModule, CallbackSettersClearTheNodesCallback) {
    auto* node = Node::create();
    int called = 0;
    node->setOnEnterCallback([&] { ++called; });
    node->setOnExitCallback([&] { ++called; });
    global("n", node, "st.Node");
    run("calls = 0 local f = function() calls = calls + 1 end\n"
        "n:setOnEnterCallback(f) n:setOnExitCallback(5)");
    EXPECT_FALSE(node->getOnEnterCallback());
    EXPECT_FALSE(node->getOnExitCallback());
    node->onEnter();
    node->onExit();
    EXPECT_EQ(called, 0);
    EXPECT_EQ(eval("return calls"), "0");
}

TEST_P(StModule, AdditionalTransformFromATableOrSwitchedOffByNil) {
    auto* node = Node::create();
    global("n", node, "st.Node");
    run("n:setAdditionalTransform({a = 1, d = 1, tx = 10})");
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 10.0f);
    run("n:setAdditionalTransform(nil)");
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 0.0f);
}

// ---- method lookup ----

int returnsSeven(lua_State* L) {
    lua_pushinteger(L, 7);
    return 1;
}

int returnsEight(lua_State* L) {
    lua_pushinteger(L, 8);
    return 1;
}

// Functions registered from C after scripts have called through derived objects: in the
// class that has the name, and in one nearer the object.
TEST_P(StModule, FunctionsRegisteredAfterCallsAreSeen) {
    run("s = st.Scene:create() s:setPositionX(3) for i = 1, 3 do s:getPositionX() end");
    const luaL_Reg onNode[] = {{"getPositionX", returnsSeven}, {nullptr, nullptr}};
    ASSERT_TRUE(luaOverrideFunctions(L, "st.Node", onNode));
    EXPECT_EQ(eval("return s:getPositionX()"), "7");
    const luaL_Reg onScene[] = {{"getPositionX", returnsEight}, {nullptr, nullptr}};
    ASSERT_TRUE(luaOverrideFunctions(L, "st.Scene", onScene));
    EXPECT_EQ(eval("return s:getPositionX(), st.Node:create():getPositionX()"), "8 7");
}

// The same through an object with fields of its own, whose class keeps the lookup that
// remembers where each name was found: every registration from C forgets those places,
// also when one comes after another with no call in between.
TEST_P(StModule, FunctionsRegisteredAfterCallsThroughObjectsWithFieldsAreSeen) {
    run("s = st.Scene:create() s.field = 1 s:setTag(5) for i = 1, 3 do s:getPositionX() s:getTag() end");
    const luaL_Reg positionOnScene[] = {{"getPositionX", returnsEight}, {nullptr, nullptr}};
    ASSERT_TRUE(luaOverrideFunctions(L, "st.Scene", positionOnScene));
    const luaL_Reg tagOnNode[] = {{"getOrderOfArrival", returnsSeven}, {nullptr, nullptr}};
    ASSERT_TRUE(luaOverrideFunctions(L, "st.Node", tagOnNode));
    EXPECT_EQ(eval("return s:getPositionX(), s:getTag()"), "8 5");
    run("for i = 1, 3 do s:getTag() end");
    const luaL_Reg tagOnScene[] = {{"getTag", returnsEight}, {nullptr, nullptr}};
    ASSERT_TRUE(luaOverrideFunctions(L, "st.Scene", tagOnScene));
    EXPECT_EQ(eval("return s:getTag(), s.field"), "8 1");
}

// The hand-written reverse of st.ActionCamera replaces the one it inherits from st.Action,
// even when an object looked the name up before the hand-written functions were added.
TEST_P(StModule, HandWrittenFunctionsWinOverInheritedGeneratedOnes) {
    run("camera = st.ActionCamera:new() for i = 1, 3 do local f = camera.reverse end");
    if (GetParam() == StartUp::ModuleAlone) {
        EXPECT_EQ(eval("return rawequal(camera.reverse, rawget(st.Action, 'reverse'))"), "true");
        register_all_stage_manual(L);
    }
    EXPECT_EQ(eval("local own = rawget(st.ActionCamera, 'reverse')\n"
                   "return own ~= nil, rawequal(camera.reverse, own), rawequal(own, rawget(st.Action, 'reverse'))"),
              "true true false");
}

// Objects whose engine side is gone (only the full stack clears their userdata).
TEST_P(StModule, DestroyedObjectsAreRefusedAsSelfAndReadAsNull) {
    if (GetParam() != StartUp::FullStack) GTEST_SKIP() << "needs the script engine's object identity";
    auto* node = new Node();
    global("gone", node, "st.Node");
    node->release();
    run("alive = st.Node:create()");
    EXPECT_EQ(eval("return select('#', gone:getTag()), select('#', st.Node.setTag(gone, 3))"), "0 0");
    run("alive:addChild(gone)");
    EXPECT_EQ(eval("return alive:getChildrenCount()"), "0");
    lua_getglobal(L, "gone");
    Vector<Node*> nodes;
    lua_newtable(L);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, 1);
    EXPECT_TRUE(luaval_to_stvector(L, -1, &nodes));
    EXPECT_TRUE(nodes.empty());
    lua_settop(L, 0);
}

}  // namespace
}  // namespace stage::test
