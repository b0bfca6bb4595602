// One scene that uses most of the scene graph (a sprite sheet drawn through a batch node,
// TrueType labels, a menu, a clipping node and a render texture, with actions running),
// played for 60 fixed frames on a headless view and compared with a reference picture.
//
// To make the reference picture again (after a change meant to alter the drawing), run
//   STAGE_E2E_UPDATE_REFERENCE=1 ./test_e2e
// which overwrites tests/fixtures/e2e/scene.png with this run's picture; look at it before
// committing it.

#include "stage/actions/Move.h"
#include "stage/actions/RepeatForever.h"
#include "stage/actions/Rotate.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/GLView.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/platform/linux/SystemFont.h"
#include "stage/scene/ClippingNode.h"
#include "stage/scene/Director.h"
#include "stage/scene/DrawNode.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/Menu.h"
#include "stage/scene/MenuItemImage.h"
#include "stage/scene/RenderTexture.h"
#include "stage/scene/Scene.h"
#include "stage/scene/SceneUtils.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteBatchNode.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/text/Label.h"
#include "stage/text/MenuItemLabel.h"
#include "support/DirectorHarness.h"
#include "support/HeadlessView.h"
#include "support/TempDir.h"
#include "support/TestImage.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace stage::test {
namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;
constexpr int kFrames = 60;
// 60 of these steps make 1,000,020 microseconds, so the actions below have run for about one
// second when the picture is taken.
constexpr int64_t kFrameMicroseconds = 16667;  // 1/60 s
// A pixel differs when one of its channels is off by more than this...
constexpr int kChannelTolerance = 8;
// ...and the pictures match while at most this share of the pixels differ.
constexpr double kMaxDifferentShare = 0.005;

const std::string kReference = std::string(stage::test::fixturesDir()) + "/e2e/scene.png";
const std::string kOutputDir = std::string(stage::test::testTmpDir()) + "/e2e";

// The sheet's frames, format 2 (rects as "{{x,y},{w,h}}"), on a 64 x 32 page.
const char* const kSheetPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
<key>frames</key>
<dict>
<key>red.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>
<key>green.png</key><dict><key>frame</key><string>{{16,0},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>
<key>ball.png</key><dict><key>frame</key><string>{{0,16},{16,16}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>
<key>checker.png</key><dict><key>frame</key><string>{{32,0},{32,32}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key><string>{32,32}</string></dict>
</dict>
<key>metadata</key>
<dict><key>format</key><integer>2</integer><key>textureFileName</key><string>sheet.png</string></dict>
</dict>
</plist>
)";

// Red square with a white rim, green square with a dark cross, a blue ball on clear
// pixels, and a yellow/magenta checker board of 4-pixel cells.
Color4B sheetPixel(int x, int y) {
    // The tests rely on the returns before them: x < 32 && y < 16 below means x from 16 to 31,
    // since the red cell has already returned.
    if (x < 16 && y < 16) {
        const bool rim = x < 2 || y < 2 || x > 13 || y > 13;
        return rim ? Color4B(255, 255, 255, 255) : Color4B(220, 30, 30, 255);
    }
    if (x < 32 && y < 16) {
        const bool cross = (x - 16) == y || (31 - x) == y;
        return cross ? Color4B(10, 60, 10, 255) : Color4B(40, 200, 60, 255);
    }
    if (x < 32) {
        // A disc of radius 7 (49 is 7 squared) around (8, 24), so it keeps inside its 16 x 16
        // cell. The unused cell at x 16 to 31 also lands here and stays clear, because dx is at
        // least 8 there and 64 is over 49.
        const int dx = x - 8, dy = y - 24;
        return dx * dx + dy * dy <= 49 ? Color4B(40, 90, 255, 255) : Color4B(0, 0, 0, 0);
    }
    // The parity of the cell's column plus row picks the colour: (32, 0) gives 8 + 0, even and
    // yellow; (36, 0) gives 9 + 0, odd and magenta.
    return ((x / 4 + y / 4) % 2 == 0) ? Color4B(250, 220, 40, 255) : Color4B(200, 40, 200, 255);
}

// Returns false when the image could not be made or could not be saved; in the second case the
// image is still released.
bool writePNG(const std::string& path, int w, int h, const std::function<Color4B(int, int)>& color) {
    Image* image = makeTestImage(w, h, color);
    const bool ok = image != nullptr && image->saveToFile(path, false);
    if (image != nullptr) image->release();
    return ok;
}

// Rows top first, RGB.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

bool loadPicture(const std::string& path, Picture& picture) {
    Image image;
    if (!image.initWithImageFile(path)) return false;
    picture.width = image.getWidth();
    picture.height = image.getHeight();
    // Alpha is dropped so that a file with it and one without compare alike: source pixel i starts
    // at i * 4 or i * 3, but three bytes are copied either way.
    const int channels = image.hasAlpha() ? 4 : 3;
    const unsigned char* data = image.getData();
    picture.rgb.clear();
    for (int i = 0; i < picture.width * picture.height; ++i)
        picture.rgb.insert(picture.rgb.end(), data + i * channels, data + i * channels + 3);
    return true;
}

// Differing pixels in red over a dimmed copy of the actual picture.
bool writeDiff(const Picture& actual, const Picture& expected, const std::string& path) {
    // Both pictures must have the same size, as the offset worked out from actual's width also
    // indexes expected. The caller asserts this before it gets here.
    return writePNG(path, actual.width, actual.height, [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * actual.width + x) * 3;
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(actual.rgb[i + c]) - int(expected.rgb[i + c])));
        if (worst > kChannelTolerance) return Color4B(255, 0, 0, 255);
        const auto dim = [](unsigned char v) { return static_cast<unsigned char>(v / 4); };
        return Color4B(dim(actual.rgb[i]), dim(actual.rgb[i + 1]), dim(actual.rgb[i + 2]), 255);
    });
}

