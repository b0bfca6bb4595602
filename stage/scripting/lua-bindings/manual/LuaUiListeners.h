#pragma once

// Script functions as listeners of the widgets and of the video player, the layout margin
// as a table, and the fast tile layer's query with its flag bits.

extern "C" {
#include <lua.h>
}

namespace stage {
class Ref;

// Calls the function of handler with the sender (under its registered type, "st.Ref" as
// the fallback) and the event number; errors go to the script's traceback handler.
void handleUIEvent(int handler, Ref* sender, int eventType);
}  // namespace stage

int register_all_stage_ui_manual(lua_State* L);
int register_all_stage_experimental_manual(lua_State* L);
int register_all_stage_experimental_video_manual(lua_State* L);
