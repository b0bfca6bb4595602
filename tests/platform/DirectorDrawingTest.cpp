// The director drawing real frames into a headless view: the clear colour, the renderer's
// buffers set up for the view, and the director's projection reaching the shaders.
#include "PlatformTestSupport.h"
#include "support/DirectorHarness.h"
#include "support/gl/GLTest.h"

#include "stage/foundation/Configuration.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/QuadCommand.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/Texture2D.h"
#include "stage/scene/Scene.h"

#include <cstdint>
#include <vector>

namespace stage::test {
namespace {

// A red square drawn through the renderer at (x, y) of side `side`, in points.
class SquareNode : public Node {
public:
    // Returns an autoreleased node, so a caller that wants to keep it must add it to a parent or
    // retain it.
    static SquareNode* make(float x, float y, float side) {
        auto* node = new SquareNode();
        node->init();
        node->autorelease();
        // One white texel leaves the vertex colour unchanged when the shader multiplies the two,
        // so the square comes out pure red.
        const std::vector<uint8_t> white(4, 255);
        node->_texture = new Texture2D();
        node->_texture->initWithData(white.data(), 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1));
        node->setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
        const Color4B red(255, 0, 0, 255);
        // The corner order must match xs and ys below. For make(8, 8, 8) the corners are (8, 8),
        // (16, 8), (8, 16) and (16, 16).
        V3F_C4B_T2F* corners[] = {&node->_quad.bl, &node->_quad.br, &node->_quad.tl, &node->_quad.tr};
        const float xs[] = {x, x + side, x, x + side};
        const float ys[] = {y, y, y + side, y + side};
        for (int i = 0; i < 4; ++i) {
            corners[i]->vertices = Vec3(xs[i], ys[i], 0);
            corners[i]->colors = red;
            // Odd corners are on the right and get u = 1. The first two are the bottom ones and
            // get v = 1, as texture rows run from the top.
            corners[i]->texCoords = Tex2F(i % 2, i < 2 ? 1 : 0);
        }
        return node;
    }
    ~SquareNode() override {
        // The node owns the reference from new in make(). The pointer is still null if make()
        // never ran.
        if (_texture) _texture->release();
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        // The command and its quad are handed over by address, so they are members and outlive
        // this call instead of being locals.
        _command.init(_globalZOrder, _texture->getName(), getGLProgramState(), BlendFunc::ALPHA_PREMULTIPLIED, &_quad, 1,
                      transform);
        renderer->addCommand(&_command);
    }

private:
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad _quad{};
    QuadCommand _command;
};

class DirectorDrawingTest : public HeadlessViewTest {
protected:
    void TearDown() override {
        // Unwinds the scene stack before the base fixture is torn down, so scenes do not pile up
        // from one test to the next.
        Director::getInstance()->popToRootScene();
        HeadlessViewTest::TearDown();
    }
    // One frame, read back with rows bottom first.
    std::vector<uint8_t> frame(int& width, int& height) {
        // Time stands still unless it is moved by hand, so the clock goes forward by about a
        // sixtieth of a second before the loop runs.
        FakeClock::advanceMicroseconds(16667);
        Director::getInstance()->mainLoop();
        std::vector<uint8_t> top;
        EXPECT_TRUE(eaglview->readPixels(top, width, height));
        std::vector<uint8_t> bottom(top.size());
        const size_t row = static_cast<size_t>(width) * 4;
        // readPixels() delivers the top row first. Flipping the rows lets at() take y upwards as
        // the scene does: in a 32-row image, row 0 moves to row 31.
        for (int y = 0; y < height; ++y)
            std::copy(top.begin() + y * row, top.begin() + (y + 1) * row, bottom.begin() + (height - 1 - y) * row);
        return bottom;
    }
    // Does no bounds check, so the image size has to be confirmed before sampling.
    static Pixel at(const std::vector<uint8_t>& rgba, int width, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
    FakeClock clock;
};

TEST_F(DirectorDrawingTest, FramesAreClearedToOpaqueBlackAndDrawnWithTheDirectorsProjection) {
    makeView(32, 32);
    Director* director = Director::getInstance();
    EXPECT_GT(Configuration::getInstance()->getMaxTextureSize(), 0);  // the driver was asked
    // Both projections must put points at z = 0 on the same pixels, so one set of samples serves
    // for both. The first pass starts the director with a scene and the second replaces it.
    for (auto projection : {Director::Projection::_2D, Director::Projection::_3D}) {
        SCOPED_TRACE(static_cast<int>(projection));
        director->setProjection(projection);
        Scene* scene = Scene::create();
        scene->addChild(SquareNode::make(8, 8, 8));
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        int width = 0, height = 0;
        frame(width, height);  // the first pass only starts the clock
        std::vector<uint8_t> pixels = frame(width, height);
        ASSERT_EQ(width, 32);
        ASSERT_EQ(height, 32);
        // The square covers 8 to 16 in both directions: (2, 2) lies below and left of it, (12, 12)
        // inside, and (20, 20) above and right. A vertically flipped picture would leave (12, 12)
        // black.
        EXPECT_TRUE(PixelNear(at(pixels, width, 2, 2), Pixel{0, 0, 0, 255}));
        EXPECT_TRUE(PixelNear(at(pixels, width, 12, 12), Pixel{255, 0, 0, 255}));
        EXPECT_TRUE(PixelNear(at(pixels, width, 20, 20), Pixel{0, 0, 0, 255}));
    }
}

}  // namespace
}  // namespace stage::test
