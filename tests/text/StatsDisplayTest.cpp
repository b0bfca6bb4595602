// The director's statistics display: three character-map labels at the bottom left,
// drawn into an offscreen framebuffer larger than the shared test surface and read back.
#include "scene/DrawingTestSupport.h"

#include "stage/foundation/StringUtils.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Scene.h"
#include "stage/scene/Sprite.h"
#include "stage/text/LabelAtlas.h"
#include "stage/text/StatsLabels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

constexpr int kShotWidth = 240;
constexpr int kShotHeight = 120;

// The labels the director made through recording hooks, in the order it made them
// (frame rate, batches, vertices), each held by the test too.
std::vector<LabelAtlas*>& made() {
    static std::vector<LabelAtlas*> labels;
    return labels;
}

Node* recordingCreate(const std::string& text, Texture2D* glyphs) {
    LabelAtlas* label = LabelAtlas::create();
    label->setIgnoreContentScaleFactor(true);
    if (!label->initWithString(text, glyphs, 12, 32, '.')) return nullptr;
    label->retain();
    made().push_back(label);
    return label;
}
void recordingSetString(Node* label, const std::string& text) { static_cast<LabelAtlas*>(label)->setString(text); }

class StatsDisplayTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Configuration::getInstance()->gatherGPUInfo();
        // An offscreen colour target the director draws into instead of the small surface.
        glGenTextures(1, &_target);
        glBindTexture(GL_TEXTURE_2D, _target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kShotWidth, kShotHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _target, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        GL::invalidateStateCache();
        made().clear();
        _hooksAtStart = Director::getStatsLabelHooks();
    }
    void TearDown() override {
        Director* director = Director::getInstance();
        director->setDisplayStats(false);
        director->end();
        director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
        for (LabelAtlas* label : made()) {
            EXPECT_EQ(label->getReferenceCount(), 1u) << "the director released its labels on purge";
            label->release();
        }
        made().clear();
        // The ones the program started with (the text area's own), for the tests after.
        Director::setStatsLabelHooks(_hooksAtStart);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_fbo);
        glDeleteTextures(1, &_target);
        Configuration::getInstance()->gatherGPUInfo();
    }

    // A director on a kShotWidth x kShotHeight view with an empty scene.
    static Director* start(bool displayStats = true) {
        Director* director = Director::getInstance();
        director->setOpenGLView(ViewportGLView::create(kShotWidth, kShotHeight));
        director->setDisplayStats(displayStats);
        DirectorHarness::runAndEnter(Scene::create());
        return director;
    }
    static void useRecordingHooks() {
        Director::StatsLabelHooks hooks;
        hooks.create = recordingCreate;
        hooks.setString = recordingSetString;
        Director::setStatsLabelHooks(hooks);
    }

    // The frame buffer's pixels that are lit (bright enough to be glyph ink).
    static std::vector<bool> litPixels() {
        std::vector<uint8_t> rgba(kShotWidth * kShotHeight * 4);
        glReadPixels(0, 0, kShotWidth, kShotHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<bool> lit(kShotWidth * kShotHeight);
        for (size_t i = 0; i < lit.size(); ++i) lit[i] = rgba[i * 4] > 128 && rgba[i * 4 + 1] > 128;
        return lit;
    }
    static int litIn(const std::vector<bool>& lit, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += lit[y * kShotWidth + x] ? 1 : 0;
        return n;
    }
    // A scene of `count` one-pixel sprites on textures of their own: `count` draw calls.
    static Scene* sprites(int count) {
        Scene* scene = Scene::create();
        for (int i = 0; i < count; ++i) {
            Sprite* sprite = Sprite::createWithTexture(makeTestTexture(1, 1, [](int, int) { return Color4B(0, 0, 0, 0); }));
            sprite->setPosition(200.0f + static_cast<float>(i), 100.0f);
            scene->addChild(sprite);
        }
        return scene;
    }

    static std::string text(int i) { return made().at(i)->getString(); }

    DirectorHarness harness;
    Director::StatsLabelHooks _hooksAtStart;
    GLuint _fbo = 0;
    GLuint _target = 0;
};

