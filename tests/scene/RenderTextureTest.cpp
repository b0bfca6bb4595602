#include "stage/foundation/EventCustom.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/RenderTexture.h"
#include "stage/scene/Sprite.h"
#include "support/TempDir.h"
#include "support/gl/GLRecorder.h"
#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace stage::test {
namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kClear{0, 0, 0, 0};

// Red over the bottom half of the window, blue over the top half.
Node* halves() {
    auto* node = DrawNode::create();
    node->drawTriangle(Vec2(0, 0), Vec2(16, 0), Vec2(16, 8), Color4F(1, 0, 0, 1));
    node->drawTriangle(Vec2(0, 0), Vec2(16, 8), Vec2(0, 8), Color4F(1, 0, 0, 1));
    node->drawTriangle(Vec2(0, 8), Vec2(16, 8), Vec2(16, 16), Color4F(0, 0, 1, 1));
    node->drawTriangle(Vec2(0, 8), Vec2(16, 16), Vec2(0, 16), Color4F(0, 0, 1, 1));
    return node;
}

// A node whose draw renders `content` into `target` between begin and end.
class Painter : public Node {
public:
    RenderTexture* target = nullptr;
    Node* content = nullptr;
    bool withEnd = true;
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        target->beginWithClear(0, 0, 0, 0);
        content->visit(renderer, Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
        if (withEnd) target->end();
    }
};

// RGBA (or RGB, then opaque) of pixel x of row `row`, rows top first.
Pixel pixelOf(Image* image, int x, int row) {
    const size_t channels = static_cast<size_t>(image->getDataLen()) / (image->getWidth() * image->getHeight());
    const unsigned char* p = image->getData() + (static_cast<size_t>(row) * image->getWidth() + x) * channels;
    return Pixel{p[0], p[1], p[2], channels == 4 ? p[3] : uint8_t(255)};
}

class RenderTextureTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        FileUtilsLinux::setWritableFolder(writable.path());
        FileUtils::destroyInstance();
    }
    void TearDown() override {
        FileUtilsLinux::setWritableFolder("");
        FileUtils::destroyInstance();
        DrawingTest::TearDown();
    }

    // Draws `content` into a 16 x 16 render texture during one frame; returns it.
    RenderTexture* painted(Node* content) {
        RenderTexture* target = RenderTexture::create(16, 16);
        auto* painter = new Painter();
        painter->init();
        painter->autorelease();
        painter->target = target;
        painter->content = content;
        drawOn(painter);
        return target;
    }

    TempDir writable;
};

TEST_F(RenderTextureTest, CreationSizesAtContentScaleTwo) {
    Director::getInstance()->setContentScaleFactor(2);
    RenderTexture* target = RenderTexture::create(100, 50);
    Director::getInstance()->setContentScaleFactor(1);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->getFullRect().size.equals(Size(100, 50)));
    EXPECT_TRUE(target->getFullViewport().size.equals(Size(200, 100)));
    EXPECT_TRUE(target->getSprite()->getTexture()->getContentSizeInPixels().equals(Size(200, 100)));
    EXPECT_TRUE(target->getSprite()->isFlippedY());
    EXPECT_EQ(target->getSprite()->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
}

TEST_F(RenderTextureTest, SizesNoTextureCanHaveAreRefused) {
    const int sizes[][2] = {{1000000000, 1000000000}, {2147483647, 1}, {1, 100000}};
    for (const auto& size : sizes) EXPECT_EQ(RenderTexture::create(size[0], size[1]), nullptr) << size[0] << " x " << size[1];
    Director::getInstance()->setContentScaleFactor(2);
    EXPECT_EQ(RenderTexture::create(2147483647, 2147483647), nullptr);  // scaled past the int range
    Director::getInstance()->setContentScaleFactor(1);
    EXPECT_NE(RenderTexture::create(64, 64), nullptr);
}

