// Posing and drawing skeletons: bone world transforms and quad corners worked out by hand,
// pixels read back from the headless surface, batching per page atlas, debug drawing,
// bounding boxes, and skeletons whose files or images fail.
#include "SpineTestSupport.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/spine/SkeletonHooks.h"
#include "support/gl/GLRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace stage::test {
namespace {

// Builds small skeletons as JSON text, writes them to files and loads them as nodes that show
// regions of the shared test page. The results are read at three depths: bone matrices and quad
// corners from the runtime's structs, draw calls from a GL recorder, and pixels from the surface.
// A bone posed by hand has to go through spSkeleton_updateWorldTransform before its world values
// are used. Nodes keep their tint, opacity, pose and atlas capacity between draws, so the order of
// steps inside a test matters.
const Pixel kWhitePixel{255, 255, 255, 255}, kRedPixel{255, 0, 0, 255}, kGreenPixel{0, 255, 0, 255},
    kBluePixel{0, 0, 255, 255}, kClearPixel{0, 0, 0, 0};

// A root bone at (8, 8) carrying an 8 x 8 picture, and a child 10 along it.
std::string pictureSkeleton(const std::string& region = "quad", const std::string& rootExtra = "") {
    // The extra text is pasted straight after the y field, so it has to bring its own leading
    // comma. The attachment stays "body" whichever region it shows; only its name field picks the
    // region from the atlas. Centred on the root, the picture covers 4..12 both ways.
    return spineSkeleton({spineBone("root", "", ",\"x\":8,\"y\":8" + rootExtra), spineBone("arm", "root", ",\"x\":10")},
                         {spineSlot("body", "root", "body")},
                         "{\"default\":{\"body\":{\"body\":{\"name\":\"" + region + "\",\"width\":8,\"height\":8}}}}");
}

// `count` slots on the root, each showing `regions[i % size]`, additive where marked.
std::string rowSkeleton(int count, const std::vector<std::string>& regions, const std::vector<bool>& additive = {}) {
    std::vector<std::string> slots;
    std::string skin = "{\"default\":{";
    for (int i = 0; i < count; ++i) {
        const std::string name = "s" + std::to_string(i);
        // A list shorter than `count` leaves the remaining slots with normal blending. The size
        // test comes first so that the vector is not indexed past its end.
        const bool add = static_cast<size_t>(i) < additive.size() && additive[static_cast<size_t>(i)];
        slots.push_back(spineSlot(name, "root", "a", add ? ",\"additive\":true" : ""));
        // Region names repeat in turn, so the list must not be empty, or the remainder would
        // divide by zero. Slot i puts its 1 x 1 quad at x = i.
        skin += std::string(i ? "," : "") + "\"" + name + "\":{\"a\":{\"name\":\"" +
                regions[static_cast<size_t>(i) % regions.size()] + "\",\"width\":1,\"height\":1,\"x\":" +
                std::to_string(i) + "}}";
    }
    return spineSkeleton({spineBone("root", "")}, slots, skin + "}}");
}

// The quad counts of the draws recorded.
std::vector<int> drawnQuads(const GLRecorder& recorder) {
    std::vector<int> quads;
    // The second argument of glDrawElements is the index count, and a quad is two triangles of
    // three indices, so 24 indices give 4 quads. Call order is kept.
    for (const GLCall& call : recorder.named("glDrawElements")) quads.push_back(static_cast<int>(call.args[1]) / 6);
    return quads;
}

// What is set on the node, and the pixels then expected in the white and red quadrants.
struct FadeCase {
    GLubyte opacity;
    Color3B tint;
    Pixel white, red;
};

class SkeletonDrawTest : public SpineTest {
protected:
    // Draws the picture on a clear surface with each opacity and tint; the pixels are the
    // white and red quadrants.
    void expectFades(spine::SkeletonAnimation* node, const std::vector<FadeCase>& cases) {
        ASSERT_NE(node, nullptr);
        for (const FadeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "opacity " << int(c.opacity) << " tint " << int(c.tint.r) << ","
                                            << int(c.tint.g) << "," << int(c.tint.b));
            node->setOpacity(c.opacity);
            node->setColor(c.tint);
            drawOn(node);
            EXPECT_TRUE(PixelNear(readPixel(6, 10), c.white));
            EXPECT_TRUE(PixelNear(readPixel(10, 10), c.red));
        }
    }
};

