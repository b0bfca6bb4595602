#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/Log.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/scene/ClippingNode.h"
#include "stage/scene/Scene.h"
#include "stage/scene/StencilState.h"
#include "stage/ui/HBox.h"
#include "stage/ui/Layout.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/RelativeLayoutParameter.h"
#include "stage/ui/VBox.h"
#include "scene/DrawingTestSupport.h"
#include "support/TempDir.h"
#include "support/gl/GLRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace stage::test {
namespace {

using ui::Layout;
using ui::Widget;

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kClear{0, 0, 0, 0};

std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

// A layout of `size` at `position` (lower-left corner).
Layout* layoutAt(const Vec2& position, const Size& size) {
    Layout* l = Layout::create();
    l->setContentSize(size);
    l->setPosition(position);
    return l;
}

// A red layer over the whole surface and more.
LayerColor* redCover() { return LayerColor::create(Color4B(255, 0, 0, 255), 40, 40); }

Layout* clipping(Layout* l, Layout::ClippingType type) {
    l->setClippingType(type);
    l->setClippingEnabled(true);
    return l;
}

// The stencil, depth-write and scissor state that clipping must put back.
struct GLClipState {
    StencilState stencil;
    GLboolean scissor;
    GLint box[4];
    bool operator==(const GLClipState& o) const {
        return stencil == o.stencil && scissor == o.scissor && std::equal(box, box + 4, o.box);
    }
};

GLClipState clipState() {
    GLClipState s{};
    s.stencil.read();
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, s.box);
    return s;
}

// Writes a w x h PNG coloured by `color(x, y)` (y = 0 is the top row).
void writePng(const std::string& file, int w, int h, const std::function<Color4B(int, int)>& color) {
    Image* image = makeTestImage(w, h, color);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->saveToFile(file, false));
    image->release();
}

// A layout that counts its size changes and its layout passes.
class CountingLayout : public Layout {
public:
    static CountingLayout* create() {
        auto* l = new CountingLayout();
        l->init();
        l->autorelease();
        return l;
    }
    void doLayout() override {
        if (_doLayoutDirty) passes()++;
        Layout::doLayout();
    }
    static int& sizeChanges() {
        static int n = 0;
        return n;
    }
    static int& passes() {
        static int n = 0;
        return n;
    }

protected:
    void onSizeChanged() override {
        sizeChanges()++;
        Layout::onSizeChanged();
    }
};

// `l` takes `size` of its parent's size, at `position` of it.
Layout* percentOfParent(Layout* l, const Vec2& size, const Vec2& position) {
    l->setSizeType(Widget::SizeType::PERCENT);
    l->setSizePercent(size);
    l->setPositionType(Widget::PositionType::PERCENT);
    l->setPositionPercent(position);
    return l;
}

// Each layout after the first has `size` of the one before's size, at `position` of it.
void expectPercentChain(const std::vector<Layout*>& levels, const Vec2& size, const Vec2& position) {
    Size parent = levels.front()->getContentSize();
    for (size_t i = 1; i < levels.size(); ++i) {
        const Layout* l = levels[i];
        const Size expected(parent.width * size.x, parent.height * size.y);
        EXPECT_FLOAT_EQ(l->getContentSize().width, expected.width) << "level " << i;
        EXPECT_FLOAT_EQ(l->getContentSize().height, expected.height) << "level " << i;
        EXPECT_FLOAT_EQ(l->getPosition().x, parent.width * position.x) << "level " << i;
        EXPECT_FLOAT_EQ(l->getPosition().y, parent.height * position.y) << "level " << i;
        EXPECT_FLOAT_EQ(l->getSizePercent().x, size.x) << "level " << i;
        EXPECT_FLOAT_EQ(l->getPositionPercent().y, position.y) << "level " << i;
        parent = expected;
    }
}

class LayoutTest : public DrawingTest {
protected:
    void TearDown() override {
        setLogForwarder(nullptr);
        glDisable(GL_SCISSOR_TEST);
        glScissor(0, 0, kWidth, kHeight);
        DrawingTest::TearDown();
    }

    static Widget* sized(const Size& size) {
        Widget* w = Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(size);
        return w;
    }

