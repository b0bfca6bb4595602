/*
 * Builds nine-slice sprites from a small picture made in code and compares the parts' texture
 * rectangles, positions, scales, colours and pixels read back with values worked out by hand. A
 * test usually makes a frame from the picture, creates or changes a sprite, and looks up its
 * children by their sorted index. Layout is lazy, so positions and scales mean something only
 * after drawFrame has visited the sprite, whereas texture rectangles can be checked straight after
 * a rebuild. A rebuild replaces the children, so part pointers have to be fetched again after one.
 * The pixel test draws into an offscreen target whose projection maps one point to one pixel.
 */
#include "stage/extension/Scale9Sprite.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "scene/SpriteTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

namespace stage::test {
namespace {

using extension::Scale9Sprite;

// The image the tests cut: 90 x 60, nine regions of 30 x 20 in distinct colours, a white
// column at x = 10 in the top-left region and a white row at y = 50 in the bottom-right
// region (y downwards), so that a corner drawn at any other scale or place shows.
constexpr int kW = 90;
constexpr int kH = 60;
// Indexed by row and then column, with row 0 at the top of the image.
const Color4B kRegion[3][3] = {
    {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
    {{255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}},
    {{128, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 128, 255}},
};
// Gives the colour at an image position, for x from 0 to 89 and y from 0 to 59; anything outside
// would index past kRegion. Integer division picks the region: (65, 45) gives row 2, column 2,
// while (65, 50) is on the white row and returns before the lookup.
Color4B upright(int x, int y) {
    if ((x == 10 && y < 20) || (y == 50 && x >= 60)) return Color4B(255, 255, 255, 255);
    return kRegion[y / 20][x / 30];
}
Pixel pixel(const Color4B& c) { return Pixel{c.r, c.g, c.b, c.a}; }

// Names for the children of a nine-slice sprite once sorted: z 0 (centre, then the batch
// node that arrived last), z 1 edges, z 2 corners, each in the order they were added.
struct Parts {
    // These pointers own nothing. They go stale once a rebuild removes the children, unless the
    // test has retained the part.
    Sprite* centre;
    Node* batch;
    Sprite* top;
    Sprite* bottom;
    Sprite* left;
    Sprite* right;
    Sprite* topLeft;
    Sprite* topRight;
    Sprite* bottomLeft;
    Sprite* bottomRight;
};

// Finds the parts purely by position in the child list, so it must sort first: the batch node is
// added last but has z 0, which moves it to index 1, ahead of the edges. Sorting does not lay the
// parts out.
Parts partsOf(Scale9Sprite* sprite) {
    sprite->sortAllChildren();
    const auto& c = sprite->getChildren();
    EXPECT_EQ(c.size(), 10u);
    // The expectation above records a failure but does not stop, so this return keeps the indexing
    // below in range. The caller then gets null pointers, which is why several tests assert on
    // centre first.
    if (c.size() != 10) return Parts{};
    // A child of another type becomes null here instead of being read as a sprite.
    auto s = [&](size_t i) { return dynamic_cast<Sprite*>(c.at(i)); };
    return Parts{s(0), c.at(1), s(2), s(3), s(4), s(5), s(6), s(7), s(8), s(9)};
}

::testing::AssertionResult RectNear(const Rect& actual, const Rect& expected) {
    const float a[] = {actual.origin.x, actual.origin.y, actual.size.width, actual.size.height};
    const float e[] = {expected.origin.x, expected.origin.y, expected.size.width, expected.size.height};
    for (int i = 0; i < 4; ++i) {
        // Written as a negated "less than" so that a NaN, for which every comparison is false,
        // counts as a mismatch.
        if (!(std::fabs(a[i] - e[i]) < 1e-3f)) {
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3]
                                                 << ") is not (" << e[0] << ", " << e[1] << ", " << e[2] << ", "
                                                 << e[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// A colour framebuffer of its own, bound while the object lives, with the director's
// projection and window covering it one point per pixel.
class OffscreenTarget {
public:
    // Creates the target, then points the director and renderer links at its size. The order
    // matters for s_size, which has to be set before any of the link functions is called.
    OffscreenTarget(int width, int height) {
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        // The null pointer allocates storage without filling it, so the contents are undefined
        // until something is drawn or cleared.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
        // Kept as a flag because a fatal gtest assertion cannot be used in a constructor; the test
        // asserts on it after construction.
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, width, height);
        // The calls above bind the texture directly through GL, behind the state cache, so the
        // cache must forget what it believed to be bound.
        GL::invalidateStateCache();
        DirectorLink link;
        s_size = Size(float(width), float(height));
        // Maps x from 0 to the width and y from 0 to the height, y upwards, onto the viewport.
        // With the content scale fixed at 1, a probe can use the sprite's own coordinates as pixel
        // coordinates.
        link.projectionMatrix = [] {
            Mat4 ortho;
            Mat4::createOrthographicOffCenter(0, s_size.width, 0, s_size.height, -1024, 1024, &ortho);
            return ortho;
        };
        link.contentScaleFactor = [] { return 1.0f; };
        setDirectorLink(link);
        // Sprites cull themselves against the window: the window is the target.
        RendererServices services;
        services.renderer = [] { return Director::getInstance()->getRenderer(); };
        services.textureCache = [] { return Director::getInstance()->getTextureCache(); };
        services.scheduler = [] { return Director::getInstance()->getScheduler(); };
        services.winSize = [] { return s_size; };
        setRendererServices(services);
    }
    // Goes back to the default framebuffer and the test window's viewport, so later drawing does
    // not land in the deleted target. Deleting a bound texture also resets its GL binding to 0, so
    // the cache has to be invalidated again here.
    ~OffscreenTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteTextures(1, &_texture);
        glViewport(0, 0, GLTest::kWidth, GLTest::kHeight);
        GL::invalidateStateCache();
    }
    bool complete = false;

private:
    // Shared by all targets: a second one alive at the same time would change the size the first
    // one's links report.
    static inline Size s_size;  // the projection link is a plain function

    GLuint _texture = 0;
    GLuint _framebuffer = 0;
};

// Adds two sources for the same picture, one upright and one stored turned, so a test can expect
// the same result from both.
class Scale9SpriteTest : public SpriteGLTest {
protected:
    // The test image as a texture, nearest sampling.
    Texture2D* image() {
        Texture2D* made = texture(kW, kH, upright);
        // Linear filtering would blend neighbouring regions at the seams and smear the one-pixel
        // white lines, and the pixel probes right beside them would no longer read pure colours.
        made->setAliasTexParameters();
        return made;
    }
    // The test image stored a quarter turn clockwise at (5, 7) of a larger texture, and
    // the frame that describes it.
    SpriteFrame* rotatedFrame() {
        // Both offsets are compile-time constants, so the lambda below can use them without
        // capturing them. They differ from each other, so swapping x and y in a cut gives a wrong
        // rectangle.
        const int ox = 5;
        const int oy = 7;
        Texture2D* sheet = texture(kH + 10, kW + 10, [](int x, int y) {
            const int sx = x - ox;
            const int sy = y - oy;
            // The margin is a grey that the picture does not contain, so a cut that strays outside
            // the stored region is visible.
            if (sx < 0 || sy < 0 || sx >= kH || sy >= kW) return Color4B(40, 40, 40, 255);
            // Reads the upright picture through the inverse turn. Sheet pixel (64, 7) gives sx =
            // 59 and sy = 0, hence upright(0, 0): the image's top-left corner sits at the top
            // right of the stored region.
            return upright(sy, kH - 1 - sx);
        });
        sheet->setAliasTexParameters();
        // The rectangle's size is given upright, 90 x 60, although the region covers 60 x 90 in
        // the sheet; the true flag says that it is turned. A zero offset and an equal original
        // size mean that no border was trimmed.
        return SpriteFrame::createWithTexture(sheet, Rect(ox, oy, kW, kH), true, Vec2::ZERO, Size(kW, kH));
    }
};

TEST_F(Scale9SpriteTest, AFrameCutsIntoThirdsWithTheirZOrdersAndAddOrder) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getChildrenCount(), 0);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));