TEST_F(SkeletonDrawTest, ARotatedBoneCarriesItsChildUpAndItsQuadAround) {
    auto* node = load(pictureSkeleton("quad", ",\"rotation\":90"));
    ASSERT_NE(node, nullptr);
    spSkeleton* skeleton = node->getSkeleton();
    spBone* root = spSkeleton_findBone(skeleton, "root");
    spBone* arm = spSkeleton_findBone(skeleton, "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(skeleton->root, root);
    // At 90 degrees the cosine is 0 and the sine 1, so the first column points up and the second
    // left. The arm's local (10, 0) becomes (8 + 0 x 10, 8 + 1 x 10) = (8, 18).
    EXPECT_NEAR(root->m00, 0, 1e-6);
    EXPECT_NEAR(root->m10, 1, 1e-6);
    EXPECT_NEAR(root->m01, -1, 1e-6);
    EXPECT_NEAR(arm->worldX, 8, 1e-5);
    EXPECT_NEAR(arm->worldY, 18, 1e-5);
    EXPECT_FLOAT_EQ(arm->worldRotation, 90);

    // Unrotated, the quad spans 4..12; moved by the skeleton's position.
    root->rotation = 0;
    // The bone keeps its matrix from the last update; without this call the corners below would
    // still be turned by 90 degrees.
    spSkeleton_updateWorldTransform(skeleton);
    // The position may change after the update because the vertex call takes it as an offset:
    // 4..12 becomes 5..13 across and 6..14 up.
    skeleton->x = 1;
    skeleton->y = 2;
    spSlot* slot = spSkeleton_findSlot(skeleton, "body");
    auto* attachment = reinterpret_cast<spRegionAttachment*>(slot->attachment);
    float vertices[8];
    spRegionAttachment_computeWorldVertices(attachment, skeleton->x, skeleton->y, root, vertices);
    const float expected[8] = {5, 6, 5, 14, 13, 14, 13, 6};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(vertices[i], expected[i], 1e-5) << i;

    // The render quad: same corners, region corners upright (bottom-left at v2).
    V3F_C4B_T2F_Quad quad;
    spRegionAttachment_updateQuad(attachment, slot, &quad, false);
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, 5);
    EXPECT_FLOAT_EQ(quad.tr.vertices.y, 14);
    // The region fills x 0..8 and y 8..16 of the 16 x 16 page, counted from the top, so u runs
    // from 0 to 8 / 16 = 0.5 and v from 0.5 at the picture's top to 1 at its bottom.
    EXPECT_FLOAT_EQ(quad.bl.texCoords.u, 0);
    EXPECT_FLOAT_EQ(quad.bl.texCoords.v, 1);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.5f);
    EXPECT_FLOAT_EQ(quad.tr.texCoords.u, 0.5f);
    EXPECT_EQ(quad.tl.colors.a, 255);
}

TEST_F(SkeletonDrawTest, QuadColoursAreTruncatedAndOptionallyPremultiplied) {
    auto* node = load(pictureSkeleton());
    ASSERT_NE(node, nullptr);
    spSkeleton* skeleton = node->getSkeleton();
    spSlot* slot = skeleton->slots[0];
    auto* attachment = reinterpret_cast<spRegionAttachment*>(slot->attachment);
    // Channels are skeleton times slot times 255 with the fraction dropped: 0.999 x 255 = 254.7
    // gives 254, where rounding would give 255. Premultiplied colour takes the alpha too: 0.5 x
    // 0.5 x 255 = 63.75 gives 63.
    const struct {
        float skeletonA, slotR, slotG, slotA;
        bool premultiplied;
        Color4B expected;
    } cases[] = {
        {1, 0.999f, 0.5f, 1, false, Color4B(254, 127, 255, 255)},
        {1, 1, 0.5f, 0.5f, false, Color4B(255, 127, 255, 127)},
        {1, 1, 0.5f, 0.5f, true, Color4B(127, 63, 127, 127)},
        {0.5f, 1, 1, 1, true, Color4B(127, 127, 127, 127)},
    };
    for (const auto& c : cases) {
        skeleton->r = skeleton->g = skeleton->b = 1;
        skeleton->a = c.skeletonA;
        slot->r = c.slotR;
        slot->g = c.slotG;
        slot->b = 1;
        slot->a = c.slotA;
        V3F_C4B_T2F_Quad quad;
        spRegionAttachment_updateQuad(attachment, slot, &quad, c.premultiplied);
        for (const V3F_C4B_T2F* corner : {&quad.bl, &quad.tl, &quad.tr, &quad.br}) {
            EXPECT_EQ(corner->colors.r, c.expected.r) << c.slotR;
            EXPECT_EQ(corner->colors.g, c.expected.g) << c.slotG;
            EXPECT_EQ(corner->colors.b, c.expected.b);
            EXPECT_EQ(corner->colors.a, c.expected.a);
        }
    }
}

