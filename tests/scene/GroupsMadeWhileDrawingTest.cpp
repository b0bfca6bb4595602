// Render textures, clipping nodes and grid nodes each take a render queue when they are
// made. Made by a draw function while the renderer walks its queues, they leave the walk
// whole: what is queued after the draw function still draws in that frame, and the new
// objects, once in the scene, draw in the frames after.
#include "stage/foundation/AutoreleasePool.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/ClippingNode.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/NodeGrid.h"
#include "stage/scene/RenderTexture.h"
#include "stage/scene/Sprite.h"
#include "support/LogCapture.h"
#include "DrawingTestSupport.h"

#include <GLES2/gl2.h>

#include <functional>
#include <string>

namespace stage::test {
namespace {

const Pixel kMadeBlue{0, 0, 255, 255};
const Pixel kLaterGreen{0, 255, 0, 255};
const Pixel kNothing{0, 0, 0, 0};

// A draw node covering the rectangle in `color`.
DrawNode* filledRect(float x0, float y0, float x1, float y1, const Color4F& color) {
    auto* node = DrawNode::create();
    node->drawTriangle(Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), color);
    node->drawTriangle(Vec2(x0, y0), Vec2(x1, y1), Vec2(x0, y1), color);
    return node;
}

// Each kind, made so that it shows blue over the left half of the surface once visited.
Node* makeRenderTexture() {
    RenderTexture* target = RenderTexture::create(8, 16);
    if (target == nullptr) return nullptr;
    target->setAutoDraw(true);
    target->setClearColor(Color4F(0, 0, 1, 1));
    target->setClearFlags(GL_COLOR_BUFFER_BIT);
    target->setPosition(Vec2(4, 8));  // its sprite is centred on it
    return target;
}

Node* makeClippingNode() {
    ClippingNode* clip = ClippingNode::create(filledRect(0, 0, 8, 16, Color4F(1, 1, 1, 1)));
    if (clip != nullptr) clip->addChild(filledRect(0, 0, 16, 16, Color4F(0, 0, 1, 1)));
    return clip;
}

Node* makeNodeGrid() {
    NodeGrid* grid = NodeGrid::create();
    if (grid != nullptr) grid->addChild(filledRect(0, 0, 8, 16, Color4F(0, 0, 1, 1)));
    return grid;
}

// A node whose draw function, run by the renderer, makes `count` objects on its first
// run and puts the first in `holder`; the others go with the frame's autoreleased objects.
class Maker : public Node {
public:
    std::function<Node*()> make;
    Node* holder = nullptr;
    int count = 32;  // more queues than the renderer had: its list of them moves
    int made = 0;

    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _command.init(_globalZOrder);
        _command.func = [this] { onDraw(); };
        renderer->addCommand(&_command);
    }

private:
    void onDraw() {
        if (made > 0) return;
        for (int i = 0; i < count; ++i) {
            Node* node = make();
            if (node == nullptr) continue;
            if (made++ == 0) holder->addChild(node);
        }
    }
    CustomCommand _command;
};

// A node whose draw function runs `body` each frame.
class DrawFunction : public Node {
public:
    std::function<void()> body;

    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _command.init(_globalZOrder);
        _command.func = [this] { body(); };
        renderer->addCommand(&_command);
    }

private:
    CustomCommand _command;
};

class GroupsMadeWhileDrawingTest : public DrawingTest {};

TEST_F(GroupsMadeWhileDrawingTest, LaterDrawsStayAndTheNewObjectsDrawInLaterFrames) {
    const struct {
        const char* name;
        std::function<Node*()> make;
    } kinds[] = {
        {"render texture", makeRenderTexture},
        {"clipping node", makeClippingNode},
        {"grid node", makeNodeGrid},
    };
    for (const auto& kind : kinds) {
        // The draw function runs in the top queue, or in a group's queue (the walk is
        // nested) with the later node in the same group.
        for (const bool inGroup : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (inGroup ? " in a group" : ""));
            auto* root = Node::create();
            root->retain();
            auto* holder = Node::create();
            root->addChild(holder);
            auto* maker = new Maker();
            maker->init();
            maker->autorelease();
            maker->make = kind.make;
            maker->holder = holder;
            Sprite* later = Sprite::createWithTexture(solid(8, 16, Color4B(0, 255, 0, 255)));
            later->setPosition(Vec2(12, 8));
            Node* parent = root;
            if (inGroup) {
                parent = NodeGrid::create();
                root->addChild(parent);
            }
            parent->addChild(maker);
            parent->addChild(later);

            drawOn(root);
            EXPECT_EQ(maker->made, maker->count);
            EXPECT_TRUE(PixelNear(readPixel(12, 8), kLaterGreen)) << "drawn after the draw function";
            EXPECT_TRUE(PixelNear(readPixel(4, 8), kNothing)) << "made during the frame, drawn from the next";
            PoolManager::getInstance()->getCurrentPool()->clear();

            // A render texture's sprite shows what the texture held before the frame drew
            // into it: its picture shows a frame after it first draws.
            for (int frame = 0; frame < 2; ++frame) {
                drawOn(root);
                PoolManager::getInstance()->getCurrentPool()->clear();
            }
            EXPECT_TRUE(PixelNear(readPixel(4, 8), kMadeBlue)) << "the new object draws";
            EXPECT_TRUE(PixelNear(readPixel(12, 8), kLaterGreen));
            EXPECT_EQ(holder->getChildrenCount(), 1);
            root->release();
        }
    }
}

