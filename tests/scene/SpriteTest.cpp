/*
 * Checks sprites from creation to pixels: the quad computed from texture, rectangle, rotation,
 * flips and colour, and then what the renderer draws from it, alone or through a batch node. Most
 * drawing tests build a small texture, place a sprite around (8, 8), draw one frame and read
 * pixels or the renderer's batch counts. Others look at culling, animation frames and the choice
 * of shader program. The texture, frame, animation and program caches are shared, so tests that
 * register entries under a name take them out again before they end.
 */
#include "SpriteTestSupport.h"

#include "stage/actions/Animation.h"
#include "stage/actions/AnimationCache.h"
#include "stage/platform/FileUtils.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Shaders.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "support/TempDir.h"
#include "platform/ImageTestSupport.h"

#include <string>

namespace stage {
namespace {

using test::Pixel;
using test::PixelNear;

// Adds nothing of its own: the renderer, the texture helpers, the frame drawing and the content
// scale used below are all inherited.
class SpriteTest : public test::SpriteGLTest {};

// Texel (x, y) of the 4 x 4 test texture: red and green name the column and the row.
Color4B texel(int x, int y) {
    // Coordinates run from 0 to 3, so the channels take the values 10, 70, 130 and 190, and texel
    // (2, 1) is (130, 70, 100, 255). The steps of 60 keep neighbouring texels clearly apart when
    // pixels are compared with a tolerance.
    return Color4B(static_cast<uint8_t>(x * 60 + 10), static_cast<uint8_t>(y * 60 + 10), 100, 255);
}
Pixel pixelOf(int x, int y) {
    const Color4B c = texel(x, y);
    return {c.r, c.g, c.b, c.a};
}

TEST_F(SpriteTest, EmptySpritesShareTheWhiteTexture) {
    Sprite* first = Sprite::create();
    Sprite* second = Sprite::create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Looked up after the sprites exist, since it is their creation that has to put the white
    // texture into the cache under this key.
    Texture2D* white = Director::getInstance()->getTextureCache()->getTextureForKey("/st_2x2_white_image");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(first->getTexture(), white);
    EXPECT_EQ(second->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    // The texture is 2 x 2, but a sprite created without a picture keeps an empty size and does
    // not take over that of the texture.
    EXPECT_TRUE(first->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(first->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(first->isOpacityModifyRGB());
    // The sprite belongs to no batch, so it has no slot in an atlas.
    EXPECT_EQ(first->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    EXPECT_EQ(first->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(white->getName()) + ">");
}

TEST_F(SpriteTest, CreationPaths) {
    test::TempDir dir;
    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    auto* image = new Image();
    std::vector<unsigned char> pixels(8 * 4 * 4, 200);
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 4, 8));
    ASSERT_TRUE(image->saveToFile(dir.file("hero.png"), false));
    image->release();
    Texture2D* tex = solid(4, 4, Color4B::WHITE);
    // The trimmed rectangle is 2 x 3 but the original size is 6 x 6. Sprites made from this frame
    // must report the 2 x 3 as texture rectangle and the 6 x 6 as content size.
    SpriteFrame* frame = SpriteFrame::createWithTexture(tex, Rect(1, 1, 2, 3), true, Vec2(1, 0), Size(6, 6));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "hero_frame");

    // All sprites are created in this initialiser, before the loop runs. The rotated texture case
    // keeps its content size at 3 x 2: rotation tells how the picture lies in the texture and does
    // not swap the sprite's own sides.
    struct Case {
        const char* what;
        Sprite* sprite;
        Rect rect;
        Size content;
        bool rotated;
    } cases[] = {
        {"file", Sprite::create("hero.png"), Rect(0, 0, 8, 4), Size(8, 4), false},
        {"file and rect", Sprite::create("hero.png", Rect(1, 1, 2, 2)), Rect(1, 1, 2, 2), Size(2, 2), false},
        {"texture", Sprite::createWithTexture(tex), Rect(0, 0, 4, 4), Size(4, 4), false},
        {"texture, rect, rotated", Sprite::createWithTexture(tex, Rect(0, 1, 3, 2), true), Rect(0, 1, 3, 2),
         Size(3, 2), true},
        {"frame", Sprite::createWithSpriteFrame(frame), Rect(1, 1, 2, 3), Size(6, 6), true},
        {"frame name", Sprite::createWithSpriteFrameName("hero_frame"), Rect(1, 1, 2, 3), Size(6, 6), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.sprite, nullptr);
        EXPECT_TRUE(c.sprite->getTextureRect().equals(c.rect));
        EXPECT_TRUE(c.sprite->getContentSize().equals(c.content));
        EXPECT_EQ(c.sprite->isTextureRectRotated(), c.rotated);
    }
    // A missing file, a null frame and an unknown frame name each give null rather than an empty
    // sprite.
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no_such_frame"), nullptr);
    // The frame cache is a singleton, so the name would otherwise stay visible to later tests.
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("hero_frame");
}

TEST_F(SpriteTest, TextureCoordinatesInPixelsOfTheTexture) {
    // The rectangle is in points. For scale 1, u runs from 32/256 = 0.125 to 96/256 = 0.375 and v
    // from 16/128 = 0.125 to 48/128 = 0.375, with the larger v at the bottom. Scale 2 halves the
    // rectangle and must give the same coordinates. Rotated, the 64 x 32 picture covers 32 x 64
    // texels, so u ends at 64/256 = 0.25 and v at 80/128 = 0.625.
    struct Case {
        float scale;
        Rect rect;
        bool rotated;
        Tex2F bl, br, tl, tr;
    } cases[] = {
        {1, Rect(32, 16, 64, 32), false, {0.125f, 0.375f}, {0.375f, 0.375f}, {0.125f, 0.125f}, {0.375f, 0.125f}},
        {2, Rect(16, 8, 32, 16), false, {0.125f, 0.375f}, {0.375f, 0.375f}, {0.125f, 0.125f}, {0.375f, 0.125f}},
        // Rotated: width and height swap roles in the texture.
        {1, Rect(32, 16, 64, 32), true, {0.125f, 0.125f}, {0.125f, 0.625f}, {0.25f, 0.125f}, {0.25f, 0.625f}},
    };
    auto* tex = new Texture2D();
    // No pixel data is supplied, because only the texture's dimensions enter the coordinates and
    // nothing is drawn.
    ASSERT_TRUE(tex->initWithData(nullptr, 0, Texture2D::PixelFormat::RGBA8888, 256, 128, Size(256, 128)));
    tex->autorelease();
    for (const Case& c : cases) {
        // Must be set before the sprite is created, since the coordinates are worked out then. The
        // last case leaves the scale at 1.
        s_contentScale = c.scale;
        Sprite* sprite = Sprite::createWithTexture(tex, c.rect, c.rotated);
        const V3F_C4B_T2F_Quad& q = sprite->getQuad();
        auto near = [](Tex2F a, Tex2F b) { return std::abs(a.u - b.u) < 1e-6f && std::abs(a.v - b.v) < 1e-6f; };
        EXPECT_TRUE(near(q.bl.texCoords, c.bl) && near(q.br.texCoords, c.br) && near(q.tl.texCoords, c.tl) &&
                    near(q.tr.texCoords, c.tr))
            << "scale " << c.scale << " rotated " << c.rotated;
    }
}

// The frame's offset is measured from the centre of the untrimmed box, so the lower left corner is
// at 5 + (100 - 60) / 2 = 25 and -3 + (100 - 40) / 2 = 27. Adding the 60 x 40 rectangle puts the
// top right corner at (85, 67).
TEST_F(SpriteTest, TrimmedFrameSitsInItsUntrimmedBox) {
    Texture2D* tex = solid(4, 4, Color4B::WHITE);
    SpriteFrame* frame = SpriteFrame::createWithTexture(tex, Rect(0, 0, 60, 40), false, Vec2(5, -3), Size(100, 100));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(25, 27)));
    EXPECT_TRUE(sprite->getQuad().tr.vertices == Vec3(85, 67, 0));
    const V3F_C4B_T2F_Quad before = sprite->getQuad();