TEST_F(SkeletonDrawTest, PixelsShowTheRegionUprightRotatedWithItsBoneAndTinted) {
    // "turned" is stored on its side in the page, so equal pixels for both names show that the
    // texture coordinates undo the atlas rotation.
    for (const char* region : {"quad", "turned"}) {
        SCOPED_TRACE(region);
        auto* node = load(pictureSkeleton(region));
        ASSERT_NE(node, nullptr);
        drawOn(node);
        EXPECT_TRUE(PixelNear(readPixel(6, 10), kWhitePixel));
        EXPECT_TRUE(PixelNear(readPixel(10, 10), kRedPixel));
        EXPECT_TRUE(PixelNear(readPixel(6, 6), kGreenPixel));
        EXPECT_TRUE(PixelNear(readPixel(10, 6), kBluePixel));
        EXPECT_TRUE(PixelNear(readPixel(2, 2), kClearPixel));

        // A quarter turn counter-clockwise: the top left quadrant goes to the bottom left.
        spSkeleton_findBone(node->getSkeleton(), "root")->rotation = 90;
        spSkeleton_updateWorldTransform(node->getSkeleton());
        drawOn(node);
        EXPECT_TRUE(PixelNear(readPixel(6, 6), kWhitePixel));
        EXPECT_TRUE(PixelNear(readPixel(6, 10), kRedPixel));
        EXPECT_TRUE(PixelNear(readPixel(10, 10), kBluePixel));
        EXPECT_TRUE(PixelNear(readPixel(10, 6), kGreenPixel));

        // Tint multiplies channel by channel: white becomes the tint, red keeps its full red
        // channel, and blue loses its only channel yet stays opaque. The bone is still turned, so
        // white is read at (6, 6).
        node->setColor(Color3B(255, 128, 0));
        drawOn(node);
        EXPECT_TRUE(PixelNear(readPixel(6, 6), Pixel{255, 128, 0, 255}));
        EXPECT_TRUE(PixelNear(readPixel(6, 10), kRedPixel));
        EXPECT_TRUE(PixelNear(readPixel(10, 10), Pixel{0, 0, 0, 255}));

        // Half opacity on the premultiplied page: colour and alpha are halved in the quad;
        // with the premultiplied-alpha flag the colour is scaled in the skeleton colour too.
        node->setColor(Color3B(255, 255, 255));
        node->setOpacity(128);
        drawOn(node);
        EXPECT_TRUE(PixelNear(readPixel(6, 6), Pixel{128, 128, 128, 128}));
        // Colour now takes the opacity twice, 255 x 128/255 x 128/255 = 64, while alpha takes it
        // once and stays 128.
        node->setPremultipliedAlpha(true);
        drawOn(node);
        EXPECT_TRUE(PixelNear(readPixel(6, 6), Pixel{64, 64, 64, 128}));
        EXPECT_TRUE(PixelNear(readPixel(6, 10), Pixel{64, 0, 0, 128}));
    }
}

