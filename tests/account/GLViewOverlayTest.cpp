// Kit windows over a running scene on a headless GL view: composited into the presented
// frame with their alpha, and taking the touches that land in them before the game.
#include "ComPlatfrom/kit/TextField.h"
#include "ComPlatfrom/kit/Window.h"
#include "stage/foundation/IMEDelegate.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventTouch.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/platform/linux/STEAGLView.h"
#include "stage/platform/linux/STSubviewCompositor.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/Scene.h"
#include "support/DirectorHarness.h"
#include "support/HeadlessView.h"

#include "AccountKitFixture.h"

namespace stage::account::test {

// Runs kit windows and a game scene through one headless view and checks that pictures and input
// reach the right side. The fixture fills the scene with one opaque colour and counts in began the
// touches that get as far as a dispatcher listener. Tests feed touches and text in at the
// STEAGLView, then look at began, at a text receiver or at the pixels that frame() captures. View,
// screen size and captured rows share one 320 by 240 grid, so window coordinates double as pixel
// coordinates. The blend state test works on a compositor of its own instead.
class GLViewOverlayTest : public AccountKitTest {
protected:
    void SetUp() override {
        AccountKitTest::SetUp();
        glview = stage::test::openHeadlessView("account", 320, 240);
        ASSERT_NE(glview, nullptr);
        Environment::shared().setScreenSize(Size(320, 240));
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(200, 100, 40, 255)));
        stage::test::DirectorHarness::runAndEnter(scene);
        listener = EventListenerTouchAllAtOnce::create();
        listener->retain();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event*) {
            began += static_cast<int>(touches.size());
        };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        WindowServer::shared().reset();
        // TearDown also runs when the assertion in SetUp failed, and then listener and glview may
        // still be null.
        if (listener) {
            Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
            listener->release();
        }
        Director* director = Director::getInstance();
        // The director gets one more mainLoop() pass after end() while the view is still held; the
        // view is released after that.
        director->end();
        director->mainLoop();
        if (glview) glview->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Window);
        AccountKitTest::TearDown();
    }
    // One director frame; the presented picture, rows top first.
    std::vector<uint8_t> frame() {
        std::vector<uint8_t> pixels;
        // The capture has to be requested before the frame is run. The callback writes into the
        // local vector by reference, so it must fire before this method returns; if it doesn't,
        // the result stays empty and at() reports -1.
        glview->getEAGLView()->captureNextFrame([&](const uint8_t* rgba, int w, int h) {
            pixels.assign(rgba, rgba + static_cast<size_t>(w) * h * 4);
        });
        stage::test::DirectorHarness::frame();
        return pixels;
    }
    // Reads one pixel with a fixed row length of 320, so x must stay below 320: (160, 120) starts
    // at byte (120 * 320 + 160) * 4 = 154240. The captured alpha is ignored and reported as 255.
    // An index past the end gives -1 in each channel, which no captured byte can equal.
    static Rgba at(const std::vector<uint8_t>& pixels, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 320 + x) * 4;
        if (i + 3 >= pixels.size()) return Rgba{-1, -1, -1, -1};
        return Rgba{pixels[i], pixels[i + 1], pixels[i + 2], 255};
    }
    GLView* glview = nullptr;
    EventListenerTouchAllAtOnce* listener = nullptr;
    int began = 0;
};

TEST_F(GLViewOverlayTest, WindowAppearsOverTheSceneAndTakesItsTouches) {
    // A dimming window over the whole screen with a panel in the middle.
    auto window = Window::create(Rect(0, 0, 320, 240));
    window->setBackgroundColor(Color::black(0.5));
    auto panel = View::create(Rect(110, 70, 100, 100));
    panel->setBackgroundColor(Color::rgb(36, 39, 41));
    panel->setCornerRadius(10);
    window->addSubview(panel);
    window->makeKeyAndVisible();
    std::vector<uint8_t> pixels = frame();
    EXPECT_TRUE(near(at(pixels, 160, 120), Rgba{36, 39, 41, 255}, 8)) << at(pixels, 160, 120);
    // Half black over the scene's (200, 100, 40) leaves half of each channel: (100, 50, 20).
    EXPECT_TRUE(near(at(pixels, 5, 5), Rgba{100, 50, 20, 255}, 8)) << at(pixels, 5, 5);

    STEAGLView* view = glview->getEAGLView();
    view->touchesBegan({{1, 160, 120}});
    view->touchesEnded({{1, 160, 120}});
    // This point misses the panel but still lies in the full-screen window, so the game must not
    // get it either.
    view->touchesBegan({{2, 5, 5}});
    view->touchesEnded({{2, 5, 5}});
    EXPECT_EQ(began, 0);

    // A fading window is blended with its alpha, from the picture it already has.
    const uint64_t renders = window->renderCount();
    // Black at 0.5 in a window at 0.5 covers a quarter, so three quarters of the scene show: 200 *
    // 0.75 = 150. The unchanged render count proves that the fade happens while compositing,
    // without drawing the window again.
    window->setAlpha(0.5);
    pixels = frame();
    EXPECT_EQ(window->renderCount(), renders);
    EXPECT_TRUE(near(at(pixels, 5, 5), Rgba{150, 75, 30, 255}, 8)) << at(pixels, 5, 5);
}

