/*
 * Lets scripts attach Lua functions to controls, edit boxes and the asset updater, name animation
 * callbacks, and load builder node graphs. A binding checks argument 1 through handlerSelf, which
 * raises a script error, then the argument count, where a mismatch quietly returns no value.
 * Control and updater functions become integer ids filed with ScriptHandlerMgr under an object and
 * an event kind. Updater events travel back the other way: the delegate is the object the ids are
 * filed under, and routeAssetsEvent asks the running Lua engine to handle the event for it. The
 * table near the end ties each binding to its script class.
 */
#include "stage/scripting/lua-bindings/manual/LuaExtensionHandlers.h"

#include "stage/actions/CallFunc.h"
#include "stage/builder/SBAnimationManager.h"
#include "stage/builder/SBReader.h"
#include "stage/extension/AssetsManager.h"
#include "stage/extension/Control.h"
#include "stage/extension/EditBox.h"
#include "stage/scripting/lua-bindings/manual/LuaCallbackSupport.h"
#include "stage/scripting/lua-bindings/manual/LuaExtensionAdapters.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

extern "C" {
#include <lauxlib.h>
}

#include <string>

namespace lw = stage::lua_words;
using stage::ScriptHandlerMgr;
using ExtensionKind = ScriptHandlerMgr::HandlerType;
using stage::extension::AssetsManager;

namespace stage {

// ---- the asset updater's script delegate ----

namespace {

// Does nothing unless an engine is running and a function of this kind is filed under the
// delegate. The value pointer refers to a local of the caller, so it is good only until
// handleEvent returns; success passes null because it carries no number.
void routeAssetsEvent(LuaAssetsManagerDelegateProtocol* delegate, ExtensionKind kind, int* value) {
    LuaEngine* engine = luaRunningEngine();
    if (!engine || !ScriptHandlerMgr::getInstance()->getObjectHandler(delegate, kind)) return;
    BasicScriptData data(delegate, value);
    engine->handleEvent(kind, &data);
}

}  // namespace

// Handlers are filed under the delegate's address. If they stayed behind, a later object allocated
// at the same address could be taken for their owner.
LuaAssetsManagerDelegateProtocol::~LuaAssetsManagerDelegateProtocol() {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

void LuaAssetsManagerDelegateProtocol::onProgress(int percent) {
    routeAssetsEvent(this, ExtensionKind::ASSETS_MANAGER_PROGRESS, &percent);
}

void LuaAssetsManagerDelegateProtocol::onSuccess() {
    routeAssetsEvent(this, ExtensionKind::ASSETS_MANAGER_SUCCESS, nullptr);
}

// The event data carries a pointer to int, so the code is copied into a local int whose address
// stays valid for the whole call.
void LuaAssetsManagerDelegateProtocol::onError(AssetsManager::ErrorCode code) {
    int value = static_cast<int>(code);
    routeAssetsEvent(this, ExtensionKind::ASSETS_MANAGER_ERROR, &value);
}

}  // namespace stage

namespace {

using stage::ExtensionAdapterSlots;

// Mask bits 0 to 8 stand for nine consecutive kinds that start at CONTROL_EVENT_0; higher bits are
// ignored.
constexpr int kControlEventBits = 9;

// Callers use the result without a null test: luaL_error leaves the function by a jump and does
// not come back.
template <class T>
T* handlerSelf(lua_State* L, const char* type, const char* method) {
    T* object = lw::self<T>(L, type);
    if (!object) luaL_error(L, "%s.%s: argument 1 is not a live %s", type, method, type);
    return object;
}

}  // namespace

namespace stage {

// Each selected kind gets its own function id: removing or replacing one kind never
// silences the others.
void registerControlHandlers(lua_State* L, int functionIndex, void* control, int mask) {
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        // Skipping comes before the function is taken, so no id is made for an unselected kind.
        // Mask 5 has bits 0 and 2 set: the function is taken twice and filed under the first and
        // the third control kind.
        if (!(mask & (1 << bit))) continue;
        ScriptHandlerMgr::getInstance()->addObjectHandler(control, luaTakeFunction(L, functionIndex),
                                                          stage::handlerKindAfter(ExtensionKind::CONTROL_EVENT_0, bit));
    }
}

}  // namespace stage

namespace {

int controlRegisterEventHandler(lua_State* L) {
    auto* control = handlerSelf<stage::extension::Control>(L, "st.Control", "registerControlEventHandler");
    // The count includes the control itself: control, function, mask.
    if (lua_gettop(L) != 3) return 0;
    stage::registerControlHandlers(L, 2, control, stage::luaReadInt(L, 3));
    return 0;
}

int controlUnregisterEventHandler(lua_State* L) {
    auto* control = handlerSelf<stage::extension::Control>(L, "st.Control", "unregisterControlEventHandler");
    if (lua_gettop(L) != 2) return 0;
    const int mask = stage::luaReadInt(L, 2);
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if (!(mask & (1 << bit))) continue;
        ScriptHandlerMgr::getInstance()->removeObjectHandler(control, stage::handlerKindAfter(ExtensionKind::CONTROL_EVENT_0, bit));
        break;
    }
    return 0;
}

int editBoxRegisterHandler(lua_State* L) {
    auto* box = handlerSelf<stage::extension::EditBox>(L, "st.EditBox", "registerScriptEditBoxHandler");
    if (lua_gettop(L) != 2) return 0;
    // The id goes to the edit box instead of ScriptHandlerMgr, so its removal also goes through
    // the edit box.
    box->registerScriptEditBoxHandler(stage::luaTakeFunction(L, 2));
    return 0;
}