// Opacity and tint fade the region on either kind of page: a page read from PNG has
// premultiplied colours and blends with ONE, one made from plain colours blends with its
// alpha.
TEST_F(SkeletonDrawTest, OpacityAndTintFadeARegionOfAPremultipliedPage) {
    auto* node = load(pictureSkeleton());
    ASSERT_NE(node, nullptr);
    // The values below need the flag off; with it on, white at half opacity would come out as 64
    // instead of 128.
    ASSERT_FALSE(node->isPremultipliedAlpha());
    expectFades(node,
                {{0, Color3B(255, 255, 255), kClearPixel, kClearPixel},
                 {128, Color3B(255, 255, 255), Pixel{128, 128, 128, 128}, Pixel{128, 0, 0, 128}},
                 {255, Color3B(255, 128, 0), Pixel{255, 128, 0, 255}, kRedPixel},
                 {128, Color3B(255, 128, 0), Pixel{128, 64, 0, 128}, Pixel{128, 0, 0, 128}},
                 {0, Color3B(255, 128, 0), kClearPixel, kClearPixel}});
}

TEST_F(SkeletonDrawTest, OpacityAndTintFadeARegionOfAPlainPage) {
    // The last argument keeps the colours plain. The image enters the texture cache under the
    // page's own path before the skeleton loads, so the atlas picks up this texture; loading first
    // would bring in the premultiplied PNG.
    Image* image = makeTestImage(16, 16, spinePagePixel, false);
    ASSERT_NE(image, nullptr);
    Texture2D* page = Director::getInstance()->getTextureCache()->addImage(image, dir.file("page.png"));
    image->release();
    ASSERT_NE(page, nullptr);
    // The fades rest on this: at opacity 128 white gives 255 x 128/255 = 128, but alpha gives 128
    // x 128/255 = 64. A premultiplied page would keep alpha at 128.
    ASSERT_FALSE(page->hasPremultipliedAlpha());
    // Blending with the source alpha: colour times alpha, and alpha times itself.
    expectFades(load(pictureSkeleton()),
                {{0, Color3B(255, 255, 255), kClearPixel, kClearPixel},
                 {128, Color3B(255, 255, 255), Pixel{128, 128, 128, 64}, Pixel{128, 0, 0, 64}},
                 {255, Color3B(255, 128, 0), Pixel{255, 128, 0, 255}, kRedPixel},
                 {128, Color3B(255, 128, 0), Pixel{128, 64, 0, 64}, Pixel{128, 0, 0, 64}}});
}

TEST_F(SkeletonDrawTest, TenSlotsOnOneFreshPageDrawFourThenSix) {
    auto* node = load(rowSkeleton(10, {"red"}));
    ASSERT_NE(node, nullptr);
    GLRecorder recorder;
    // The node's atlas for the page starts with room for 4 quads. The fifth slot finds it full, so
    // those 4 are drawn, the atlas grows to 8, and the remaining 6 go out at the end.
    drawOn(node);
    EXPECT_EQ(drawnQuads(recorder), (std::vector<int>{4, 6}));
    auto* attachment = reinterpret_cast<spRegionAttachment*>(node->getSkeleton()->slots[0]->attachment);
    TextureAtlas* atlas = node->getTextureAtlas(attachment);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCapacity(), 8);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    // Grown again on the next frame, then one draw for the whole skeleton.
    recorder.clear();
    drawOn(node);
    // Eight fit, the ninth forces a draw and growth to 16, and 2 are left. The third frame then
    // holds all 10.
    EXPECT_EQ(drawnQuads(recorder), (std::vector<int>{8, 2}));
    EXPECT_EQ(atlas->getCapacity(), 16);
    recorder.clear();
    drawOn(node);
    EXPECT_EQ(drawnQuads(recorder), (std::vector<int>{10}));
}