// A draw function takes the nodes drawn after it out of the scene, their last reference:
// their commands, already queued, still draw in this frame, and the nodes go once it has
// rendered.
TEST_F(GroupsMadeWhileDrawingTest, NodesRemovedByADrawFunctionLiveUntilTheFrameHasRendered) {
    enum class Removal { One, All };
    for (const Removal removal : {Removal::One, Removal::All}) {
        SCOPED_TRACE(static_cast<int>(removal));
        auto* root = Node::create();
        root->retain();
        auto* asking = new DrawFunction();
        asking->init();
        asking->autorelease();
        auto* layer = Node::create();
        // A draw node: its command's draw function lives on the heap, where a freed one
        // is seen.
        DrawNode* later = filledRect(8, 0, 16, 16, Color4F(0, 1, 0, 1));
        later->retain();
        layer->addChild(later);
        root->addChild(asking);
        root->addChild(layer);
        asking->body = [&] {
            if (removal == Removal::One)
                later->removeFromParent();
            else
                layer->removeAllChildren();
            later->release();  // the test's own: only the renderer holds it now
        };
        PoolManager::getInstance()->getCurrentPool()->clear();
        drawOn(root);
        EXPECT_TRUE(PixelNear(readPixel(12, 8), kLaterGreen)) << "queued before its removal, so drawn";
        EXPECT_EQ(layer->getChildrenCount(), 0);
        root->release();
    }
}

// A draw function that asks the director for a frame or a pass of the main loop (time has
// passed, so either would draw) gets neither: no second visit, clear or pool drain in the
// middle of the frame.
TEST_F(GroupsMadeWhileDrawingTest, FramesAskedForWhileDrawingAreSkipped) {
    LogCapture log;
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    Sprite* before = Sprite::createWithTexture(solid(8, 16, Color4B(0, 0, 255, 255)));
    before->setPosition(Vec2(4, 8));
    scene->addChild(before);
    auto* asking = new DrawFunction();
    asking->init();
    asking->autorelease();
    int runs = 0;
    unsigned int framesInside = 0;
    asking->body = [&] {
        ++runs;
        const unsigned int frames = director->getTotalFrames();
        DirectorHarness::frame();  // a pass of the main loop
        FakeClock::advanceMicroseconds(16000);
        director->drawScene();
        framesInside += director->getTotalFrames() - frames;
    };
    scene->addChild(asking);
    Sprite* later = Sprite::createWithTexture(solid(8, 16, Color4B(0, 255, 0, 255)));
    later->setPosition(Vec2(12, 8));
    scene->addChild(later);

    DirectorHarness::runAndEnter(scene);
    const unsigned int frames = director->getTotalFrames();
    for (int i = 0; i < 2; ++i) DirectorHarness::frame();
    EXPECT_EQ(director->getTotalFrames() - frames, 2u);
    EXPECT_EQ(framesInside, 0u);
    EXPECT_EQ(runs, 3);  // the frame that entered the scene, and two
    EXPECT_TRUE(PixelNear(readPixel(4, 8), kMadeBlue)) << "drawn before the draw function, not cleared";
    EXPECT_TRUE(PixelNear(readPixel(12, 8), kLaterGreen));
    int logged = 0;
    for (const std::string& line : LogCapture::lines())
        if (line.find("Director: a frame asked for while the frame renders is skipped") != std::string::npos) ++logged;
    EXPECT_EQ(logged, 1) << LogCapture::all();
}

}  // namespace
}  // namespace stage::test
