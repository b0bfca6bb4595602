/*
 * Installs C++ functions into a Lua state in two ways. The rows of one constant table (type, name,
 * function) are written into class tables that already sit in the Lua registry under their type
 * names, replacing what a class holds under the same name; a second table fills the global
 * st.utils through tolua++. The class types must therefore be registered in the state before the
 * class rows are applied, while the utils step makes the tables it needs by itself. Neither step
 * reads anything the other leaves behind, and the row table can also be read from outside through
 * an accessor.
 */
#include "stage/scripting/lua-bindings/manual/LuaManualBindings.h"

#include "stage/scripting/lua-bindings/manual/LuaClassLookup.h"
#include "stage/scripting/lua-bindings/manual/LuaCreators.h"
#include "stage/scripting/lua-bindings/manual/LuaEventListeners.h"
#include "stage/scripting/lua-bindings/manual/LuaGLOverrides.h"
#include "stage/scripting/lua-bindings/manual/LuaLayerSwitches.h"
#include "stage/scripting/lua-bindings/manual/LuaNodeOverrides.h"
#include "stage/scripting/lua-bindings/manual/LuaScriptCallbacks.h"
#include "stage/scripting/lua-bindings/manual/LuaTileMapFunctions.h"

extern "C" {
#include <lauxlib.h>
}

#include <tolua++.h>

#include <cstring>

