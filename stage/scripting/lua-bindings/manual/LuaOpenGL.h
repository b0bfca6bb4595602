#pragma once

// The script module "gl" (OpenGL ES 2.0 for scripts that draw for themselves), the class
// "st.GLNode" and the table "st.DrawPrimitives". Every function runs on the main thread
// with the GL view's context current.

extern "C" {
#include <lua.h>
}

// Registers "st.GLNode" (create, setShaderProgram), "st.DrawPrimitives" and the global
// module "gl". Returns 1.
int tolua_opengl_open(lua_State* L);

// Adds registerScriptDrawHandler and unregisterScriptDrawHandler to "st.GLNode" when that
// class is registered. 0 for a null state, else 1.
int register_glnode_manual(lua_State* L);

namespace stage {

// Registers the class GLNode ("st.GLNode", base "st.Node") with create and
// setShaderProgram inside the open module "st".
void registerGLNodeClass(lua_State* L);

// Registers the table "DrawPrimitives" inside the open module "st".
void registerDrawPrimitivesModule(lua_State* L);

}  // namespace stage