// Opens a headless view and writes the scene's images and frame list into a temporary folder
// before the test. The singletons it uses outlive a test, so what SetUp() and buildScene() put
// into them has to be undone in TearDown().
class SceneScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        glview = openHeadlessView("e2e", kWidth, kHeight);
        ASSERT_NE(glview, nullptr);

        // buildScene() asks for its files by bare name, such as "sheet.plist", so the temporary
        // folder has to be a search path before the scene is built.
        FileUtils::getInstance()->addSearchPath(assets.path(), true);
        ASSERT_TRUE(writeFile(assets.file("sheet.plist"), kSheetPlist));
        ASSERT_TRUE(writePNG(assets.file("sheet.png"), 64, 32, sheetPixel));
        ASSERT_TRUE(writePNG(assets.file("button.png"), 40, 20, [](int x, int y) {
            const bool rim = x < 2 || y < 2 || x > 37 || y > 17;
            return rim ? Color4B(90, 40, 0, 255) : Color4B(250, 140, 30, 255);
        }));
        ASSERT_TRUE(writePNG(assets.file("button_selected.png"), 40, 20,
                             [](int, int) { return Color4B(255, 255, 255, 255); }));
        std::filesystem::create_directories(kOutputDir);
    }

    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        Director* director = Director::getInstance();
        director->end();
        // The loop runs once more after end() and before the view is released, so the director's
        // last pass still has a view.
        director->mainLoop();
        // GoogleTest runs TearDown() even when an assertion in SetUp() failed, so the view can be
        // null here.
        if (glview) glview->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::getInstance()->setSearchPaths({});
        FileUtils::getInstance()->purgeCachedEntries();
        STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Window);
    }

    // Builds the whole scene before the first frame. It returns a value, which rules out the
    // ASSERT macros; a missing sprite frame is therefore reported with EXPECT, and the scene goes
    // back with its background alone.
    static Scene* buildScene() {
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
        // The labels all take this file, so the reference picture depends on the font it names as
        // well as on the code.
        const std::string font = SystemFont::systemFontFile();
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(30, 30, 60, 255)));

        // Sprites of one sheet, drawn by one batch node.
        SpriteFrame* red = SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png");
        EXPECT_NE(red, nullptr);
        if (red == nullptr) return scene;
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(red->getTexture());
        scene->addChild(batch);
        Sprite* mover = Sprite::createWithSpriteFrameName("red.png");
        mover->setPosition(20, 118);
        // After about one of its two seconds this is half way, near x = 70; the ball below has
        // then done two thirds of its move and is near (80, 60).
        mover->runAction(MoveBy::create(2.0f, Vec2(100, 0)));
        batch->addChild(mover);
        Sprite* spinner = Sprite::createWithSpriteFrameName("green.png");
        spinner->setPosition(24, 88);
        spinner->setScale(2.0f);
        spinner->runAction(RepeatForever::create(RotateBy::create(2.0f, 120)));
        batch->addChild(spinner);
        Sprite* ball = Sprite::createWithSpriteFrameName("ball.png");
        ball->setPosition(60, 90);
        ball->runAction(MoveBy::create(1.5f, Vec2(30, -45)));
        batch->addChild(ball);

        Label* title = Label::createWithTTF("End to end", font, 18);
        title->setPosition(120, 145);
        scene->addChild(title);
        Label* caption = Label::createWithTTF("60 frames", font, 12);
        caption->setTextColor(Color4B(255, 230, 120, 255));
        caption->setPosition(40, 14);
        scene->addChild(caption);

        MenuItemImage* button = MenuItemImage::create("button.png", "button_selected.png");
        MenuItemLabel* play = MenuItemLabel::create(Label::createWithTTF("Play", font, 14));
        Menu* menu = Menu::create(button, play, nullptr);
        menu->alignItemsHorizontallyWithPadding(10);
        menu->setPosition(170, 20);
        scene->addChild(menu);

        // A turning checker board seen through a diamond.
        DrawNode* diamond = DrawNode::create();
        const Vec2 corners[] = {Vec2(0, -30), Vec2(30, 0), Vec2(0, 30), Vec2(-30, 0)};
        diamond->drawPolygon(corners, 4, Color4F(1, 1, 1, 1), 0, Color4F(0, 0, 0, 0));
        ClippingNode* clip = ClippingNode::create(diamond);
        clip->setPosition(195, 92);
        Sprite* board = Sprite::createWithSpriteFrameName("checker.png");
        // 32 x 3 makes the board 96 pixels wide. Its edges stay 48 from the centre at any angle
        // and the diamond's corners are 30 away, so the turning board keeps the opening filled.
        board->setScale(3.0f);
        board->runAction(RepeatForever::create(RotateBy::create(4.0f, 90)));
        clip->addChild(board);
        scene->addChild(clip);

        // A render texture that draws its turning child every frame on a teal ground.
        RenderTexture* target = RenderTexture::create(48, 48);
        target->setAutoDraw(true);
        target->setClearFlags(GL_COLOR_BUFFER_BIT);
        target->setClearColor(Color4F(0.1f, 0.5f, 0.5f, 1.0f));
        target->setPosition(130, 70);
        // Children draw with the node's transform: offset them back into the texture.
        Sprite* inside = Sprite::createWithSpriteFrameName("checker.png");
        // Adding the target's position (130, 70) to this gives (24, 24), the middle of the 48 x 48
        // texture. If the target moves, the 130 and 70 here have to change with it.
        inside->setPosition(Vec2(-130 + 24, -70 + 24));
        inside->runAction(RepeatForever::create(RotateBy::create(1.0f, -60)));
        target->addChild(inside);
        scene->addChild(target);
        return scene;
    }

    GLView* glview = nullptr;
    TempDir assets;
    FakeClock clock;
};