    // Counts red pixels inside and outside the rectangle [x0, x1) x [y0, y1).
    static std::pair<int, int> redInsideOutside(int x0, int y0, int x1, int y1) {
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (PixelNear(readPixel(x, y), kRed, 8)) (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
        return {inside, outside};
    }
};

TEST_F(LayoutTest, ChildrenAreArrangedOnTheNextVisitNotWhenAdded) {
    Layout* l = layoutAt(Vec2::ZERO, Size(16, 16));
    l->setLayoutType(Layout::Type::VERTICAL);
    std::vector<Widget*> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(sized(Size(4, 4)));
        l->addChild(children.back());
    }
    for (Widget* w : children) EXPECT_EQ(w->getPosition(), Vec2::ZERO);
    drawOn(l);
    EXPECT_EQ(children[0]->getPosition(), Vec2(2, 14));
    EXPECT_EQ(children[1]->getPosition(), Vec2(2, 10));
    EXPECT_EQ(children[2]->getPosition(), Vec2(2, 6));

    // A moved child stays where it is until something asks for a new pass.
    children[0]->setPosition(Vec2(9, 9));
    drawOn(l);
    EXPECT_EQ(children[0]->getPosition(), Vec2(9, 9));
    l->requestDoLayout();
    drawOn(l);
    EXPECT_EQ(children[0]->getPosition(), Vec2(2, 14));
}

TEST_F(LayoutTest, SwitchingTheTypeSuppliesParametersAndRearranges) {
    Layout* l = layoutAt(Vec2::ZERO, Size(16, 16));
    Widget* a = sized(Size(4, 4));
    Widget* b = sized(Size(4, 4));
    l->addChild(a);
    l->addChild(b);
    EXPECT_EQ(a->getLayoutParameter(), nullptr);
    l->setLayoutType(Layout::Type::HORIZONTAL);
    ASSERT_NE(dynamic_cast<ui::LinearLayoutParameter*>(a->getLayoutParameter()), nullptr);
    drawOn(l);
    EXPECT_EQ(b->getPosition(), Vec2(6, 14));
    l->setLayoutType(Layout::Type::RELATIVE);
    ASSERT_NE(dynamic_cast<ui::RelativeLayoutParameter*>(b->getLayoutParameter()), nullptr);
    drawOn(l);
    EXPECT_EQ(b->getPosition(), Vec2(2, 14));
    // Back to linear: the stored linear parameter is current again.
    auto* kept = b->getLayoutParameter();
    l->setLayoutType(Layout::Type::VERTICAL);
    EXPECT_NE(b->getLayoutParameter(), kept);
    EXPECT_EQ(ui::VBox::create(Size(200, 100))->getLayoutType(), Layout::Type::VERTICAL);
    EXPECT_TRUE(ui::VBox::create(Size(200, 100))->getContentSize().equals(Size(200, 100)));
}

TEST_F(LayoutTest, SolidAndGradientBackgroundsPaintTheContentRectangle) {
    Layout* l = layoutAt(Vec2(4, 4), Size(8, 8));
    l->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    l->setBackGroundColor(Color3B(255, 0, 0));
    drawOn(l);
    EXPECT_EQ(redInsideOutside(4, 4, 12, 12), std::make_pair(64, 0));

    // Half opacity over black.
    l->setBackGroundColorOpacity(128);
    drawOn(l);
    EXPECT_NEAR(readPixel(6, 6)[0], 128, 3);

    // Gradient: start colour at the top, end colour at the bottom.
    l->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    l->setBackGroundColorOpacity(255);
    l->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 0, 255));
    EXPECT_EQ(l->getProtectedChildren().size(), 1);
    drawOn(l);
    const Pixel top = readPixel(8, 11);
    const Pixel bottom = readPixel(8, 4);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_GT(bottom[2], 200);
    EXPECT_LT(bottom[0], 60);
    EXPECT_TRUE(PixelNear(readPixel(2, 2), kClear));

    // Pointing right: from the start colour on the left to the end colour on the right.
    l->setBackGroundColorVector(Vec2(1, 0));
    drawOn(l);
    EXPECT_GT(readPixel(4, 8)[0], 200);
    EXPECT_GT(readPixel(11, 8)[2], 200);

    l->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    EXPECT_EQ(l->getProtectedChildren().size(), 0);
    drawOn(l);
    EXPECT_EQ(countNear(kClear), kWidth * kHeight);
}