    sprite->setSpriteFrame(SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(kW, kH)));
    EXPECT_TRUE(sprite->getOriginalSize().equals(Size(kW, kH)));
    EXPECT_TRUE(sprite->getPreferredSize().equals(Size(kW, kH)));
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect::ZERO));

    const Parts p = partsOf(sprite);
    ASSERT_NE(p.centre, nullptr);
    EXPECT_NE(dynamic_cast<SpriteBatchNode*>(p.batch), nullptr);
    EXPECT_EQ(p.batch->getChildrenCount(), 0);
    struct Expect {
        Sprite* part;
        Rect rect;  // y downwards in the image
        int z;
    };
    // Rows are listed in the order the parts are added, because the loop below also checks that
    // the arrival numbers rise from row to row.
    const Expect expected[] = {
        {p.centre, Rect(30, 20, 30, 20), 0},     {p.top, Rect(30, 0, 30, 20), 1},
        {p.bottom, Rect(30, 40, 30, 20), 1},     {p.left, Rect(0, 20, 30, 20), 1},
        {p.right, Rect(60, 20, 30, 20), 1},      {p.topLeft, Rect(0, 0, 30, 20), 2},
        {p.topRight, Rect(60, 0, 30, 20), 2},    {p.bottomLeft, Rect(0, 40, 30, 20), 2},
        {p.bottomRight, Rect(60, 40, 30, 20), 2},
    };
    // Starts below zero so that an arrival number of 0 passes for the first part.
    int lastArrival = -1;
    for (const Expect& e : expected) {
        ASSERT_NE(e.part, nullptr);
        EXPECT_TRUE(RectNear(e.part->getTextureRect(), e.rect));
        EXPECT_FALSE(e.part->isTextureRectRotated());
        EXPECT_EQ(e.part->getLocalZOrder(), e.z);
        // Added in the order centre, top, bottom, left, right, then the corners.
        EXPECT_GT(e.part->getOrderOfArrival(), lastArrival);
        lastArrival = e.part->getOrderOfArrival();
    }
    // Arriving after the centre at the same z is what puts the batch node at index 1, where
    // partsOf looks for it.
    EXPECT_GT(p.batch->getOrderOfArrival(), lastArrival);
}

