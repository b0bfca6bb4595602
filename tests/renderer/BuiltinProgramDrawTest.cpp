// Draws a full-surface quad with each built-in program and compares the read-back
// pixels with what the program must compute.
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLStateCache.h"
#include "support/gl/GLTest.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::Pixel;
using test::PixelNear;

// Colour on a 0 to 1 scale in doubles, so that expected values are rounded once, in toBytes, and
// not at each step.
struct RGBA {
    double r, g, b, a;
};

RGBA fromBytes(const Pixel& p) {
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
}

// Clamps before scaling, then rounds to nearest: 0.5 gives 127.5 and so 128.
Pixel toBytes(const RGBA& c) {
    auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

RGBA times(const RGBA& x, const RGBA& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}

// The same curve as GLSL's smoothstep: 0 up to e0, 1 from e1, a cubic between. For 128 / 255 with
// edges 0.46 and 0.54, t is about 0.52 and the result about 0.54.
double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Alpha is below 1 so that a program which premultiplies gives another result than one which does
// not.
const Pixel kVertexColor = {255, 255, 128, 128};
const RGBA kTextColor = {0.25, 0.5, 1.0, 1.0};
// Differs from kTextColor in each component, so a wrong mix of the two shows in whichever channel
// it happens.
const RGBA kEffectColor = {1.0, 0.0, 0.5, 0.75};
const RGBA kUColor = {0.25, 0.5, 0.75, 1.0};
// The expected value wherever a program discards the fragment or the shape does not reach.
const Pixel kClear = {0, 0, 0, 0};

// One table row: a program key, its inputs, and the function that works out on the CPU what the
// program must output.
struct Case {
    const char* key;
    Pixel texel;
    float alphaTestValue;            // for the alpha-test programs
    bool circleCoordinates;          // texture coordinates from -1 to 1
    // Takes the texel even where the program ignores the texture, so that one pointer type fits
    // all rows.
    Pixel (*expected)(const Pixel& texel);
};

// For kTexel: red 255, green 128, blue 128 * 64 / 255 = 32, alpha 128 * 128 / 255 = 64.
Pixel vertexTimesTexel(const Pixel& t) {
    return toBytes(times(fromBytes(kVertexColor), fromBytes(t)));
}
Pixel vertexOnly(const Pixel&) {
    return kVertexColor;
}
Pixel texelOnly(const Pixel& t) {
    return t;
}
// For kTexel: {64, 64, 48, 128}, as red 63.75 rounds up.
Pixel texelTimesUColor(const Pixel& t) {
    return toBytes(times(fromBytes(t), kUColor));
}
Pixel uColorOnly(const Pixel&) {
    return toBytes(kUColor);
}
Pixel clearOnly(const Pixel&) {
    return kClear;
}
// The texture contributes its alpha only; colour stays that of the vertex, giving {255, 255, 128,
// 64} for kTexel.
Pixel a8Color(const Pixel& t) {
    RGBA c = fromBytes(kVertexColor);
    c.a *= fromBytes(t).a;
    return toBytes(c);
}
// Gives {128, 128, 64, 128}: colour is scaled by alpha, while alpha itself is kept.
Pixel premultipliedVertex(const Pixel&) {
    RGBA c = fromBytes(kVertexColor);
    return toBytes({c.r * c.a, c.g * c.a, c.b * c.a, c.a});
}
// The texel's alpha acts as the distance and 0.46 to 0.54 as the soft edge around one half. Alpha
// 128 gives about 0.54, which the vertex alpha brings down to a byte of about 69.
Pixel distanceFieldNormal(const Pixel& t) {
    const double alpha = smoothstep(0.46, 0.54, fromBytes(t).a) * kTextColor.a;
    return toBytes(times(fromBytes(kVertexColor), {kTextColor.r, kTextColor.g, kTextColor.b, alpha}));
}
// The glow uses the square root of the distance, so it reaches further out than the glyph. For
// alpha 102, d is 0.4: the glyph part is 0 and the glow about 0.17, all in the effect colour. For
// alpha 255 both are 1 and only the text colour is left.
Pixel distanceFieldGlow(const Pixel& t) {
    const double d = fromBytes(t).a;
    const double alpha = smoothstep(0.46, 0.54, d);
    const double glow = smoothstep(0.5, 1.0, std::sqrt(d));
    const RGBA c = {kEffectColor.r * (1 - alpha) + kTextColor.r * alpha,
                    kEffectColor.g * (1 - alpha) + kTextColor.g * alpha,
                    kEffectColor.b * (1 - alpha) + kTextColor.b * alpha,
                    kEffectColor.a * (1 - alpha) + kTextColor.a * alpha};
    return toBytes(times(fromBytes(kVertexColor), {c.r, c.g, c.b, std::max(alpha, glow) * c.a}));
}
// Unlike the distance-field programs, this one uses the texel's alpha directly as coverage, with
// no threshold.
Pixel labelNormal(const Pixel& t) {
    return toBytes(times(fromBytes(kVertexColor), {kTextColor.r, kTextColor.g, kTextColor.b, kTextColor.a * fromBytes(t).a}));
}
// Two masks share one texel: alpha holds the glyph and red the outline. The glyph mask mixes text
// colour over effect colour, and the larger mask sets the coverage. With kTexel red is full, so
// coverage is 1 and only the mix is partial.
Pixel labelOutline(const Pixel& t) {
    const double fontAlpha = fromBytes(t).a;
    const double outlineAlpha = fromBytes(t).r;
    const RGBA c = {kTextColor.r * fontAlpha + kEffectColor.r * (1 - fontAlpha),
                    kTextColor.g * fontAlpha + kEffectColor.g * (1 - fontAlpha),
                    kTextColor.b * fontAlpha + kEffectColor.b * (1 - fontAlpha),
                    kTextColor.a * fontAlpha + kEffectColor.a * (1 - fontAlpha)};
    return toBytes(times(fromBytes(kVertexColor), {c.r, c.g, c.b, std::max(fontAlpha, outlineAlpha) * c.a}));
}

// Alpha 128 is about 0.5: it passes an alpha test at 0.25, fails one at 0.75, and falls inside the
// soft edge of the distance-field programs.
const Pixel kTexel = {255, 128, 64, 128};

// A key listed twice takes the program through two branches, such as above and below the alpha
// test, or on and beyond the distance-field edge. The second outline row has red 0 and expects
// nothing drawn, although its alpha is 200.
const Case kCases[] = {
    {"ShaderPositionTextureColor", kTexel, 0, false, vertexTimesTexel},
    {"ShaderPositionTextureColor_noMVP", kTexel, 0, false, vertexTimesTexel},
    {"ShaderPositionTextureColorAlphaTest", kTexel, 0.25f, false, vertexTimesTexel},
    {"ShaderPositionTextureColorAlphaTest", kTexel, 0.75f, false, clearOnly},
    {"ShaderPositionTextureColorAlphaTest_NoMV", kTexel, 0.25f, false, vertexTimesTexel},
    {"ShaderPositionTextureColorAlphaTest_NoMV", kTexel, 0.75f, false, clearOnly},
    {"ShaderPositionColor", kTexel, 0, false, vertexOnly},
    {"ShaderPositionColor_noMVP", kTexel, 0, false, vertexOnly},
    {"ShaderPositionTexture", kTexel, 0, false, texelOnly},
    {"ShaderPositionTexture_uColor", kTexel, 0, false, texelTimesUColor},
    {"ShaderPositionTextureA8Color", kTexel, 0, false, a8Color},
    {"ShaderPosition_uColor", kTexel, 0, false, uColorOnly},
    {"ShaderPositionLengthTextureColor", kTexel, 0, true, premultipliedVertex},
    {"ShaderLabelDFNormal", kTexel, 0, false, distanceFieldNormal},
    {"ShaderLabelDFNormal", {255, 128, 64, 255}, 0, false, distanceFieldNormal},
    {"ShaderLabelDFGlow", {255, 128, 64, 102}, 0, false, distanceFieldGlow},
    {"ShaderLabelDFGlow", {255, 128, 64, 255}, 0, false, distanceFieldGlow},
    {"ShaderLabelNormal", kTexel, 0, false, labelNormal},
    {"ShaderLabelOutline", kTexel, 0, false, labelOutline},
    {"ShaderLabelOutline", {0, 128, 64, 200}, 0, false, clearOnly},
    {"Shader3DPosition", kTexel, 0, false, uColorOnly},
    {"Shader3DPositionTexture", kTexel, 0, false, texelTimesUColor},
    {"Shader3DSkinPositionTexture", kTexel, 0, false, texelTimesUColor},
};

class BuiltinProgramDrawTest : public test::GLTest {
protected:
    void TearDown() override { cleanUp(); }

    // Runs after each table row and again from TearDown, so it must be harmless when repeated: the
    // list is emptied and the texture name set to 0.
    void cleanUp() {
        GL::enableVertexAttribs(0);
        // The skin arrays were enabled directly in GL, where the state cache does not see them.
        // Left on, they would stay enabled for the next program's draw.
        for (GLuint index : _extraArrays) glDisableVertexAttribArray(index);
        _extraArrays.clear();
        // Unbind before deleting. GL may hand out the same name again, and a cache still holding
        // it could take the next bind as already done.
        GL::bindTexture2D(0);
        if (_texture != 0) glDeleteTextures(1, &_texture);
        _texture = 0;
    }

    void drawCase(const Case& c);

    // Draws the quad (x from left to right, y from bottom to top in clip space).
    void drawQuad(GLProgram* program, bool circleCoordinates, float left = -1, float right = 1) {
        // Both sets follow the strip order of the positions: bottom left, bottom right, top left,
        // top right. In kCircle the corners lie about 1.41 from the centre, outside the unit
        // circle.
        static const float kSquare[] = {0, 0, 1, 0, 0, 1, 1, 1};
        static const float kCircle[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        const float positions[] = {left, -1, 0, right, -1, 0, left, 1, 0, right, 1, 0};
        Pixel colors[4];
        std::fill(std::begin(colors), std::end(colors), kVertexColor);

        // The source replaces the destination, so the pixel read back is the program's own output,
        // alpha included.
        GL::blendFunc(GL_ONE, GL_ZERO);
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // These are pointers to client memory, read only at glDrawArrays, so the arrays must live
        // until then.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                              circleCoordinates ? kCircle : kSquare);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // GL keeps an error until it is asked for, so a failure here can also come from a call
        // before the draw.
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Every vertex takes joint (first) with weight 1 and joint (second) with weight 0.
    void setSkin(GLProgram* program, float first, float second) {
        // The location is -1 when the linked program has no such active attribute. The asserts
        // below keep that from being cast to a huge unsigned index.
        const GLint weightIndex = program->getAttribLocation(GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT);
        const GLint jointIndex = program->getAttribLocation(GLProgram::ATTRIBUTE_NAME_BLEND_INDEX);
        ASSERT_GE(weightIndex, 0);
        ASSERT_GE(jointIndex, 0);
        // Static because GL keeps only the pointers: the data is read in drawQuad, after this
        // function has returned.
        static float weights[16];
        static float joints[16];
        for (int v = 0; v < 4; ++v) {
            const float w[4] = {1, 0, 0, 0};
            const float j[4] = {first, second, 0, 0};
            std::copy(w, w + 4, weights + 4 * v);
            std::copy(j, j + 4, joints + 4 * v);
        }
        // The cache's arrays first (after a reset it sets every array), then the two it
        // does not know of.
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        for (GLint index : {weightIndex, jointIndex}) {
            glEnableVertexAttribArray(static_cast<GLuint>(index));
            _extraArrays.push_back(static_cast<GLuint>(index));
        }
        glVertexAttribPointer(static_cast<GLuint>(weightIndex), 4, GL_FLOAT, GL_FALSE, 0, weights);
        glVertexAttribPointer(static_cast<GLuint>(jointIndex), 4, GL_FLOAT, GL_FALSE, 0, joints);
    }

    GLuint _texture = 0;
    // Attribute arrays that setSkin enabled and cleanUp must disable.
    std::vector<GLuint> _extraArrays;
};

// Uploads the uniforms of all programs for each row. GL ignores an upload to location -1, so a
// program lacking a name needs no case of its own.
void BuiltinProgramDrawTest::drawCase(const Case& c) {
    // Without this, a pixel left by the row before could pass for this row's result.
    glClear(GL_COLOR_BUFFER_BIT);
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(c.key);
    ASSERT_NE(program, nullptr) << c.key;
    // With a single texel, filtering and texture coordinates cannot change the sampled colour.
    _texture = makeTexture(1, 1, {c.texel[0], c.texel[1], c.texel[2], c.texel[3]});
    GL::bindTexture2D(_texture);

    // Uniform uploads go to the program in use, so this comes first.
    program->use();
    const GLint uColor = program->getUniformLocation("u_color");
    program->setUniformLocationWith4f(uColor, kUColor.r, kUColor.g, kUColor.b, kUColor.a);
    program->setUniformLocationWith1f(program->getUniformLocation("u_pointSize"), 1);
    program->setUniformLocationWith4f(program->getUniformLocation("u_textColor"), kTextColor.r, kTextColor.g,
                                      kTextColor.b, kTextColor.a);
    program->setUniformLocationWith4f(program->getUniformLocation("u_effectColor"), kEffectColor.r, kEffectColor.g,
                                      kEffectColor.b, kEffectColor.a);
    program->setUniformLocationWith1f(program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                                      c.alphaTestValue);
    // The palette holds three vec4 rows per joint. These rows form the identity for joint 0, so
    // the skinned quad must match the plain one.
    if (std::string(c.key) == GLProgram::SHADER_3D_SKINPOSITION_TEXTURE) {
        const float identityRows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        program->setUniformLocationWith4fv(program->getUniformLocation("u_matrixPalette"), identityRows, 3);
        setSkin(program, 0, 0);
    }

    drawQuad(program, c.circleCoordinates);
    EXPECT_TRUE(PixelNear(readPixel(kWidth / 2, kHeight / 2), c.expected(c.texel))) << c.key;
    if (c.circleCoordinates) {
        // The centre of pixel (0, 0) has texture coordinates of about -0.94 on both axes, a length
        // of about 1.33.
        EXPECT_TRUE(PixelNear(readPixel(0, 0), kClear)) << "outside the unit circle";
    }
}

// One program after the other in one test: the table shares the context and the programs.
TEST_F(BuiltinProgramDrawTest, EachProgramComputesItsColour) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        // A failed ASSERT returns from drawCase only, so cleanUp still runs and the remaining rows
        // are tried.
        drawCase(c);
        cleanUp();
    }
}

// The 3D programs read textures upside down: v becomes 1 - v.
TEST_F(BuiltinProgramDrawTest, ThreeDimensionalProgramsFlipV) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_TEXTURE);
    ASSERT_NE(program, nullptr);
    const Pixel bottom = {255, 0, 0, 255};
    const Pixel top = {0, 0, 255, 255};
    // The first row of data is the one at v = 0, hence bottom before top.
    _texture = makeTexture(1, 2, {bottom[0], bottom[1], bottom[2], bottom[3], top[0], top[1], top[2], top[3]});
    GL::bindTexture2D(_texture);
    program->use();
    program->setUniformLocationWith4f(program->getUniformLocation("u_color"), 1, 1, 1, 1);
    drawQuad(program, false);
    // Pixel row 2 has v of about 0.16, which flips to 0.84 and lands in the top texel; row 13 does
    // the opposite.
    EXPECT_TRUE(PixelNear(readPixel(8, 2), top));
    EXPECT_TRUE(PixelNear(readPixel(8, 13), bottom));
}

