#pragma once

// The older layer input interface for scripts ("st.Layer"): per-layer touch, keyboard and
// accelerometer switches and one script function per layer for each. The switches live in
// LayerScriptSettings; the listeners made here send the classic script events (touch,
// touches, keypad, accelerometer) to the script engine, which calls the layer's function.
// Calls whose layer or argument count do not fit return no results and change nothing.

extern "C" {
#include <lua.h>
}

namespace stage {

class Layer;

// Switches a layer's touch input on or off: drops its touch listeners, then (when enabled)
// adds a new one of the stored mode, swallowing and priority. Null: nothing.
void setTouchEnabledForLayer(Layer* layer, bool enabled);

}  // namespace stage

// (fn[, isMultiTouches = false[, priority = 0[, swallowTouches = true]]])
int tolua_stage_Layer_registerScriptTouchHandler(lua_State* L);
int tolua_stage_Layer_unregisterScriptTouchHandler(lua_State* L);
int tolua_stage_Layer_registerScriptKeypadHandler(lua_State* L);  // (fn): key releases
int tolua_stage_Layer_unregisterScriptKeypadHandler(lua_State* L);
int tolua_stage_Layer_registerScriptAccelerateHandler(lua_State* L);  // (fn)
int tolua_stage_Layer_unregisterScriptAccelerateHandler(lua_State* L);
// The getters return no result for a layer that never had a switch set.
int tolua_stage_Layer_setTouchEnabled(lua_State* L);
int tolua_stage_Layer_isTouchEnabled(lua_State* L);
int tolua_stage_Layer_setTouchMode(lua_State* L);
int tolua_stage_Layer_getTouchMode(lua_State* L);
int tolua_stage_Layer_setSwallowsTouches(lua_State* L);
int tolua_stage_Layer_isSwallowsTouches(lua_State* L);
int tolua_stage_Layer_setKeyboardEnabled(lua_State* L);
int tolua_stage_Layer_isKeyboardEnabled(lua_State* L);
int tolua_stage_Layer_setAccelerometerEnabled(lua_State* L);
int tolua_stage_Layer_isAccelerometerEnabled(lua_State* L);
int tolua_stage_Layer_setAccelerometerInterval(lua_State* L);  // (seconds)
