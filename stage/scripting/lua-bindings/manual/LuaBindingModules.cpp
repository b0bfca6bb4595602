#include "stage/scripting/lua-bindings/manual/LuaBindingModules.h"

#include "stage/scripting/lua-bindings/generated/editor/register.h"
#include "stage/scripting/lua-bindings/generated/experimental/register.h"
#include "stage/scripting/lua-bindings/generated/experimental_video/register.h"
#include "stage/scripting/lua-bindings/generated/extension/register.h"
#include "stage/scripting/lua-bindings/generated/physics/register.h"
#include "stage/scripting/lua-bindings/generated/spine/register.h"
#include "stage/scripting/lua-bindings/generated/st/register.h"
#include "stage/scripting/lua-bindings/generated/ui/register.h"

#include "stage/scripting/lua-bindings/manual/LuaDeprecated.h"
#include "stage/scripting/lua-bindings/manual/LuaEditorExtras.h"
#include "stage/scripting/lua-bindings/manual/LuaExtensionHandlers.h"
#include "stage/scripting/lua-bindings/manual/LuaManualBindings.h"
#include "stage/scripting/lua-bindings/manual/LuaObjcBridge.h"
#include "stage/scripting/lua-bindings/manual/LuaOpenGL.h"
#include "stage/scripting/lua-bindings/manual/LuaPhysicsExtras.h"
#include "stage/scripting/lua-bindings/manual/LuaSpineExtras.h"
#include "stage/scripting/lua-bindings/manual/LuaUiListeners.h"
#include "stage/scripting/lua-bindings/manual/LuaWebSocket.h"
#include "stage/scripting/lua-bindings/manual/LuaXmlHttpRequest.h"
#include "stage/scripting/lua-bindings/manual/SBProxy.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

namespace stage {

namespace {

struct BindingModule {
    const char* name;
    int (*open)(lua_State* L);  // null while the module is not part of the build
};

// The registration order. A module that joins the build puts its function in its own
// row; rows stay where they are.
const BindingModule kBindingModules[] = {
    {"register_all_stage", register_all_stage},                 // module "st"
    {"register_all_stage_extension", register_all_stage_extension},  // extension classes
    {"register_stage_extension_SBProxy", register_stage_extension_SBProxy},  // builder reader proxy
    {"tolua_opengl_open", tolua_opengl_open},                   // module "gl"
    {"register_all_stage_ui", register_all_stage_ui},           // module "stui"
    {"register_all_stage_editor", register_all_stage_editor},   // module "sted"
    {"register_all_stage_manual", register_all_stage_manual},  // hand-written core overrides
    {"register_all_stage_module_manual", register_all_stage_module_manual},  // hand-written core module functions
    {"register_all_stage_extension_manual", register_all_stage_extension_manual}, // hand-written extension overrides
    {"register_all_stage_editor_manual", register_all_stage_editor_manual},  // hand-written editor-reader overrides
    {"register_all_stage_ui_manual", register_all_stage_ui_manual},                  // hand-written widget overrides
    {"register_all_stage_spine", register_all_stage_spine},     // module "sp"
    {"register_all_stage_spine_manual", register_all_stage_spine_manual},               // hand-written skeleton overrides
    {"register_glnode_manual", register_glnode_manual},         // the script-drawn node
    {"register_all_stage_physics", register_all_stage_physics},  // physics classes
    {"register_all_stage_physics_manual", register_all_stage_physics_manual},             // hand-written physics overrides
    {"LuaObjcBridge::luaopen_luaoc", LuaObjcBridge::luaopen_luaoc},  // global table "LuaObjcBridge"
    {"register_all_stage_experimental", register_all_stage_experimental},  // module "stexp"
    {"register_all_stage_experimental_manual", register_all_stage_experimental_manual},        // its hand-written overrides
    {"register_all_stage_experimental_video", register_all_stage_experimental_video},  // video player class
    {"register_all_stage_experimental_video_manual", register_all_stage_experimental_video_manual},  // its hand-written overrides
    {"tolua_web_socket_open", tolua_web_socket_open},           // WebSocket class
    {"register_web_socket_manual", register_web_socket_manual},  // its hand-written overrides
    {"register_xml_http_request", register_xml_http_request},   // XMLHttpRequest class
    {"register_all_stage_deprecated", register_all_stage_deprecated},                // deprecated classes and functions
    {"register_all_stage_manual_deprecated", register_all_stage_manual_deprecated},  // deprecated hand-written overrides
    {"tolua_script_handler_mgr_open", tolua_script_handler_mgr_open},  // global class "ScriptHandlerMgr"
};

}  // namespace

void registerLuaBindingModules(lua_State* L) {
    // Registration makes tables and functions that live as long as the state and little
    // garbage: collecting while it runs only walks what it has just made.
    lua_gc(L, LUA_GCSTOP, 0);
    for (const BindingModule& module : kBindingModules) {
        if (!module.open) continue;
        module.open(L);
        lua_settop(L, 0);  // registrations may leave their module tables behind
    }
    lua_gc(L, LUA_GCRESTART, 0);
}

}  // namespace stage
