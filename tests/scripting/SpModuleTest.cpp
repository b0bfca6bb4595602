// Module "sp" over skeletons loaded from fixture files and handed to scripts: the two
// class tables, skins, blend functions, tracks and mixes, the setup poses on either
// class, and onDraw called from a script outside any frame (pixels drawn, GL state put
// back); then every function with hostile arguments.

#include "LuaChunks.h"
#include "spine/SpineTestSupport.h"

#include "stage/foundation/ScriptEngine.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

#include <array>

namespace stage::test {
namespace {

// A root bone at (8, 8) showing the 8 x 8 picture (a skin "tinted" shows it solid red
// instead), a second bone, and two animations that move the root.
const std::string kSpModuleSkeleton = spineSkeleton(
    {spineBone("root", "", ",\"x\":8,\"y\":8"), spineBone("arm", "root", ",\"x\":10")},
    {spineSlot("body", "root", "body")},
    "{\"default\":{\"body\":{\"body\":{\"name\":\"quad\",\"width\":8,\"height\":8}}},"
    "\"tinted\":{\"body\":{\"body\":{\"name\":\"red\",\"width\":8,\"height\":8}}}}",
    ",\"animations\":{"
    "\"left\":{\"bones\":{\"root\":{\"translate\":[{\"time\":0,\"x\":0},{\"time\":1,\"x\":0}]}}},"
    "\"right\":{\"bones\":{\"root\":{\"translate\":[{\"time\":0,\"x\":10},{\"time\":1,\"x\":10}]}}}}");

const Pixel kSpWhite{255, 255, 255, 255}, kSpRed{255, 0, 0, 255}, kSpGreen{0, 255, 0, 255}, kSpBlue{0, 0, 255, 255},
    kSpClear{0, 0, 0, 0};

// Runs scripts on the full Lua engine against nodes made in C++. A test loads a node, hands it to
// Lua as a global, and calls the bindings through run or eval; regionOf and current then read the
// outcome from the spine structures themselves, so a wrong binding cannot hide behind a matching
// wrong getter.
class SpModule : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        // Tells a call that returns nothing from one that returns nil: count gives 0 for the first
        // and 1 for the second. Wrappers that refuse their arguments are recognised by that 0.
        run("function count(...) return select('#', ...) end");
    }
    void TearDown() override {
        // Undoes SetUp in reverse. The pool is cleared while the engine is still installed, so
        // that objects destroyed here can be reported to it; the base fixture goes last because
        // the nodes were made on top of it.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
        SpineTest::TearDown();
    }

    lua_State* L() const { return engine->getLuaStack()->getLuaState(); }
    void run(const std::string& code) { runLuaChunk(L(), code); }
    // Takes an expression list, not statements, because "return " is put in front. Several values
    // come back as one text joined by spaces, so "1, nil" gives "1 nil".
    std::string eval(const std::string& code) { return evalLuaChunk(L(), "return " + code); }

    // The node under its own script type in the global `name`.
    void push(spine::Skeleton* node) {
        // Both classes arrive here as a base pointer, so the script type is picked from the
        // object's real class. The userdata stays on the Lua stack for the caller to use.
        const bool animated = dynamic_cast<spine::SkeletonAnimation*>(node) != nullptr;
        object_to_luaval(L(), animated ? "sp.SkeletonAnimation" : "sp.Skeleton", node);
    }
    void hand(spine::Skeleton* node, const char* name) {
        push(node);
        // Pops what push left, so the stack is as high as before.
        lua_setglobal(L(), name);
    }

