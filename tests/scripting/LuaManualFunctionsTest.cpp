// The hand-written functions of module "st" after the full script start-up: how they
// are installed, the creators that collect their arguments, the shader, texture, blend
// and polygon functions (their GL calls seen through the recorder), and node, console
// and action functions.

#include "LuaChunks.h"

#include "stage/actions/DelayTime.h"
#include "stage/actions/OrbitCamera.h"
#include "stage/actions/Sequence.h"
#include "stage/actions/Shaky3D.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Console.h"
#include "stage/scene/Director.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/Layer.h"
#include "stage/scene/LayerMultiplex.h"
#include "stage/scene/Menu.h"
#include "stage/scene/MenuItemToggle.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteBatchNode.h"
#include "stage/scripting/lua-bindings/generated/st/register.h"
#include "stage/scripting/lua-bindings/manual/LuaCreators.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaGLOverrides.h"
#include "stage/scripting/lua-bindings/manual/LuaManualBindings.h"
#include "stage/scripting/lua-bindings/manual/LuaNodeOverrides.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"
#include "stage/text/MenuItemFont.h"
#include "support/ConsoleClient.h"
#include "support/TempDir.h"
#include "support/gl/GLRecorder.h"
#include "support/gl/GLTest.h"
#include "support/TestPaths.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace stage::test {
namespace {

// Fixture for tests that call the bindings through the script engine singleton. The C++ side
// prepares objects and hands them over with global, chunks run through run or eval, and
// globalObject brings results back as typed pointers for checking.
class ManualFunctions : public GLTest {
protected:
    // The engine is fetched again for each test, since TearDown destroys the manager it was
    // registered with. The Lua state comes from that engine's stack, so engine and L belong
    // together and must not be kept past the test.
    void SetUp() override {
        GLTest::SetUp();
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
    }

    void TearDown() override {
        // Clearing the pool first lets autoreleased objects go while the script engine is still
        // registered. The second clear, after the manager is destroyed, takes whatever that
        // shutdown put into the pool.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // GL state outlives the fixture object, so the set of enabled vertex attributes is put
        // back to none for the next test.
        GL::enableVertexAttribs(0);
    }

    // The values a chunk returns, as text ("nil" for nil), joined by spaces.
    std::string eval(const std::string& code) { return evalLuaChunk(L, code); }

    void run(const std::string& code) { runLuaChunk(L, code); }

    // The object in the global name, if it is one of type; null otherwise.
    template <class T>
    T* globalObject(const char* name, const char* type) {
        T* object = nullptr;
        lua_getglobal(L, name);
        // Nil is turned down before the conversion is tried, and a failed conversion resets the
        // pointer, so the caller gets null in both cases whatever the converter wrote. The value's
        // absolute index is passed because it sits on top of the stack.
        if (lua_isnil(L, -1) || !luaval_to_object(L, lua_gettop(L), type, &object)) object = nullptr;
        lua_pop(L, 1);
        return object;
    }

    // The helper takes no reference of its own. lua_setglobal pops the value that the conversion
    // pushed, so the stack ends as it began.
    template <class T>
    void global(const char* name, T* object, const char* type) {
        object_to_luaval(L, type, object);
        lua_setglobal(L, name);
    }