int editBoxUnregisterHandler(lua_State* L) {
    auto* box = handlerSelf<stage::extension::EditBox>(L, "st.EditBox", "unregisterScriptEditBoxHandler");
    if (lua_gettop(L) != 1) return 0;
    box->unregisterScriptEditBoxHandler();
    return 0;
}

// Takes (file), (file, owner) or (file, owner, size) after the reader, which makes argc 2, 3 or 4.
// The size is read only in the longest form.
int readerLoad(lua_State* L) {
    auto* reader = handlerSelf<builder::SBReader>(L, "st.SBReader", "load");
    const int argc = lua_gettop(L);
    if (argc < 2 || argc > 4) return 0;
    std::string name;
    // A nil name is let through and loads with an empty string; any other value that does not
    // convert ends the call without a result.
    if (!lua_isnil(L, 2) && !luaval_to_std_string(L, 2, &name)) return 0;
    stage::Node* root = nullptr;
    if (argc == 2) {
        root = reader->readNodeGraphFromFile(name.c_str());
    } else {
        stage::Ref* owner = nullptr;
        // An unsuitable owner counts as no owner and loading goes on, whereas an unsuitable size
        // below stops the call.
        if (!luaval_to_object(L, 3, "st.Ref", &owner)) owner = nullptr;
        if (argc == 3) {
            root = reader->readNodeGraphFromFile(name.c_str(), owner);
        } else {
            stage::Size size;
            if (!luaval_to_size(L, 4, &size)) return 0;
            root = reader->readNodeGraphFromFile(name.c_str(), owner, size);
        }
    }
    object_to_luaval(L, "st.Node", root);
    return 1;
}

int animationManagerSetCallFunc(lua_State* L) {
    auto* manager = handlerSelf<builder::SBAnimationManager>(L, "st.SBAnimationManager",
                                                                    "setCallFuncForLuaCallbackNamed");
    if (lua_gettop(L) != 3) return 0;
    stage::CallFunc* action = nullptr;
    // Checks both the conversion and the pointer, since a conversion can succeed and still leave
    // no object to attach the name to.
    if (!luaval_to_object(L, 2, "st.CallFunc", &action) || !action)
        return luaL_error(L, "st.SBAnimationManager.setCallFuncForLuaCallbackNamed: argument 2 is not a live st.CallFunc");
    std::string name;
    // lua_tostring gives null for anything but strings and numbers, and a std::string must not be
    // built from null. Other types therefore leave the name empty.
    if (lua_type(L, 3) == LUA_TSTRING || lua_type(L, 3) == LUA_TNUMBER) name = lua_tostring(L, 3);
    manager->setCallFunc(action, name);
    return 0;
}

// Files one function for one kind of updater event. Calls for the same manager share one delegate,
// so a script can set progress, success and error functions one after another.
int assetsManagerSetDelegate(lua_State* L) {
    auto* manager = handlerSelf<AssetsManager>(L, "st.AssetsManager", "setDelegate");
    if (lua_gettop(L) != 3) return 0;
    using Role = ExtensionAdapterSlots::Role;
    // The cast gives null when the manager has no delegate or one of another class; both cases
    // lead to a new script delegate.
    auto* delegate = dynamic_cast<stage::LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
    // The slot, not the user object, decides whether the delegate is still alive.
    if (!delegate || ExtensionAdapterSlots::held(manager, Role::AssetsDelegate) != delegate) {
        delegate = new stage::LuaAssetsManagerDelegateProtocol();
        ExtensionAdapterSlots::keep(manager, Role::AssetsDelegate, delegate);
        manager->setUserObject(delegate);
        manager->setDelegate(delegate);
        // Gives up the reference that came with new. It has to stay last, after the delegate has
        // been stored with the manager.
        delegate->release();
    }
    const int handler = stage::luaTakeFunction(L, 2);
    const int k = stage::luaReadInt(L, 3);
    // k counts kinds from ASSETS_MANAGER_PROGRESS, so 0 files the function for progress.
    ScriptHandlerMgr::getInstance()->addObjectHandler(delegate, handler,
                                                      stage::handlerKindAfter(ExtensionKind::ASSETS_MANAGER_PROGRESS, k));
    return 0;
}

// One script class and its methods. The array has room for three methods plus the null entry that
// ends the list; enlarge it before adding a fourth.
struct ExtensionMethods {
    const char* type;
    luaL_Reg methods[4];
};

const ExtensionMethods kExtensionHandlerMethods[] = {
    {"st.Control",
     {{"registerControlEventHandler", controlRegisterEventHandler},
      {"unregisterControlEventHandler", controlUnregisterEventHandler},
      {nullptr, nullptr}}},
    {"st.EditBox",
     {{"registerScriptEditBoxHandler", editBoxRegisterHandler},
      {"unregisterScriptEditBoxHandler", editBoxUnregisterHandler},
      {nullptr, nullptr}}},
    {"st.SBReader", {{"load", readerLoad}, {nullptr, nullptr}}},
    {"st.SBAnimationManager", {{"setCallFuncForLuaCallbackNamed", animationManagerSetCallFunc}, {nullptr, nullptr}}},
    {"st.AssetsManager", {{"setDelegate", assetsManagerSetDelegate}, {nullptr, nullptr}}},
};

}  // namespace

// A null state is ignored. The table view adapters install their own methods, so they are called
// separately after the table has been walked.
int register_all_stage_extension_manual(lua_State* L) {
    if (!L) return 0;
    for (const ExtensionMethods& entry : kExtensionHandlerMethods) stage::addExtensionMethods(L, entry.type, entry.methods);
    register_table_view_adapter_methods(L);
    return 0;
}