// Joint 2 scales x by a half and moves it left; joint 0 (weight 0) would wreck it.
TEST_F(BuiltinProgramDrawTest, SkinningAppliesTheWeightedJointRows) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE);
    ASSERT_NE(program, nullptr);
    _texture = makeTexture(1, 1, {0, 255, 0, 255});
    GL::bindTexture2D(_texture);
    program->use();
    program->setUniformLocationWith4f(program->getUniformLocation("u_color"), 1, 1, 1, 1);
    const float palette[9 * 4] = {
        9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,                 // joint 0
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 // joint 1
        0.5f, 0, 0, -0.5f, 0, 1, 0, 0, 0, 0, 1, 0,          // joint 2
    };
    // The count is in vec4 rows, not floats: three joints of three rows each.
    program->setUniformLocationWith4fv(program->getUniformLocation("u_matrixPalette"), palette, 9);
    setSkin(program, 2, 0);
    drawQuad(program, false);
    // Joint 2 turns x into 0.5 * x - 0.5, so -1 stays and 1 becomes 0. The quad then covers pixel
    // columns 0 to 7: column 3 is green and column 12 untouched.
    EXPECT_TRUE(PixelNear(readPixel(3, 8), {0, 255, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(12, 8), kClear));
}

// The point program sizes its points from u_pointSize.
TEST_F(BuiltinProgramDrawTest, PointSizeComesFromTheUniform) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    GL::blendFunc(GL_ONE, GL_ZERO);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    program->setUniformLocationWith4f(program->getUniformLocation("u_color"), 1, 1, 1, 1);
    program->setUniformLocationWith1f(program->getUniformLocation("u_pointSize"), 4);
    const float centre[3] = {0, 0, 0};
    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, centre);
    glDrawArrays(GL_POINTS, 0, 1);
    // Clip-space zero is at (8, 8) on the surface, so a size of 4 covers pixels 6 to 9.
    EXPECT_TRUE(PixelNear(readPixel(6, 6), {255, 255, 255, 255}));  // 2 pixels off the centre
    EXPECT_TRUE(PixelNear(readPixel(3, 3), kClear));
}

}  // namespace
}  // namespace stage