TEST_F(RenderTextureTest, DrawnIntoAndReadBackUpright) {
    RenderTexture* target = painted(halves());
    // The screen is untouched: everything went into the texture.
    EXPECT_EQ(countNear(kRed) + countNear(kBlue), 0);

    Image* upright = target->newImage(true);
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright->getWidth(), 16);
    EXPECT_TRUE(PixelNear(pixelOf(upright, 4, 0), kBlue));  // first row: the top
    EXPECT_TRUE(PixelNear(pixelOf(upright, 4, 15), kRed));
    upright->release();
    Image* bottomFirst = target->newImage(false);
    EXPECT_TRUE(PixelNear(pixelOf(bottomFirst, 4, 0), kRed));
    bottomFirst->release();

    // The sprite shows the texture the right way up.
    target->setPosition(Vec2(8, 8));
    drawOn(target);
    EXPECT_TRUE(PixelNear(readPixel(4, 2), kRed));
    EXPECT_TRUE(PixelNear(readPixel(4, 13), kBlue));
}

TEST_F(RenderTextureTest, FramebufferViewportAndMatricesAreRestored) {
    Director* director = Director::getInstance();
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    GLRecorder recorder;
    RenderTexture* target = painted(halves());
    const std::vector<GLCall> binds = recorder.named("glBindFramebuffer");
    ASSERT_GE(binds.size(), 2u);
    EXPECT_EQ(binds[binds.size() - 2].args[1], target->getFramebuffer());
    EXPECT_EQ(binds.back().args[1], 0);
    EXPECT_EQ(recorder.named("glViewport").back().args, (std::vector<double>{0, 0, 16, 16}));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), projection);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_NE(program, 0);
}

TEST_F(RenderTextureTest, AutoDrawRendersChildrenIntoTheTextureEveryFrame) {
    RenderTexture* target = RenderTexture::create(16, 16);
    target->setAutoDraw(true);
    target->setClearFlags(GL_COLOR_BUFFER_BIT);
    // Children draw with the node's transform: offset them back to the window's origin.
    Node* content = halves();
    content->setPosition(Vec2(-8, -8));
    target->addChild(content);
    target->setPosition(Vec2(8, 8));
    drawOn(target);  // the sprite shows the texture before this frame's drawing
    drawOn(target);
    EXPECT_TRUE(PixelNear(readPixel(4, 2), kRed));
    EXPECT_TRUE(PixelNear(readPixel(4, 13), kBlue));
    Image* image = target->newImage(true);
    EXPECT_TRUE(PixelNear(pixelOf(image, 4, 15), kRed));
    image->release();
}

TEST_F(RenderTextureTest, SavesPngAndJpegThatDecode) {
    RenderTexture* target = RenderTexture::create(16, 16);
    auto* painter = new Painter();
    painter->init();
    painter->autorelease();
    painter->target = target;
    painter->content = halves();
    std::vector<std::pair<std::string, bool>> results;
    auto record = [&results](RenderTexture*, const std::string& path, bool ok) { results.emplace_back(path, ok); };

    // Two saves queued before the frame is drawn: each writes its own file.
    glClear(GL_COLOR_BUFFER_BIT);
    painter->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_TRUE(target->saveToFile("shot.PNG", true, record));
    EXPECT_TRUE(target->saveToFile("shot.jpg", true, record));
    renderer()->render();
    renderer()->clean();

    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], std::make_pair(writable.file("shot.PNG"), true));
    EXPECT_EQ(results[1], std::make_pair(writable.file("shot.jpg"), true));
    for (const char* name : {"shot.PNG", "shot.jpg"}) {
        auto* image = new Image();
        ASSERT_TRUE(image->initWithImageFile(writable.file(name))) << name;
        EXPECT_EQ(image->getWidth(), 16);
        EXPECT_TRUE(PixelNear(pixelOf(image, 4, 0), kBlue, 12)) << name;
        EXPECT_TRUE(PixelNear(pixelOf(image, 4, 15), kRed, 12)) << name;
        image->release();
    }
}