// The nine parts' boxes in the nine-slice sprite's space after the lazy layout.
TEST_F(Scale9SpriteTest, LayoutPlacesAndScalesTheParts) {
    // Boxes are y upwards, unlike the insets, which are y downwards in the image: at height 80 the
    // top row of 20 starts at y = 60.
    struct Case {
        const char* name;
        Rect insets;
        Size size;
        // centre, top, bottom, left, right, top-left, top-right, bottom-left, bottom-right
        Rect boxes[9];
        // Expected scale of the centre: the size left between the fixed caps, divided by the
        // centre's size in the image. For the insets case that is (120 - 10 - 30) / 50 = 1.6
        // across and (80 - 5 - 15) / 40 = 1.5 down.
        float sx;
        float sy;
    };
    const Case cases[] = {
        {"thirds at 120 x 80",
         Rect::ZERO,
         Size(120, 80),
         {Rect(30, 20, 60, 40), Rect(30, 60, 60, 20), Rect(30, 0, 60, 20), Rect(0, 20, 30, 40), Rect(90, 20, 30, 40),
          Rect(0, 60, 30, 20), Rect(90, 60, 30, 20), Rect(0, 0, 30, 20), Rect(90, 0, 30, 20)},
         2,
         2},
        {"thirds at the original size",
         Rect::ZERO,
         Size(90, 60),
         {Rect(30, 20, 30, 20), Rect(30, 40, 30, 20), Rect(30, 0, 30, 20), Rect(0, 20, 30, 20), Rect(60, 20, 30, 20),
          Rect(0, 40, 30, 20), Rect(60, 40, 30, 20), Rect(0, 0, 30, 20), Rect(60, 0, 30, 20)},
         1,
         1},
        // L 10, T 5, centre 50 x 40, so R 30 and B 15.
        {"insets at 120 x 80",
         Rect(10, 5, 50, 40),
         Size(120, 80),
         {Rect(10, 15, 80, 60), Rect(10, 75, 80, 5), Rect(10, 0, 80, 15), Rect(0, 15, 10, 60), Rect(90, 15, 30, 60),
          Rect(0, 75, 10, 5), Rect(90, 75, 30, 5), Rect(0, 0, 10, 15), Rect(90, 0, 30, 15)},
         1.6f,
         1.5f},
        // Smaller than the caps: the scales are not clamped, every part folds onto the
        // bottom-left corner's box.
        {"smaller than the caps",
         Rect::ZERO,
         Size(30, 20),
         {Rect(0, 0, 30, 20), Rect(0, 0, 30, 20), Rect(0, 0, 30, 20), Rect(0, 0, 30, 20), Rect(0, 0, 30, 20),
          Rect(0, 0, 30, 20), Rect(0, 0, 30, 20), Rect(0, 0, 30, 20), Rect(0, 0, 30, 20)},
         -1,
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)), c.insets);
        ASSERT_NE(sprite, nullptr);
        sprite->setPreferredSize(c.size);
        EXPECT_TRUE(sprite->getPreferredSize().equals(c.size));
        EXPECT_TRUE(sprite->getContentSize().equals(c.size));
        const Parts p = partsOf(sprite);
        ASSERT_NE(p.centre, nullptr);
        // Nothing is laid out before the sprite is visited.
        EXPECT_EQ(p.topRight->getPosition(), Vec2::ZERO);
        // Drawing visits the sprite, and that is what runs the layout.
        drawFrame(sprite);

        // Must list the parts in the same order as Case::boxes, since both are read with the same
        // index.
        Sprite* order[] = {p.centre, p.top, p.bottom, p.left, p.right, p.topLeft, p.topRight, p.bottomLeft,
                           p.bottomRight};
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            // With the anchor at zero, a part's position is its bottom-left corner, which the
            // layout numbers rely on.
            EXPECT_EQ(order[i]->getAnchorPoint(), Vec2::ZERO);
            EXPECT_TRUE(RectNear(order[i]->getBoundingBox(), c.boxes[i]));
        }
        EXPECT_FLOAT_EQ(p.centre->getScaleX(), c.sx);
        EXPECT_FLOAT_EQ(p.centre->getScaleY(), c.sy);
        EXPECT_FLOAT_EQ(p.top->getScaleX(), c.sx);
        EXPECT_FLOAT_EQ(p.bottom->getScaleX(), c.sx);
        EXPECT_FLOAT_EQ(p.left->getScaleY(), c.sy);
        EXPECT_FLOAT_EQ(p.right->getScaleY(), c.sy);
        // Corners keep scale 1 on both axes, and an edge keeps it across its thickness.
        EXPECT_FLOAT_EQ(p.topLeft->getScaleX(), 1);
        EXPECT_FLOAT_EQ(p.left->getScaleX(), 1);
        EXPECT_FLOAT_EQ(p.top->getScaleY(), 1);
    }
}

