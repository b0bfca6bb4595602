// The script class "st.GLNode": create and setShaderProgram (registered with module "gl"),
// registerScriptDrawHandler and unregisterScriptDrawHandler (added later in the stack's
// start-up by register_glnode_manual).

#include "stage/renderer/GLProgram.h"
#include "stage/scripting/lua-bindings/manual/GLNode.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaOpenGL.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <typeinfo>

namespace {

using stage::ScriptHandlerMgr;

// Collector that tolua runs for the class. Deleting a null pointer does nothing, so a userdata
// whose node is already gone is harmless here.
int tolua_collect_GLNode(lua_State* L) {
    auto* self = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    delete self;
    return 0;
}

// Called on the class table, not on an object, which is what the user table check demands.
int tolua_Stage_GLNode_create00(lua_State* L) {
    stage::luaCheckArguments(L, "create", {stage::luaArgUserTable("st.GLNode")});
    return stage::luaConstruct<GLNode>(L, "st.GLNode");
}

int tolua_Stage_GLNode_setShaderProgram00(lua_State* L) {
    stage::luaCheckArguments(L, "setShaderProgram",
                             {stage::luaArgUserType("st.GLNode"), stage::luaArgUserType("st.GLProgram")});
    auto* self = stage::luaCheckedSelf<GLNode>(L, "setShaderProgram");
    // The static_cast cannot detect a wrong class by itself; it relies on luaCheckArguments having
    // confirmed that argument 2 is an st.GLProgram.
    self->setGLProgram(static_cast<stage::GLProgram*>(tolua_tousertype(L, 2, nullptr)));
    return 0;
}

int tolua_Stage_GLNode_registerScriptDrawHandler00(lua_State* L) {
    stage::luaCheckArguments(L, "registerScriptDrawHandler",
                             {stage::luaArgUserType("st.GLNode"), stage::luaArgFunction()});
    auto* self = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    if (!self) return 0;  // a destroyed node: no function id is made for it
    // Stores the function in Lua's registry and returns an integer id for it, which keeps the
    // function from being collected while the id is in use.
    const int handler = toluafix_ref_function(L, 2, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    return 0;
}

int tolua_Stage_GLNode_unregisterScriptDrawHandler00(lua_State* L) {
    stage::luaCheckArguments(L, "unregisterScriptDrawHandler", {stage::luaArgUserType("st.GLNode")});
    auto* self = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    // The node and the kind together identify the function, so the script need not pass it again.
    // The kind must match the one used when registering.
    ScriptHandlerMgr::getInstance()->removeObjectHandler(self, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    return 0;
}

const luaL_Reg kDrawHandlerFunctions[] = {
    {"registerScriptDrawHandler", tolua_Stage_GLNode_registerScriptDrawHandler00},
    {"unregisterScriptDrawHandler", tolua_Stage_GLNode_unregisterScriptDrawHandler00},
    {nullptr, nullptr},
};

}  // namespace

namespace stage {

// Creates the class table as a child of st.Node. The functions have to be added between
// tolua_beginmodule and tolua_endmodule, because tolua_function writes into the table that the
// former leaves on the stack.
void registerGLNodeClass(lua_State* L) {
    tolua_cclass(L, "GLNode", "st.GLNode", "st.Node", tolua_collect_GLNode);
    tolua_beginmodule(L, "GLNode");
    tolua_function(L, "create", tolua_Stage_GLNode_create00);
    tolua_function(L, "setShaderProgram", tolua_Stage_GLNode_setShaderProgram00);
    tolua_endmodule(L);
    // Records the script class under the C++ type name, so code that has only a typeid can find
    // it; the next line does the same for the short name.
    g_luaType[typeid(GLNode).name()] = "st.GLNode";
    g_typeCast["GLNode"] = "st.GLNode";
}

}  // namespace stage

// Adds the draw handler functions to the class that registerGLNodeClass sets up. Returns 1 when
// done and 0 for a null state.
int register_glnode_manual(lua_State* L) {
    if (!L) return 0;
    stage::luaOverrideFunctions(L, "st.GLNode", kDrawHandlerFunctions);
    return 1;
}
