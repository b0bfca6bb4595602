/*
 * Exercises the headless view that stands between platform input and the engine: sizes, touches,
 * typed text, keyboard notices, native subviews and frame capture. Platform calls go into the
 * view, and the results are read from recorded touch events, from a text receiver or from the
 * view's own state. Coordinates pass through points, pixels and design units, so most expected
 * numbers are products or quotients of the scales. Keyboard changes requested through the GL view
 * are only queued, and a poll must follow before their notices can be seen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "stage/foundation/IMEDispatcher.h"
#include "stage/platform/linux/RunLoop.h"

namespace stage {
namespace {

using test::HeadlessViewTest;
using PT = STEAGLView::PlatformTouch;

// A text receiver that takes the keyboard and records what arrives.
class Receiver : public IMEDelegate {
public:
    std::string text;
    int backspaces = 0;
    std::vector<std::string> notices;
    std::vector<IMEKeyboardNotificationInfo> infos;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // Appends by length, since the text is not assumed to be terminated.
    void insertText(const char* t, size_t length) override { text.append(t, length); }
    // Only counts, and leaves the received text alone, so the text checks below still contain the
    // deleted character.
    void deleteBackward() override { ++backspaces; }
    void keyboardWillShow(IMEKeyboardNotificationInfo& i) override { note("willShow", i); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& i) override { note("didShow", i); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& i) override { note("willHide", i); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& i) override { note("didHide", i); }

private:
    // Adds to both lists together, so that a notice and its info share an index.
    void note(const char* what, IMEKeyboardNotificationInfo& i) {
        notices.push_back(what);
        infos.push_back(i);
    }
};

TEST_F(HeadlessViewTest, ViewSizesFollowTheContentScale) {
    makeView(480, 320, 2);
    // 480 points at a content scale of 2 make 960 pixels.
    EXPECT_EQ(eaglview->getWidth(), 960);
    EXPECT_EQ(eaglview->getHeight(), 640);
    EXPECT_FLOAT_EQ(eaglview->surfaceSize().width, 960);
    EXPECT_TRUE(glview->getFrameSize().equals(Size(960, 640)));
    EXPECT_TRUE(glview->getDesignResolutionSize().equals(Size(960, 640)));
    EXPECT_FLOAT_EQ(glview->getContentScaleFactor(), 2);
    EXPECT_TRUE(glview->isOpenGLReady());
    Vec2 p = eaglview->convertPointFromViewToSurface(Vec2(240, 80));
    EXPECT_FLOAT_EQ(p.x, 480);
    EXPECT_FLOAT_EQ(p.y, 160);
}

TEST_F(HeadlessViewTest, PlatformTouchesReachListenersInPixelsAndAtMostTenAtOnce) {
    makeView(480, 320, 2);
    std::vector<PT> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back({1000 + i, 10.0f + i, 20});
    eaglview->touchesBegan({{7, 100, 50}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].touches[0].location.x, 200);  // points x content scale
    EXPECT_FLOAT_EQ(events[0].touches[0].location.y, 100);
    // Ends the single touch first, so that it does not take up a place when the twelve begin.
    eaglview->touchesEnded({{7, 100, 50}});
    events.clear();

    eaglview->touchesBegan(twelve);
    ASSERT_EQ(events.size(), 1u);
    // Twelve touches are offered and the event carries five. The cancel below is given the same
    // twelve and must report just those five.
    EXPECT_EQ(events[0].touches.size(), 5u);
    eaglview->touchesCancelled(twelve);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(events[1].touches.size(), 5u);
}

TEST_F(HeadlessViewTest, TypedTextReachesTheAttachedDelegate) {
    makeView(480, 320);
    Receiver receiver;
    ASSERT_TRUE(receiver.attachWithIME());
    // Attaching chooses who receives the text, while this call gives the view the focus.
    glview->setIMEKeyboardState(true);
    EXPECT_TRUE(eaglview->isFirstResponder());

    eaglview->insertText("h\xC3\xA9");
    eaglview->deleteBackward();
    // Nothing is typed while an input method composes...
    eaglview->setMarkedText("ni");
    // Marked text replaces the earlier marked text, so the commit yields "nih" and not "ninih".
    eaglview->setMarkedText("nih");
    EXPECT_EQ(receiver.text, "h\xC3\xA9");
    // ...until the composition is committed.
    eaglview->unmarkText();
    EXPECT_EQ(receiver.text, "h\xC3\xA9nih");
    EXPECT_EQ(receiver.backspaces, 1);
    eaglview->setMarkedText("x");
    eaglview->insertText("!");  // an insert drops the marked text
    eaglview->unmarkText();
    EXPECT_EQ(receiver.text, "h\xC3\xA9nih!");

    glview->setIMEKeyboardState(false);
    EXPECT_FALSE(eaglview->isFirstResponder());
    EXPECT_FALSE(eaglview->canBecomeFirstResponder());
    receiver.detachWithIME();
}

TEST_F(HeadlessViewTest, KeyboardNoticesReachEveryDelegateWithTheNextPoll) {
    makeView(480, 320);
    // Neither receiver is attached, yet both get the notices: being a delegate is enough.
    Receiver a, b;
    glview->setIMEKeyboardState(true);
    EXPECT_TRUE(a.notices.empty());  // notifications arrive later, as on the phone
    eaglview->pollEvents();
    EXPECT_EQ(a.notices, std::vector<std::string>({"willShow", "didShow"}));
    EXPECT_EQ(b.notices, a.notices);
    EXPECT_TRUE(eaglview->isKeyboardShown());
    ASSERT_NE(eaglview->keyboardShowNotification(), nullptr);

    glview->setIMEKeyboardState(false);
    // The hide notices are queued too, so the keyboard counts as shown until this poll.
    eaglview->pollEvents();
    EXPECT_EQ(a.notices, std::vector<std::string>({"willShow", "didShow", "willHide", "didHide"}));
    EXPECT_FALSE(eaglview->isKeyboardShown());
    EXPECT_TRUE(eaglview->caretRectForPosition().equals(Rect::ZERO));

    // Another edit field focused: the stored will-show is posted again.
    eaglview->doAnimationWhenAnotherEditBeClicked();
    eaglview->pollEvents();
    EXPECT_EQ(a.notices.back(), "willShow");
}

struct KeyboardCase {
    float contentScale;
    Rect expectedEnd;  // design units
};

class KeyboardConversionTest : public HeadlessViewTest, public ::testing::WithParamInterface<KeyboardCase> {};

TEST_P(KeyboardConversionTest, FramesAreTurnedIntoDesignCoordinates) {
    const KeyboardCase& c = GetParam();
    makeView(480, 320, c.contentScale);
    glview->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);  // scale = content scale
    Receiver receiver;
    STEAGLView::KeyboardNotification n;
    n.name = STEAGLView::KeyboardNotification::Name::DidShow;
    n.frameBegin = Rect(0, 320, 480, 160);
    // The frame reaches the bottom edge, so its origin is y = 0 once y is counted upwards. At
    // scale 2 its width becomes 960 pixels and then 480 design units; at scale 3 the 480 points
    // are divided directly, giving 160.
    n.frameEnd = Rect(0, 160, 480, 160);  // the bottom half of the screen, in points
    n.duration = 0.25;
    // Handed straight to the view, so no poll is needed and exactly one info arrives.
    eaglview->onUIKeyboardNotification(n);
    ASSERT_EQ(receiver.infos.size(), 1u);
    const IMEKeyboardNotificationInfo& info = receiver.infos[0];
    EXPECT_TRUE(info.end.equals(c.expectedEnd)) << info.end.origin.y << " " << info.end.size.height;
    EXPECT_FLOAT_EQ(info.duration, 0.25f);
    EXPECT_TRUE(eaglview->isKeyboardShown());
}

// Only a scale of exactly 2 is converted to pixels before the division by the view's
// scales; at 3 the points are divided as they are.
INSTANTIATE_TEST_SUITE_P(Scales, KeyboardConversionTest,
                         ::testing::Values(KeyboardCase{1, Rect(0, 0, 480, 160)}, KeyboardCase{2, Rect(0, 0, 480, 160)},
                                           KeyboardCase{3, Rect(0, 0, 160, 160.0f / 3)}));

// Stands in for a focused native text field: it gives that class name, claims the focus until told
// to resign, and counts how often that happens.
class FakeTextField : public STNativeSubview {
public:
    const char* className() const override { return "STCustomUITextField"; }
    bool isFirstResponder() const override { return focused; }
    bool resignFirstResponder() override {
        focused = false;
        ++resigns;
        return true;
    }
    bool focused = true;
    int resigns = 0;
};

TEST_F(HeadlessViewTest, TouchWhileKeyboardShownResignsTheFocusedNativeField) {
    makeView(480, 320);
    FakeTextField field;
    eaglview->addSubview(&field);
    eaglview->touchesBegan({{1, 5, 5}});
    EXPECT_EQ(field.resigns, 0);  // no keyboard yet
    eaglview->touchesEnded({{1, 5, 5}});

    glview->setIMEKeyboardState(true);
    // The view learns that the keyboard is up only through this poll; without it the next touch
    // would leave the field focused.
    eaglview->pollEvents();
    eaglview->touchesBegan({{2, 5, 5}});
    EXPECT_EQ(field.resigns, 1);
    // The three events are the first touch's begin and end and the second touch's begin.
    EXPECT_EQ(events.size(), 3u);  // and the touch is still passed on
    eaglview->touchesEnded({{2, 5, 5}});
    // The field is local to this test, so it is taken off the view before it goes out of scope.
    eaglview->removeSubview(&field);
    glview->setIMEKeyboardState(false);
}

TEST_F(HeadlessViewTest, MovingForTheKeyboardShiftsTheFrameFromTheOriginal) {
    makeView(480, 320);
    glview->setDesignResolutionSize(240, 160, ResolutionPolicy::SHOW_ALL);  // scale 2
    eaglview->doAnimationWhenKeyboardMoveWithDuration(0.3f, 50);
    // 50 design units at scale 2 move the frame up by 100 points.
    EXPECT_FLOAT_EQ(eaglview->frame().origin.y, -100);
    eaglview->doAnimationWhenKeyboardMoveWithDuration(0.3f, -20);  // negative counts as 0
    // A shift of 0 restores the original frame, which shows that shifts are measured from there
    // and do not add up.
    EXPECT_TRUE(eaglview->frame().equals(eaglview->originalRect()));
}

TEST_F(HeadlessViewTest, CapturedFrameHoldsWhatWasDrawn) {
    makeView(64, 32);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 16, 64, 16);  // the upper half in GL terms
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    // Only registers the callback. The sizes stay 0 until the swap below runs it, so a capture
    // that does not happen fails the size checks.
    eaglview->captureNextFrame([&](const uint8_t* rgba, int w, int h) {
        pixels.assign(rgba, rgba + static_cast<size_t>(w) * h * 4);
        width = w;
        height = h;
    });
    glview->swapBuffers();
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 32);
    // Rows come top first: blue on top, red below.
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[0], 0);
    // Offset of the first pixel in the last row: 31 * 64 * 4 = 7936.
    const size_t bottom = (static_cast<size_t>(31) * 64) * 4;
    EXPECT_EQ(pixels[bottom], 255);
    EXPECT_EQ(pixels[bottom + 2], 0);
}

}  // namespace
}  // namespace stage