TEST_F(Scale9SpriteTest, LayoutWaitsForTheNextVisitAfterASizeChange) {
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)));
    ASSERT_NE(sprite, nullptr);
    drawFrame(sprite);
    Parts p = partsOf(sprite);
    // The top-right corner sits at the size less the cap: 90 - 30 and 60 - 20.
    EXPECT_EQ(p.topRight->getPosition(), Vec2(60, 40));
    // Changes the size without replacing the parts, so p stays usable. The old position must hold
    // until the next draw moves the corner to 120 - 30 and 80 - 20.
    sprite->setContentSize(Size(120, 80));
    EXPECT_EQ(p.topRight->getPosition(), Vec2(60, 40));
    drawFrame(sprite);
    EXPECT_EQ(p.topRight->getPosition(), Vec2(90, 60));
}

// The image drawn at 120 x 80, read back: the corners keep their pixels, the edges and
// the centre stretch. A rotated frame gives the same picture.
TEST_F(Scale9SpriteTest, PixelsShowFixedCornersAndStretchedMiddles) {
    struct Case {
        const char* name;
        bool rotated;
    };
    for (const Case& c : {Case{"upright", false}, Case{"rotated", true}}) {
        SCOPED_TRACE(c.name);
        SpriteFrame* frame = c.rotated ? rotatedFrame() : SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH));
        Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        sprite->setPreferredSize(Size(120, 80));
        // The anchor is the middle, so this position makes the sprite cover the target exactly,
        // from (0, 0) to (120, 80).
        sprite->setPosition(Vec2(60, 40));

        // Lives for one pass of the loop, so the second picture is drawn into a fresh target and
        // cannot pass on pixels left by the first. It must exist before drawFrame and until the
        // last readPixel.
        OffscreenTarget target(120, 80);
        ASSERT_TRUE(target.complete);
        drawFrame(sprite);

        struct Probe {
            int x, y;  // window pixels, y upwards
            Color4B color;
        };
        const Color4B white(255, 255, 255, 255);
        // Probes sit on both sides of the seams at x = 30 and 90 and y = 20 and 60. Window y runs
        // opposite to image y: the bottom corners show image rows 40 to 59 at y = 19 down to 0, so
        // white row 50 appears at y = 9.
        const Probe probes[] = {
            // Top-left corner at its own size: the white column stays at x = 10.
            {0, 79, kRegion[0][0]},   {9, 70, kRegion[0][0]},   {10, 70, white},           {11, 70, kRegion[0][0]},
            {29, 60, kRegion[0][0]},  {30, 79, kRegion[0][1]},  {89, 60, kRegion[0][1]},   {90, 79, kRegion[0][2]},
            {119, 60, kRegion[0][2]}, {29, 59, kRegion[1][0]},  {0, 20, kRegion[1][0]},    {30, 59, kRegion[1][1]},
            {60, 40, kRegion[1][1]},  {89, 20, kRegion[1][1]},  {90, 59, kRegion[1][2]},   {119, 20, kRegion[1][2]},
            {0, 19, kRegion[2][0]},   {29, 0, kRegion[2][0]},   {30, 19, kRegion[2][1]},   {89, 0, kRegion[2][1]},
            // Bottom-right corner: the white row stays 10 rows below the corner's top.
            {90, 19, kRegion[2][2]},  {100, 10, kRegion[2][2]}, {100, 9, white},           {100, 8, kRegion[2][2]},
            {119, 0, kRegion[2][2]},
        };
        for (const Probe& probe : probes) {
            SCOPED_TRACE(testing::Message() << "pixel " << probe.x << ", " << probe.y);
            EXPECT_TRUE(PixelNear(readPixel(probe.x, probe.y), pixel(probe.color)));
        }
    }
}