TEST_F(SkeletonDrawTest, APageChangeOrAnAdditiveSlotSplitsTheDraws) {
    writeFile(dir.file("two.atlas"), spineTwoPageAtlasText());
    const std::string twoPages = skeletonFile(rowSkeleton(4, {"red", "red", "green", "red"}), "two.json");
    auto* paged = spine::Skeleton::createWithFile(twoPages.c_str(), dir.file("two.atlas").c_str(), 1);
    ASSERT_NE(paged, nullptr);
    GLRecorder recorder;
    drawOn(paged);
    // Slots are drawn in order, not sorted by page: two reds share page.png, green needs
    // second.png, and the last red needs page.png again. Merging the red runs could change which
    // slot covers which.
    EXPECT_EQ(drawnQuads(recorder), (std::vector<int>{2, 1, 1}));

    auto* additive = load(rowSkeleton(3, {"red"}, {false, true, false}));
    ASSERT_NE(additive, nullptr);
    recorder.clear();
    drawOn(additive);
    EXPECT_EQ(drawnQuads(recorder), (std::vector<int>{1, 1, 1}));
    // Into additive: the node's source factor with GL_ONE.
    bool sawAdditive = false;
    // The page comes from PNG and is premultiplied, so the source factor is GL_ONE already, and
    // additive shows as GL_ONE twice.
    for (const GLCall& call : recorder.named("glBlendFunc"))
        sawAdditive = sawAdditive || (call.args[0] == GL_ONE && call.args[1] == GL_ONE);
    EXPECT_TRUE(sawAdditive);
}

TEST_F(SkeletonDrawTest, NodesOfTheSameFilesShareTheirDataButFillAtlasesOfTheirOwn) {
    const std::string file = skeletonFile(rowSkeleton(3, {"red"}));
    auto* first = spine::Skeleton::createWithFile(file.c_str(), atlasFile().c_str(), 1);
    auto* second = spine::Skeleton::createWithFile(file.c_str(), atlasFile().c_str(), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The setup data is one object for both nodes, while pose and position live in each node's own
    // skeleton, so moving the first must not move the second.
    EXPECT_EQ(first->getSkeleton()->data, second->getSkeleton()->data);
    EXPECT_NE(first->getSkeleton(), second->getSkeleton());
    auto* attachment = reinterpret_cast<spRegionAttachment*>(first->getSkeleton()->slots[0]->attachment);
    TextureAtlas* firstAtlas = first->getTextureAtlas(attachment);
    TextureAtlas* secondAtlas = second->getTextureAtlas(attachment);
    ASSERT_NE(firstAtlas, nullptr);
    ASSERT_NE(secondAtlas, nullptr);
    EXPECT_NE(firstAtlas, secondAtlas);
    EXPECT_EQ(firstAtlas->getTexture(), secondAtlas->getTexture());
    // Growing one node's atlas leaves the other's alone.
    GLRecorder recorder;
    drawOn(first);
    EXPECT_EQ(drawnQuads(recorder), (std::vector<int>{3}));
    EXPECT_EQ(secondAtlas->getCapacity(), 4);
    first->getSkeleton()->x = 5;
    EXPECT_FLOAT_EQ(second->getSkeleton()->x, 0);

    // Another scale, or the file written anew, loads anew.
    auto* scaled = spine::Skeleton::createWithFile(file.c_str(), atlasFile().c_str(), 2);
    ASSERT_NE(scaled, nullptr);
    // Scale is worked into positions and sizes while the file is read, so data read at 1 cannot
    // serve a node at 2.
    EXPECT_NE(scaled->getSkeleton()->data, first->getSkeleton()->data);
    skeletonFile(rowSkeleton(2, {"green"}));
    auto* rewritten = spine::Skeleton::createWithFile(file.c_str(), atlasFile().c_str(), 1);
    ASSERT_NE(rewritten, nullptr);
    EXPECT_NE(rewritten->getSkeleton()->data, first->getSkeleton()->data);
    EXPECT_EQ(rewritten->getSkeleton()->slotsCount, 2);
    // The first node still uses the data it was built from, so rewriting the file must not free or
    // change it.
    EXPECT_EQ(first->getSkeleton()->slotsCount, 3);
}

TEST_F(SkeletonDrawTest, DebugBonesShowTheFirstPointBlueAndTheOthersGreen) {
    const std::string text = spineSkeleton({spineBone("root", "", ",\"x\":4,\"y\":4"), spineBone("tip", "root", ",\"x\":8,\"y\":8")}, {});
    auto* node = load(text);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->getDebugBonesEnabled());
    // The skeleton has no slots, so any colour on the surface can only come from the debug
    // drawing.
    drawOn(node);
    EXPECT_TRUE(PixelNear(readPixel(4, 4), kClearPixel));
    node->setDebugBonesEnabled(true);
    drawOn(node);
    EXPECT_TRUE(PixelNear(readPixel(4, 4), kBluePixel, 8));
    EXPECT_TRUE(PixelNear(readPixel(12, 12), kGreenPixel, 8));
}

