#pragma once

// GLSL ES 1.00 sources of the built-in programs (GLProgramCache). GLProgram puts the
// precision line and the built-in uniform declarations in front of each.
namespace stage::shaders {

extern const char* const positionTextureColorVert;
extern const char* const positionTextureColorFrag;
extern const char* const positionTextureColorNoMVPVert;
extern const char* const positionTextureColorAlphaTestFrag;
extern const char* const positionColorVert;
extern const char* const positionColorFrag;
extern const char* const positionTextureVert;
extern const char* const positionTextureFrag;
extern const char* const positionTextureUColorFrag;
extern const char* const positionTextureA8ColorFrag;
extern const char* const positionUColorVert;
extern const char* const positionUColorFrag;
extern const char* const positionLengthTextureColorVert;
extern const char* const positionLengthTextureColorFrag;
extern const char* const labelDistanceFieldNormalFrag;
extern const char* const labelDistanceFieldGlowFrag;
extern const char* const labelNormalFrag;
extern const char* const labelOutlineFrag;
extern const char* const position3DVert;
extern const char* const position3DColorFrag;
extern const char* const position3DTextureFrag;
extern const char* const skinPosition3DTextureVert;

}  // namespace stage::shaders