TEST_F(Scale9SpriteTest, ARotatedFrameIsCutTurnedAndItsResizableCopyIsNot) {
    SpriteFrame* frame = rotatedFrame();
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame, Rect(10, 5, 50, 40));
    ASSERT_NE(sprite, nullptr);
    const Parts p = partsOf(sprite);
    ASSERT_NE(p.centre, nullptr);
    // Origins in the texture (the region at (5, 7), H = 60 wide there); sizes upright.
    struct Expect {
        Sprite* part;
        Rect rect;
    };
    // A part at upright (x, y) with size w x h starts in the sheet at (5 + 60 - (y + h), 7 + x).
    // The centre has y = 5, h = 40 and x = 10, which gives (20, 17).
    const Expect expected[] = {
        {p.topLeft, Rect(5 + 60 - 5, 7, 10, 5)},       {p.top, Rect(5 + 60 - 5, 7 + 10, 50, 5)},
        {p.topRight, Rect(5 + 60 - 5, 7 + 60, 30, 5)}, {p.left, Rect(5 + 60 - 45, 7, 10, 40)},
        {p.centre, Rect(5 + 60 - 45, 7 + 10, 50, 40)}, {p.bottomRight, Rect(5, 7 + 60, 30, 15)},
    };
    for (const Expect& e : expected) {
        EXPECT_TRUE(e.part->isTextureRectRotated());
        EXPECT_TRUE(RectNear(e.part->getTextureRect(), e.rect));
    }

    // Cuts the same region as if it were upright: the new parts are offset from (5, 7) without the
    // turn, so the centre is expected at (35, 27).
    Scale9Sprite* copy = sprite->resizableSpriteWithCapInsets(Rect(30, 20, 30, 20));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getOriginalSize().equals(Size(kW, kH)));
    // The copy shares the batch node, which stays the first sprite's child.
    EXPECT_EQ(copy->getChildrenCount(), 9);
    EXPECT_EQ(sprite->getChildrenCount(), 10);
    for (Node* child : copy->getChildren()) {
        auto* part = dynamic_cast<Sprite*>(child);
        ASSERT_NE(part, nullptr);
        EXPECT_FALSE(part->isTextureRectRotated());
    }
    // Read without sorting, so index 0 is the first part added, the centre.
    Sprite* copyCentre = dynamic_cast<Sprite*>(copy->getChildren().at(0));
    EXPECT_TRUE(RectNear(copyCentre->getTextureRect(), Rect(5 + 30, 7 + 20, 30, 20)));

    // Either can go first.
    copy->retain();
    // With both retained, clearing the pool drops its references and leaves these. Releasing the
    // first sprite then lets it go while the copy is still in use, so the copy must draw without
    // the sprite that had the shared batch node as its child.
    sprite->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    sprite->release();
    drawFrame(copy);
    copy->release();
}

