/*
 * Drives a GLView from SDL's event queue and checks what comes out: touches at an event listener,
 * text and backspaces at an IME delegate or a text field, and the return value of pollEvents. The
 * fixture builds the window, view and listener, and copies each touch event into a list. Tests
 * push hand-made SDL events and then poll, so expectations belong after the pollEvents call that
 * reads them.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PlatformTestSupport.h"
#include "stage/foundation/IMEDispatcher.h"
#include "stage/platform/linux/STCustomUITextField.h"

namespace stage {
namespace {

// The window path without a display: SDL's offscreen video driver still gives a window
// with a GLES context, and events pushed into SDL's queue come back through the view.
class WindowViewTest : public test::HeadlessViewTest {
protected:
    void SetUp() override {
        // SDL picks its video driver when its video subsystem starts, so the variable must be set
        // before the view is created.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::setScreenScale(1);
        STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Window);
        glview = GLView::createWithRect("test", Rect(0, 0, 320, 200), 1.0f);
        // GTEST_SKIP returns from SetUp, so the lines below never see a null view, and gtest then
        // leaves out the test body.
        if (!glview) GTEST_SKIP() << "no offscreen SDL video";
        glview->retain();
        eaglview = glview->getEAGLView();
        Director::getInstance()->setOpenGLView(glview);
        listener = EventListenerTouchAllAtOnce::create();
        listener->retain();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { record(EventTouch::EventCode::BEGAN, t); };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) { record(EventTouch::EventCode::MOVED, t); };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { record(EventTouch::EventCode::ENDED, t); };
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    // Copies id and location out of each Touch, so expectations made after polling do not depend
    // on the Touch objects keeping their values.
    void record(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
        test::RecordedEvent e{code, {}};
        for (Touch* t : touches) e.touches.push_back({t->getID(), t->getLocationInView()});
        events.push_back(e);
    }

    // SDL_PushEvent returns 1 only when the event was queued; a filtered event gives 0 and an
    // error a negative number. A failed ASSERT leaves this helper only, not the calling test.
    void push(SDL_Event event) {
        event.common.timestamp = SDL_GetTicks();
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Needs the view's GL context to be current, because the window id comes from it.
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            e.motion.x = x;
            e.motion.y = y;
            // Set on each motion, even one pushed after the release, so this field cannot tell the
            // view that the button is up again.
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
};

class Receiver : public IMEDelegate {
public:
    std::string text;
    int backspaces = 0;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // Appends by length, so t needs no terminating zero, and successive inserts add up.
    void insertText(const char* t, size_t length) override { text.append(t, length); }
    void deleteBackward() override { ++backspaces; }
};

TEST_F(WindowViewTest, MouseBecomesOneTouchWithAStableId) {
    EXPECT_TRUE(glview->getFrameSize().equals(Size(320, 200)));
    mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    mouse(SDL_MOUSEMOTION, 30, 40);
    mouse(SDL_MOUSEBUTTONUP, 50, 60);
    mouse(SDL_MOUSEMOTION, 70, 80);  // no button down: not a touch
    EXPECT_TRUE(eaglview->pollEvents());
    // An ASSERT, because the lines below index the list. Four events went in; the motion after the
    // release must add no fourth entry.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].code, EventTouch::EventCode::BEGAN);
    EXPECT_EQ(events[1].code, EventTouch::EventCode::MOVED);
    EXPECT_EQ(events[2].code, EventTouch::EventCode::ENDED);
    for (const auto& e : events) EXPECT_EQ(e.touches[0].id, 0);
    EXPECT_FLOAT_EQ(events[1].touches[0].location.x, 30);
    EXPECT_FLOAT_EQ(events[2].touches[0].location.y, 60);
}

TEST_F(WindowViewTest, TypingReachesTheDelegateOnlyWhileTheKeyboardIsUp) {
    Receiver receiver;
    ASSERT_TRUE(receiver.attachWithIME());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "ab");
    push(text);
    // Takes the first "ab" out of the queue while the keyboard is down. Left there, it would
    // arrive together with the second one.
    eaglview->pollEvents();
    EXPECT_EQ(receiver.text, "");  // the view is not first responder

    glview->setIMEKeyboardState(true);
    push(text);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    push(key);
    key.key.keysym.sym = SDLK_RETURN;
    push(key);
    eaglview->pollEvents();
    // Return arrives as a newline. The backspace takes nothing off the text, since Receiver only
    // counts it.
    EXPECT_EQ(receiver.text, "ab\n");
    EXPECT_EQ(receiver.backspaces, 1);
    glview->setIMEKeyboardState(false);
    receiver.detachWithIME();
}

TEST_F(WindowViewTest, TypingGoesToAFirstResponderTextFieldInsteadOfTheDispatcher) {
    Receiver receiver;
    ASSERT_TRUE(receiver.attachWithIME());
    STCustomUITextField field(Rect(0, 0, 100, 30));
    field.addToView(eaglview);
    ASSERT_TRUE(field.becomeFirstResponder());
    eaglview->pollEvents();
    EXPECT_TRUE(eaglview->isKeyboardShown());

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "ab");
    push(text);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    push(key);
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "c");
    push(text);
    eaglview->pollEvents();
    // "ab" loses its b to the backspace and gains the c. The receiver is still attached, yet must
    // stay empty.
    EXPECT_EQ(field.text(), "ac");
    EXPECT_EQ(receiver.text, "");
    EXPECT_EQ(receiver.backspaces, 0);

    // Resigned: the view takes no text again (it is not first responder itself).
    ASSERT_TRUE(field.resignFirstResponder());
    // The event still holds "c", so a leak into the field would show as "acc".
    push(text);
    eaglview->pollEvents();
    EXPECT_FALSE(eaglview->isKeyboardShown());
    EXPECT_EQ(field.text(), "ac");
    EXPECT_EQ(receiver.text, "");
    receiver.detachWithIME();
}

TEST_F(WindowViewTest, ClosingTheWindowEndsPolling) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // Other tests poll true after ordinary events, so false is the signal to stop the loop.
    EXPECT_FALSE(eaglview->pollEvents());
}

}  // namespace
}  // namespace stage