TEST_F(LayoutTest, BackgroundImageFromAFileOrASpriteFrameSitsInTheCentre) {
    TempDir dir;
    // An 8 x 8 image: red on the left half, blue on the right.
    const std::string file = dir.file("background.png");
    writePng(file, 8, 8, [](int x, int) { return x < 4 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255); });

    Layout* l = layoutAt(Vec2(0, 0), Size(12, 12));
    l->setBackGroundImage(file);
    EXPECT_TRUE(l->getBackGroundImageTextureSize().equals(Size(8, 8)));
    drawOn(l);
    // Centred at (6, 6): columns 2-5 red, 6-9 blue.
    EXPECT_TRUE(PixelNear(readPixel(3, 6), kRed));
    EXPECT_TRUE(PixelNear(readPixel(8, 6), kBlue));
    EXPECT_TRUE(PixelNear(readPixel(1, 6), kClear));
    EXPECT_TRUE(PixelNear(readPixel(6, 11), kClear));

    // Tinted and from a sprite frame.
    l->setBackGroundImageColor(Color3B(0, 0, 0));
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(solid(4, 4, Color4B(255, 255, 255, 255)), Rect(0, 0, 4, 4)), "ui-test-frame");
    l->setBackGroundImage("ui-test-frame", Widget::TextureResType::PLIST);
    l->setBackGroundImageColor(Color3B(255, 0, 0));
    drawOn(l);
    EXPECT_EQ(countNear(kRed), 16);
    EXPECT_TRUE(PixelNear(readPixel(5, 5), kRed));

    // Empty names are ignored; a missing file leaves no crash and draws nothing new.
    l->setBackGroundImage("");
    EXPECT_TRUE(l->getBackGroundImageTextureSize().equals(Size(4, 4)));
    l->setBackGroundImage(dir.file("missing.png"));
    drawOn(l);
    l->removeBackGroundImage();
    EXPECT_EQ(l->getBackGroundImageRenderer(), nullptr);
    EXPECT_TRUE(l->getBackGroundImageTextureSize().equals(Size::ZERO));
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("ui-test-frame");
}

TEST_F(LayoutTest, NineSliceBackgroundKeepsItsCornersAndFollowsTheSize) {
    TempDir dir;
    // 6 x 6: 2 x 2 red corners, blue elsewhere.
    const std::string file = dir.file("panel.png");
    writePng(file, 6, 6, [](int x, int y) {
        const bool corner = (x < 2 || x >= 4) && (y < 2 || y >= 4);
        return corner ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255);
    });
    Layout* l = layoutAt(Vec2(2, 2), Size(12, 12));
    // Set as a plain image first: switching nine-slice on reloads it with the stored insets.
    l->setBackGroundImage(file);
    l->setBackGroundImageCapInsets(Rect(2, 2, 2, 2));
    drawOn(l);
    EXPECT_EQ(countNear(kRed), 16);  // unstretched plain image, centred
    l->setBackGroundImageScale9Enabled(true);
    ASSERT_NE(dynamic_cast<extension::Scale9Sprite*>(l->getBackGroundImageRenderer()), nullptr);
    EXPECT_TRUE(l->getBackGroundImageRenderer()->getContentSize().equals(Size(12, 12)));
    drawOn(l);
    // Four fixed 2 x 2 corners at the layout's corners, blue between them.
    EXPECT_EQ(redInsideOutside(2, 2, 14, 14), std::make_pair(16, 0));
    for (const auto& [x, y] : {std::pair{2, 2}, {13, 2}, {2, 13}, {13, 13}})
        EXPECT_TRUE(PixelNear(readPixel(x, y), kRed)) << x << "," << y;
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kBlue));
    EXPECT_TRUE(PixelNear(readPixel(4, 8), kBlue));
    // Every pixel of the layout is painted (stretched edges blend their texels).
    EXPECT_EQ(countNear(kClear), kWidth * kHeight - 144);

    // A size change reaches the nine-slice renderer.
    l->setContentSize(Size(8, 8));
    drawOn(l);
    EXPECT_EQ(redInsideOutside(2, 2, 10, 10), std::make_pair(16, 0));
    EXPECT_EQ(countNear(kClear), kWidth * kHeight - 64);

    // Insets larger than the image and a file that does not load: no crash.
    l->setBackGroundImageCapInsets(Rect(0, 0, 50, 50));
    drawOn(l);
    l->setBackGroundImage(dir.file("missing.png"));
    drawOn(l);
}

