/*
 * Queues a command during the visit and, once the renderer runs it, passes the matrix and flags to
 * the node's Lua draw function.
 */
#include "stage/scripting/lua-bindings/manual/GLNode.h"

#include "stage/renderer/Renderer.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

void GLNode::draw(stage::Renderer* renderer, const stage::Mat4& transform, uint32_t flags) {
    _renderCmd.init(_globalZOrder);
    // The matrix is copied now: the renderer runs the command after the visit is over.
    _renderCmd.func = [this, transform, flags]() { onDraw(transform, flags); };
    // The queue gets a pointer to a member and the function captures this, so the node must
    // outlive the command's run.
    renderer->addCommand(&_renderCmd);
}

void GLNode::onDraw(const stage::Mat4& transform, uint32_t flags) {
    using stage::ScriptHandlerMgr;
    int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(this, ScriptHandlerMgr::HandlerType::GL_NODE_DRAW);
    // Leaves before anything is pushed, so the Lua stack stays untouched.
    if (handler == 0) return;
    stage::LuaEngine* engine = stage::LuaEngine::getInstance();
    stage::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack) return;
    lua_State* L = stack->getLuaState();
    lua_newtable(L);
    for (int i = 0; i < 16; ++i) {
        stack->pushFloat(transform.m[i]);
        // Pops the float into the table, now at -2; m[0] lands at Lua index 1.
        lua_rawseti(L, -2, i + 1);
    }
    stack->pushInt(static_cast<int>(flags));
    stack->executeFunctionByHandler(handler, 2);
    stack->clean();
}