TEST_F(SceneScreenshotTest, SixtyFixedFramesMatchTheReferencePicture) {
    Director::getInstance()->runWithScene(buildScene());
    const std::string actualPath = std::string(kOutputDir) + "/scene_actual.png";
    const std::string diffPath = std::string(kOutputDir) + "/scene_diff.png";
    std::filesystem::remove(actualPath);
    std::filesystem::remove(diffPath);  // left by an earlier failure
    bool captured = false;
    for (int frame = 1; frame <= kFrames; ++frame) {
        // The capture is asked for before the last mainLoop() call, because that frame has to
        // produce it: captured is read right after the loop. The callback refers to this local, so
        // it must not run after the test has returned.
        if (frame == kFrames)
            utils::captureScreen([&captured](bool ok, const std::string&) { captured = ok; }, actualPath);
        // The clock moves by hand before each frame, so the step is the same whatever the
        // machine's speed.
        FakeClock::advanceMicroseconds(kFrameMicroseconds);
        Director::getInstance()->mainLoop();
    }
    ASSERT_TRUE(captured) << "the screenshot was not saved to " << actualPath;

    // Being set is enough: an empty value or 0 also switches to update mode. The skip then returns
    // from the test, so the new reference is not compared with itself.
    if (std::getenv("STAGE_E2E_UPDATE_REFERENCE") != nullptr) {
        std::filesystem::copy_file(actualPath, kReference, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "reference picture written to " << kReference;
    }

    Picture actual, expected;
    ASSERT_TRUE(loadPicture(actualPath, actual)) << actualPath;
    ASSERT_TRUE(loadPicture(kReference, expected)) << "no reference picture " << kReference;
    // The loop below reads both buffers with offsets bounded by actual alone, so a different size
    // has to stop the test here.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);

    int different = 0, worst = 0;
    for (size_t p = 0; p < actual.rgb.size(); p += 3) {
        // A pixel counts once, by its worst channel: differences of (9, 2, 0) count as one pixel
        // and (8, 8, 8) as none.
        int pixelWorst = 0;
        for (size_t c = 0; c < 3; ++c)
            pixelWorst = std::max(pixelWorst, std::abs(int(actual.rgb[p + c]) - int(expected.rgb[p + c])));
        worst = std::max(worst, pixelWorst);
        if (pixelWorst > kChannelTolerance) ++different;
    }
    // 0.005 * 240 * 160 is 192, so 192 differing pixels still pass and 193 fail.
    const int allowed = static_cast<int>(kMaxDifferentShare * actual.width * actual.height);
    if (different > allowed) {
        writeDiff(actual, expected, diffPath);
        ADD_FAILURE() << different << " pixels differ by more than " << kChannelTolerance << " (at most " << allowed
                      << " may; largest difference " << worst << ").\n  actual picture: " << actualPath
                      << "\n  differences in red: " << diffPath << "\n  reference: " << kReference;
    }
}

}  // namespace
}  // namespace stage::test