    sprite->setFlippedX(true);
    // Flipping mirrors the horizontal offset too: -5 + 20 = 15. Setting the same flip again must
    // not mirror it a second time, and clearing it has to restore the very same quad.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(15, 27)));
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.u, before.br.texCoords.u);
    sprite->setFlippedX(true);  // no change
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(15, 27)));
    sprite->setFlippedX(false);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(25, 27)));
    EXPECT_TRUE(test::sameQuad(sprite->getQuad(), before));
}

// Which texel shows in each quarter of a sprite of rectangle (1, 1, 2, 2) of the 4 x 4
// texture, drawn 8 x 8 pixels in the middle of the surface, alone or in a batch.
TEST_F(SpriteTest, RectanglesRotationAndFlipsOnScreen) {
    struct Case {
        const char* what;
        bool rotated, flipX, flipY;
        // Column and row of the texel expected in each quarter. Rotated frames are stored turned
        // clockwise, so the sprite turns them back: texel (2, 1), at the top right of the
        // rectangle, shows at the top left. Flips apply to the picture after that turn, so
        // "rotated, flip x" swaps left and right of the "rotated" row.
        int tl[2], tr[2], bl[2], br[2];
    } cases[] = {
        {"plain", false, false, false, {1, 1}, {2, 1}, {1, 2}, {2, 2}},
        {"flip x", false, true, false, {2, 1}, {1, 1}, {2, 2}, {1, 2}},
        {"flip y", false, false, true, {1, 2}, {2, 2}, {1, 1}, {2, 1}},
        {"rotated", true, false, false, {2, 1}, {2, 2}, {1, 1}, {1, 2}},
        {"rotated, flip x", true, true, false, {2, 2}, {2, 1}, {1, 2}, {1, 1}},
        {"rotated, flip y", true, false, true, {1, 1}, {1, 2}, {2, 1}, {2, 2}},
    };
    Texture2D* tex = texture(4, 4, texel);
    tex->setAliasTexParameters();  // whole texels, no blending between them
    for (bool batched : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (batched ? " in a batch" : " alone"));
            Sprite* sprite = Sprite::createWithTexture(tex, Rect(1, 1, 2, 2), c.rotated);
            sprite->setFlippedX(c.flipX);
            sprite->setFlippedY(c.flipY);
            // The 2 x 2 rectangle grows to 8 x 8 and, centred on (8, 8), covers 4 to 12 both ways.
            // Pixels 6 and 10 thus fall inside the quarters, with larger y nearer the top, while
            // (2, 8) lies outside and must keep the clear colour.
            sprite->setScale(4);
            sprite->setPosition(8, 8);
            Node* root = sprite;
            if (batched) {
                SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
                batch->addChild(sprite);
                // A batched sprite is drawn by its batch, so the batch becomes the root of the
                // frame.
                root = batch;
            }
            drawFrame(root);
            EXPECT_TRUE(PixelNear(readPixel(6, 10), pixelOf(c.tl[0], c.tl[1])));
            EXPECT_TRUE(PixelNear(readPixel(10, 10), pixelOf(c.tr[0], c.tr[1])));
            EXPECT_TRUE(PixelNear(readPixel(6, 6), pixelOf(c.bl[0], c.bl[1])));
            EXPECT_TRUE(PixelNear(readPixel(10, 6), pixelOf(c.br[0], c.br[1])));
            EXPECT_TRUE(PixelNear(readPixel(2, 8), {0, 0, 0, 0}));
        }
    }
}