    // The node is returned even when loading failed: the EXPECT records the failure but does not
    // leave the function, and an ASSERT cannot be used where a value is returned.
    spine::SkeletonAnimation* animation() {
        auto* node = load(kSpModuleSkeleton);
        EXPECT_NE(node, nullptr);
        return node;
    }
    spine::Skeleton* skeleton() {
        auto* node = spine::Skeleton::createWithFile(skeletonFile(kSpModuleSkeleton).c_str(), atlasFile().c_str(), 1);
        EXPECT_NE(node, nullptr);
        return node;
    }
    // Name of the atlas region shown by slot 0, "body", the one slot of the test skeleton: "quad"
    // under the default skin, "red" under "tinted", empty when nothing is attached. The casts hold
    // only for region attachments, which is what both skins define.
    static const char* regionOf(spine::Skeleton* node) {
        const spSlot* body = node->getSkeleton()->slots[0];
        if (body->attachment == nullptr) return "";
        return static_cast<spAtlasRegion*>(reinterpret_cast<spRegionAttachment*>(body->attachment)->rendererObject)->name;
    }
    // An empty track gives "" and not null, so the result can go straight into EXPECT_STREQ. The
    // name belongs to the animation and is not to be freed.
    static const char* current(spine::SkeletonAnimation* node, int track) {
        spTrackEntry* entry = spAnimationState_getCurrent(node->getState(), track);
        return entry ? entry->animation->name : "";
    }

    LuaEngine* engine = nullptr;
};

// Their exact function lists are checked by the module's script test.
TEST_F(SpModule, TheTwoClassesMapToTheirEngineClassesAndBases) {
    EXPECT_EQ(g_typeCast["Skeleton"], "sp.Skeleton");
    EXPECT_EQ(g_typeCast["SkeletonAnimation"], "sp.SkeletonAnimation");
    EXPECT_EQ(g_luaType[typeid(spine::Skeleton).name()], "sp.Skeleton");
    EXPECT_EQ(g_luaType[typeid(spine::SkeletonAnimation).name()], "sp.SkeletonAnimation");

    hand(animation(), "animated");
    hand(skeleton(), "plain");
    EXPECT_EQ(eval("tolua.type(animated), tolua.type(plain)"), "sp.SkeletonAnimation sp.Skeleton");
    // Bases: the skeleton's and the node's functions answer on the animation.
    EXPECT_EQ(eval("type(animated.setSkin), type(animated.setPosition), type(plain.setMix)"), "function function nil");
    // rawget looks at the class's own table only; a plain lookup would go on to the base classes.
    // Of the two, just the animation has a create, and neither has a new, so the plain skeletons
    // in these tests come from C++.
    EXPECT_EQ(eval("rawget(sp.Skeleton, 'new'), rawget(sp.Skeleton, 'create'), "
                   "rawget(sp.SkeletonAnimation, 'new'), type(rawget(sp.SkeletonAnimation, 'create'))"),
              "nil nil nil function");
}

TEST_F(SpModule, SetSkinAnswersWhetherTheSkinExists) {
    auto* node = animation();
    hand(node, "node");
    EXPECT_STREQ(regionOf(node), "quad");
    EXPECT_EQ(eval("node:setSkin('purple')"), "false");
    EXPECT_STREQ(regionOf(node), "quad");
    EXPECT_EQ(eval("node:setSkin('tinted')"), "true");
    EXPECT_STREQ(regionOf(node), "red");
    // A wrong number of arguments returns no value at all, unlike an unknown skin, which returns
    // false.
    EXPECT_EQ(eval("count(node:setSkin()), count(node:setSkin('a', 'b'))"), "0 0");
}

