#include "stage/foundation/Configuration.h"
#include "stage/platform/Image.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteBatchNode.h"
#include "support/DirectorHarness.h"
#include "support/gl/GLTest.h"

#include <vector>

namespace stage {
namespace {

using test::PixelNear;

class SpriteDirectorTest : public test::GLTest {
protected:
    void TearDown() override {
        // The director takes the driver facts with it; later tests need them.
        Configuration::getInstance()->gatherGPUInfo();
    }
};

// A frame of the director with a view: cleared to opaque black, then the scene's sprites
// under the director's projection, same-texture sprites merged into one draw call.
TEST_F(SpriteDirectorTest, FramesDrawSpritesThroughTheDirector) {
    test::DirectorHarness harness;
    Director* director = Director::getInstance();
    director->setOpenGLView(test::FakeGLView::create(kWidth, kHeight));

    std::vector<unsigned char> red(2 * 2 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(red.data(), static_cast<ssize_t>(red.size()), 2, 2, 8));
    Texture2D* texture = director->getTextureCache()->addImage(image, "director-test:red");
    image->release();
    ASSERT_NE(texture, nullptr);

    Scene* scene = Scene::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    scene->addChild(batch);
    for (int i = 0; i < 6; ++i) {
        Sprite* alone = Sprite::createWithTexture(texture);
        alone->setPosition(3, static_cast<float>(2 + 2 * i));
        scene->addChild(alone);
        Sprite* batched = Sprite::createWithTexture(texture);
        batched->setPosition(13, static_cast<float>(2 + 2 * i));
        batch->addChild(batched);
    }
    harness.runAndEnter(scene);
    harness.frame();

    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);  // the six quads, then the batch
    EXPECT_TRUE(PixelNear(readPixel(3, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(13, 9), {255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(8, 8), {0, 0, 0, 255}));
}

}  // namespace
}  // namespace stage
