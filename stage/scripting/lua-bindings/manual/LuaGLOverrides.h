/*
 * Declares Lua C functions that return the number of values they push: at most one for create and
 * the getters, and none for the setters. GLProgram's create expects the class table as argument 1,
 * the others an object.
 */
#pragma once

// Script functions that pass shader sources, number arrays, raw GL enumerations and
// point lists to the renderer's classes.

extern "C" {
#include <lua.h>
}

int tolua_stage_GLProgram_create(lua_State* L);
int tolua_stage_GLProgram_getProgram(lua_State* L);
int tolua_stage_GLProgram_setUniformLocationF32(lua_State* L);
int tolua_stage_GLProgram_getUniform(lua_State* L);
// Takes (location, values, count), where count is the number of matrices and values is one flat
// table.
int tolua_stage_GLProgram_setUniformLocationWithMatrix2fv(lua_State* L);
int tolua_stage_GLProgram_setUniformLocationWithMatrix3fv(lua_State* L);
int tolua_stage_GLProgram_setUniformLocationWithMatrix4fv(lua_State* L);
int tolua_stage_GLProgram_setUniformLocationWith2iv(lua_State* L);
int tolua_stage_GLProgram_setUniformLocationWith3iv(lua_State* L);
int tolua_stage_GLProgram_setUniformLocationWith4iv(lua_State* L);
int tolua_stage_GLProgram_getVertexAttrib(lua_State* L);
// Ends with either a byte offset into the bound vertex buffer or a table of numbers and its
// length.
int tolua_stage_GLProgramState_setVertexAttribPointer(lua_State* L);
int tolua_stage_Texture2D_setTexParameters(lua_State* L);
int tolua_stage_DrawNode_drawPolygon(lua_State* L);

// setBlendFunc (src, dst) of the node classes that blend.
int tolua_stage_DrawNode_setBlendFunc(lua_State* L);
int tolua_stage_Sprite_setBlendFunc(lua_State* L);
int tolua_stage_LayerColor_setBlendFunc(lua_State* L);
int tolua_stage_SpriteBatchNode_setBlendFunc(lua_State* L);
int tolua_stage_MotionStreak_setBlendFunc(lua_State* L);
int tolua_stage_AtlasNode_setBlendFunc(lua_State* L);
int tolua_stage_ParticleSystem_setBlendFunc(lua_State* L);
int tolua_stage_ParticleBatchNode_setBlendFunc(lua_State* L);
