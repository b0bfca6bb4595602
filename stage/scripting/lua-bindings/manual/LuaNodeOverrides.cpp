#include "stage/scripting/lua-bindings/manual/LuaNodeOverrides.h"

#include "stage/actions/ActionCamera.h"
#include "stage/actions/GridAction.h"
#include "stage/actions/OrbitCamera.h"
#include "stage/foundation/__String.h"
#include "stage/platform/Application.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/UserDefault.h"
#include "stage/scene/Console.h"
#include "stage/scene/SceneUtils.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteBatchNode.h"
// Before any use of self: the shared stores have their own self test.
#include "stage/scripting/lua-bindings/exceptions/st/SharedStores.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace lw = stage::lua_words;

namespace {

// Reads two numbers at lo and lo + 1, narrowed to floats.
bool readTwoFloats(lua_State* L, int lo, float* a, float* b) {
    double x = 0, y = 0;
    if (!luaval_to_number(L, lo, &x) || !luaval_to_number(L, lo + 1, &y)) return false;
    *a = static_cast<float>(x);
    *b = static_cast<float>(y);
    return true;
}

// Pushes a new array of the nodes at keys 1, 2, ... under type (or their own registered
// type); null entries leave no gap. Pushing does not retain.
template <class T>
void pushNodeArray(lua_State* L, const std::vector<T*>& nodes, const char* type) {
    lua_newtable(L);
    int key = 1;
    for (T* node : nodes) {
        if (!node) continue;
        object_to_luaval(L, type, node);
        lua_rawseti(L, -2, key++);
    }
}

// (a, b) as two numbers, or (value) as one table that readOne converts.
template <class Value>
int setNodePair(lua_State* L, bool (*readOne)(lua_State*, int, Value*), void (stage::Node::*set)(const Value&)) {
    auto* self = lw::self<stage::Node>(L, "st.Node");
    Value value;
    if (!self) return 0;
    if (stage::luaArgumentCount(L) == 2) {
        float a = 0, b = 0;
        if (!readTwoFloats(L, 2, &a, &b)) return 0;
        value = Value(a, b);
    } else if (stage::luaArgumentCount(L) != 1 || !readOne(L, 2, &value)) {
        return 0;
    }
    (self->*set)(value);
    return 0;
}

template <class T>
int pushReverse(lua_State* L, const char* type) {
    auto* self = lw::self<T>(L, type);
    if (!self || stage::luaArgumentCount(L) != 0) return 0;
    object_to_luaval(L, type, self->reverse());
    return 1;
}

}  // namespace

int64_t consoleWaitMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0;  // negative, zero and NaN
    const double whole = std::trunc(std::fmin(seconds, kConsoleWaitMaxSeconds));
    return static_cast<int64_t>(whole) * 1000;
}

int tolua_stage_Node_getPosition(lua_State* L) {
    auto* self = lw::self<stage::Node>(L, "st.Node");
    if (!self || stage::luaArgumentCount(L) > 2) return 0;
    float x = 0, y = 0;  // any numbers given are only the starting values
    self->getPosition(&x, &y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

int tolua_stage_Node_setContentSize(lua_State* L) {
    return setNodePair<stage::Size>(L, luaval_to_size, &stage::Node::setContentSize);
}

int tolua_stage_Node_setAnchorPoint(lua_State* L) {
    return setNodePair<stage::Vec2>(L, luaval_to_vec2, &stage::Node::setAnchorPoint);
}

int tolua_stage_SpriteBatchNode_getDescendants(lua_State* L) {
    auto* self = lw::self<stage::SpriteBatchNode>(L, "st.SpriteBatchNode");
    if (!self || stage::luaArgumentCount(L) != 0) return 0;
    // A copy: pushing may run script code (a collection) that changes the batch.
    const std::vector<stage::Sprite*> sprites = self->getDescendants();
    pushNodeArray(L, sprites, "st.Sprite");
    return 1;
}

int tolua_stage_utils_findChildren(lua_State* L) {
    stage::Node* node = nullptr;
    if (!luaval_to_object(L, 2, "st.Node", &node) || !node) return 0;
    const char* name = tolua_tostring(L, 3, "");
    pushNodeArray(L, stage::utils::findChildren(*node, name ? name : ""), "st.Node");
    return 1;
}

int tolua_stage_FileUtils_getStringFromFile(lua_State* L) {
    auto* self = lw::self<stage::FileUtils>(L, "st.FileUtils");
    std::string fileName;
    if (!self || stage::luaArgumentCount(L) != 1 || !luaval_to_std_string(L, 2, &fileName)) return 0;
    stage::__String* text = stage::__String::createWithContentsOfFile(self->fullPathForFilename(fileName));
    lw::pushString(L, text ? text->string : std::string());
    return 1;
}

int tolua_stage_UserDefault_getInstance(lua_State* L) {
    if (!stage::luaIsClassTable(L, "st.UserDefault") || stage::luaArgumentCount(L) != 0) return 0;
    // The settings store is no reference-counted object: a plain push.
    tolua_pushusertype(L, stage::UserDefault::getInstance(), "st.UserDefault");
    return 1;
}

int tolua_stage_ActionCamera_reverse(lua_State* L) { return pushReverse<stage::ActionCamera>(L, "st.ActionCamera"); }

int tolua_stage_GridAction_reverse(lua_State* L) { return pushReverse<stage::GridAction>(L, "st.GridAction"); }

int tolua_stage_OrbitCamera_sphericalRadius(lua_State* L) {
    auto* self = lw::self<stage::OrbitCamera>(L, "st.OrbitCamera");
    if (!self || stage::luaArgumentCount(L) != 3) return 0;
    // The arguments are only the starting values of the three results.
    float radius = static_cast<float>(tolua_tonumber(L, 2, 0));
    float zenith = static_cast<float>(tolua_tonumber(L, 3, 0));
    float azimuth = static_cast<float>(tolua_tonumber(L, 4, 0));
    self->sphericalRadius(&radius, &zenith, &azimuth);
    lua_pushnumber(L, radius);
    lua_pushnumber(L, zenith);
    lua_pushnumber(L, azimuth);
    return 3;
}

int tolua_stage_Console_wait(lua_State* L) {
    double seconds = 0;
    if (!lw::self<stage::Console>(L, "st.Console") || stage::luaArgumentCount(L) != 1 || !luaval_to_number(L, 2, &seconds))
        return 0;
    const int64_t milliseconds = consoleWaitMilliseconds(seconds);
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return 0;
}

int tolua_stage_Console_send(lua_State* L) {
    int client = 0;
    std::string text;
    auto* console = lw::self<stage::Console>(L, "st.Console");
    if (!console || stage::luaArgumentCount(L) != 2 || !luaval_to_int32(L, 2, &client) || !luaval_to_std_string(L, 3, &text))
        return 0;
    // Queued among the client's replies: inside a command's function, before its prompt.
    console->send(client, text);
    return 0;
}

int tolua_stage_Application_isIOS64bit(lua_State* L) {
    if (!stage::luaIsClassTable(L, "st.Application") || stage::luaArgumentCount(L) != 0) return 0;
    using Platform = stage::ApplicationProtocol::Platform;
    stage::Application* application = stage::Application::getInstance();
    // Without an application object this host still stands in for a phone.
    const Platform platform = application ? application->getTargetPlatform() : Platform::OS_IPHONE;
    lua_pushboolean(L, platform == Platform::OS_IPHONE || platform == Platform::OS_IPAD);
    return 1;
}