TEST_F(RenderTextureTest, AFailedWriteIsReported) {
    RenderTexture* target = painted(halves());
    bool written = true;
    EXPECT_TRUE(target->saveToFile("no/such/folder/shot.png", true,
                                   [&written](RenderTexture*, const std::string&, bool ok) { written = ok; }));
    renderer()->render();
    renderer()->clean();
    EXPECT_FALSE(written);
    EXPECT_FALSE(target->saveToFile("", true));
}

// While the frame renders, a save's callback or a draw function asks for another save, or
// opens and closes a recording: each such save is written in that frame, of what the
// texture holds then, and the callback's own path stays good to the callback's end.
TEST_F(RenderTextureTest, SavesAskedForWhileTheFrameRendersAreWrittenThen) {
    enum class Then { SaveAgain, BeginAndEnd, SaveFromADrawFunction };
    for (const Then then : {Then::SaveAgain, Then::BeginAndEnd, Then::SaveFromADrawFunction}) {
        SCOPED_TRACE(static_cast<int>(then));
        RenderTexture* target = painted(halves());
        std::vector<std::pair<std::string, bool>> results;
        auto record = [&results](RenderTexture*, const std::string& path, bool ok) { results.emplace_back(path, ok); };
        CustomCommand draw;
        if (then == Then::SaveFromADrawFunction) {
            draw.init(0);
            draw.func = [&] { EXPECT_TRUE(target->saveToFile("again.png", true, record)); };
            renderer()->addCommand(&draw);
        } else {
            EXPECT_TRUE(target->saveToFile("first.png", true,
                                           [&](RenderTexture* texture, const std::string& path, bool ok) {
                                               if (then == Then::SaveAgain) {
                                                   EXPECT_TRUE(texture->saveToFile("again.png", true, record));
                                               } else {
                                                   texture->begin();
                                                   texture->end();
                                               }
                                               results.emplace_back(path, ok);  // read after the call
                                           }));
        }
        renderer()->render();
        renderer()->clean();

        std::vector<std::pair<std::string, bool>> expected;
        if (then == Then::SaveAgain) expected.emplace_back(writable.file("again.png"), true);
        if (then != Then::SaveFromADrawFunction) expected.emplace_back(writable.file("first.png"), true);
        if (then == Then::SaveFromADrawFunction) expected.emplace_back(writable.file("again.png"), true);
        EXPECT_EQ(results, expected);
        if (then != Then::BeginAndEnd) {
            auto* image = new Image();
            ASSERT_TRUE(image->initWithImageFile(writable.file("again.png")));
            EXPECT_TRUE(PixelNear(pixelOf(image, 4, 0), kBlue, 12));
            EXPECT_TRUE(PixelNear(pixelOf(image, 4, 15), kRed, 12));
            image->release();
        }
        std::remove(writable.file("again.png").c_str());
        std::remove(writable.file("first.png").c_str());
    }
}

TEST_F(RenderTextureTest, UnbalancedBeginAndEndLeaveTheRendererBalanced) {
    Director* director = Director::getInstance();
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    RenderTexture* target = RenderTexture::create(16, 16);

    // An end without begin adds nothing.
    GLRecorder recorder;
    target->end();
    renderer()->render();
    renderer()->clean();
    EXPECT_EQ(recorder.count("glBindFramebuffer"), 0u);

    // A begin left open is closed once the frame has been visited.
    auto* painter = new Painter();
    painter->init();
    painter->autorelease();
    painter->target = target;
    painter->content = halves();
    painter->withEnd = false;
    painter->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    EventCustom afterVisit(Director::EVENT_AFTER_VISIT);
    director->getEventDispatcher()->dispatchEvent(&afterVisit);
    // A node visited after that draws on the screen again.
    auto* onScreen = DrawNode::create();
    onScreen->drawTriangle(Vec2(0, 0), Vec2(4, 0), Vec2(0, 4), Color4F(0, 1, 0, 1));
    onScreen->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer()->render();
    renderer()->clean();
    EXPECT_TRUE(PixelNear(readPixel(0, 0), {0, 255, 0, 255}));
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), projection);
    Image* image = target->newImage(true);
    EXPECT_TRUE(PixelNear(pixelOf(image, 4, 15), kRed));
    image->release();
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