TEST_F(SpModule, TheBlendFunctionRoundTripsAsATable) {
    auto* node = skeleton();
    hand(node, "node");
    EXPECT_EQ(eval("node:getBlendFunc().src, node:getBlendFunc().dst"), "1 771");
    node->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE});
    run("saved = node:getBlendFunc()");
    // Moves the node away from the saved pair first. Otherwise a setter that did nothing would
    // pass the checks below.
    node->setBlendFunc(BlendFunc{GL_ONE, GL_ZERO});
    EXPECT_EQ(eval("count(node:setBlendFunc(saved))"), "0");
    EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(node->getBlendFunc().dst, static_cast<GLenum>(GL_ONE));

    // Anything but a table with two numbers changes nothing.
    for (const char* bad : {"nil", "5", "'x'", "{}", "{src = 1}", "{src = 1, dst = 'a'}", "{1, 771}", "node"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(eval(std::string("count(node:setBlendFunc(") + bad + "))"), "0");
        // Half a table must not be half applied: {src = 1} would show up here as a src of 1. {1,
        // 771} fails as well, because its numbers are not under the names src and dst.
        EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
        EXPECT_EQ(node->getBlendFunc().dst, static_cast<GLenum>(GL_ONE));
    }
    run("node:setBlendFunc({src = 770, dst = 771})");
    EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(node->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
}

TEST_F(SpModule, ClearTrackWithoutAnArgumentClearsTrackZero) {
    auto* node = animation();
    hand(node, "node");
    for (const char* call : {"node:clearTrack()", "node:clearTrack(0)"}) {
        SCOPED_TRACE(call);
        // Both tracks are filled again on each turn, as the call before has emptied track 0. Track
        // 1 is there to show that the call without an argument does not clear everything.
        node->setAnimation(0, "left", true);
        node->setAnimation(1, "right", true);
        run(call);
        EXPECT_STREQ(current(node, 0), "");
        EXPECT_STREQ(current(node, 1), "right");
    }
    run("node:clearTrack(1)");
    EXPECT_STREQ(current(node, 1), "");
    node->setAnimation(0, "left", true);
    node->setAnimation(3, "right", true);
    // One call per kind of odd argument: negative, too large for an int, NaN, not a number, and
    // one argument too many. Track 3 must outlast them all, which also shows that none acts like
    // clearTracks.
    run("node:clearTrack(-1) node:clearTrack(2^40) node:clearTrack(0/0) node:clearTrack('x') node:clearTrack(0, 1)");
    EXPECT_STREQ(current(node, 0), "");  // NaN reads as track 0
    EXPECT_STREQ(current(node, 3), "right");
    run("node:clearTracks()");
    EXPECT_STREQ(current(node, 3), "");
}

TEST_F(SpModule, SetMixNeedsAllThreeArguments) {
    auto* node = animation();
    hand(node, "node");
    // The mix table is shared by the tracks of this node's state and is read directly, as the
    // script side has no getter in use here.
    spAnimationStateData* data = node->getState()->data;
    spAnimation* left = spSkeletonData_findAnimation(node->getSkeleton()->data, "left");
    spAnimation* right = spSkeletonData_findAnimation(node->getSkeleton()->data, "right");
    EXPECT_EQ(eval("count(node:setMix('left', 'right', 0.5))"), "0");
    // A mix has a direction: this sets left to right and leaves right to left at 0, which the
    // refused calls below rely on.
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(data, left, right), 0.5f);
    run("node:setMix('right', 'left')");
    run("node:setMix('right', 'left', 'soon')");
    run("node:setMix('right', nil, 2)");
    // Still the default of 0: a missing duration, a word for a duration and a nil name each leave
    // the table alone.
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(data, right, left), 0);
    // A numeric string converts as Lua numbers do, so '2' is taken where 'soon' was not.
    run("node:setMix('right', 'left', '2')");
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(data, right, left), 2);
    // The mix reaches the animation: halfway at a quarter of a second.
    node->setAnimation(0, "left", true);
    // Puts "left" in play for a step, so that the next setAnimation has something to mix from.
    node->update(0.1f);
    node->setAnimation(0, "right", true);
    node->update(0.25f);
    // The mix from left to right lasts 0.5, so after 0.25 it stands at 0.25 / 0.5 = one half.
    // "left" moves the root by 0 and "right" by 10, which gives 5 on top of the setup position 8,
    // or 13.
    EXPECT_NEAR(spSkeleton_findBone(node->getSkeleton(), "root")->x, 8 + 5, 1e-3);
}