namespace {

// Classes in their processing order, names in their order inside each class. A name
// listed twice is set twice; the later function stays.
const ManualFunction kManualFunctions[] = {
    {"st.Node", "registerScriptHandler", tolua_stage_Node_registerScriptHandler},
    {"st.Node", "unregisterScriptHandler", tolua_stage_Node_unregisterScriptHandler},
    {"st.Node", "scheduleUpdateWithPriorityLua", tolua_stage_Node_scheduleUpdateWithPriorityLua},
    {"st.Node", "unscheduleUpdate", tolua_stage_Node_unscheduleUpdate},
    {"st.Node", "getPosition", tolua_stage_Node_getPosition},
    {"st.Node", "setContentSize", tolua_stage_Node_setContentSize},
    {"st.Node", "setAnchorPoint", tolua_stage_Node_setAnchorPoint},
    {"st.Node", "enumerateChildren", tolua_stage_Node_enumerateChildren},
    {"st.Layer", "registerScriptTouchHandler", tolua_stage_Layer_registerScriptTouchHandler},
    {"st.Layer", "unregisterScriptTouchHandler", tolua_stage_Layer_unregisterScriptTouchHandler},
    {"st.Layer", "registerScriptKeypadHandler", tolua_stage_Layer_registerScriptKeypadHandler},
    {"st.Layer", "unregisterScriptKeypadHandler", tolua_stage_Layer_unregisterScriptKeypadHandler},
    {"st.Layer", "registerScriptAccelerateHandler", tolua_stage_Layer_registerScriptAccelerateHandler},
    {"st.Layer", "unregisterScriptAccelerateHandler", tolua_stage_Layer_unregisterScriptAccelerateHandler},
    {"st.Layer", "setTouchEnabled", tolua_stage_Layer_setTouchEnabled},
    {"st.Layer", "isTouchEnabled", tolua_stage_Layer_isTouchEnabled},
    {"st.Layer", "setTouchMode", tolua_stage_Layer_setTouchMode},
    {"st.Layer", "getTouchMode", tolua_stage_Layer_getTouchMode},
    {"st.Layer", "setSwallowsTouches", tolua_stage_Layer_setSwallowsTouches},
    {"st.Layer", "isSwallowsTouches", tolua_stage_Layer_isSwallowsTouches},
    {"st.Layer", "setKeyboardEnabled", tolua_stage_Layer_setKeyboardEnabled},
    {"st.Layer", "isKeyboardEnabled", tolua_stage_Layer_isKeyboardEnabled},
    {"st.Layer", "setAccelerometerEnabled", tolua_stage_Layer_setAccelerometerEnabled},
    {"st.Layer", "isAccelerometerEnabled", tolua_stage_Layer_isAccelerometerEnabled},
    {"st.Layer", "setAccelerometerInterval", tolua_stage_Layer_setAccelerometerInterval},
    {"st.MenuItem", "registerScriptTapHandler", tolua_stage_MenuItem_registerScriptTapHandler},
    {"st.MenuItem", "unregisterScriptTapHandler", tolua_stage_MenuItem_unregisterScriptTapHandler},
    {"st.MenuItemImage", "create", tolua_stage_MenuItemImage_create},
    {"st.MenuItemLabel", "create", tolua_stage_MenuItemLabel_create},
    {"st.MenuItemFont", "create", tolua_stage_MenuItemFont_create},
    {"st.MenuItemSprite", "create", tolua_stage_MenuItemSprite_create},
    {"st.MenuItemToggle", "create", tolua_stage_MenuItemToggle_create},
    {"st.Menu", "create", tolua_stage_Menu_create},
    {"st.Menu", "alignItemsInRows", tolua_stage_Menu_alignItemsInRows},
    {"st.Menu", "alignItemsInColumns", tolua_stage_Menu_alignItemsInColumns},
    {"st.Scheduler", "scheduleScriptFunc", tolua_stage_Scheduler_scheduleScriptFunc},
    {"st.Scheduler", "unscheduleScriptEntry", tolua_stage_Scheduler_unscheduleScriptEntry},
    {"st.Sequence", "create", tolua_stage_Sequence_create},
    {"st.CallFunc", "create", tolua_stage_CallFunc_create},
    {"st.Spawn", "create", tolua_stage_Spawn_create},
    {"st.CardinalSplineBy", "create", tolua_stage_CardinalSplineBy_create},
    {"st.CatmullRomBy", "create", tolua_stage_CatmullRomBy_create},
    {"st.CatmullRomTo", "create", tolua_stage_CatmullRomTo_create},
    {"st.BezierBy", "create", tolua_stage_BezierBy_create},
    {"st.BezierTo", "create", tolua_stage_BezierTo_create},
    {"st.DrawNode", "drawPolygon", tolua_stage_DrawNode_drawPolygon},
    {"st.DrawNode", "setBlendFunc", tolua_stage_DrawNode_setBlendFunc},
    {"st.Sprite", "setBlendFunc", tolua_stage_Sprite_setBlendFunc},
    {"st.LayerColor", "setBlendFunc", tolua_stage_LayerColor_setBlendFunc},
    {"st.LayerMultiplex", "create", tolua_stage_LayerMultiplex_create},
    {"st.ParticleSystem", "setBlendFunc", tolua_stage_ParticleSystem_setBlendFunc},
    {"st.FileUtils", "getStringFromFile", tolua_stage_FileUtils_getStringFromFile},
    {"st.UserDefault", "getInstance", tolua_stage_UserDefault_getInstance},
    {"st.GLProgram", "create", tolua_stage_GLProgram_create},
    {"st.GLProgram", "getProgram", tolua_stage_GLProgram_getProgram},
    {"st.GLProgram", "setUniformLocationF32", tolua_stage_GLProgram_setUniformLocationF32},
    {"st.GLProgram", "getUniform", tolua_stage_GLProgram_getUniform},
    {"st.GLProgram", "setUniformLocationWithMatrix2fv", tolua_stage_GLProgram_setUniformLocationWithMatrix2fv},
    {"st.GLProgram", "setUniformLocationWithMatrix3fv", tolua_stage_GLProgram_setUniformLocationWithMatrix3fv},
    {"st.GLProgram", "setUniformLocationWithMatrix4fv", tolua_stage_GLProgram_setUniformLocationWithMatrix4fv},
    {"st.GLProgram", "setUniformLocationWith2iv", tolua_stage_GLProgram_setUniformLocationWith2iv},
    {"st.GLProgram", "setUniformLocationWith3iv", tolua_stage_GLProgram_setUniformLocationWith3iv},
    {"st.GLProgram", "setUniformLocationWith4iv", tolua_stage_GLProgram_setUniformLocationWith4iv},
    {"st.GLProgram", "getVertexAttrib", tolua_stage_GLProgram_getVertexAttrib},
    {"st.Texture2D", "setTexParameters", tolua_stage_Texture2D_setTexParameters},
    {"st.SpriteBatchNode", "getDescendants", tolua_stage_SpriteBatchNode_getDescendants},
    {"st.SpriteBatchNode", "setBlendFunc", tolua_stage_SpriteBatchNode_setBlendFunc},
    {"st.EventListenerKeyboard", "create", tolua_stage_EventListenerKeyboard_create},
    {"st.EventListenerKeyboard", "registerScriptHandler", tolua_stage_EventListenerKeyboard_registerScriptHandler},
    {"st.EventListenerKeyboard", "clone", tolua_stage_EventListenerKeyboard_clone},
    {"st.EventListenerTouchOneByOne", "create", tolua_stage_EventListenerTouchOneByOne_create},
    {"st.EventListenerTouchOneByOne", "registerScriptHandler", tolua_stage_EventListenerTouchOneByOne_registerScriptHandler},
    {"st.EventListenerTouchOneByOne", "clone", tolua_stage_EventListenerTouchOneByOne_clone},
    {"st.EventListenerTouchAllAtOnce", "create", tolua_stage_EventListenerTouchAllAtOnce_create},
    {"st.EventListenerTouchAllAtOnce", "registerScriptHandler", tolua_stage_EventListenerTouchAllAtOnce_registerScriptHandler},
    {"st.EventListenerTouchAllAtOnce", "clone", tolua_stage_EventListenerTouchAllAtOnce_clone},
    {"st.EventListenerMouse", "create", tolua_stage_EventListenerMouse_create},
    {"st.EventListenerMouse", "registerScriptHandler", tolua_stage_EventListenerMouse_registerScriptHandler},
    {"st.EventListenerMouse", "clone", tolua_stage_EventListenerMouse_clone},
    {"st.EventListenerCustom", "create", tolua_stage_EventListenerCustom_create},
    {"st.EventListenerAcceleration", "create", tolua_stage_EventListenerAcceleration_create},
    {"st.ActionCamera", "reverse", tolua_stage_ActionCamera_reverse},
    {"st.GridAction", "reverse", tolua_stage_GridAction_reverse},
    {"st.MotionStreak", "setBlendFunc", tolua_stage_MotionStreak_setBlendFunc},
    {"st.AtlasNode", "setBlendFunc", tolua_stage_AtlasNode_setBlendFunc},
    {"st.ParticleBatchNode", "setBlendFunc", tolua_stage_ParticleBatchNode_setBlendFunc},
    {"st.Label", "createWithTTF", tolua_stage_Label_createWithTTF00},
    {"st.Label", "createWithTTF", tolua_stage_Label_createWithTTF01},
    {"st.TMXTiledMap", "getPropertiesForGID", tolua_stage_TMXTiledMap_getPropertiesForGID},
    {"st.Console", "wait", tolua_stage_Console_wait},
    {"st.Console", "send", tolua_stage_Console_send},
    {"st.Console", "addCommand", tolua_stage_Console_addCommand},
    {"st.GLProgramState", "setVertexAttribPointer", tolua_stage_GLProgramState_setVertexAttribPointer},
    {"st.OrbitCamera", "sphericalRadius", tolua_stage_OrbitCamera_sphericalRadius},
    {"st.TMXLayer", "getTileGIDAt", tolua_stage_TMXLayer_getTileGIDAt},
    {"st.TMXLayer", "setTiles", tolua_stage_TMXLayer_setTiles},
    {"st.EventListenerFocus", "create", tolua_stage_EventListenerFocus_create},
    {"st.EventListenerFocus", "registerScriptHandler", tolua_stage_EventListenerFocus_registerScriptHandler},
    {"st.EventListenerFocus", "clone", tolua_stage_EventListenerFocus_clone},
    {"st.Application", "isIOS64bit", tolua_stage_Application_isIOS64bit},
    {"st.TextureCache", "addImageAsync", tolua_stage_TextureCache_addImageAsync},
};

// The functions of the table "utils" inside "st", in their order.
const luaL_Reg kUtilsFunctions[] = {
    {"captureScreen", tolua_stage_utils_captureScreen},
    {"findChildren", tolua_stage_utils_findChildren},
};

}  // namespace