TEST_F(SkeletonDrawTest, DebugSlotsOutlineEachRegionInBlue) {
    auto* node = load(pictureSkeleton());
    ASSERT_NE(node, nullptr);
    // The picture itself draws nothing (black, transparent); corners on pixel centres.
    node->setColor(Color3B(0, 0, 0));
    node->setOpacity(0);
    // The region spans 4..12, so half a unit puts its edges at 4.5 and 12.5, the centres of pixels
    // 4 and 12. On whole numbers the lines would run between two pixels.
    node->getSkeleton()->x = 0.5f;
    node->getSkeleton()->y = 0.5f;
    node->setDebugSlotsEnabled(true);
    drawOn(node);
    // The outline is full blue on a black, transparent node, so debug lines take neither its tint
    // nor its opacity.
    EXPECT_TRUE(PixelNear(readPixel(4, 8), kBluePixel, 8));
    EXPECT_TRUE(PixelNear(readPixel(12, 8), kBluePixel, 8));
    EXPECT_TRUE(PixelNear(readPixel(8, 12), kBluePixel, 8));
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kClearPixel, 8));
}

TEST_F(SkeletonDrawTest, BoundingBoxCoversTheScaledRegionsFromTheNodePosition) {
    // All below and left of the origin: the maximum corner is the largest scaled corner.
    const std::string text = spineSkeleton(
        {spineBone("root", "")}, {spineSlot("a", "root", "a"), spineSlot("b", "root", "b")},
        "{\"default\":{\"a\":{\"a\":{\"name\":\"red\",\"x\":-6,\"y\":-4,\"width\":4,\"height\":4}},"
        "\"b\":{\"b\":{\"name\":\"red\",\"x\":-3,\"y\":-8,\"width\":2,\"height\":2}}}}");
    auto* node = load(text);
    ASSERT_NE(node, nullptr);
    node->setPosition(Vec2(100, 50));
    node->setScale(2);
    // Region a covers x -8..-4 and y -6..-2, region b x -4..-2 and y -9..-7, so left and top come
    // from a, right and bottom from b. A maximum started at 0 would never come down to -2 and
    // would put the right edge at 100 instead of 96.
    const Rect box = node->getBoundingBox();
    // x from -8 to -2, y from -9 to -2, doubled.
    EXPECT_FLOAT_EQ(box.origin.x, 100 - 16);
    EXPECT_FLOAT_EQ(box.origin.y, 50 - 18);
    EXPECT_FLOAT_EQ(box.origin.x + box.size.width, 100 - 4);
    EXPECT_FLOAT_EQ(box.origin.y + box.size.height, 50 - 4);
}

TEST_F(SkeletonDrawTest, BoundingBoxWithoutRegionsIsEmptyAtThePosition) {
    auto* node = load(spineSkeleton({spineBone("root", "")}, {spineSlot("a", "root", "")}));
    ASSERT_NE(node, nullptr);
    node->setPosition(Vec2(3, 4));
    // With no corners to compare, the start values of a minimum and maximum search must not show
    // through in the result.
    const Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 3);
    EXPECT_FLOAT_EQ(box.origin.y, 4);
    EXPECT_FLOAT_EQ(box.size.width, 0);
    EXPECT_FLOAT_EQ(box.size.height, 0);
}