// A script draws into a render texture from its own code, outside the frame's visit, and
// may let the nodes and the texture go in the same function: the queued commands of the
// nodes and of the texture still run when the frame renders, and everything goes after.
TEST_F(RenderTextureTest, NodesAndTextureLetGoBeforeTheRenderStillDraw) {
    // Each case makes content that fills the 16 x 16 texture with one colour.
    const struct {
        const char* name;
        Node* (*content)();
        Pixel color;
        bool letTextureGo;
    } cases[] = {
        {"layer", [] () -> Node* { return LayerColor::create(Color4B(0, 0, 255, 255), 16, 16); }, kBlue, false},
        {"layer, texture let go", [] () -> Node* { return LayerColor::create(Color4B(0, 0, 255, 255), 16, 16); },
         kBlue, true},
        {"sprite, texture let go",
         [] () -> Node* {
             Sprite* sprite = Sprite::createWithTexture(solid(16, 16, Color4B(255, 0, 0, 255)));
             sprite->setPosition(Vec2(8, 8));
             return sprite;
         },
         kRed, true},
        {"layer in a parent, texture let go",
         [] () -> Node* {
             Node* card = Node::create();
             card->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 16, 16));
             return card;
         },
         kBlue, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script's references: one to the texture, one to the content, nothing in the
        // autorelease pool.
        RenderTexture* target = RenderTexture::create(16, 16);
        target->retain();
        Node* content = c.content();
        content->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Texture2D* texture = target->getSprite()->getTexture();
        texture->retain();

        target->beginWithClear(0, 0, 0, 0);
        content->visit();
        target->end();
        content->release();
        if (c.letTextureGo) target->release();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer()->render();

        // The texture holds the drawing; shown on the screen, it fills it.
        Sprite* shown = Sprite::createWithTexture(texture);
        shown->setFlippedY(true);
        shown->setPosition(Vec2(8, 8));
        drawOn(shown);
        EXPECT_EQ(countNear(c.color), kWidth * kHeight);
        texture->release();
        if (!c.letTextureGo) target->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(RenderTextureTest, VisitedNodesAreHeldFromBeginToEndOnly) {
    RenderTexture* target = RenderTexture::create(16, 16);
    target->retain();
    Node* node = Node::create();
    node->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    node->visit();
    EXPECT_EQ(node->getReferenceCount(), 1u);  // outside a recording nothing is held
    target->begin();
    node->visit();
    EXPECT_EQ(node->getReferenceCount(), 2u);
    target->end();
    node->visit();
    EXPECT_EQ(node->getReferenceCount(), 2u);
    renderer()->render();
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_EQ(target->getReferenceCount(), 1u);

    // A render texture freed between its begin and its end (a render came between them)
    // leaves nothing held after it.
    target->begin();
    renderer()->render();
    target->release();
    node->visit();
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_FALSE(renderer()->isHoldingVisited());
    // What its end would have closed.
    renderer()->popGroup();
    Director::getInstance()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    Director::getInstance()->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    node->release();
}

TEST_F(RenderTextureTest, ClearStencilActsAtOnceOnTheBoundFramebuffer) {
    RenderTexture* target = RenderTexture::create(16, 16);
    glClearStencil(5);
    target->clearStencil(3);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &value);
    EXPECT_EQ(value, 5);
    glStencilFunc(GL_EQUAL, 3, 0xff);
    glEnable(GL_STENCIL_TEST);
    auto* node = DrawNode::create();
    node->drawTriangle(Vec2(0, 0), Vec2(16, 0), Vec2(0, 16), Color4F(1, 0, 0, 1));
    node->visit(renderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer()->render();
    renderer()->clean();
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glClearStencil(0);
    EXPECT_TRUE(PixelNear(readPixel(1, 1), kRed));
}

}  // namespace
}  // namespace stage::test
