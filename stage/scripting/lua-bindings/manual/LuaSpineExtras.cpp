/*
 * Lets scripts create skeleton animations, drive their tracks and hear their events. The creation
 * binding builds an object that listens to itself, and the registration bindings store a function
 * id for it in ScriptHandlerMgr under the SPINE_EVENT kind. When the runtime reports an event, the
 * object looks that id up, packs the event into a table and calls the function through the running
 * engine's LuaStack. The remaining bindings check their Lua arguments and pass them to the
 * skeleton. The last function adds them to the script type.
 */
#include "stage/scripting/lua-bindings/manual/LuaSpineExtras.h"

#include "stage/foundation/ScriptEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaHeldFunction.h"
#include "stage/scripting/lua-bindings/manual/LuaValue.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"
#include "stage/spine/runtime/AnimationState.h"

#include <new>

using stage::ScriptHandlerMgr;

namespace {

// Creation, the argument checks and the method registration share this type name, so a change must
// suit the registered script type as well.
const char kSkeletonType[] = "sp.SkeletonAnimation";

const char* spineEventName(spEventType type) {
    switch (type) {
        case SP_ANIMATION_START: return "start";
        case SP_ANIMATION_END: return "end";
        case SP_ANIMATION_COMPLETE: return "complete";
        case SP_ANIMATION_EVENT: return "event";
    }
    return "";
}

}  // namespace