TEST_F(StatsDisplayTest, ScreenshotShowsThreeLinesAtTheBottomLeft) {
    StatsLabels::install();
    start();
    for (int i = 0; i < 8; ++i) harness.frame();

    const std::vector<bool> lit = litPixels();
    // Lines 22 pixels apart from the bottom: vertices, batches, frame rate from the top.
    EXPECT_GT(litIn(lit, 0, 0, 150, 22), 40) << "frame rate line";
    EXPECT_GT(litIn(lit, 0, 22, 180, 44), 40) << "draw calls line";
    EXPECT_GT(litIn(lit, 0, 44, 180, 76), 40) << "vertices line";
    // Nothing else: right of the longest line (15 cells) and above the top one.
    EXPECT_EQ(litIn(lit, 180, 0, kShotWidth, kShotHeight), 0);
    EXPECT_EQ(litIn(lit, 0, 76, kShotWidth, kShotHeight), 0);

    // Switched off, the lines go.
    Director::getInstance()->setDisplayStats(false);
    harness.frame();
    EXPECT_EQ(litIn(litPixels(), 0, 0, kShotWidth, kShotHeight), 0);
}

TEST_F(StatsDisplayTest, TextsFollowTheRenderersCounters) {
    useRecordingHooks();
    Director* director = start(false);
    ASSERT_EQ(made().size(), 3u);
    // The placeholders until the first frames with statistics on write the counts.
    for (int i = 0; i < 8; ++i) harness.frame();
    EXPECT_EQ(text(0), "00.0");
    EXPECT_EQ(text(1), "000");
    EXPECT_EQ(text(2), "00000");

    director->setDisplayStats(true);
    director->replaceScene(sprites(3));
    for (int i = 0; i < 8; ++i) harness.frame();  // 8 x 16 ms: past the 0.1 s refresh
    Renderer* renderer = director->getRenderer();
    EXPECT_EQ(renderer->getDrawnBatches(), 4) << "three sprites and the statistics";
    EXPECT_EQ(text(1), StringUtils::format("GL calls:%6lu", 4ul));
    EXPECT_EQ(text(2), StringUtils::format("GL verts:%6lu", static_cast<unsigned long>(renderer->getDrawnVertices())));
    EXPECT_NEAR(director->getFrameRate(), 62.5f, 0.1f);
    EXPECT_EQ(text(0), StringUtils::format("%.1f / %.3f", director->getFrameRate(), director->getSecondsPerFrame()));

    director->replaceScene(sprites(5));
    for (int i = 0; i < 3; ++i) harness.frame();
    EXPECT_EQ(text(1), StringUtils::format("GL calls:%6lu", 6ul));
}

TEST_F(StatsDisplayTest, ContentScaleAndDesignResolutionRebuildTheLabels) {
    useRecordingHooks();
    Director* director = start();
    for (int i = 0; i < 3; ++i) harness.frame();
    ASSERT_EQ(made().size(), 3u);
    EXPECT_EQ(made()[2]->getPosition(), Vec2(0, 44));
    EXPECT_EQ(made()[1]->getPosition(), Vec2(0, 22));
    EXPECT_EQ(made()[0]->getPosition(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(made()[0]->getScale(), 1.0f);
    const std::string calls = text(1);

    director->setContentScaleFactor(2.0f);
    ASSERT_EQ(made().size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(made()[i]->getReferenceCount(), 1u) << "old label " << i << " released";
    EXPECT_FLOAT_EQ(made()[3]->getScale(), 0.5f);
    EXPECT_EQ(made()[5]->getPosition(), Vec2(0, 22));
    EXPECT_EQ(made()[4]->getPosition(), Vec2(0, 11));
    EXPECT_EQ(made()[3]->getPosition(), Vec2(0, 0));
    // New labels show the counts at the next frame, though the counts did not change.
    harness.frame();
    EXPECT_EQ(text(4), calls);
    EXPECT_NE(text(5), "00000");

    // A design resolution with a visible origin: the lines move with it.
    director->setContentScaleFactor(1.0f);
    director->getOpenGLView()->setDesignResolutionSize(120, 120, ResolutionPolicy::NO_BORDER);
    const Vec2 origin = director->getVisibleOrigin();
    ASSERT_GT(origin.y, 0.0f);
    const size_t n = made().size();
    ASSERT_EQ(n, 12u);
    EXPECT_EQ(made()[n - 1]->getPosition(), origin + Vec2(0, 44));
    EXPECT_EQ(made()[n - 3]->getPosition(), origin);
}

TEST_F(StatsDisplayTest, WithoutHooksNothingIsShown) {
    Director::setStatsLabelHooks(Director::StatsLabelHooks());
    start();
    for (int i = 0; i < 8; ++i) harness.frame();
    EXPECT_EQ(litIn(litPixels(), 0, 0, kShotWidth, kShotHeight), 0);

    // Installing them later gives the running director its labels.
    StatsLabels::install();
    harness.frame();
    EXPECT_GT(litIn(litPixels(), 0, 0, 180, 76), 100);
}

}  // namespace
}  // namespace stage::test