TEST_F(SpModule, TheSetupPosesAnswerOnBothClasses) {
    auto* animated = animation();
    auto* plain = skeleton();
    hand(animated, "animated");
    hand(plain, "plain");
    for (spine::Skeleton* node : {static_cast<spine::Skeleton*>(animated), plain}) {
        const std::string name = node == plain ? "plain" : "animated";
        SCOPED_TRACE(name);
        spBone* root = spSkeleton_findBone(node->getSkeleton(), "root");
        spSlot* body = node->getSkeleton()->slots[0];
        // Kept for comparison by pointer: the slot must get back the same attachment, not just
        // some attachment.
        spAttachment* shown = body->attachment;
        // Bone and slot are both spoiled before the first call, so each function can be seen to
        // restore its own half. After setBonesToSetupPose x is 8 again while the slot is still
        // empty.
        root->x = 30;
        body->attachment = nullptr;
        run(name + ":setBonesToSetupPose()");
        EXPECT_FLOAT_EQ(root->x, 8);
        EXPECT_EQ(body->attachment, nullptr);
        run(name + ":setSlotsToSetupPose()");
        EXPECT_EQ(body->attachment, shown);
        // Spoiled again, since the two calls above have repaired both halves and setToSetupPose
        // has to do it alone.
        root->x = 30;
        body->attachment = nullptr;
        run(name + ":setToSetupPose()");
        EXPECT_FLOAT_EQ(root->x, 8);
        EXPECT_EQ(body->attachment, shown);
    }
}

// The GL state a script's onDraw must leave alone.
struct SpGLState {
    GLint program, activeTexture, texture0, texture1, arrayBuffer, srcRGB, dstRGB;
    GLboolean blend;
    // Enabled flags of vertex attributes 0, 1 and 2; attributes beyond these are not compared.
    std::array<GLint, 3> attributesEnabled;
    bool operator==(const SpGLState& o) const {
        return program == o.program && activeTexture == o.activeTexture && texture0 == o.texture0 &&
               texture1 == o.texture1 && arrayBuffer == o.arrayBuffer && srcRGB == o.srcRGB && dstRGB == o.dstRGB &&
               blend == o.blend && attributesEnabled == o.attributesEnabled;
    }
};

// GoogleTest uses this to print both states when a comparison fails. The blend flag goes through
// int because GLboolean is a character type and would print as an unreadable character.
std::ostream& operator<<(std::ostream& out, const SpGLState& s) {
    return out << "program " << s.program << " active " << s.activeTexture << " textures " << s.texture0 << "/"
               << s.texture1 << " buffer " << s.arrayBuffer << " blend " << int(s.blend) << " " << s.srcRGB << "/"
               << s.dstRGB << " attributes " << s.attributesEnabled[0] << s.attributesEnabled[1]
               << s.attributesEnabled[2];
}

SpGLState currentSpGLState() {
    SpGLState s{};
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeTexture);
    // Texture bindings belong to a unit, so each unit must be made active to be read. The active
    // unit was saved just before and is put back afterwards; otherwise taking the snapshot would
    // itself change the state being compared.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture0);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture1);
    glActiveTexture(static_cast<GLenum>(s.activeTexture));
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.srcRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.dstRGB);
    s.blend = glIsEnabled(GL_BLEND);
    for (GLuint i = 0; i < 3; ++i) glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &s.attributesEnabled[i]);
    return s;
}

// Lua source for a 4 x 4 identity matrix, spliced into the calls. With it the skeleton is drawn at
// its own coordinates.
const char* const kIdentity = "{1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1}";