TEST_F(SpriteTest, ColourAndOpacityReachTheQuadAndThePixels) {
    // Opacity 128 halves the colour once on either path. Premultiplied, the quad already holds 200
    // * 128 / 255 = 100 and the blend leaves it alone. With straight alpha the quad keeps 200 and
    // blending does the scaling. That blend also multiplies alpha by itself, 128 * 128 / 255 = 64,
    // which is why the two expected alphas differ.
    struct Case {
        bool premultiplied;
        BlendFunc blend;
        Color4B quadColor;
        Pixel pixel;
    } cases[] = {
        // Premultiplied: colours scaled by the opacity, blended with (one, 1 - alpha).
        {true, BlendFunc::ALPHA_PREMULTIPLIED, Color4B(100, 50, 25, 128), {100, 50, 25, 128}},
        // Straight alpha: the colour stays, blending multiplies it (and the alpha) by alpha.
        {false, BlendFunc::ALPHA_NON_PREMULTIPLIED, Color4B(200, 100, 50, 128), {100, 50, 25, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.premultiplied ? "premultiplied" : "straight alpha");
        for (bool batched : {false, true}) {
            Texture2D* tex = solid(2, 2, Color4B::WHITE, c.premultiplied);
            Sprite* sprite = Sprite::createWithTexture(tex);
            EXPECT_EQ(sprite->getBlendFunc(), c.blend);
            EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultiplied);
            sprite->setColor(Color3B(200, 100, 50));
            sprite->setOpacity(128);
            const Color4B& q = sprite->getQuad().tl.colors;
            EXPECT_EQ(q.r, c.quadColor.r);
            EXPECT_EQ(q.g, c.quadColor.g);
            EXPECT_EQ(q.b, c.quadColor.b);
            EXPECT_EQ(q.a, c.quadColor.a);
            sprite->setScale(4);
            sprite->setPosition(8, 8);
            Node* root = sprite;
            if (batched) {
                SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(tex, 0);
                // The batch draws its children with its own blend function, so it is given the one
                // that the sprite is expected to have.
                batch->setBlendFunc(c.blend);
                batch->addChild(sprite);
                root = batch;
            }
            drawFrame(root);
            EXPECT_TRUE(PixelNear(readPixel(8, 8), c.pixel, 3)) << (batched ? "batched" : "alone");
        }
    }
}

