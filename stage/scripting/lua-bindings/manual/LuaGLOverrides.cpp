#include "stage/scripting/lua-bindings/manual/LuaGLOverrides.h"

int tolua_stage_GLProgram_create(lua_State*) { return 0; }
int tolua_stage_GLProgram_getProgram(lua_State*) { return 0; }
int tolua_stage_GLProgram_setUniformLocationF32(lua_State*) { return 0; }
int tolua_stage_GLProgram_getUniform(lua_State*) { return 0; }
int tolua_stage_GLProgram_setUniformLocationWithMatrix2fv(lua_State*) { return 0; }
int tolua_stage_GLProgram_setUniformLocationWithMatrix3fv(lua_State*) { return 0; }
int tolua_stage_GLProgram_setUniformLocationWithMatrix4fv(lua_State*) { return 0; }
int tolua_stage_GLProgram_setUniformLocationWith2iv(lua_State*) { return 0; }
int tolua_stage_GLProgram_setUniformLocationWith3iv(lua_State*) { return 0; }
int tolua_stage_GLProgram_setUniformLocationWith4iv(lua_State*) { return 0; }
int tolua_stage_GLProgram_getVertexAttrib(lua_State*) { return 0; }
int tolua_stage_GLProgramState_setVertexAttribPointer(lua_State*) { return 0; }
int tolua_stage_Texture2D_setTexParameters(lua_State*) { return 0; }
int tolua_stage_DrawNode_drawPolygon(lua_State*) { return 0; }
int tolua_stage_DrawNode_setBlendFunc(lua_State*) { return 0; }
int tolua_stage_Sprite_setBlendFunc(lua_State*) { return 0; }
int tolua_stage_LayerColor_setBlendFunc(lua_State*) { return 0; }
int tolua_stage_SpriteBatchNode_setBlendFunc(lua_State*) { return 0; }
int tolua_stage_MotionStreak_setBlendFunc(lua_State*) { return 0; }
int tolua_stage_AtlasNode_setBlendFunc(lua_State*) { return 0; }