TEST_F(Scale9SpriteTest, CapInsetsAndTheFourInsetSetters) {
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)));
    ASSERT_NE(sprite, nullptr);
    // Differs from the image's size, so a rebuild that resets the content size is noticed.
    sprite->setContentSize(Size(200, 100));

    // setCapInsets keeps the content size; the preferred size goes back to the image's.
    sprite->setCapInsets(Rect(10, 5, 50, 40));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(200, 100)));
    EXPECT_TRUE(sprite->getPreferredSize().equals(Size(kW, kH)));
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(10, 5, 50, 40)));
    EXPECT_TRUE(RectNear(partsOf(sprite).centre->getTextureRect(), Rect(10, 5, 50, 40)));

    // One call of a single-inset setter and the state expected after it. Steps build on each
    // other, so their order cannot be changed without working out the rectangles again.
    struct Step {
        void (Scale9Sprite::*set)(float);
        float value;
        Rect insets;   // what getCapInsets gives afterwards
        Rect centre;   // the centre part's rectangle
    };
    // The rectangle is what the four insets leave of 90 x 60. After left 12, top 4, right 8 and
    // bottom 6 it is 90 - 12 - 8 = 70 wide and 60 - 4 - 6 = 50 high. The first step already drops
    // the rectangle set by setCapInsets above: only left counts, and the other three are 0.
    const Step steps[] = {
        {&Scale9Sprite::setInsetLeft, 12, Rect(12, 0, 78, 60), Rect(12, 0, 78, 60)},
        {&Scale9Sprite::setInsetTop, 4, Rect(12, 4, 78, 56), Rect(12, 4, 78, 56)},
        {&Scale9Sprite::setInsetRight, 8, Rect(12, 4, 70, 56), Rect(12, 4, 70, 56)},
        {&Scale9Sprite::setInsetBottom, 6, Rect(12, 4, 70, 50), Rect(12, 4, 70, 50)},
        {&Scale9Sprite::setInsetLeft, 0, Rect(0, 4, 82, 50), Rect(0, 4, 82, 50)},
        {&Scale9Sprite::setInsetTop, 0, Rect(0, 0, 82, 54), Rect(0, 0, 82, 54)},
        {&Scale9Sprite::setInsetRight, 0, Rect(0, 0, 90, 54), Rect(0, 0, 90, 54)},
        // All four 0 again: equal thirds.
        {&Scale9Sprite::setInsetBottom, 0, Rect::ZERO, Rect(30, 20, 30, 20)},
    };
    for (const Step& step : steps) {
        (sprite->*step.set)(step.value);
        EXPECT_TRUE(RectNear(sprite->getCapInsets(), step.insets));
        EXPECT_TRUE(RectNear(partsOf(sprite).centre->getTextureRect(), step.centre));
        EXPECT_TRUE(sprite->getContentSize().equals(Size(200, 100)));
    }
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 0);

    // A new frame resets the single insets and the size.
    sprite->setInsetLeft(7);
    // A frame of another size shows that the thirds are worked out afresh: 60 x 30 gives a centre
    // of 20 x 10 at (20, 10).
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(image(), Rect(0, 0, 60, 30)));
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 0);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(60, 30)));
    EXPECT_TRUE(RectNear(partsOf(sprite).centre->getTextureRect(), Rect(20, 10, 20, 10)));
}

TEST_F(Scale9SpriteTest, EveryRebuildReplacesAllChildren) {
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)));
    ASSERT_NE(sprite, nullptr);
    Sprite* oldCentre = partsOf(sprite).centre;
    // Keeps the old part alive after the rebuild removes it, so that its parent can still be read
    // below.
    oldCentre->retain();
    Node* extra = Node::create();
    extra->retain();
    // A child added from outside is not spared: a rebuild removes it together with the parts.
    sprite->addChild(extra);
    sprite->setCapInsets(Rect(1, 1, 80, 50));
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(oldCentre->getParent(), nullptr);
    EXPECT_EQ(sprite->getChildrenCount(), 10);
    extra->release();
    oldCentre->release();
}