// The constructor cannot return a failure, so the load is tested afterwards with isLoaded. A node
// that did not load is released at once; a loaded one goes to the autorelease pool, so a caller
// that keeps it must retain it.
LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const char* skeletonDataFile, const char* atlasFile,
                                                           float scale) {
    auto* node = new (std::nothrow) LuaSkeletonAnimation(skeletonDataFile, atlasFile, scale);
    if (!node) return nullptr;
    if (!node->isLoaded()) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

LuaSkeletonAnimation::LuaSkeletonAnimation(const char* skeletonDataFile, const char* atlasFile, float scale)
    : SkeletonAnimation(skeletonDataFile, atlasFile, scale) {
    // The object is its own listener target; the cast turns a pointer to this class's member into
    // the pointer type the listener call takes.
    setAnimationListener(this, static_cast<spine::SEL_AnimationStateEvent>(&LuaSkeletonAnimation::animationStateEvent));
}

// Handlers are looked up by object pointer, so an entry left behind could be found for a later
// object at the same address.
LuaSkeletonAnimation::~LuaSkeletonAnimation() { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

void LuaSkeletonAnimation::animationStateEvent(spine::SkeletonAnimation* node, int trackIndex, spEventType type,
                                               spEvent* event, int loopCount) {
    // An id of zero or less means no function is registered, and the event is dropped before any
    // table is built.
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(this, ScriptHandlerMgr::HandlerType::SPINE_EVENT);
    if (handler <= 0) return;
    stage::ScriptEngineManager* manager = stage::ScriptEngineManager::getInstance();
    if (!manager || !manager->getScriptEngine()) return;
    stage::LuaEngine* engine = stage::luaRunningEngine();
    stage::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || !stack->getLuaState()) return;

    const char* animation = "";
    // The name comes from the track's current entry at the time of the call. A track without one
    // gives an empty text, so the field is present either way.
    spTrackEntry* entry = node && node->getState() ? spAnimationState_getCurrent(node->getState(), trackIndex) : nullptr;
    if (entry && entry->animation && entry->animation->name) animation = entry->animation->name;

    // For example, a "complete" event on track 0 playing "walk" with loopCount 2 gives type
    // "complete", trackIndex 0, animation "walk" and loopCount 2.
    stage::LuaValueDict table;
    table["type"] = stage::LuaValue::stringValue(spineEventName(type));
    table["trackIndex"] = stage::LuaValue::intValue(trackIndex);
    table["animation"] = stage::LuaValue::stringValue(animation);
    table["loopCount"] = stage::LuaValue::intValue(loopCount);
    // Without an event object the table has no eventData key, so scripts must test for it before
    // reading its fields.
    if (event) {
        stage::LuaValueDict data;
        data["name"] = stage::LuaValue::stringValue(event->data ? event->data->name : "");
        data["intValue"] = stage::LuaValue::intValue(event->intValue);
        data["floatValue"] = stage::LuaValue::floatValue(event->floatValue);
        data["stringValue"] = stage::LuaValue::stringValue(event->stringValue);
        table["eventData"] = stage::LuaValue::dictValue(data);
    }
    stack->pushLuaValueDict(table);
    // The table is the single argument; the call places the function beneath it and then empties
    // the engine's stack, so nothing pushed earlier survives an event.
    stack->executeFunctionByHandler(handler, 1);
    stack->clean();
}

namespace {

using stage::luaArgBoolean;
using stage::luaArgFunction;
using stage::luaArgNumber;
using stage::luaArgUserType;

spine::SkeletonAnimation* skeletonSelf(lua_State* L, const char* method) {
    return stage::luaMethodSelf<spine::SkeletonAnimation>(L, kSkeletonType, method);
}

int spineCreate(lua_State* L) {
    stage::luaClassSelf(L, kSkeletonType, "create");
    const int count = lua_gettop(L);
    // The class is at index 1, so 3 means two file names with scale 1.0, and 4 adds a scale.
    // Another count returns no results, while a file name that is not text raises an error.
    if (count != 3 && count != 4) return 0;
    const char* skeletonFile = lua_tostring(L, 2);
    const char* atlasFile = lua_tostring(L, 3);
    if (!skeletonFile || !atlasFile) luaL_error(L, "create: the skeleton and atlas files must be texts");
    const float scale = count == 4 ? stage::luaReadFloat(L, 4) : 1.0f;
    stage::luaPushEngineObject(L, LuaSkeletonAnimation::createWithFile(skeletonFile, atlasFile, scale), kSkeletonType);
    return 1;
}

int spineRegisterEventHandler(lua_State* L) {
    stage::luaCheckArguments(L, "registerSpineEventHandler", {luaArgUserType(kSkeletonType), luaArgFunction()});
    auto* self = skeletonSelf(L, "registerSpineEventHandler");
    // The function id is taken last, after the arguments and the object have been checked, so a
    // call that stops earlier holds no function.
    ScriptHandlerMgr::getInstance()->addObjectHandler(self, stage::luaTakeFunction(L, 2),
                                                      ScriptHandlerMgr::HandlerType::SPINE_EVENT);
    return 0;
}

int spineUnregisterEventHandler(lua_State* L) {
    stage::luaCheckArguments(L, "unregisterSpineEventHandler", {luaArgUserType(kSkeletonType)});
    auto* self = skeletonSelf(L, "unregisterSpineEventHandler");
    ScriptHandlerMgr::getInstance()->removeObjectHandler(self, ScriptHandlerMgr::HandlerType::SPINE_EVENT);
    return 0;
}

int spineSetBlendFunc(lua_State* L) {
    auto* self = skeletonSelf(L, "setBlendFunc");
    int source = 0, destination = 0;
    // Both factors must convert before the skeleton is touched, so a bad second value does not
    // leave half a blend setting.
    if (lua_gettop(L) != 3 || !luaval_to_int32(L, 2, &source) || !luaval_to_int32(L, 3, &destination)) return 0;
    self->setBlendFunc(stage::BlendFunc{static_cast<uint32_t>(source), static_cast<uint32_t>(destination)});
    return 0;
}

int spineSetTimeScale(lua_State* L) {
    stage::luaCheckArguments(L, "setTimeScale", {luaArgUserType(kSkeletonType), luaArgNumber()});
    skeletonSelf(L, "setTimeScale")->setTimeScale(stage::luaReadFloat(L, 2));
    return 0;
}

int spineSetDebugSlots(lua_State* L) {
    stage::luaCheckArguments(L, "setDebugSlots", {luaArgUserType(kSkeletonType), luaArgBoolean()});
    // lua_toboolean turns down no value and counts even the number 0 as true, so spotting a wrong
    // type rests on the check before it.
    skeletonSelf(L, "setDebugSlots")->setDebugSlotsEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

int spineSetDebugBones(lua_State* L) {
    stage::luaCheckArguments(L, "setDebugBones", {luaArgUserType(kSkeletonType), luaArgBoolean()});
    skeletonSelf(L, "setDebugBones")->setDebugBonesEnabled(lua_toboolean(L, 2) != 0);
    return 0;
}

int spineSetPremultipliedAlpha(lua_State* L) {
    stage::luaCheckArguments(L, "setPremultipliedAlpha", {luaArgUserType(kSkeletonType), luaArgBoolean()});
    skeletonSelf(L, "setPremultipliedAlpha")->setPremultipliedAlpha(lua_toboolean(L, 2) != 0);
    return 0;
}

// (track, name, loop): false when a value does not convert.
bool readTrackArguments(lua_State* L, int* track, const char** name, bool* loop) {
    if (!luaval_to_int32(L, 2, track)) return false;
    // A nil name becomes an empty text. A number is accepted and converted in its stack slot, so 3
    // becomes "3"; the text belongs to Lua and must stay on the stack while it is used.
    if (lua_isnil(L, 3)) *name = "";
    else if (lua_type(L, 3) == LUA_TSTRING || lua_type(L, 3) == LUA_TNUMBER) *name = lua_tostring(L, 3);
    else return false;
    return luaval_to_boolean(L, 4, loop);
}

int spineSetAnimation(lua_State* L) {
    auto* self = skeletonSelf(L, "setAnimation");
    int track = 0;
    const char* name = nullptr;
    bool loop = false;
    if (lua_gettop(L) != 4 || !readTrackArguments(L, &track, &name, &loop)) return 0;
    self->setAnimation(track, name, loop);
    return 0;
}

int spineAddAnimation(lua_State* L) {
    auto* self = skeletonSelf(L, "addAnimation");
    const int count = lua_gettop(L);
    int track = 0;
    const char* name = nullptr;
    bool loop = false;
    double delay = 0;
    if ((count != 4 && count != 5) || !readTrackArguments(L, &track, &name, &loop)) return 0;
    // This conversion only decides whether the call goes on; the delay passed below is read again
    // as a float. With four values, the object included, the delay is 0.
    if (count == 5 && !luaval_to_number(L, 5, &delay)) return 0;
    self->addAnimation(track, name, loop, count == 5 ? stage::luaReadFloat(L, 5) : 0.0f);
    return 0;
}

}  // namespace

int register_all_stage_spine_manual(lua_State* L) {
    if (!L) return 0;
    // The null pair ends the list, so new methods go before it.
    const luaL_Reg methods[] = {{"create", spineCreate},
                                {"registerSpineEventHandler", spineRegisterEventHandler},
                                {"unregisterSpineEventHandler", spineUnregisterEventHandler},
                                {"setBlendFunc", spineSetBlendFunc},
                                {"setTimeScale", spineSetTimeScale},
                                {"setDebugSlots", spineSetDebugSlots},
                                {"setDebugBones", spineSetDebugBones},
                                {"setPremultipliedAlpha", spineSetPremultipliedAlpha},
                                {"setAnimation", spineSetAnimation},
                                {"addAnimation", spineAddAnimation},
                                {nullptr, nullptr}};
    stage::luaAddMethods(L, kSkeletonType, methods);
    return 0;
}