TEST_F(SpriteTest, CullingIsReusedUntilTheTransformIsDirty) {
    Texture2D* tex = solid(2, 2, Color4B::WHITE);
    Sprite* sprite = Sprite::createWithTexture(tex);
    sprite->setPosition(100, 100);
    // The sprite sits at (100, 100), off the surface. The dirty flag makes this visit compute the
    // visibility, and the sprite remembers that it is out of view.
    sprite->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    // On screen now, but drawn with the flag clear: the old verdict stands.
    Mat4 onScreen;
    Mat4::createTranslation(8, 8, 0, &onScreen);
    // Calling draw directly lets the test pick the matrix and the flags separately, which a visit
    // would derive from the node.
    sprite->draw(renderer, onScreen, 0);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    // The same matrix with the dirty flag set forces the check to run again, and the sprite is
    // drawn. Code that moves a sprite must therefore pass this flag on.
    sprite->draw(renderer, onScreen, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
}

TEST_F(SpriteTest, SameTextureSpritesDrawInOneCall) {
    Texture2D* tex = solid(2, 2, Color4B::WHITE);
    Node* root = Node::create();
    for (int i = 0; i < 20; ++i) {
        Sprite* sprite = Sprite::createWithTexture(tex);
        // Lays the 2 x 2 sprites edge to edge, eight to a row: the last one, i = 19, is at (7, 5).
        // They all stay on the surface, so culling can't lower the count of 20 * 6 = 120 vertices,
        // six for the two triangles of a quad.
        sprite->setPosition(static_cast<float>(i % 8) * 2 + 1, static_cast<float>(i / 8) * 2 + 1);
        root->addChild(sprite);
    }
    drawFrame(root);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 20 * 6);
}

TEST_F(SpriteTest, FramesAndAnimations) {
    Texture2D* tex = texture(4, 4, texel);
    SpriteFrame* a = SpriteFrame::createWithTexture(tex, Rect(0, 0, 2, 2));
    SpriteFrame* b = SpriteFrame::createWithTexture(tex, Rect(2, 2, 2, 2), false, Vec2(0.5f, 0), Size(3, 2));
    Sprite* sprite = Sprite::createWithSpriteFrame(a);
    EXPECT_TRUE(sprite->isFrameDisplayed(a));
    EXPECT_FALSE(sprite->isFrameDisplayed(b));

    // The sprite builds a new frame at each request, describing its present state, so callers may
    // compare contents but not pointers.
    SpriteFrame* described = sprite->getSpriteFrame();
    EXPECT_NE(described, a);
    EXPECT_NE(described, sprite->getSpriteFrame());
    EXPECT_TRUE(described->getRect().equals(Rect(0, 0, 2, 2)));

    Vector<SpriteFrame*> frames;
    frames.pushBack(a);
    frames.pushBack(b);
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames, 0.1f), "walk");
    // The index counts from 0, so 1 selects b, and the content size follows that frame's original
    // size of 3 x 2. With two frames, index 2 is the first one out of range.
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_TRUE(sprite->isFrameDisplayed(b));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(3, 2)));
    // Unknown names and indices outside the frames leave the sprite alone.
    sprite->setDisplayFrameWithAnimationName("walk", 2);
    sprite->setDisplayFrameWithAnimationName("walk", -1);
    sprite->setDisplayFrameWithAnimationName("run", 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(b));
    // A null frame is ignored and b stays on display. The cast fixes the argument's type, and with
    // it the overload that is called.
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    EXPECT_TRUE(sprite->isFrameDisplayed(b));
    // Drops the shared cache together with "walk", so the animation does not reach later tests.
    AnimationCache::destroyInstance();
}