    // Finds the class table in the registry under its type name, then reads the function from it.
    // The registry read is raw, but lua_getfield follows metatables, so an inherited function
    // would be found too. A value that is no C function gives null. The type must be registered,
    // because indexing nil raises a Lua error.
    lua_CFunction classFunction(const char* type, const char* name) {
        lua_pushstring(L, type);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_getfield(L, -1, name);
        lua_CFunction function = lua_tocfunction(L, -1);
        lua_pop(L, 2);
        return function;
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

// ---- registration ----

TEST_F(ManualFunctions, HandWrittenFunctionsReplaceGeneratedOnes) {
    // Comparing C function pointers shows which registration came last for a name; calling the
    // functions could not tell two with equal results apart.
    EXPECT_EQ(classFunction("st.Node", "getPosition"), tolua_stage_Node_getPosition);
    EXPECT_EQ(classFunction("st.FileUtils", "getStringFromFile"), tolua_stage_FileUtils_getStringFromFile);
    // Set twice: the text form stays and passes other calls on to the configuration form.
    EXPECT_EQ(classFunction("st.Label", "createWithTTF"), tolua_stage_Label_createWithTTF01);
    // A null state is accepted: both routines return 0.
    EXPECT_EQ(register_all_stage_manual(nullptr), 0);
    EXPECT_EQ(register_all_stage_module_manual(nullptr), 0);
}

// Works on a bare state of its own, because it damages the class registry. The order matters: the
// tolua support is opened first, then the generated classes are registered, and only then can the
// hand-written functions be added to them.
TEST(ManualRegistration, AMissingClassIsSkippedAndTheStackIsLeftAsItWas) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    toluafix_open_runtime(L);
    register_all_stage(L);
    // Drops whatever registration left behind, so that the stack heights checked further down
    // start from zero.
    lua_settop(L, 0);
    for (const char* missing : {"st.Menu", "st.TMXLayer", "st.Node"}) {
        // Only the registry entry is erased. The table st.Menu itself is still reachable by its
        // global path, which is what lets the has lambda look inside it afterwards.
        lua_pushstring(L, missing);
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushinteger(L, 42);  // a value the routine must leave alone
    EXPECT_EQ(register_all_stage_manual(L), 0);
    // A height of 1 means the routine removed all it pushed, including on the paths where a class
    // was missing.
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
    auto has = [&](const char* table, const char* name) {
        // rawget ignores metatables. Without it a function inherited from a base class would count
        // as present, and the checks for the erased classes could fail for the wrong reason.
        luaL_dostring(L, (std::string("return rawget(st.") + table + ", '" + name + "') ~= nil").c_str());
        const bool present = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return present;
    };
    EXPECT_FALSE(has("Menu", "create"));
    EXPECT_FALSE(has("Node", "getPosition"));
    // Classes that are still registered get their functions although others were missing, so one
    // gap does not end the whole registration.
    EXPECT_TRUE(has("Sequence", "create"));
    EXPECT_TRUE(has("Application", "isIOS64bit"));
    EXPECT_TRUE(has("Label", "createWithTTF"));
    // The utils table: made once, its own functions only.
    EXPECT_EQ(register_all_stage_module_manual(L), 0);
    // The second call must find the table already there and leave both its contents and the stack
    // height unchanged.
    EXPECT_EQ(register_all_stage_module_manual(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    // The chunk counts the keys other than the two expected ones, so a stray function makes n
    // greater than 0. With two results, n is at index -2 and the type name at -1.
    luaL_dostring(L, "local n = 0 for k in pairs(st.utils) do if k ~= 'captureScreen' and k ~= 'findChildren' then "
                     "n = n + 1 end end return n, type(st.utils.findChildren)");
    EXPECT_EQ(lua_tonumber(L, -2), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "function");
    lua_close(L);
}

// ---- creators ----

TEST_F(ManualFunctions, SequencesAndSpawnsCollectActionsAndSkipTheRest) {
    // The durations 1 and 2 tell the two kinds of action apart: a sequence of both lasts 1 + 2 =
    // 3, a spawn only as long as its longest member, 2.
    global("one", DelayTime::create(1), "st.DelayTime");
    global("two", DelayTime::create(2), "st.DelayTime");
    global("node", Node::create(), "st.Node");
    // The duration of the action a chunk returns; -1 for nil, -2 for no result.
    auto duration = [&](const std::string& code) -> float {
        // The height before the call separates no result from a nil result. create() leaves the
        // stack as it was and gives -2, while create({}) pushes nil and gives -1.
        const int top = lua_gettop(L);
        EXPECT_EQ(luaL_dostring(L, code.c_str()), 0) << code;
        float seconds = -2;
        if (lua_gettop(L) > top) {
            FiniteTimeAction* action = nullptr;
            // A result that does not convert to a finite action, or converts to null, also counts
            // as -1.
            seconds = !lua_isnil(L, -1) && luaval_to_object(L, lua_gettop(L), "st.FiniteTimeAction", &action) && action ? action->getDuration() : -1;
        }
        lua_settop(L, top);
        return seconds;
    };
    // Values that are no actions are skipped, even a nil between two actions in the argument list.
    // In the last case the dot call passes node where the class belongs, so the call gives no
    // result at all.
    const struct {
        const char* call;
        float duration;
    } cases[] = {
        {"return st.Sequence:create({one, two})", 3},
        {"return st.Sequence:create(one, nil, two)", 3},
        {"return st.Sequence:create(one, node, 'x', two)", 3},
        {"return st.Sequence:create(one)", 1},
        {"return st.Spawn:create({one, 'text', two, node})", 2},
        {"return st.Sequence:create({})", -1},
        {"return st.Spawn:create(node)", -1},
        {"return st.Sequence:create()", -2},
        {"return st.Sequence.create(node, one)", -2},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(duration(c.call), c.duration) << c.call;
}

TEST_F(ManualFunctions, LayerMultiplexTakesLayersOnly) {
    auto* first = Layer::create();
    auto* second = Layer::create();
    global("first", first, "st.Layer");
    global("second", second, "st.Layer");
    global("node", Node::create(), "st.Node");
    run("made = st.LayerMultiplex:create(first, 5, node, second)");
    LayerMultiplex* multiplex = globalObject<LayerMultiplex>("made", "st.LayerMultiplex");
    ASSERT_NE(multiplex, nullptr);
    EXPECT_EQ(multiplex->getLayerCount(), 2);  // the number and the plain node are skipped
    // A userdata that is no engine object fails the whole collection.
    EXPECT_EQ(eval("return select('#', st.LayerMultiplex:create(first, io.stdout))"), "0");
    // select('#') counts results, so \"0\" means the function returned nothing. A returned nil
    // would count as 1.
    EXPECT_EQ(eval("return select('#', st.LayerMultiplex:create())"), "0");
}

TEST_F(ManualFunctions, ToggleStartsAtItsFirstItem) {
    run("a, b = st.MenuItemFont:create('a'), st.MenuItemFont:create('b')\n"
        "toggle = st.MenuItemToggle:create(a, 'x', b)");
    MenuItemToggle* toggle = globalObject<MenuItemToggle>("toggle", "st.MenuItemToggle");
    ASSERT_NE(toggle, nullptr);
    // The text between the items is dropped without failing the call, leaving a and b, so index 0
    // is a.
    EXPECT_EQ(toggle->getSubItems().size(), 2u);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(eval("return select('#', st.MenuItemToggle:create())"), "0");
}

TEST_F(ManualFunctions, AlignmentStopsWhereTheCountsRunOut) {
    auto* menu = Menu::create();
    for (int i = 0; i < 4; ++i) {
        auto* item = MenuItemFont::create("item");
        // A position the alignment would not produce by itself marks an item as untouched.
        item->setPosition(Vec2(123, 456));
        menu->addChild(item);
    }
    global("menu", menu, "st.Menu");
    // The counts add up to two items in both calls: two rows of one, then one column of two. With
    // four items in the menu, the last two are beyond the counts and must stay where they are.
    for (const char* call : {"menu:alignItemsInColumns(1, 1)", "menu:alignItemsInRows(2)"}) {
        // The marker is set again before each call, otherwise the second call would be judged by
        // positions the first one left.
        for (Node* child : menu->getChildren()) child->setPosition(Vec2(123, 456));
        run(call);
        const auto& items = menu->getChildren();
        EXPECT_NE(items.at(0)->getPosition(), Vec2(123, 456)) << call;
        EXPECT_NE(items.at(1)->getPosition(), Vec2(123, 456)) << call;
        EXPECT_EQ(items.at(2)->getPosition(), Vec2(123, 456)) << call;
        EXPECT_EQ(items.at(3)->getPosition(), Vec2(123, 456)) << call;
    }
}

TEST_F(ManualFunctions, BezierUsesTheFirstThreePoints) {
    auto* node = Node::create();
    global("node", node, "st.Node");
    run("local p = {{x = 1, y = 2}, {x = 3, y = 4}, {x = 10, y = 20}, {x = 99, y = 99}}\n"
        "by = st.BezierBy:create(2, p)");
    ActionInterval* action = globalObject<ActionInterval>("by", "st.ActionInterval");
    ASSERT_NE(action, nullptr);
    EXPECT_FLOAT_EQ(action->getDuration(), 2);
    action->startWithTarget(node);
    // update takes the progress from 0 to 1, not seconds, so 1 is the end of this two-second
    // action. The node started at the origin, so the relative end point equals its final position.
    action->update(1);
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));  // the third point is the end position
    // Two points are too few. The next call has three entries, but the number 5 is no point, so it
    // returns nothing either.
    EXPECT_EQ(eval("return select('#', st.BezierTo:create(1, {{x = 0, y = 0}, {x = 1, y = 1}}))"), "0");
    EXPECT_EQ(eval("return select('#', st.BezierTo:create(1, {{x = 0, y = 0}, 5, {x = 1, y = 1}}))"), "0");
}

// ---- shaders, textures, blending, polygons ----

const char* const kVertexShader =
    "attribute vec4 a_position;\n"
    "attribute float a_weight;\n"
    "uniform mat4 u_matrix;\n"
    "void main() { gl_Position = u_matrix * a_position * a_weight; }\n";
// Every uniform takes part in the output colour, because a linker may drop unused ones and their
// locations would then be missing. Reading u_pair[1] keeps both elements of the array active,
// which the count of 2 in the setter test depends on.
const char* const kFragmentShader =
    "uniform vec4 u_color;\n"
    "uniform ivec2 u_pair[2];\n"
    "uniform ivec3 u_three;\n"
    "void main() { gl_FragColor = u_color + vec4(float(u_pair[1].y + u_three.x)); }\n";

// Adds a linked program, made by the script creator from shader files in a temporary folder. The
// Lua global program and the C++ member of that name refer to the same object.
class ManualGLFunctions : public ManualFunctions {
protected:
    void SetUp() override {
        ManualFunctions::SetUp();
        ASSERT_TRUE(writeFile(dir.file("t.vsh"), kVertexShader));
        ASSERT_TRUE(writeFile(dir.file("t.fsh"), kFragmentShader));
        run("program = st.GLProgram:create('" + dir.file("t.vsh") + "', '" + dir.file("t.fsh") + "')");
        program = globalObject<GLProgram>("program", "st.GLProgram");
        // A fatal failure in SetUp returns at once, and the test framework then skips the test
        // body, so tests may use program without checking it.
        ASSERT_NE(program, nullptr);
        // The script's program is not linked yet: create only compiles and attaches.
        ASSERT_TRUE(program->link());
        // Locations exist only after linking, so the uniforms are read now. The program is then
        // made current because glUniform calls act on the current program.
        program->updateUniforms();
        program->use();
    }

    // The numbers of the recorded calls of that name, each call's joined by spaces.
    std::vector<std::string> calls(const GLRecorder& recorder, const char* name) {
        std::vector<std::string> texts;
        for (const GLCall& call : recorder.named(name)) {
            std::string text;
            // Arguments are recorded as doubles and cut to whole numbers here, so this helper
            // suits whole values only. A call to glUniform4f at location 3 with 1 to 4 reads \"3 1
            // 2 3 4\".
            for (double arg : call.args) text += (text.empty() ? "" : " ") + std::to_string(static_cast<long long>(arg));
            texts.push_back(text);
        }
        return texts;
    }

    TempDir dir;
    GLProgram* program = nullptr;
};

TEST_F(ManualGLFunctions, ProgramQueries) {
    EXPECT_EQ(eval("return program:getProgram()"), std::to_string(program->getProgram()));
    EXPECT_EQ(eval("return program:getUniform('u_color').name, program:getUniform('missing')"), "u_color nil");
    EXPECT_EQ(eval("return program:getVertexAttrib('a_weight').name, program:getVertexAttrib('missing')"),
              "a_weight nil");
    // Shaders that do not compile still give a program.
    EXPECT_EQ(eval("return tolua.type(st.GLProgram:create('missing.vsh', 'missing.fsh'))"), "st.GLProgram");
}

TEST_F(ManualGLFunctions, UniformSettersSendWhatTheScriptGives) {
    // The linker assigns the locations, so the test asks for them and builds its expected texts
    // from the answers.
    const int color = program->getUniform("u_color")->location;
    const int matrix = program->getUniform("u_matrix")->location;
    // An array uniform may be listed with or without the \"[0]\" suffix, so both names are tried.
    const int pair = program->getUniform("u_pair[0]") ? program->getUniform("u_pair[0]")->location
                                                       : program->getUniform("u_pair")->location;
    const int three = program->getUniform("u_three")->location;
    lua_pushinteger(L, color), lua_setglobal(L, "color");
    lua_pushinteger(L, matrix), lua_setglobal(L, "matrix");
    lua_pushinteger(L, pair), lua_setglobal(L, "pair");
    lua_pushinteger(L, three), lua_setglobal(L, "three");
    const std::string c = std::to_string(color), m = std::to_string(matrix), p = std::to_string(pair),
                      t = std::to_string(three);
    GLRecorder recorder;
    // The number of values picks the GL call: four give glUniform4f, a single one gives
    // glUniform1f.
    run("program:setUniformLocationF32(color, 1, 2, 3, 4)");
    EXPECT_EQ(calls(recorder, "glUniform4f"), std::vector<std::string>{c + " 1 2 3 4"});
    run("program:setUniformLocationF32(color, 5)");
    EXPECT_EQ(calls(recorder, "glUniform1f"), std::vector<std::string>{c + " 5"});
    // Ten numbers for a 4 x 4 matrix: six zeros follow.
    run("program:setUniformLocationWithMatrix4fv(matrix, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1)");
    // After the location come the count 1 and sixteen values: the ten given and six zeros. The
    // recorded arguments hold no transpose flag.
    EXPECT_EQ(calls(recorder, "glUniformMatrix4fv"),
              std::vector<std::string>{m + " 1 1 2 3 4 5 6 7 8 9 10 0 0 0 0 0 0"});
    // The count is in vectors, not numbers: two pairs need four integers.
    run("program:setUniformLocationWith2iv(pair, {1, 2, 3, 4}, 2)");
    EXPECT_EQ(calls(recorder, "glUniform2iv"), std::vector<std::string>{p + " 2 1 2 3 4"});
    // Fractions are cut toward zero: 2.9 becomes 2 and -2.9 becomes -2, where rounding down would
    // give -3.
    run("program:setUniformLocationWith3iv(three, {2.9, -2.9, 7}, 1)");
    EXPECT_EQ(calls(recorder, "glUniform3iv"), std::vector<std::string>{t + " 1 2 -2 7"});

    // Counts the uniform cannot hold, counts whose buffer size overflows, locations of no
    // uniform and arguments that do not convert send nothing.
    recorder.clear();
    // u_pair holds two vectors and is asked to take three, and u_three holds one and is asked for
    // two. 4294967295 matrices of 64 bytes would need 274877906880 bytes, more than 32 bits can
    // count.
    run("program:setUniformLocationWith2iv(pair, {1, 2, 3, 4, 5, 6}, 3)\n"
        "program:setUniformLocationWith3iv(three, {1, 2, 3}, 2)\n"
        "program:setUniformLocationWithMatrix4fv(matrix, {}, 4294967295)\n"
        "program:setUniformLocationWith4iv(12345, {1, 2, 3, 4}, 1)\n"
        "program:setUniformLocationWithMatrix2fv(matrix, 'values', 1)\n"
        "program:setUniformLocationWith2iv('pair', {1, 2}, 1)");
    EXPECT_EQ(recorder.count("glUniform2iv") + recorder.count("glUniform3iv") + recorder.count("glUniform4iv") +
                  recorder.count("glUniformMatrix4fv") + recorder.count("glUniformMatrix2fv"),
              0u);
}

TEST_F(ManualGLFunctions, AttributeDataFromAScriptIsOwnedByTheState) {
    GLProgramState* state = GLProgramState::create(program);
    global("state", state, "st.GLProgramState");
    const GLuint index = program->getVertexAttrib("a_weight")->index;
    run("state:setVertexAttribPointer('a_weight', 1, 0x1406, false, 0, {0.5, 1.5, 2.5}, 3)");
    // The table from the call is garbage by now. Collecting it here would expose a state that had
    // kept a pointer into Lua's memory.
    run("collectgarbage('collect')");
    GLRecorder recorder;
    state->applyAttributes();
    const auto pointers = recorder.named("glVertexAttribPointer");
    ASSERT_EQ(pointers.size(), 1u);
    EXPECT_EQ(pointers[0].args[0], index);
    // The pointer still reaches the numbers after the call and a collection.
    const auto* data = reinterpret_cast<const float*>(static_cast<uintptr_t>(pointers[0].args[5]));
    // The first and last of the three values are checked, so a copy that stopped early would show.
    EXPECT_EQ(data[0], 0.5f);
    EXPECT_EQ(data[2], 2.5f);

    // A table whose length is not the count changes nothing; the offset form points into
    // the bound buffer.
    run("state:setVertexAttribPointer('a_weight', 1, 0x1406, false, 0, {1, 2}, 3)");
    recorder.clear();
    state->applyAttributes();
    ASSERT_EQ(recorder.named("glVertexAttribPointer").size(), 1u);
    // args[5] is the pointer argument. The same address as before means the refused call left the
    // earlier feed in place.
    EXPECT_EQ(recorder.named("glVertexAttribPointer")[0].args[5], pointers[0].args[5]);
    // A plain number in place of the table selects the offset form, and GL then receives it in the
    // pointer argument.
    run("state:setVertexAttribPointer('a_weight', 1, 0x1406, false, 4, 8)");
    recorder.clear();
    state->applyAttributes();
    EXPECT_EQ(recorder.named("glVertexAttribPointer").at(0).args[5], 8);
    run("state:setVertexAttribPointer('a_weight', 1, 0x1406, false, 4, -8)");
    recorder.clear();
    state->applyAttributes();
    EXPECT_EQ(recorder.named("glVertexAttribPointer").at(0).args[5], 8);  // a negative offset is refused
}

// The offset form and the values form refuse the same wrong kinds of attribute
// description (and a count that is no number): the attribute keeps its feed.
TEST_F(ManualGLFunctions, BothAttributeFormsRefuseWrongKinds) {
    GLProgramState* state = GLProgramState::create(program);
    global("state", state, "st.GLProgramState");
    run("state:setVertexAttribPointer('a_weight', 1, 0x1406, false, 4, 8)");
    GLRecorder recorder;
    state->applyAttributes();
    // Copied by value, because the later recorder.clear() calls discard the recorded ones. The
    // whole argument list is kept so that a change to a single field is noticed.
    const std::vector<double> fed = recorder.named("glVertexAttribPointer").at(0).args;
    // Each row has exactly one wrong field, so a refusal can only come from that field.
    const std::string descriptions[] = {
        "{}, 1, 0x1406, false, 4",              // name
        "'a_weight', 'one', 0x1406, false, 4",  // size
        "'a_weight', 1, 'float', false, 4",     // type
        "'a_weight', 1, 0x1406, 0, 4",          // normalized
        "'a_weight', 1, 0x1406, false, {}",     // stride
    };
    for (const std::string& description : descriptions) {
        // The first ending makes the offset form, the second the values form, giving ten calls in
        // all. Offset 16 differs from the 8 set above, so an accepted call would change the
        // recorded arguments.
        for (const char* data : {"16", "{0.5, 1.5}, 2"}) {
            const std::string call = "state:setVertexAttribPointer(" + description + ", " + data + ")";
            run(call);
            recorder.clear();
            state->applyAttributes();
            EXPECT_EQ(recorder.named("glVertexAttribPointer").at(0).args, fed) << call;
        }
    }
    // Size, normalized flag and stride all differ from the feed in place, so even a partly applied
    // call would show.
    run("state:setVertexAttribPointer('a_weight', 2, 0x1406, true, 0, {}, 'none')");
    recorder.clear();
    state->applyAttributes();
    EXPECT_EQ(recorder.named("glVertexAttribPointer").at(0).args, fed);
}

TEST_F(ManualGLFunctions, TextureParametersReachGL) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(
        std::string(stage::test::fixturesDir()) + "/scripting/st/green.png");
    ASSERT_NE(texture, nullptr);
    global("texture", texture, "st.Texture2D");
    GLRecorder recorder;
    // The arguments are the minifying filter, the magnifying filter and the two wrap modes. The
    // expected texts show target, parameter and value in decimal: 0x2600 arrives as 9728 and
    // 0x812F as 33071.
    run("texture:setTexParameters(0x2600, 0x2601, 0x812F, 0x2901)");
    EXPECT_EQ(calls(recorder, "glTexParameteri"),
              (std::vector<std::string>{"3553 10241 9728", "3553 10240 9729", "3553 10242 33071", "3553 10243 10497"}));
    recorder.clear();
    run("texture:setTexParameters(0x2600, 0x2601, 0x812F)");
    EXPECT_EQ(recorder.count("glTexParameteri"), 0u);
}

TEST_F(ManualFunctions, BlendFunctionsAndPolygons) {
    auto* sprite = Sprite::create();
    auto* draw = DrawNode::create();
    global("sprite", sprite, "st.Sprite");
    global("draw", draw, "st.DrawNode");
    run("sprite:setBlendFunc(0x0302, 0x0303)");
    EXPECT_EQ(sprite->getBlendFunc(), (BlendFunc{0x0302, 0x0303}));
    // A wrong kind in the first argument must leave both factors alone, even though the second is
    // valid. The draw node shows that the function is also there for another class.
    run("sprite:setBlendFunc('one', 1)\ndraw:setBlendFunc(1, 0)");
    EXPECT_EQ(sprite->getBlendFunc(), (BlendFunc{0x0302, 0x0303}));
    EXPECT_EQ(draw->getBlendFunc(), (BlendFunc{1, 0}));

    const int before = draw->getVertexCount();
    // Holds four points, so the accepted call with count 3 also shows that a count below the
    // table's length is allowed.
    const char* triangle = "{{x = 0, y = 0}, {x = 8, y = 0}, {x = 0, y = 8}, {x = 8, y = 8}}";
    const std::string white = "{r = 1, g = 1, b = 1, a = 1}";
    // Three refusals follow: a count far above the four points given, a count of 4 for three
    // points, and an entry that is no point. None may add a vertex.
    run(std::string("draw:drawPolygon(") + triangle + ", 4000000000, " + white + ", 0, " + white + ")");
    run(std::string("draw:drawPolygon({{x = 0, y = 0}, {x = 8, y = 0}, {x = 0, y = 8}}, 4, ") + white + ", 0, " +
        white + ")");
    run(std::string("draw:drawPolygon({{x = 0, y = 0}, 'p', {x = 0, y = 8}}, 3, ") + white + ", 0, " + white + ")");
    EXPECT_EQ(draw->getVertexCount(), before);
    run(std::string("draw:drawPolygon(") + triangle + ", 3, " + white + ", 0, " + white + ")");
    // The same as one triangle from the first three points drawn directly.
    auto* reference = DrawNode::create();
    const Vec2 points[] = {Vec2(0, 0), Vec2(8, 0), Vec2(0, 8)};
    reference->drawPolygon(points, 3, Color4F(1, 1, 1, 1), 0, Color4F(1, 1, 1, 1));
    // Comparing with a node drawn directly avoids fixing how many vertices a polygon takes.
    EXPECT_EQ(draw->getVertexCount(), before + reference->getVertexCount());
}

// ---- nodes, console, actions ----

TEST_F(ManualFunctions, DescendantsAreNotRetainedByTheirList) {
    auto* batch = SpriteBatchNode::create(std::string(stage::test::fixturesDir()) + "/scripting/st/green.png");
    ASSERT_NE(batch, nullptr);
    global("batch", batch, "st.SpriteBatchNode");
    EXPECT_EQ(eval("return #batch:getDescendants()"), "0");
    auto* sprite = Sprite::createWithTexture(batch->getTexture());
    batch->addChild(sprite);
    // Counted after addChild, so the parent's reference is included. Lists that kept a reference
    // would leave the count higher after the three rounds.
    const unsigned int count = sprite->getReferenceCount();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(eval("local d = batch:getDescendants() return #d, tolua.type(d[1])"), "1 st.Sprite");
    EXPECT_EQ(sprite->getReferenceCount(), count);
    EXPECT_EQ(eval("return select('#', batch:getDescendants(1))"), "0");
}

// Whole seconds are taken before scaling, so 1.9 gives 1000 and not 1900. Infinity and 5e9 both
// end at the limit, while negative values and NaN give 0 and so no wait.
TEST(ConsoleWait, MillisecondsInSixtyFourBitsClampedAndNothingForNegativeOrNaN) {
    const struct {
        double seconds;
        int64_t milliseconds;
    } cases[] = {
        {0, 0},
        {-1, 0},
        {std::nan(""), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {1.9, 1000},
        {3, 3000},
        {5e9, static_cast<int64_t>(kConsoleWaitMaxSeconds) * 1000},
        {std::numeric_limits<double>::infinity(), static_cast<int64_t>(kConsoleWaitMaxSeconds) * 1000},
    };
    for (const auto& c : cases) EXPECT_EQ(consoleWaitMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

TEST_F(ManualFunctions, ConsoleSendsWholeTextsAndSurvivesAClosedPeer) {
    // Made with new, so the test owns a reference and must release it at the end.
    auto* console = new Console();
    global("console", console, "st.Console");
    // The handler stores the client it is given in a Lua global, so that later chunks can send to
    // that client.
    run("console:addCommand({name = 'hello'}, function(client) who = client end)");
    int port = 0;
    const int listening = listenOnLoopback(&port);
    ASSERT_GE(listening, 0);
    ASSERT_TRUE(console->listenOnFileDescriptor(listening));
    // No main loop runs in a test, so the client gets this callback, which steps the scheduler by
    // zero seconds.
    ConsoleClient client(port, [] { Director::getInstance()->getScheduler()->update(0.0f); });
    EXPECT_EQ(client.read(3), kConsolePrompt);
    // Must come before the sends, since running the command is what sets who. The handler writes
    // nothing, so only the prompt comes back.
    EXPECT_EQ(client.exchange("hello\n", 3), kConsolePrompt);
    // The doubled backslash leaves the escape to Lua, which puts a zero byte inside the text. All
    // three bytes must arrive. The waits of 0, -3 and NaN seconds must not hold up the test.
    run("console:send(who, 'a\\0b')\nconsole:wait(0)\nconsole:wait(-3)\nconsole:wait(0/0)");
    EXPECT_EQ(client.read(3), std::string("a\0b", 3));
    client.close();
    // Without MSG_NOSIGNAL this would end the test program with SIGPIPE.
    run("console:send(who, 'gone')");
    EXPECT_EQ(eval("return select('#', console:send(who))"), "0");
    console->release();
}

TEST_F(ManualFunctions, CameraAndGridActions) {
    auto* node = Node::create();
    auto* orbit = OrbitCamera::create(1, 10, 0, 30, 0, 60, 0);
    orbit->startWithTarget(node);
    float radius = 0, zenith = 0, azimuth = 0;
    orbit->sphericalRadius(&radius, &zenith, &azimuth);
    global("orbit", orbit, "st.OrbitCamera");
    lua_pushnumber(L, radius), lua_setglobal(L, "radius");
    lua_pushnumber(L, zenith), lua_setglobal(L, "zenith");
    lua_pushnumber(L, azimuth), lua_setglobal(L, "azimuth");
    // The arguments 7, 8 and 9 are required but do not affect the results, which come from the
    // action. Floats convert to Lua numbers exactly, so comparing with == works.
    EXPECT_EQ(eval("local r, z, a = orbit:sphericalRadius(7, 8, 9) return r == radius, z == zenith, a == azimuth"),
              "true true true");
    EXPECT_EQ(eval("return select('#', orbit:sphericalRadius(1, 2))"), "0");
    EXPECT_EQ(eval("return orbit:reverse() ~= nil, select('#', orbit:reverse(1))"), "true 0");
    // Handed over under its base type, so the reverse function reached is the one registered for
    // st.GridAction.
    global("shaky", Shaky3D::create(1, Size(2, 2), 1, false), "st.GridAction");
    EXPECT_EQ(eval("return shaky:reverse() ~= nil"), "true");
}

}  // namespace
}  // namespace stage::test