TEST_F(LayoutTest, StencilClippingKeepsTheContentInsideAndPutsTheStateBack) {
    glStencilFunc(GL_LEQUAL, 3, 0x7f);
    glStencilOp(GL_KEEP, GL_INCR, GL_DECR);
    glStencilMask(0x3f);
    const GLClipState before = clipState();

    Layout* l = clipping(layoutAt(Vec2(4, 4), Size(8, 8)), Layout::ClippingType::STENCIL);
    LayerColor* content = redCover();
    content->setPosition(Vec2(-10, -10));
    l->addChild(content);
    // A sprite drawn after the layout still draws with its own program and no clipping.
    auto* root = Node::create();
    root->addChild(l);
    Sprite* after = Sprite::createWithTexture(solid(2, 2, Color4B(0, 0, 255, 255)));
    after->setPosition(Vec2(1, 1));
    root->addChild(after);

    GLRecorder recorder;
    drawOn(root);
    EXPECT_EQ(redInsideOutside(4, 4, 12, 12), std::make_pair(64, 0));
    EXPECT_TRUE(PixelNear(readPixel(0, 0), kBlue));
    EXPECT_TRUE(clipState() == before);
    EXPECT_EQ(Layout::getStencilLayer(), -1);
    std::vector<double> masks;
    for (const GLCall& call : recorder.named("glStencilMask")) masks.push_back(call.args[0]);
    EXPECT_EQ(masks, (std::vector<double>{1, 0x3f}));

    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(~0u);
}

TEST_F(LayoutTest, NestedClippingShowsOnlyTheIntersection) {
    for (auto outerType : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
        for (auto innerType : {Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(outerType)) + "/" + std::to_string(static_cast<int>(innerType)));
            const GLClipState before = clipState();
            Layout* outer = clipping(layoutAt(Vec2(0, 0), Size(8, 16)), outerType);  // left half
            Layout* inner = clipping(layoutAt(Vec2(0, 0), Size(16, 8)), innerType);  // bottom half
            // Content of the outer layout drawn after the inner one: only the outer cuts it.
            Layout* late = layoutAt(Vec2(0, 12), Size(16, 4));
            late->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
            late->setBackGroundColor(Color3B(0, 0, 255));
            late->setLocalZOrder(1);
            outer->addChild(inner);
            outer->addChild(late);
            LayerColor* content = redCover();
            content->setPosition(Vec2(-10, -10));
            inner->addChild(content);
            outer->onEnter();
            GLRecorder recorder;
            drawOn(outer);
            outer->onExit();
            if (outerType == Layout::ClippingType::SCISSOR && innerType == Layout::ClippingType::SCISSOR) {
                // Outer box, inner box (cut by the outer), the outer box back, then the
                // box found before; the test goes off last.
                std::vector<std::vector<double>> boxes;
                for (const GLCall& call : recorder.named("glScissor")) boxes.push_back(call.args);
                const std::vector<double> found(before.box, before.box + 4);
                EXPECT_EQ(boxes, (std::vector<std::vector<double>>{{0, 0, 8, 16}, {0, 0, 8, 8}, {0, 0, 8, 16}, found}));
                EXPECT_EQ(recorder.named("glDisable").back().args, (std::vector<double>{GL_SCISSOR_TEST}));
            }
            EXPECT_EQ(redInsideOutside(0, 0, 8, 8), std::make_pair(64, 0));
            EXPECT_EQ(countNear(kBlue), 8 * 4);
            EXPECT_TRUE(PixelNear(readPixel(12, 14), kClear));
            EXPECT_TRUE(clipState() == before);
        }
    }
}