// Hands out the row table itself, not a copy: it is constant with static storage, so the pointer
// stays valid for the whole run and must not be freed. There is no closing row, so a caller that
// walks it needs the count; null is accepted for a caller that wants only the pointer.
const ManualFunction* stageManualFunctions(size_t* count) {
    // The size has to be taken here, where the table is still an array; through the returned
    // pointer sizeof would give the pointer's size. It counts rows, not distinct functions:
    // createWithTTF of st.Label adds two, and a row with a null function would count as well.
    if (count) *count = sizeof(kManualFunctions) / sizeof(kManualFunctions[0]);
    return kManualFunctions;
}

// Walks the rows once and keeps the current type's class table on the stack between them, so a run
// of rows for one type costs one registry lookup. The eight st.Node rows share one fetch; the
// ninth, st.Layer, pops that table and fetches its own. Grouping only saves lookups: a type that
// came back later in the table would be fetched again and still be filled correctly. The stack
// ends as high as it began.
int register_all_stage_manual(lua_State* L) {
    // A null state gives the same 0 as a full run, so the result tells a caller nothing about
    // success; it only says that no Lua values are returned.
    if (!L) return 0;
    const char* open = nullptr;  // the type whose class table is on top of the stack
    for (const ManualFunction& row : kManualFunctions) {
        // Compares the text, since equal string literals in different rows need not share an
        // address. The null test comes first because strcmp must not get the null that stands
        // before the first row.
        if (!open || std::strcmp(open, row.type) != 0) {
            // Drops the previous type's value, table or nil, so that at most one stays on the
            // stack however many types follow.
            if (open) lua_pop(L, 1);
            open = row.type;
            lua_pushstring(L, row.type);
            // Replaces the pushed name with the registry's value for it, or with nil when the type
            // is unknown. Either way exactly one value is left, which the pops rely on.
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        // A skipped row leaves the value where it is, because the next row may be of the same
        // type. With nil there, all rows of that type are passed over without an error and no
        // table is made for them, so a type registered after this call does not get its functions
        // unless the call is repeated.
        if (!row.function || !lua_istable(L, -1)) continue;  // not built, or not registered
        lua_pushstring(L, row.name);
        lua_pushcfunction(L, row.function);
        // The table lies at -3, below the name and the function, and the write pops both, leaving
        // the table on top for the next row. Being raw, it sets the field in this very table and
        // runs no __newindex metamethod. For st.Label the 00 function is written first and the 01
        // function then takes its place.
        lua_rawset(L, -3);
    }
    // The last type has no following row to pop it, so it is dropped here.
    if (open) lua_pop(L, 1);
    // Comes after the last write, so whatever it does sees the finished tables. It is called even
    // when every row was skipped.
    stage::lua_words::classTablesChanged(L);
    return 0;
}

// Opens the global table, st and utils one inside the other and sets the functions in the
// innermost. Each begin leaves its table on the stack for the calls that follow, so the order of
// the calls decides where a name lands.
int register_all_stage_module_manual(lua_State* L) {
    if (!L) return 0;
    // Sets up tolua++'s own registry tables, which its other calls depend on; on a state already
    // opened it changes nothing.
    tolua_open(L);
    // A null name stands for the global table, so st becomes a global. The 0 here and below says
    // that the module has no variables needing get and set hooks.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // An st table that already exists is reused, so classes put into it earlier stay; it is
    // created only when missing. The same holds for utils below.
    tolua_module(L, "st", 0);
    tolua_beginmodule(L, "st");
    tolua_module(L, "utils", 0);
    tolua_beginmodule(L, "utils");
    for (const luaL_Reg& entry : kUtilsFunctions) {
        // Sets the function in the table begun last, utils, and overwrites an entry of the same
        // name. An entry without a function is left out, so a function already there under that
        // name stays.
        if (entry.func) tolua_function(L, entry.name, entry.func);
    }
    // One end for each begin, closing utils, st and the global table in turn; a missing one would
    // leave a table on the caller's stack.
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 0;
}