TEST_F(SkeletonDrawTest, ScaleZeroLoadsAtOneOverTheContentScaleFactor) {
    Director::getInstance()->setContentScaleFactor(2);
    const std::string file = skeletonFile(pictureSkeleton());
    auto* halved = spine::Skeleton::createWithFile(file.c_str(), atlasFile().c_str(), 0);
    auto* plain = spine::Skeleton::createWithFile(file.c_str(), atlasFile().c_str(), 1);
    // The factor belongs to the shared Director, so it is put back before the first ASSERT; a
    // failing ASSERT leaves the test at once and would carry the 2 into later tests.
    Director::getInstance()->setContentScaleFactor(1);
    ASSERT_NE(halved, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(halved->getSkeleton()->root->data->x, 4);
    EXPECT_FLOAT_EQ(plain->getSkeleton()->root->data->x, 8);
}

TEST_F(SkeletonDrawTest, FilesThatFailGiveNoNodeAndABuiltNodeDoesNothing) {
    const std::string good = skeletonFile(pictureSkeleton());
    const std::string bad = skeletonFile("{\"bones\":[{\"name\":1}]}", "bad.json");
    SpineLogCapture log;
    EXPECT_EQ(spine::SkeletonAnimation::createWithFile(good.c_str(), dir.file("none.atlas").c_str()), nullptr);
    EXPECT_EQ(spine::SkeletonAnimation::createWithFile(dir.file("none.json").c_str(), atlasFile().c_str()), nullptr);
    EXPECT_EQ(spine::Skeleton::createWithFile(bad.c_str(), atlasFile().c_str()), nullptr);
    EXPECT_TRUE(log.saw("none.atlas"));
    EXPECT_TRUE(log.saw("none.json"));

    // createWithFile gives null for these files, so the constructor is called directly to get a
    // node that failed to load. Each call below then has to cope with a null skeleton and report
    // failure or do nothing.
    auto* node = new spine::SkeletonAnimation(bad.c_str(), atlasFile().c_str(), 1);
    node->autorelease();
    EXPECT_FALSE(node->isLoaded());
    EXPECT_EQ(node->getSkeleton(), nullptr);
    node->update(0.5f);
    EXPECT_EQ(node->setAnimation(0, "walk", true), nullptr);
    EXPECT_FALSE(node->setSkin("default"));
    GLRecorder recorder;
    drawOn(node);
    EXPECT_EQ(recorder.count("glDrawElements"), 0u);
    EXPECT_FLOAT_EQ(node->getBoundingBox().size.width, 0);
}

TEST_F(SkeletonDrawTest, SlotsOnAPageWithoutImageOrWithoutBoneAreSkipped) {
    // lost.png is never written, so the first page has no texture while the second is usable. Slot
    // a is 16 x 16 around (8, 8) and would cover the whole surface if drawn; the clear pixel at
    // (1, 1) shows that it is not.
    writeFile(dir.file("lost.atlas"), spinePageHeader("lost.png") + spineRegion("red", 0, 0, 4, 4) + "\n" +
                                          spinePageHeader("page.png") + spineRegion("quad", 0, 8, 8, 8));
    const std::string file = skeletonFile(
        spineSkeleton({spineBone("root", "", ",\"x\":8,\"y\":8")}, {spineSlot("a", "root", "a"), spineSlot("b", "root", "b")},
                      "{\"default\":{\"a\":{\"a\":{\"name\":\"red\",\"width\":16,\"height\":16}},"
                      "\"b\":{\"b\":{\"name\":\"quad\",\"width\":8,\"height\":8}}}}"));
    auto* node = spine::Skeleton::createWithFile(file.c_str(), dir.file("lost.atlas").c_str(), 1);
    ASSERT_NE(node, nullptr);
    auto* lost = reinterpret_cast<spRegionAttachment*>(node->getSkeleton()->slots[0]->attachment);
    EXPECT_EQ(node->getTextureAtlas(lost), nullptr);
    GLRecorder recorder;
    drawOn(node);
    EXPECT_EQ(drawnQuads(recorder), (std::vector<int>{1}));
    EXPECT_TRUE(PixelNear(readPixel(6, 10), kWhitePixel));
    EXPECT_TRUE(PixelNear(readPixel(1, 1), kClearPixel));

    // Without its bone slot b is passed over as well, and slot a still has no texture, so nothing
    // is left to draw.
    node->getSkeleton()->slots[1]->bone = nullptr;
    recorder.clear();
    drawOn(node);
    // Measuring needs a bone but no texture, so slot a still counts with its full width of 16.
    EXPECT_EQ(recorder.count("glDrawElements"), 0u);
    // Only the first slot's region is measured.
    EXPECT_FLOAT_EQ(node->getBoundingBox().size.width, 16);
}

}  // namespace
}  // namespace stage::test