TEST_F(SpModule, OnDrawFromAScriptDrawsAtOnceAndPutsTheGLStateBack) {
    auto* node = animation();
    node->retain();
    hand(node, "node");
    // A state no frame set: another program, additive blending, unit 1 active with a
    // texture on each unit, a buffer bound.
    Texture2D* other = solid(2, 2, Color4B(9, 9, 9, 255));
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glUseProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR)->getProgram());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, other->getName());
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, other->getName());
    // Differs on purpose from a plain default: if onDraw reset the state instead of restoring it,
    // this flag would come back off and the comparison would fail.
    glEnableVertexAttribArray(2);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Taken after the clear and the last change above, right before the call, so any difference
    // comes from onDraw.
    const SpGLState before = currentSpGLState();

    EXPECT_EQ(eval("count(node:onDraw(" + std::string(kIdentity) + ", 0))"), "0");
    EXPECT_EQ(currentSpGLState(), before);
    // The 8 x 8 picture is centred on the root at (8, 8) and so covers 4 to 12 both ways. The four
    // samples lie 2 from the centre, one in each differently coloured quarter; (2, 2) lies outside
    // the picture and must stay clear.
    EXPECT_TRUE(PixelNear(readPixel(6, 10), kSpWhite));
    EXPECT_TRUE(PixelNear(readPixel(10, 10), kSpRed));
    EXPECT_TRUE(PixelNear(readPixel(6, 6), kSpGreen));
    EXPECT_TRUE(PixelNear(readPixel(10, 6), kSpBlue));
    EXPECT_TRUE(PixelNear(readPixel(2, 2), kSpClear));
    glDisableVertexAttribArray(2);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);

    // Arguments that do not convert draw nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    run(std::string("node:onDraw(") + kIdentity + ") node:onDraw('m', 0) node:onDraw(" + kIdentity + ", 'f') "
        "node:onDraw(nil, 0) node:onDraw(" + kIdentity + ", 0, 1)");
    // This pixel was red after the good call, so staying clear shows that none of the five calls
    // drew.
    EXPECT_TRUE(PixelNear(readPixel(10, 10), kSpClear));

    // The state cache still tells the truth: a frame after it draws the same.
    drawOn(node);
    EXPECT_TRUE(PixelNear(readPixel(10, 10), kSpRed));
    EXPECT_TRUE(PixelNear(readPixel(6, 6), kSpGreen));
    node->release();
}

TEST_F(SpModule, ASkeletonWhoseFilesFailedAnswersWithoutEffect) {
    // Constructed directly with files that do not exist, which leaves an object that is there but
    // not loaded. autorelease hands its first reference to the pool.
    auto* failed = new spine::SkeletonAnimation("missing.json", "missing.atlas");
    failed->autorelease();
    ASSERT_FALSE(failed->isLoaded());
    hand(failed, "failed");
    EXPECT_EQ(eval("tolua.type(failed)"), "sp.SkeletonAnimation");
    // The blend function needs no skeleton data: src is 1, the same as on a loaded skeleton that
    // nobody has changed.
    EXPECT_EQ(eval("failed:setSkin('default'), failed:getBlendFunc().src"), "false 1");
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    run(std::string("failed:setToSetupPose() failed:setBonesToSetupPose() failed:setSlotsToSetupPose() "
                    "failed:setMix('a', 'b', 1) failed:clearTrack() failed:clearTracks() failed:onDraw(") +
        kIdentity + ", 0)");
    // Getting here without a crash is the main result; the clear pixel adds that onDraw painted
    // nothing at the middle of where a loaded skeleton would be.
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kSpClear));
}

// Every function of "sp" with each count 0 to 7 of hostile values, on loaded, failed,
// foreign, destroyed and missing selves; then the nodes stand in a few frames.
const char* const kSpHostileScript = R"(
local loaded, plain, failed, gone, bare = ...
local node = st.Node:create()
local function pack(...) return { n = select("#", ...), ... } end
local matrix = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1}
local values = pack(nil, true, false, 0, -1, 1, 3, 2^31, -2^63, 1e10, 0/0, 1/0, "12", "-3.5", "x", "", "a\0b",
                    "default", "left", "right", {}, {src = 1, dst = 0}, {src = 1e10, dst = -1}, {src = 0/0, dst = 1},
                    matrix, {0/0, 1e30, -1e30}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
                    function() end, io.stdout, node, bare, gone, loaded, plain, failed, sp.Skeleton)