TEST_F(LayoutTest, ScissorRectangleIsCutByTheClippingParents) {
    Layout* outer = clipping(layoutAt(Vec2(10, 20), Size(100, 50)), Layout::ClippingType::SCISSOR);
    Layout* plain = layoutAt(Vec2(0, 0), Size(100, 50));  // not clipping: skipped over
    outer->addChild(plain);
    struct Case {
        Vec2 position;
        Size size;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {{5, 5}, {20, 10}, Rect(15, 25, 20, 10)},     // inside
        {{-5, 5}, {20, 10}, Rect(10, 25, 15, 10)},    // left overhang
        {{90, 5}, {20, 10}, Rect(100, 25, 10, 10)},   // right overhang
        {{5, 45}, {20, 10}, Rect(15, 65, 20, 5)},     // top overhang
        {{5, -4}, {20, 10}, Rect(15, 20, 20, 6)},     // bottom overhang
        {{-50, -50}, {20, 10}, Rect(10, 20, 0, 0)},   // wholly outside: empty
        {{-10, -10}, {200, 100}, Rect(10, 20, 100, 50)},
    };
    for (const Case& c : cases) {
        Layout* inner = clipping(layoutAt(c.position, c.size), Layout::ClippingType::SCISSOR);
        plain->addChild(inner);
        const Rect r = inner->getClippingRect();
        EXPECT_TRUE(r.equals(c.expected)) << c.position.x << "," << c.position.y << " -> " << r.origin.x << ","
                                          << r.origin.y << " " << r.size.width << "x" << r.size.height;
        plain->removeChild(inner);
    }
    EXPECT_TRUE(outer->getClippingRect().equals(Rect(10, 20, 100, 50)));

    // Cached: a move is not seen until the next enter or size change.
    outer->setPosition(Vec2(0, 0));
    EXPECT_TRUE(outer->getClippingRect().equals(Rect(10, 20, 100, 50)));
    outer->setContentSize(Size(100, 50));
    EXPECT_TRUE(outer->getClippingRect().equals(Rect(0, 0, 100, 50)));
}

TEST_F(LayoutTest, StencilNestingDeeperThanTheStencilBitsClipsWithTheScissor) {
    const int bits = ClippingNode::getStencilBits();
    ASSERT_GT(bits, 0);
    logLines().clear();
    setLogForwarder([](const char* line) { logLines().push_back(line); });

    // Full-surface stencil layouts, one more than there are bits, then the deepest one
    // keeps only (4, 4)-(12, 12).
    Layout* outer = clipping(layoutAt(Vec2(0, 0), Size(16, 16)), Layout::ClippingType::STENCIL);
    Layout* parent = outer;
    for (int level = 1; level < bits; ++level) {
        Layout* l = clipping(layoutAt(Vec2(0, 0), Size(16, 16)), Layout::ClippingType::STENCIL);
        parent->addChild(l);
        parent = l;
    }
    Layout* deepest = clipping(layoutAt(Vec2(4, 4), Size(8, 8)), Layout::ClippingType::STENCIL);
    parent->addChild(deepest);
    LayerColor* content = redCover();
    content->setPosition(Vec2(-10, -10));
    deepest->addChild(content);
    // The outermost level still clips: the left half only.
    outer->setContentSize(Size(8, 16));

    const GLClipState before = clipState();
    outer->onEnter();
    drawOn(outer);
    drawOn(outer);
    outer->onExit();
    EXPECT_EQ(redInsideOutside(4, 4, 8, 12), std::make_pair(32, 0));
    EXPECT_TRUE(clipState() == before);
    EXPECT_EQ(Layout::getStencilLayer(), -1);
    int logged = 0;
    for (const std::string& line : logLines())
        if (line.find("no stencil bit left") != std::string::npos) logged++;
    EXPECT_EQ(logged, 1);
}

TEST_F(LayoutTest, SwitchingClippingTypeMakesOrDropsTheStencilShape) {
    Layout* l = layoutAt(Vec2(4, 4), Size(8, 8));
    l->setClippingEnabled(true);
    l->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(l->isClippingEnabled());
    LayerColor* content = redCover();
    content->setPosition(Vec2(-10, -10));
    l->addChild(content);
    l->onEnter();
    drawOn(l);
    EXPECT_EQ(redInsideOutside(4, 4, 12, 12), std::make_pair(64, 0));
    l->setClippingType(Layout::ClippingType::STENCIL);
    drawOn(l);
    EXPECT_EQ(redInsideOutside(4, 4, 12, 12), std::make_pair(64, 0));
    l->setClippingEnabled(false);
    drawOn(l);
    EXPECT_EQ(countNear(kRed), kWidth * kHeight);
    l->onExit();
}

