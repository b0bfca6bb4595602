/*
 * Puts a controller component behind the Director's real scheduler and event dispatcher and counts
 * what gets through. Events are built by hand and dispatched inside the test, so each count can be
 * checked right after the call. Lifetime is part of what is tested: controllers are autoreleased,
 * and a test that has to destroy one at a set moment retains it, releases it and then clears the
 * current pool.
 */
#include "editor/scene/SceneTestSupport.h"
#include "stage/editor/scene/ComController.h"
#include "stage/foundation/Acceleration.h"
#include "stage/foundation/EventAcceleration.h"
#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Scheduler.h"
#include "stage/platform/Device.h"
#include "stage/platform/linux/STAccelerometerDispatcher.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

namespace stage::test {
namespace {

// A controller that counts what reaches it.
class CountingController : public editor::ComController {
public:
    static CountingController* create() {
        auto* c = new CountingController();
        c->init();
        // The pool now holds the only reference, so a controller that no node or test retains is
        // gone at the next clear of the pool.
        c->autorelease();
        return c;
    }
    void update(float) override { ++updates; }
    void onKeyPressed(EventKeyboard::KeyCode code, Event*) override { keys.push_back(int(code)); }
    // Counts calls, not touches: one event with several touches adds 1.
    void onTouchesBegan(const std::vector<Touch*>& touches, Event*) override { ++touchBatches; }

    int updates = 0;
    int touchBatches = 0;
    std::vector<int> keys;
};

class ComControllerTest : public SceneTest {
protected:

    static EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }
    static void touchBegan() {
        // Touch and event live on the stack and are valid only during the dispatch, so a handler
        // must not keep the pointers it is given.
        Touch touch;
        touch.setTouchInfo(0, 1, 1);
        EventTouch event;
        event.setEventCode(EventTouch::EventCode::BEGAN);
        event.setTouches({&touch});
        dispatcher()->dispatchEvent(&event);
    }
};

TEST_F(ComControllerTest, OwnerUpdatesOnlyOnceItEntersARunningScene) {
    Node* owner = Node::create();
    CountingController* controller = CountingController::create();
    EXPECT_EQ(controller->getName(), "STComController");
    ASSERT_TRUE(owner->addComponent(controller));
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // The owner has not entered yet, so this tick must not reach the controller.
    scheduler->update(0.016f);
    EXPECT_EQ(controller->updates, 0);
    // Called directly in place of running a scene. The two ticks that follow give exactly two
    // updates.
    owner->onEnter();
    scheduler->update(0.016f);
    scheduler->update(0.016f);
    EXPECT_EQ(controller->updates, 2);
    owner->onExit();
    owner->removeAllComponents();
}

TEST_F(ComControllerTest, EnablingTwiceKeepsOneListener) {
    CountingController* controller = CountingController::create();
    controller->setTouchEnabled(true);
    // A second listener would make one touch count twice, so the 1 expected below shows that the
    // repeated call added none.
    controller->setTouchEnabled(true);
    touchBegan();
    EXPECT_EQ(controller->touchBatches, 1);
    controller->setTouchEnabled(false);
    touchBegan();
    EXPECT_EQ(controller->touchBatches, 1);
    controller->setTouchEnabled(true);
    // The priority changes while touch is enabled. The next touch must still arrive, and only
    // once: the count goes from 1 to 2, not to 3.
    controller->setTouchPriority(-5);
    touchBegan();
    EXPECT_EQ(controller->touchBatches, 2);
    EXPECT_EQ(controller->getTouchPriority(), -5);
}

TEST_F(ComControllerTest, OneByOneModeSwallowsTouches) {
    int behind = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&behind](Touch*, Event*) {
        ++behind;
        return true;
    };
    // Lower fixed priorities are served first, so at 10 this listener stands behind the
    // controller's and sees a touch only when the controller has not swallowed it.
    dispatcher()->addEventListenerWithFixedPriority(listener, 10);
    {
        editor::ComController* controller = editor::ComController::create();
        controller->retain();
        controller->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
        controller->setTouchEnabled(true);
        touchBegan();
        EXPECT_EQ(behind, 0);
        controller->release();
    }
    // The release above left only the pool's reference; clearing the pool drops it and destroys
    // the controller.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The controller's listener ended with it.
    touchBegan();
    EXPECT_EQ(behind, 1);
    // The callback refers to the local counter, so it must be removed before the test returns.
    dispatcher()->removeEventListener(listener);
}

TEST_F(ComControllerTest, KeysReachTheHandlerAndDestructionSwitchesTheAccelerometerOff) {
    CountingController* controller = CountingController::create();
    controller->retain();
    controller->setKeypadEnabled(true);
    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher()->dispatchEvent(&press);
    EXPECT_EQ(controller->keys, (std::vector<int>{int(EventKeyboard::KeyCode::KEY_BACK)}));
    controller->setAccelerometerEnabled(true);
    EXPECT_TRUE(STAccelerometerDispatcher::sharedAccelerometerDispather()->isAccelerometerEnabled());
    controller->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(STAccelerometerDispatcher::sharedAccelerometerDispather()->isAccelerometerEnabled());
    // Even when another part of the program had switched it on.
    Device::setAccelerometerEnabled(true);
    // This controller never enables the accelerometer, yet its destruction switches it off for the
    // whole program.
    editor::ComController::create();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(STAccelerometerDispatcher::sharedAccelerometerDispather()->isAccelerometerEnabled());
}

}  // namespace
}  // namespace stage::test