TEST_F(GLViewOverlayTest, TouchOutsideASmallWindowReachesTheGame) {
    auto icon = Window::create(Rect(260, 180, 50, 50));
    icon->setBackgroundColor(Color::rgb(0, 0, 255));
    icon->makeKeyAndVisible();
    std::vector<uint8_t> pixels = frame();
    EXPECT_TRUE(near(at(pixels, 285, 205), Rgba{0, 0, 255, 255}, 8)) << at(pixels, 285, 205);
    EXPECT_TRUE(near(at(pixels, 100, 100), Rgba{200, 100, 40, 255}, 8)) << at(pixels, 100, 100);
    STEAGLView* view = glview->getEAGLView();
    view->touchesBegan({{1, 280, 200}});
    EXPECT_EQ(began, 0);
    // The first finger is still down on the icon. The second is judged by its own position, so it
    // reaches the game although a window holds another touch.
    view->touchesBegan({{2, 100, 100}});
    EXPECT_EQ(began, 1);
    view->touchesEnded({{1, 280, 200}, {2, 100, 100}});
    icon->removeFromSuperview();
    pixels = frame();
    EXPECT_TRUE(near(at(pixels, 285, 205), Rgba{200, 100, 40, 255}, 8)) << at(pixels, 285, 205);
}

namespace {
// The game's text receiver: it must see nothing while a kit field edits.
class GameTextReceiver : public IMEDelegate {
public:
    std::string text;
    int backspaces = 0;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // The length decides how much is taken, not a terminating zero.
    void insertText(const char* t, size_t length) override { text.append(t, length); }
    void deleteBackward() override { ++backspaces; }
};
}  // namespace

TEST_F(GLViewOverlayTest, KeyboardTextGoesToTheEditingKitField) {
    auto window = Window::create(Rect(0, 0, 320, 240));
    auto field = TextField::create(Rect(20, 20, 200, 30));
    window->addSubview(field);
    window->makeKeyAndVisible();
    GameTextReceiver game;
    game.attachWithIME();
    STEAGLView* view = glview->getEAGLView();
    view->insertText("x");
    EXPECT_EQ(game.text, "x");  // no kit field edits yet
    // The tap lands inside the field, which spans 20 to 220 across and 20 to 50 down, and starts
    // its editing.
    view->touchesBegan({{1, 30, 30}});
    view->touchesEnded({{1, 30, 30}});
    ASSERT_TRUE(field->isEditing());
    view->insertText("ab");
    view->deleteBackward();
    view->insertText("cd");
    EXPECT_EQ(field->text(), "acd");
    EXPECT_EQ(game.text, "x");
    EXPECT_EQ(game.backspaces, 0);
    field->resignFirstResponder();
    // Once the field resigns, text flows to the game again without a second attachWithIME().
    view->insertText("y");
    EXPECT_EQ(game.text, "xy");
    game.detachWithIME();
}

// The compositor blends overlay pictures and puts the blend state back as it found it.
TEST_F(GLViewOverlayTest, CompositorRestoresTheBlendState) {
    STSubviewCompositor compositor;
    // The picture below holds a bare pointer into these 64 bytes, so they must outlive the draw
    // call.
    const std::vector<uint8_t> rgba(4 * 4 * 4, 128);
    STOverlayWindows::Picture picture;
    picture.key = &compositor;
    picture.picture = STNativeSubview::Picture{rgba.data(), 4, 4, 1, stage::Rect(0, 0, 50, 50)};
    picture.alpha = 0.5f;
    glDisable(GL_BLEND);
    // Unusual values on purpose: colour and alpha differ in factors and equation, and blending is
    // off. A compositor that merely reset GL's defaults, or mixed up the two halves, would fail
    // the checks below.
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ZERO, GL_ONE);
    glBlendEquationSeparate(GL_FUNC_SUBTRACT, GL_FUNC_ADD);
    compositor.draw({}, {picture}, stage::Rect(0, 0, 320, 240), 0, 320, 240);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    const std::pair<GLenum, GLint> expected[] = {{GL_BLEND_SRC_RGB, GL_ONE},        {GL_BLEND_DST_RGB, GL_ZERO},
                                                 {GL_BLEND_SRC_ALPHA, GL_ZERO},     {GL_BLEND_DST_ALPHA, GL_ONE},
                                                 {GL_BLEND_EQUATION_RGB, GL_FUNC_SUBTRACT},
                                                 {GL_BLEND_EQUATION_ALPHA, GL_FUNC_ADD}};
    for (const auto& [name, want] : expected) {
        glGetIntegerv(name, &value);
        EXPECT_EQ(value, want) << std::hex << name;
    }
    // Back to GL's default equation, so that the subtraction set above doesn't outlast this test.
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
}

}  // namespace stage::account::test
