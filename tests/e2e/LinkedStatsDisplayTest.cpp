// The director's statistics in a plain program that links the text area and never names
// its statistics labels: turning the display on is all it takes to see them drawn.
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/GLView.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"
#include "stage/scene/SceneUtils.h"
#include "support/DirectorHarness.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace stage::test {
namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 120;

class LinkedStatsDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        glview = openHeadlessView("stats", kWidth, kHeight);
        ASSERT_NE(glview, nullptr);
    }
    void TearDown() override {
        Director* director = Director::getInstance();
        director->setDisplayStats(false);
        director->end();
        director->mainLoop();
        if (glview) glview->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Window);
    }

    // Runs an empty scene for 8 frames (past the frame rate's first refresh) and counts the
    // bright pixels of the last one, in the bottom-left corner where the three lines go and
    // elsewhere.
    void countLitPixels(int& corner, int& elsewhere) {
        Director::getInstance()->runWithScene(Scene::create());
        const std::string path = dir.file("frame.png");
        bool captured = false;
        for (int frame = 1; frame <= 8; ++frame) {
            if (frame == 8) utils::captureScreen([&captured](bool ok, const std::string&) { captured = ok; }, path);
            FakeClock::advanceMicroseconds(16667);
            Director::getInstance()->mainLoop();
        }
        ASSERT_TRUE(captured);
        Image image;
        ASSERT_TRUE(image.initWithImageFile(path));
        ASSERT_EQ(image.getWidth(), kWidth);
        ASSERT_EQ(image.getHeight(), kHeight);
        const int channels = image.hasAlpha() ? 4 : 3;
        corner = elsewhere = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* p = image.getData() + (static_cast<size_t>(y) * kWidth + x) * channels;
                if (p[0] <= 128 || p[1] <= 128) continue;
                // Rows run top first: the three lines fill the bottom 76 rows, 15 cells wide.
                const bool inCorner = x < 180 && y >= kHeight - 76;
                ++(inCorner ? corner : elsewhere);
            }
        }
    }

    GLView* glview = nullptr;
    FakeClock clock;
    TempDir dir;
};

TEST_F(LinkedStatsDisplayTest, TurningTheDisplayOnDrawsTheStatistics) {
    Director::getInstance()->setDisplayStats(true);
    int corner = 0, elsewhere = 0;
    countLitPixels(corner, elsewhere);
    EXPECT_GT(corner, 150) << "three lines of statistics at the bottom left";
    EXPECT_EQ(elsewhere, 0);
}

TEST_F(LinkedStatsDisplayTest, WithTheDisplayOffNothingIsDrawn) {
    Director::getInstance()->setDisplayStats(false);
    int corner = -1, elsewhere = -1;
    countLitPixels(corner, elsewhere);
    EXPECT_EQ(corner, 0);
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace
}  // namespace stage::test