local selves = pack(nil, 5, "s", {}, io.stdout, node, bare, gone, loaded, plain, failed)
local calls, functions = 0, 0
for _, className in ipairs({ "Skeleton", "SkeletonAnimation" }) do
  local class = sp[className]
  local names = {}
  for name, fn in pairs(class) do
    if type(fn) == "function" and name:sub(1, 2) ~= "__" and name:sub(1, 1) ~= "." then names[#names + 1] = name end
  end
  table.sort(names)
  for _, name in ipairs(names) do
    functions = functions + 1
    local fn = class[name]
    for s = 1, selves.n + 1 do
      local self = s <= selves.n and selves[s] or class
      for argc = 0, 7 do
        for v = 1, values.n do
          local args = {}
          for i = 1, argc do args[i] = values[((v + i * 5) % values.n) + 1] end
          pcall(fn, self, unpack(args, 1, argc))
          calls = calls + 1
        end
      end
    end
  end
end
spCalls, spFunctions = calls, functions
)";

// Compiles the script, puts its five arguments above the compiled function on the Lua stack,
// destroys one of them, and only then runs it. The surviving nodes are drawn afterwards, because
// damage done by a hostile call may not show until a frame uses the node.
TEST_F(SpModule, EveryFunctionSurvivesHostileArguments) {
    auto* loaded = animation();
    auto* plain = skeleton();
    auto* failed = new spine::SkeletonAnimation("missing.json", "missing.atlas");
    failed->autorelease();
    // Left out of the retains below, so the pool holds its last reference.
    auto* gone = skeleton();
    ASSERT_TRUE(loaded && plain && gone);
    loaded->setAnimation(0, "left", true);
    loaded->setAnimation(2, "right", false);
    // Keeps these three alive through the pool clear further down and until the frames at the end
    // are drawn; the matching releases follow there.
    for (Ref* kept : {static_cast<Ref*>(loaded), static_cast<Ref*>(plain), static_cast<Ref*>(failed)}) kept->retain();
    lua_getglobal(L(), "loadstring");
    // The raw string holds a backslash and a zero rather than a NUL byte, so lua_pushstring, which
    // stops at a NUL, passes on the whole text.
    lua_pushstring(L(), kSpHostileScript);
    ASSERT_EQ(lua_pcall(L(), 1, 1, 0), 0);
    ASSERT_TRUE(lua_isfunction(L(), -1)) << lua_tostring(L(), -2);
    // The order must match the script's first line, which reads its arguments as loaded, plain,
    // failed, gone, bare.
    for (spine::Skeleton* node : {static_cast<spine::Skeleton*>(loaded), plain, static_cast<spine::Skeleton*>(failed), gone})
        push(node);
    // An object of another module, made with new alone and never initialised. Its retain keeps it
    // past the pool clear.
    run("bare = st.RenderTexture:new() bare:retain()");
    lua_getglobal(L(), "bare");
    // Has to come after the pushes: an object can only be wrapped while it lives, and the script
    // wants the emptied userdata that is left behind.
    PoolManager::getInstance()->getCurrentPool()->clear();  // gone is destroyed: its userdata is emptied
    ASSERT_EQ(lua_pcall(L(), 5, 0, 0), 0) << lua_tostring(L(), -1);
    // Counts the functions in the two class tables themselves, inherited ones excluded. Adding or
    // removing a binding means changing this number.
    EXPECT_EQ(eval("spFunctions"), "20");  // ten generated, ten hand-written
    // A floor well below the real figure: 20 functions, 12 turns over self, 8 argument counts and
    // 36 starting values make 69120 calls.
    EXPECT_GT(std::stod(eval("spCalls")), 10000);

    // The nodes take part in frames afterwards.
    auto* root = Node::create();
    root->addChild(loaded);
    root->addChild(plain);
    root->addChild(failed);
    for (int frame = 0; frame < 3; ++frame) {
        loaded->update(0.1f);
        drawOn(root);
    }
    // Detached before the test's own references are dropped.
    root->removeAllChildren();
    for (Ref* kept : {static_cast<Ref*>(loaded), static_cast<Ref*>(plain), static_cast<Ref*>(failed)}) kept->release();
    run("bare:release()");
}

}  // namespace
}  // namespace stage::test