TEST_F(LayoutTest, CloneCopiesBackgroundTypeAndClipping) {
    Layout* l = layoutAt(Vec2(4, 4), Size(8, 8));
    l->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    l->setBackGroundColor(Color3B(255, 0, 0));
    l->setLayoutType(Layout::Type::HORIZONTAL);
    l->setClippingType(Layout::ClippingType::SCISSOR);
    l->setClippingEnabled(true);
    l->addChild(sized(Size(2, 2)));
    auto* copy = dynamic_cast<Layout*>(l->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(copy->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_EQ(copy->getChildrenCount(), 1);
    drawOn(copy);
    EXPECT_EQ(redInsideOutside(4, 4, 12, 12), std::make_pair(64, 0));
}

// Five stencil-clipping layouts below a 16 x 16 one, each 3/4 of its parent's size and an
// eighth of it in from the parent's lower-left corner: the innermost spans 6.1 to 9.9 on
// both axes, so it covers the pixels 6 to 9.
TEST_F(LayoutTest, NestedPercentLayoutsEndTheSameWhicheverWayTheyEnter) {
    const Vec2 size(0.75f, 0.75f);
    const Vec2 at(0.125f, 0.125f);
    enum class Path { BuiltThenAdded, AddedLevelByLevel, PercentsSetWhileRunning, ResizedAfterEntering };
    for (Path path : {Path::BuiltThenAdded, Path::AddedLevelByLevel, Path::PercentsSetWhileRunning,
                      Path::ResizedAfterEntering}) {
        SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)));
        Scene* scene = Scene::create();
        scene->onEnter();
        const Size first = path == Path::ResizedAfterEntering ? Size(10, 6) : Size(16, 16);
        std::vector<Layout*> levels{clipping(layoutAt(Vec2::ZERO, first), Layout::ClippingType::STENCIL)};
        if (path != Path::BuiltThenAdded) scene->addChild(levels.front());
        for (int i = 0; i < 5; ++i) {
            Layout* l = clipping(Layout::create(), Layout::ClippingType::STENCIL);
            if (path == Path::PercentsSetWhileRunning) {
                levels.back()->addChild(l);
                percentOfParent(l, size, at);
            } else {
                levels.back()->addChild(percentOfParent(l, size, at));
            }
            levels.push_back(l);
        }
        if (path == Path::BuiltThenAdded) scene->addChild(levels.front());
        if (path == Path::ResizedAfterEntering) levels.front()->setContentSize(Size(16, 16));
        LayerColor* content = redCover();
        content->setPosition(Vec2(-10, -10));
        levels.back()->addChild(content);

        expectPercentChain(levels, size, at);
        drawOn(levels.front());
        EXPECT_EQ(redInsideOutside(6, 6, 10, 10), std::make_pair(16, 0));
        scene->onExit();
    }
}

// Each layout 99 % of its parent, half a percent in: every one is sized once as the chain
// enters a running scene and once when the outermost is resized, and laid out once on the
// next frame.
TEST_F(LayoutTest, SixtyNestedLayoutsAreSizedOncePerChange) {
    constexpr int kDepth = 60;
    const Vec2 size(0.99f, 0.99f);
    const Vec2 at(0.005f, 0.005f);
    for (bool stencil : {false, true}) {
        SCOPED_TRACE(stencil ? "stencil clipping" : "no clipping");
        Scene* scene = Scene::create();
        scene->onEnter();
        std::vector<Layout*> levels;
        for (int i = 0; i < kDepth; ++i) {
            Layout* l = CountingLayout::create();
            if (stencil) clipping(l, Layout::ClippingType::STENCIL);
            if (levels.empty()) {
                l->setContentSize(Size(16, 16));
            } else {
                levels.back()->addChild(percentOfParent(l, size, at));
            }
            levels.push_back(l);
        }
        CountingLayout::sizeChanges() = 0;
        scene->addChild(levels.front());
        EXPECT_EQ(CountingLayout::sizeChanges(), kDepth);
        expectPercentChain(levels, size, at);

        CountingLayout::sizeChanges() = 0;
        levels.front()->setContentSize(Size(12, 8));
        EXPECT_EQ(CountingLayout::sizeChanges(), kDepth);
        expectPercentChain(levels, size, at);

        CountingLayout::passes() = 0;
        drawOn(levels.front());
        EXPECT_EQ(CountingLayout::passes(), kDepth);
        drawOn(levels.front());
        EXPECT_EQ(CountingLayout::passes(), kDepth);
        scene->onExit();
    }
}

}  // namespace
}  // namespace stage::test