TEST_F(Scale9SpriteTest, ColourAndOpacityReachThePartsAndSurviveLaterRebuilds) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_NE(sprite, nullptr);
    // Without an image the colour operations do nothing.
    sprite->setColor(Color3B(10, 20, 30));
    sprite->setOpacity(100);
    sprite->setOpacityModifyRGB(true);
    // The values set above were dropped, not stored for later, so the getters still give the
    // defaults.
    EXPECT_EQ(sprite->getColor(), Color3B::WHITE);
    EXPECT_EQ(sprite->getOpacity(), 255);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());

    sprite->setSpriteFrame(SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)));
    sprite->setColor(Color3B(200, 100, 50));
    sprite->setOpacity(128);
    sprite->setOpacityModifyRGB(true);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    // Covers the batch node too, not just the nine sprites.
    for (Node* child : sprite->getChildren()) {
        EXPECT_EQ(child->getDisplayedColor(), Color3B(200, 100, 50));
        EXPECT_EQ(child->getDisplayedOpacity(), 128);
    }

    // A later rebuild gives new parts the same colour and opacity.
    sprite->setCapInsets(Rect(10, 10, 20, 20));
    EXPECT_EQ(sprite->getColor(), Color3B(200, 100, 50));
    EXPECT_EQ(sprite->getOpacity(), 128);
    for (Node* child : sprite->getChildren()) {
        EXPECT_EQ(child->getDisplayedColor(), Color3B(200, 100, 50));
        EXPECT_EQ(child->getDisplayedOpacity(), 128);
    }

    // A parent's colour reaches the parts through the nine-slice sprite.
    Node* parent = Node::create();
    // Without cascading, the parent's colour would stop at the parent and the parts would keep
    // their own.
    parent->setCascadeColorEnabled(true);
    parent->addChild(sprite);
    parent->setColor(Color3B(128, 128, 128));
    // Colours multiply per channel over 255 and the fraction is dropped: 200 * 128 / 255 is 100.4,
    // so 100, and likewise 50 and 25.
    EXPECT_EQ(partsOf(sprite).centre->getDisplayedColor(), Color3B(100, 50, 25));
}

TEST_F(Scale9SpriteTest, ImagesFromFilesAndFrameNames) {
    TempDir dir;
    const std::string path = dir.file("panel.png");
    // Opaque white RGBA, four bytes a pixel; only the image's size matters to this test.
    std::vector<unsigned char> pixels(30 * 12 * 4, 0xff);
    auto* png = new Image();
    ASSERT_TRUE(png->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 30, 12, 8));
    ASSERT_TRUE(png->saveToFile(path, false));
    png->release();

    Scale9Sprite* whole = Scale9Sprite::create(path);
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->getContentSize().equals(Size(30, 12)));
    // No insets were given, so the cut is in thirds of 30 x 12.
    EXPECT_TRUE(RectNear(partsOf(whole).centre->getTextureRect(), Rect(10, 4, 10, 4)));

    // The insets are relative to the given rectangle, not to the file: the top-left part starts at
    // the rectangle's origin (3, 0) and is 2 x 2.
    Scale9Sprite* part = Scale9Sprite::create(path, Rect(3, 0, 24, 12), Rect(2, 2, 20, 8));
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(RectNear(partsOf(part).topLeft->getTextureRect(), Rect(3, 0, 2, 2)));
    Scale9Sprite* insetsFirst = Scale9Sprite::create(Rect(2, 2, 20, 8), path);
    ASSERT_NE(insetsFirst, nullptr);
    // Here the insets apply to the whole image, which leaves 30 - 2 - 20 = 8 on the right and 12 -
    // 2 - 8 = 2 at the bottom.
    EXPECT_TRUE(RectNear(partsOf(insetsFirst).bottomRight->getTextureRect(), Rect(22, 10, 8, 2)));

    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)),
                                                    "panel9");
    Scale9Sprite* named = Scale9Sprite::createWithSpriteFrameName("panel9");
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->getContentSize().equals(Size(kW, kH)));
    Scale9Sprite* empty = Scale9Sprite::create();
    // An empty sprite can be filled later through init, and it ends with the same ten children as
    // a created one.
    EXPECT_TRUE(empty->initWithSpriteFrameName("panel9", Rect(1, 1, 1, 1)));
    EXPECT_EQ(empty->getChildrenCount(), 10);
    // The frame cache is shared by the process, so the name is removed to keep it from other
    // tests.
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("panel9");
}

