#include "stage/actions/TransitionFades.h"
#include "stage/actions/TransitionMoves.h"
#include "stage/actions/TransitionProgress.h"
#include "stage/scene/LayerColor.h"
#include "TransitionTestSupport.h"

namespace stage::test {
namespace {

// Pictures of transitions on the 16 x 16 surface: a red outgoing scene and a blue
// incoming one, one 1/60 s frame at a time over one second.
class TransitionDrawTest : public TransitionTest {
protected:
    const Pixel kRed{255, 0, 0, 255};
    const Pixel kBlue{0, 0, 255, 255};

    LoggingScene* colorScene(const char* name, const Color4B& color) {
        LoggingScene* s = scene(name);
        s->addChild(LayerColor::create(color));
        return s;
    }
    // Runs `make`'s transition from red to blue; returns the picture after `midFrames`
    // frames of it, and checks that the end picture is the incoming scene.
    template <class Make>
    std::vector<Pixel> midPicture(Make make, int midFrames) {
        auto* a = colorScene("A", Color4B(255, 0, 0, 255));
        runAndEnter(a);
        frames(1);
        EXPECT_EQ(countNear(kRed), kWidth * kHeight);
        auto* b = colorScene("B", Color4B(0, 0, 255, 255));
        director()->replaceScene(make(1.0f, b));
        frames(midFrames);
        std::vector<Pixel> mid = surface();
        EXPECT_TRUE(runUntilShown(b, 120));
        frames(1);
        EXPECT_EQ(countNear(kBlue), kWidth * kHeight);
        return mid;
    }
    // Pixels of `color` in red, green and blue (the surface's alpha depends on the blending).
    static int count(const std::vector<Pixel>& picture, const Pixel& color, int tolerance = 8) {
        int n = 0;
        for (Pixel p : picture) {
            p[3] = color[3];
            if (PixelNear(p, color, tolerance)) n++;
        }
        return n;
    }
};

TEST_F(TransitionDrawTest, FadeCoversTheOutSceneThenUncoversTheInScene) {
    // A quarter in: red under a half-opaque black layer.
    std::vector<Pixel> quarter = midPicture([](float d, Scene* s) { return TransitionFade::create(d, s); }, 16);
    EXPECT_EQ(count(quarter, {128, 0, 0, 255}, 30), kWidth * kHeight);
}

TEST_F(TransitionDrawTest, FadeIsFullyCoveredAtItsMidpoint) {
    std::vector<Pixel> half =
        midPicture([](float d, Scene* s) { return TransitionFade::create(d, s, Color3B(0, 255, 0)); }, 31);
    // The green layer is all but opaque around the swap.
    EXPECT_EQ(count(half, {0, 255, 0, 255}, 30), kWidth * kHeight);
}

TEST_F(TransitionDrawTest, CrossFadeBlendsTheTwoCaptures) {
    std::vector<Pixel> half = midPicture([](float d, Scene* s) { return TransitionCrossFade::create(d, s); }, 31);
    // About half of each: the outgoing capture fades out over the incoming one.
    const Pixel p = half[8 * kWidth + 8];
    EXPECT_GT(p[0], 80);
    EXPECT_LT(p[0], 180);
    EXPECT_GT(p[2], 80);
    EXPECT_LT(p[2], 180);
    EXPECT_EQ(count(half, p, 4), kWidth * kHeight);
}

TEST_F(TransitionDrawTest, SlideShowsTheInSceneOnTheLeftAndTheOutSceneOnTheRight) {
    std::vector<Pixel> half = midPicture([](float d, Scene* s) { return TransitionSlideInL::create(d, s); }, 31);
    // Eased out at rate 2, half-way in time the scenes have moved ~70% of the width.
    for (int y : {0, 8, 15}) {
        EXPECT_TRUE(PixelNear(half[y * kWidth + 2], kBlue, 8));
        EXPECT_TRUE(PixelNear(half[y * kWidth + 14], kRed, 8));
    }
}

TEST_F(TransitionDrawTest, ProgressWipesTheOutSceneCaptureOffTheLiveInScene) {
    std::vector<Pixel> half =
        midPicture([](float d, Scene* s) { return TransitionProgressHorizontal::create(d, s); }, 31);
    const int red = count(half, kRed), blue = count(half, kBlue);
    EXPECT_GT(red, kWidth * kHeight / 4);
    EXPECT_GT(blue, kWidth * kHeight / 4);
    EXPECT_EQ(red + blue, kWidth * kHeight);
}

}  // namespace
}  // namespace stage::test
