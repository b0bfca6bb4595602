/*
 * Checks touches, events and listeners as plain objects, without dispatching anything. Touches are
 * tested for how they track points and convert them, events for their defaults and setters, and
 * listeners for their ids, availability and clones. Listeners come from create() or clone() and
 * are not released by the tests; the fixture clears the current autorelease pool after each test,
 * so their pointers are good only until then. The conversion from view to GL coordinates is a
 * global hook, which one test replaces and the fixture resets.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/DirectorHooks.h"
#include "stage/foundation/EventAcceleration.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventFocus.h"
#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/EventListenerAcceleration.h"
#include "stage/foundation/EventListenerController.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/EventListenerFocus.h"
#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/EventListenerMouse.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/EventMouse.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace stage {
namespace {

class EventTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A conversion left installed would change the locations that later tests read.
        DirectorHooks::setConvertToGL(nullptr);
        // No frame loop runs here to drain the pool, so it is cleared by hand.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

TEST_F(EventTest, SetTouchInfoKeepsStartAndPreviousPoints) {
    Touch touch;
    // The first call on a fresh touch fixes the start point; later calls with the same id leave it
    // alone.
    touch.setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_EQ(touch.getLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
    // The previous point is not reset on capture: a new touch reports the origin.
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(0, 0));

    // The current point (10, 20) moves to previous before (15, 25) is stored, while the start
    // point stays as captured.
    touch.setTouchInfo(3, 15, 25);
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10, 20));
    EXPECT_EQ(touch.getLocationInView(), Vec2(15, 25));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10, 20));
}

TEST_F(EventTest, TouchLocationsGoThroughTheViewConversion) {
    // A 100-point-high view: y flips.
    DirectorHooks::setConvertToGL([](const Vec2& p) { return Vec2(p.x, 100 - p.y); });
    Touch touch;
    touch.setTouchInfo(1, 10, 20);
    // The view point moves from (10, 20) to (14, 30). Flipped, the current y is 100 - 30 = 70, and
    // the previous and start y are 100 - 20 = 80. The delta is taken between converted points: (14
    // - 10, 70 - 80) = (4, -10), so a move down the view has a negative y.
    touch.setTouchInfo(1, 14, 30);
    EXPECT_EQ(touch.getLocation(), Vec2(14, 70));
    EXPECT_EQ(touch.getPreviousLocation(), Vec2(10, 80));
    EXPECT_EQ(touch.getStartLocation(), Vec2(10, 80));
    EXPECT_EQ(touch.getDelta(), Vec2(4, -10));
    // The InView getters return the raw point and bypass the conversion.
    EXPECT_EQ(touch.getLocationInView(), Vec2(14, 30));
}

TEST_F(EventTest, EventsStartWithTheirDefaults) {
    EventTouch touchEvent;
    EXPECT_EQ(touchEvent.getType(), Event::Type::TOUCH);
    EXPECT_EQ(touchEvent.getEventCode(), EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(touchEvent.getTouches().empty());
    EXPECT_FALSE(touchEvent.isStopped());
    EXPECT_EQ(touchEvent.getCurrentTarget(), nullptr);

    EventMouse mouse(EventMouse::MouseEventType::MOUSE_MOVE);
    EXPECT_EQ(mouse.getType(), Event::Type::MOUSE);
    // Until a button is set the value is -1, not 0, so a test for "no button" must compare with
    // -1.
    EXPECT_EQ(mouse.getMouseButton(), -1);
    EXPECT_EQ(mouse.getCursorX(), 0);
    EXPECT_EQ(mouse.getScrollY(), 0);
    mouse.setCursorPosition(3, 4);
    mouse.setScrollData(-1, 2);
    EXPECT_EQ(mouse.getCursorY(), 4);
    EXPECT_EQ(mouse.getScrollX(), -1);

    EventCustom custom("name");
    EXPECT_EQ(custom.getType(), Event::Type::CUSTOM);
    EXPECT_EQ(custom.getEventName(), "name");
    EXPECT_EQ(custom.getUserData(), nullptr);

    custom.stopPropagation();
    EXPECT_TRUE(custom.isStopped());

    Touch a, b;
    // The event keeps plain pointers to touches on the stack. These are destroyed before
    // touchEvent, which was declared earlier, so its destructor must not use them.
    touchEvent.setTouches({&a, &b});
    EXPECT_EQ(touchEvent.getTouches(), (std::vector<Touch*>{&a, &b}));
}

TEST_F(EventTest, ListenerIds) {
    // Each built-in kind has one fixed id shared by its listeners, whereas a custom listener uses
    // its event name as its id. A custom event given one of these names would thus have the same
    // id as that kind.
    EXPECT_EQ(EventListenerTouchOneByOne::LISTENER_ID, "__st_touch_one_by_one");
    EXPECT_EQ(EventListenerTouchAllAtOnce::LISTENER_ID, "__st_touch_all_at_once");
    EXPECT_EQ(EventListenerKeyboard::LISTENER_ID, "__st_keyboard");
    EXPECT_EQ(EventListenerMouse::LISTENER_ID, "__st_mouse");
    EXPECT_EQ(EventListenerAcceleration::LISTENER_ID, "__st_acceleration");
    EXPECT_EQ(EventListenerFocus::LISTENER_ID, "__st_focus_event");
    EXPECT_EQ(EventListenerController::LISTENER_ID, "__st_controller");
    auto* custom = EventListenerCustom::create("my_event", [](EventCustom*) {});
    EXPECT_EQ(custom->getListenerID(), "my_event");
    EXPECT_EQ(custom->getType(), EventListener::Type::CUSTOM);
}

TEST_F(EventTest, FreshListenersArePausedEnabledAndUnregistered) {
    auto* listener = EventListenerMouse::create();
    // Paused and enabled are separate flags. A new listener is enabled but paused, so being
    // enabled does not mean that it is active.
    EXPECT_TRUE(listener->isPaused());
    EXPECT_TRUE(listener->isEnabled());
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getFixedPriority(), 0);
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    listener->setEnabled(false);
    EXPECT_FALSE(listener->isEnabled());
}

struct AvailabilityCase {
    const char* name;
    // A factory lets a row set callbacks on its listener before it is checked. The lambdas return
    // pointers to their own listener types, which std::function converts to EventListener*.
    std::function<EventListener*()> make;
    bool available;
};

TEST_F(EventTest, AvailabilityByKind) {
    // The rule differs by kind. One-by-one touch needs onTouchBegan, and moved plus ended do not
    // replace it. All-at-once and keyboard pass with a single callback, here ended and released,
    // but not with none. Focus and custom need their one callback, while mouse and acceleration
    // are available even without any.
    const std::vector<AvailabilityCase> cases = {
        {"one-by-one without began", [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = [](Touch*, Event*) {};
             l->onTouchEnded = [](Touch*, Event*) {};
             return l;
         }, false},
        {"one-by-one with only began", [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = [](Touch*, Event*) { return true; };
             return l;
         }, true},
        {"all-at-once with only ended", [] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
             return l;
         }, true},
        {"all-at-once without callbacks", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"keyboard without callbacks", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard with released", [] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
             return l;
         }, true},
        {"mouse without callbacks", [] { return EventListenerMouse::create(); }, true},
        {"acceleration with empty callback", [] { return EventListenerAcceleration::create(nullptr); }, true},
        {"focus without callback", [] { return EventListenerFocus::create(); }, false},
        {"focus with callback", [] {
             auto* l = EventListenerFocus::create();
             l->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
             return l;
         }, true},
        {"custom with empty callback", [] { return EventListenerCustom::create("e", nullptr); }, false},
        {"custom with callback", [] { return EventListenerCustom::create("e", [](EventCustom*) {}); }, true},
    };
    for (const auto& c : cases) {
        EventListener* listener = c.make();
        // An assertion and not an expectation, because the next line dereferences the pointer.
        ASSERT_NE(listener, nullptr) << c.name;
        EXPECT_EQ(listener->checkAvailable(), c.available) << c.name;
    }
}

TEST_F(EventTest, ClonesCopyCallbacksButNotRegistration) {
    int calls = 0;
    auto* custom = EventListenerCustom::create("ping", [&calls](EventCustom*) { ++calls; });
    // Disabling the original first shows which state a clone takes over: it gets the name and the
    // callback, but starts enabled and paused like a new listener.
    custom->setEnabled(false);
    auto* customClone = custom->clone();
    ASSERT_NE(customClone, nullptr);
    EXPECT_NE(customClone, custom);
    EXPECT_EQ(customClone->getListenerID(), "ping");
    EXPECT_TRUE(customClone->checkAvailable());
    EXPECT_TRUE(customClone->isEnabled());
    EXPECT_TRUE(customClone->isPaused());

    auto* keyboard = EventListenerKeyboard::create();
    // Just one of the two callbacks is set, so a clone that mixed them up or filled the empty one
    // would be caught. An empty std::function tests as false.
    keyboard->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    auto* keyboardClone = keyboard->clone();
    EXPECT_FALSE(keyboardClone->onKeyPressed);
    EXPECT_TRUE(keyboardClone->onKeyReleased);

    auto* acceleration = EventListenerAcceleration::create([](Acceleration*, Event*) {});
    EXPECT_TRUE(acceleration->clone()->onAccelerationEvent);

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
    auto* allAtOnceClone = allAtOnce->clone();
    // As with the keyboard, the callback that was set must arrive and an unset one must stay
    // empty.
    EXPECT_TRUE(allAtOnceClone->onTouchesCancelled);
    EXPECT_FALSE(allAtOnceClone->onTouchesBegan);
}

TEST_F(EventTest, AccelerationCopiesTheReading) {
    Acceleration reading(0.5, -1, 9.8, 12.25);
    Acceleration copy(reading);
    // Exact comparison of floating-point values is right here, as the same literals are stored and
    // copied with no arithmetic between. Narrowing to float on the way would already change 9.8.
    EXPECT_EQ(copy.x, 0.5);
    EXPECT_EQ(copy.y, -1);
    EXPECT_EQ(copy.z, 9.8);
    EXPECT_EQ(copy.timestamp, 12.25);
    // The id belongs to the object and not to the reading, so a copy gets its own.
    EXPECT_NE(copy._ID, reading._ID);
}

}  // namespace
}  // namespace stage