// Images that do not load, frames that do not exist, insets that do not fit: the sprite
// is refused or left as it was, and whatever it shows has parts inside the image.
TEST_F(Scale9SpriteTest, BadImagesAreRefusedOrChangeNothing) {
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame", Rect(1, 1, 1, 1)), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrame(nullptr), nullptr);

    // A file that does not load gives an empty nine-slice sprite.
    Scale9Sprite* missing = Scale9Sprite::create("no/such/image.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getChildrenCount(), 0);
    missing->setContentSize(Size(50, 50));
    missing->setCapInsets(Rect(1, 2, 3, 4));
    missing->setInsetLeft(3);
    drawFrame(missing);
    EXPECT_TRUE(missing->getContentSize().equals(Size(50, 50)));

    // A loaded sprite keeps its parts when a later image fails.
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)));
    ASSERT_NE(sprite, nullptr);
    Sprite* centre = partsOf(sprite).centre;
    // The two calls report failure differently: a file that does not load still returns true, an
    // unknown frame name returns false. Neither touches the existing parts, which the pointer
    // comparison below confirms.
    EXPECT_TRUE(sprite->initWithFile("no/such/image.png"));
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no such frame"));
    sprite->setSpriteFrame(nullptr);
    EXPECT_EQ(partsOf(sprite).centre, centre);

    // Without a batch node the sprite empties and the colour operations stop.
    EXPECT_FALSE(sprite->updateWithBatchNode(nullptr, Rect::ZERO, false, Rect::ZERO));
    EXPECT_EQ(sprite->getChildrenCount(), 0);
    sprite->setColor(Color3B::RED);
    EXPECT_EQ(sprite->getColor(), Color3B::WHITE);
    drawFrame(sprite);
}

TEST_F(Scale9SpriteTest, InsetsOutsideTheImageKeepThePartsInsideIt) {
    const float nan = std::nanf("");
    // In turn: larger than the image, crossing its far edges, wholly outside, a negative origin,
    // NaN, an empty centre, a negative width and an infinite width.
    const Rect insets[] = {
        Rect(0, 0, 200, 200),     Rect(80, 50, 30, 30),  Rect(100, 100, 10, 10), Rect(-20, -10, 50, 30),
        Rect(nan, nan, nan, nan), Rect(30, 20, 0, 0),    Rect(10, 10, -50, 20),  Rect(0, 0, INFINITY, 1),
    };
    for (const Rect& r : insets) {
        SCOPED_TRACE(testing::Message() << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", "
                                        << r.size.height);
        Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(
            SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)), r);
        ASSERT_NE(sprite, nullptr);
        sprite->setPreferredSize(Size(120, 80));
        drawFrame(sprite);
        ASSERT_EQ(sprite->getChildrenCount(), 10);
        for (Node* child : sprite->getChildren()) {
            auto* part = dynamic_cast<Sprite*>(child);
            // The batch node is one of the ten children but has no texture rectangle to check.
            if (part == nullptr) continue;
            const Rect& t = part->getTextureRect();
            // A NaN fails these comparisons as well, so they also prove that the rectangle holds
            // real numbers.
            EXPECT_GE(t.origin.x, 0);
            EXPECT_GE(t.origin.y, 0);
            EXPECT_GE(t.size.width, 0);
            EXPECT_GE(t.size.height, 0);
            EXPECT_LE(t.getMaxX(), kW);
            EXPECT_LE(t.getMaxY(), kH);
            EXPECT_TRUE(std::isfinite(part->getPositionX()) && std::isfinite(part->getPositionY()));
            EXPECT_TRUE(std::isfinite(part->getScaleX()) && std::isfinite(part->getScaleY()));
        }
        // The insets are kept as given.
        EXPECT_EQ(std::isnan(sprite->getCapInsets().origin.x), std::isnan(r.origin.x));
    }

    // Single insets wider than the image together.
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(SpriteFrame::createWithTexture(image(), Rect(0, 0, kW, kH)));
    sprite->setInsetLeft(70);
    sprite->setInsetRight(70);
    // The left inset of 70 leaves only 20 of the 90 for the right one, so the centre has no width
    // and starts at x = 70. Its scale must still come out finite, although there is no width to
    // divide by.
    EXPECT_TRUE(RectNear(partsOf(sprite).centre->getTextureRect(), Rect(70, 0, 0, 60)));
    // A NaN width must not reach the children's positions or scales when the layout runs.
    sprite->setPreferredSize(Size(NAN, 80));
    drawFrame(sprite);
    for (Node* child : sprite->getChildren())
        EXPECT_TRUE(std::isfinite(child->getPositionX()) && std::isfinite(child->getScaleX()));
}

}  // namespace
}  // namespace stage::test