// Textures from ETC1 files use the ETC program keys, which the game's scripts register.
TEST_F(SpriteTest, EtcTexturesSwitchProgramsBothWays) {
    test::TempDir dir;
    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    // Eight bytes are one ETC1 block, which covers 4 x 4 texels, so this is the smallest complete
    // picture.
    const test::Bytes image = test::pkm(4, 4, test::Bytes(8, 0));
    ASSERT_TRUE(test::writeFile(dir.file("etc.pkm"), std::string(image.begin(), image.end())));
    // The alpha plane is a separate grey image of 2 x 2 bytes, all 255. It has to be on disk
    // before the texture is loaded below. The literal holds no zero byte, so building the string
    // from it keeps all four.
    ASSERT_TRUE(test::writeFile(dir.file("etc_alpha.pgm"), std::string("P5\n2 2\n255\n\xff\xff\xff\xff")));
    Texture2D* etc = Director::getInstance()->getTextureCache()->addImage("etc.pkm");
    ASSERT_NE(etc, nullptr);
    ASSERT_TRUE(etc->isUseETCTexture());
    Texture2D* plain = solid(2, 2, Color4B::WHITE);
    GLProgramCache* programs = GLProgramCache::getInstance();
    // A lone sprite uses the program without the model-view-projection matrix and a batch node the
    // one with it, so both variants need an ETC counterpart.
    GLProgram* noMVP = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgram* mvp = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);

    // Without the scripts' programs: the ordinary ones stay and the sprite still draws.
    Sprite* lone = Sprite::createWithTexture(etc);
    EXPECT_EQ(lone->getGLProgram(), noMVP);
    lone->setPosition(8, 8);
    drawFrame(lone);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(etc, 0)->getGLProgram(), mvp);

    // Both programs are compiled from the ordinary shader sources. The checks compare program
    // pointers only, so they need to be distinct objects and not to sample ETC alpha.
    GLProgram* etcNoMVP = GLProgram::createWithByteArrays(shaders::positionTextureColorNoMVPVert,
                                                          shaders::positionTextureColorFrag);
    GLProgram* etcMVP =
        GLProgram::createWithByteArrays(shaders::positionTextureColorVert, shaders::positionTextureColorFrag);
    ASSERT_NE(etcNoMVP, nullptr);
    ASSERT_NE(etcMVP, nullptr);
    programs->addGLProgram(etcNoMVP, "ShaderPositionTextureColor_noMVP_etc");
    programs->addGLProgram(etcMVP, "ShaderPositionTextureColor_etc");

    // Created after the registration, because the program is looked up when a texture is set. From
    // here the same texture gives the ETC programs where it gave the ordinary ones before.
    Sprite* sprite = Sprite::createWithTexture(etc);
    EXPECT_EQ(sprite->getGLProgram(), etcNoMVP);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(etc, 0)->getGLProgram(), etcMVP);
    // A later texture without ETC alpha goes back to the ordinary program.
    sprite->setTexture(plain);
    EXPECT_EQ(sprite->getGLProgram(), noMVP);
    sprite->setTexture(etc);
    EXPECT_EQ(sprite->getGLProgram(), etcNoMVP);
    // A program the sprite did not choose itself is left alone.
    Sprite* custom = Sprite::createWithTexture(plain);
    GLProgram* other = programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    custom->setGLProgram(other);
    // Changing the texture normally chooses the program again, but only if the present one came
    // from that choice. A program set by hand has to survive the change.
    custom->setTexture(solid(2, 2, Color4B::RED));
    EXPECT_EQ(custom->getGLProgram(), other);

    // The program cache is shared, so both keys are set to null to keep the programs registered
    // here from being picked up by later tests.
    programs->addGLProgram(nullptr, "ShaderPositionTextureColor_noMVP_etc");
    programs->addGLProgram(nullptr, "ShaderPositionTextureColor_etc");
}

}  // namespace
}  // namespace stage
