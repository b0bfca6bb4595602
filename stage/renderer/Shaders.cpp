/*
 * Holds the GLSL sources of the built-in programs as string constants, split into vertex and
 * fragment stages that are paired when a program is linked. A pair fits only if the fragment
 * stage's varyings are written by the vertex stage under the same name and type, so renaming one
 * means renaming it in each partner. Names starting with ST_ are used but not declared in these
 * strings: the text put in front must declare them before a source compiles.
 */
#include "stage/renderer/Shaders.h"

namespace stage::shaders {

// Vertex stages: colour varyings lowp, texture-coordinate varyings mediump.
// Fragment stages: lowp default float precision.

namespace {

// The colour the vertex stage passed on, whether it came from an attribute or a uniform.
constexpr const char* kVaryingColorFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

}  // namespace

// For vertices in the node's own space: the full model-view-projection matrix is applied per
// vertex.
const char* const positionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = ST_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Applies the projection alone. Using ST_MVPMatrix here would apply a node transform a second time
// to quads that were already moved on the CPU.
const char* const positionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    // Quads arrive already in world space.
    gl_Position = ST_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Tints by multiplication, so a white opaque vertex colour leaves the texel unchanged.
const char* const positionTextureColorFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(ST_Texture0, v_texCoord);
}
)";

// The threshold is compared with the texel's own alpha, before the vertex colour is multiplied in,
// so fading a node does not change which fragments survive. Equality is discarded too: at a
// threshold of 0.5, a texel alpha of 0.5 is dropped and 0.51 is kept.
const char* const positionTextureColorAlphaTestFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float ST_alpha_value;

void main()
{
    vec4 texel = texture2D(ST_Texture0, v_texCoord);
    if (texel.a <= ST_alpha_value)
        discard;
    gl_FragColor = texel * v_fragmentColor;
}
)";

const char* const positionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = ST_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* const positionColorFrag = kVaryingColorFrag;

const char* const positionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = ST_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const char* const positionTextureFrag = R"(
precision lowp float;

varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(ST_Texture0, v_texCoord);
}
)";

const char* const positionTextureUColorFrag = R"(
precision lowp float;

uniform vec4 u_color;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(ST_Texture0, v_texCoord) * u_color;
}
)";

// Takes only alpha from the texture. An alpha-only GL texture samples as black in rgb, so
// multiplying whole vectors would lose the vertex colour.
const char* const positionTextureA8ColorFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(ST_Texture0, v_texCoord).a);
}
)";

// Passes the uniform colour through v_fragmentColor, which lets it share the fragment source of
// the per-vertex colour program. The point size matters only when points are drawn.
const char* const positionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = ST_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

const char* const positionUColorFrag = kVaryingColorFrag;

// Premultiplies the colour: (1, 0.5, 0, 0.5) leaves as (0.5, 0.25, 0, 0.5). Blending should
// therefore use a source factor of one, or alpha is applied twice.
const char* const positionLengthTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = ST_MVPMatrix * a_position;
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texCoord = a_texCoord;
}
)";

// A fragment at length 1.0 is still drawn, as step(0.0, 0.0) is 1; at 1.2 the argument is -0.2 and
// the output is zero in all four channels.
const char* const positionLengthTextureColorFrag = R"(
precision lowp float;

varying vec4 v_color;
varying mediump vec2 v_texCoord;

void main()
{
    // Inside the unit circle of the texture coordinates: the colour; outside: nothing.
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texCoord));
}
)";

const char* const labelDistanceFieldNormalFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float distance = texture2D(ST_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.5 - 0.04, 0.5 + 0.04, distance) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// The square root widens the glow outside the glyph: it starts at distance 0.25, whose root is
// 0.5. At 0.36 the glyph's alpha is 0 and the glow about 0.10, so the effect colour shows faintly;
// past 0.54 the text colour has fully replaced it.
const char* const labelDistanceFieldGlowFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float distance = texture2D(ST_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, distance);
    float glow = smoothstep(0.5, 1.0, sqrt(distance));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";

const char* const labelNormalFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor *
                   vec4(u_textColor.rgb, u_textColor.a * texture2D(ST_Texture0, v_texCoord).a);
}
)";

// Font coverage mixes the two colours: 1 gives the text colour, 0 the effect colour. The outline
// channel decides whether anything is drawn, so a texel with zero red is discarded whatever its
// alpha.
const char* const labelOutlineFrag = R"(
precision lowp float;

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    // Glyph coverage in alpha, outline coverage in red.
    vec4 texel = texture2D(ST_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor * vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

// Flips the vertical texture coordinate: 0.25 in the mesh samples at 0.75.
const char* const position3DVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = ST_MVPMatrix * a_position;
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

const char* const position3DColorFrag = R"(
precision lowp float;

uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

const char* const position3DTextureFrag = R"(
precision lowp float;

varying mediump vec2 v_texCoord;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(ST_Texture0, v_texCoord) * u_color;
}
)";

// Blends up to four joint matrices per vertex. Joint 2 starts at palette entry 6, and 60 joints
// take 180 vec4 uniforms, so the palette has to hold three rows per joint in this order and
// indices must stay below 60. The first influence is added without a test, the others only for a
// positive weight. Weights are not normalised: they should sum to 1, or the blended position is
// scaled, since w is set to 1 regardless.
const char* const skinPosition3DTextureVert = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;

// Three rows of a 3x4 matrix per joint.
const int JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[JOINT_COUNT * 3];

varying mediump vec2 v_texCoord;

void addJoint(float joint, float weight, inout vec4 row0, inout vec4 row1, inout vec4 row2)
{
    int first = int(joint) * 3;
    row0 += u_matrixPalette[first] * weight;
    row1 += u_matrixPalette[first + 1] * weight;
    row2 += u_matrixPalette[first + 2] * weight;
}

vec4 skinnedPosition()
{
    vec4 row0 = vec4(0.0);
    vec4 row1 = vec4(0.0);
    vec4 row2 = vec4(0.0);
    addJoint(a_blendIndex.x, a_blendWeight.x, row0, row1, row2);
    if (a_blendWeight.y > 0.0)
        addJoint(a_blendIndex.y, a_blendWeight.y, row0, row1, row2);
    if (a_blendWeight.z > 0.0)
        addJoint(a_blendIndex.z, a_blendWeight.z, row0, row1, row2);
    if (a_blendWeight.w > 0.0)
        addJoint(a_blendIndex.w, a_blendWeight.w, row0, row1, row2);
    vec4 p = vec4(a_position, 1.0);
    return vec4(dot(p, row0), dot(p, row1), dot(p, row2), 1.0);
}

void main()
{
    gl_Position = ST_MVPMatrix * skinnedPosition();
    v_texCoord = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

}  // namespace stage::shaders
