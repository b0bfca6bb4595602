/*
 * Checks the control base class and its helpers for colours, rectangles and sprites. The event
 * tests register recorders under bit masks, send a mask and compare the log the recorders share,
 * which shows the order of delivery as well as who was called. The touch tests depend on the node
 * tree, since parents, visibility and z-order decide what a control hears. The colour helpers are
 * run over tables of inputs and compared by a function that accepts NaN as equal to NaN.
 */
#include "stage/extension/Control.h"
#include "stage/extension/ControlUtils.h"
#include "stage/extension/Invocation.h"
#include "ControlTestSupport.h"
#include "ui/WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace stage::test {
namespace {

using extension::Control;
using extension::ControlUtils;
using extension::HSV;
using extension::Invocation;
using extension::RGBA;
using State = Control::State;

// Lets a test pass raw bit patterns, including bits such as 512 that the control ignores.
EventType events(int value) { return static_cast<EventType>(value); }

// A control that claims every touch it is asked about and logs the calls.
class ClaimingControl : public Control {
public:
    // The control is autoreleased, so the caller holds no reference and keeps it alive by adding
    // it to a node.
    static ClaimingControl* create(std::vector<std::string>* log, const std::string& name) {
        auto* control = new ClaimingControl();
        control->_log = log;
        control->_name = name;
        control->init();
        control->autorelease();
        return control;
    }
    // Claims a touch at any point, without a hit test, so only z-order and swallowing decide who
    // hears it.
    bool onTouchBegan(Touch*, Event*) override {
        _log->push_back(_name + ":began");
        return true;
    }
    void onTouchEnded(Touch*, Event*) override { _log->push_back(_name + ":ended"); }

private:
    std::vector<std::string>* _log = nullptr;
    std::string _name;
};

class ControlTest : public WidgetDrawingTest {
protected:
    std::vector<std::string> log;
};

TEST_F(ControlTest, InitEnablesAndSetEnabledSwitchesTheState) {
    Control* control = Control::create();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isEnabled());
    EXPECT_FALSE(control->isSelected());
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_EQ(control->getState(), State::NORMAL);
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), State::DISABLED);
    // The flags are stored while the control is disabled but do not move its state. Enabling then
    // goes to NORMAL even though the highlighted flag is still set.
    control->setHighlighted(true);
    control->setSelected(true);
    EXPECT_EQ(control->getState(), State::DISABLED);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), State::NORMAL);
    EXPECT_TRUE(control->isHighlighted());
}

TEST_F(ControlTest, OpacityModifyRGBReachesTheChildren) {
    Control* control = Control::create();
    auto* child = Sprite::createWithTexture(solid(2, 2, Color4B(255, 0, 0, 255)));
    control->addChild(child);
    control->setOpacityModifyRGB(false);
    EXPECT_FALSE(child->isOpacityModifyRGB());
    control->setOpacityModifyRGB(true);
    EXPECT_TRUE(control->isOpacityModifyRGB());
    EXPECT_TRUE(child->isOpacityModifyRGB());
}

TEST_F(ControlTest, EventsSplitIntoBitsAndAreSentInBitOrder) {
    Control* control = Control::create();
    EventRecorder a(&log, "a");
    EventRecorder b(&log, "b");
    // 3 = TOUCH_DOWN | DRAG_INSIDE: two invocations, each reporting its own bit; bit 9 is
    // ignored.
    control->addTargetWithActionForControlEvents(&a, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent), events(3 | 512));
    // The mask names bit 32 before bit 1, yet the sends below deliver bit 1 first. Within one bit,
    // the order is that of registration.
    control->addTargetWithActionForControlEvents(&b, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent),
                                                 EventType::TOUCH_UP_INSIDE | EventType::TOUCH_DOWN);
    EXPECT_EQ(control->dispatchListforControlEvent(EventType::TOUCH_DOWN).size(), 2);
    EXPECT_EQ(control->dispatchListforControlEvent(EventType::DRAG_INSIDE).size(), 1);
    EXPECT_EQ(control->dispatchListforControlEvent(events(512)).size(), 0);

    struct Case {
        int sent;
        const char* expected;
    };
    // For 33 = 32 + 1, bit 1 reaches a and then b, and bit 32 reaches b alone. For 3 = 2 + 1, bit
    // 1 reaches both before bit 2 reaches a. Nothing is registered for 256, so it sends nothing.
    const Case cases[] = {
        {0, ""},
        {512, ""},
        {33, "a:1 b:1 b:32"},
        {3, "a:1 b:1 a:2"},
        {256, ""},
    };
    for (const Case& c : cases) {
        log.clear();
        control->sendActionsForControlEvents(events(c.sent));
        EXPECT_EQ(joined(log), c.expected) << c.sent;
    }
}

TEST_F(ControlTest, InvocationsHoldTheirThreeValues) {
    EventRecorder a(&log);
    Invocation* invocation =
        Invocation::create(&a, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent), EventType::VALUE_CHANGED);
    EXPECT_EQ(invocation->getTarget(), &a);
    EXPECT_EQ(invocation->getAction(), STAGE_CONTROL_SELECTOR(EventRecorder::onEvent));
    EXPECT_EQ(invocation->getControlEvent(), EventType::VALUE_CHANGED);
    // The event passed on is the one stored at creation. The next two invocations lack a target or
    // an action and do nothing, so the log holds one entry.
    invocation->invoke(nullptr);
    Invocation::create(nullptr, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent), EventType::TOUCH_DOWN)->invoke(nullptr);
    Invocation::create(&a, nullptr, EventType::TOUCH_DOWN)->invoke(nullptr);
    EXPECT_EQ(joined(log), "e:256");
}

TEST_F(ControlTest, RemovingFollowsTheNullRules) {
    EventRecorder a(&log, "a");
    EventRecorder b(&log, "b");
    const auto onEvent = STAGE_CONTROL_SELECTOR(EventRecorder::onEvent);
    const auto onOther = STAGE_CONTROL_SELECTOR(EventRecorder::onOther);
    struct Case {
        const char* name;
        Ref* target;
        Control::Handler action;
        const char* left;
    };
    // A null stands for any target or any action. The last column names each kind of entry that
    // must remain for TOUCH_DOWN, without repeating copies.
    const Case cases[] = {
        {"both null empty the list", nullptr, nullptr, ""},
        {"a target with no action removes all its pairs", &a, nullptr, "b:1 b/other:1"},
        {"an action with no target removes it for every target", nullptr, onEvent, "a/other:1 b/other:1"},
        {"a pair removes every copy of it", &a, onEvent, "a/other:1 b:1 b/other:1"},
    };
    for (const Case& c : cases) {
        Control* control = Control::create();
        for (EventRecorder* r : {&a, &b}) {
            // Each recorder gets onEvent twice and onOther once for TOUCH_DOWN, so the full list
            // reads a:1 a:1 a/other:1 b:1 b:1 b/other:1. The DRAG_EXIT registration shows that
            // removal for one event does not reach another.
            control->addTargetWithActionForControlEvents(r, onEvent, EventType::TOUCH_DOWN | EventType::DRAG_EXIT);
            control->addTargetWithActionForControlEvents(r, onEvent, EventType::TOUCH_DOWN);
            control->addTargetWithActionForControlEvents(r, onOther, EventType::TOUCH_DOWN);
        }
        // Higher bits and other events are left alone.
        control->removeTargetWithActionForControlEvents(c.target, c.action, events(1 | 1024));
        log.clear();
        control->sendActionsForControlEvents(EventType::TOUCH_DOWN);
        std::string left = joined(log);
        // Two copies of a pair stay two copies.
        EXPECT_EQ(left, [&] {
            std::string expected;
            for (std::string entry : {std::string("a:1"), std::string("a:1"), std::string("a/other:1"),
                                      std::string("b:1"), std::string("b:1"), std::string("b/other:1")}) {
                // Keeps the entries of the full list that the row names, copies included: a row
                // with b:1 b/other:1 expects b:1 b:1 b/other:1. A plain search is enough, because
                // a:1 is not a substring of a/other:1.
                if (std::string(c.left).find(entry) == std::string::npos) continue;
                expected += (expected.empty() ? "" : " ") + entry;
            }
            return expected;
        }()) << c.name;
        log.clear();
        control->sendActionsForControlEvents(EventType::DRAG_EXIT);
        EXPECT_EQ(joined(log), "a:16 b:16") << c.name;
    }
}

// Receivers that change the list being sent, or let go of the control, during the send.
TEST_F(ControlTest, ReceiversMayChangeTheListBeingSent) {
    const auto onEvent = STAGE_CONTROL_SELECTOR(EventRecorder::onEvent);
    Control* control = Control::create();
    EventRecorder adder(&log, "adder");
    EventRecorder late(&log, "late");
    adder.step = [&] { control->addTargetWithActionForControlEvents(&late, onEvent, EventType::VALUE_CHANGED); };
    control->addTargetWithActionForControlEvents(&adder, onEvent, EventType::VALUE_CHANGED);
    control->sendActionsForControlEvents(EventType::VALUE_CHANGED);
    // What was added during the send waits for the next one.
    EXPECT_EQ(joined(log), "adder:256");
    log.clear();
    // The step is cleared so that the second send does not register late once more.
    adder.step = nullptr;
    control->sendActionsForControlEvents(EventType::VALUE_CHANGED);
    EXPECT_EQ(joined(log), "adder:256 late:256");

    // One that removes its own registration and the next one's, whose target then goes.
    Control* other = Control::create();
    EventRecorder remover(&log, "remover");
    auto* doomed = new EventRecorder(&log, "doomed");
    // The step empties the list while it is being sent and frees the next target in it. The send
    // must notice that an entry has been removed before calling it, or it would call a deleted
    // recorder.
    remover.step = [&] {
        other->removeTargetWithActionForControlEvent(nullptr, nullptr, EventType::TOUCH_DOWN);
        delete doomed;
        doomed = nullptr;
    };
    other->addTargetWithActionForControlEvents(&remover, onEvent, EventType::TOUCH_DOWN);
    other->addTargetWithActionForControlEvents(doomed, onEvent, EventType::TOUCH_DOWN);
    log.clear();
    other->sendActionsForControlEvents(EventType::TOUCH_DOWN);
    EXPECT_EQ(joined(log), "remover:1");
    EXPECT_EQ(doomed, nullptr);

    // One that drops the only outside reference to the control: the send holds it.
    Control* held = new Control();
    held->init();
    EventRecorder dropper(&log, "dropper");
    EventRecorder after(&log, "after");
    dropper.step = [&] {
        // dropper is called for bit 1 and again for bit 32, so this check keeps the second call
        // from releasing twice.
        if (held) {
            held->release();
            held = nullptr;
        }
    };
    // This pointer holds no reference and must not be used once the send returns. The entries
    // after:1 and dropper:32 come after the release, so the control has to last to the end of its
    // own send.
    Control* sender = held;
    sender->addTargetWithActionForControlEvents(&dropper, onEvent, EventType::TOUCH_DOWN | EventType::TOUCH_UP_INSIDE);
    sender->addTargetWithActionForControlEvents(&after, onEvent, EventType::TOUCH_DOWN);
    log.clear();
    sender->sendActionsForControlEvents(EventType::TOUCH_DOWN | EventType::TOUCH_UP_INSIDE);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(joined(log), "dropper:1 after:1 dropper:32");
}

TEST_F(ControlTest, TouchInsideNeedsAParentAndCountsTheEdges) {
    Control* control = Control::create();
    control->setContentSize(Size(6, 4));
    control->setPosition(Vec2(2, 3));
    Touch touch;
    const float height = Director::getInstance()->getWinSize().height;
    // Touch info counts y from the top, so the point is flipped by the window height. Each call
    // rewrites the same touch, so only the latest point is valid.
    auto at = [&](float x, float y) {
        touch.setTouchInfo(0, x, height - y);
        return &touch;
    };
    EXPECT_FALSE(control->isTouchInside(at(4, 4)));
    scene->addChild(control);
    // The control spans x 2 to 8 and y 3 to 7, and points on its edges count as inside. The
    // location check at the end subtracts the control's origin: (5, 4) - (2, 3) = (3, 1).
    struct Case {
        Vec2 point;
        bool inside;
    };
    for (const Case& c : {Case{{4, 4}, true}, Case{{2, 3}, true}, Case{{8, 7}, true}, Case{{8.5f, 7}, false},
                          Case{{1.5f, 3}, false}}) {
        EXPECT_EQ(control->isTouchInside(at(c.point.x, c.point.y)), c.inside) << c.point.x << ", " << c.point.y;
    }
    EXPECT_EQ(control->getTouchLocation(at(5, 4)), Vec2(3, 1));
}

TEST_F(ControlTest, VisibleParentsLookAtEveryAncestor) {
    Node* outer = Node::create();
    Node* inner = Node::create();
    Control* control = Control::create();
    outer->addChild(inner);
    inner->addChild(control);
    EXPECT_TRUE(control->hasVisibleParents());
    // The control's own flag does not count. outer is two levels up, so the search must not stop
    // at the direct parent.
    control->setVisible(false);
    EXPECT_TRUE(control->hasVisibleParents());
    outer->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
}

TEST_F(ControlTest, TheListenerSwallowsWhatTheControlClaims) {
    ClaimingControl* below = ClaimingControl::create(&log, "below");
    ClaimingControl* above = ClaimingControl::create(&log, "above");
    // The higher z-order is asked first and claims the touch, so the control below gets neither
    // the began nor the ended.
    scene->addChild(below, 0);
    scene->addChild(above, 1);
    touch.began(Vec2(4, 4));
    touch.ended(Vec2(4, 4));
    EXPECT_EQ(joined(log), "above:began above:ended");
    // A control out of the running scene hears nothing.
    log.clear();
    above->removeFromParent();
    touch.began(Vec2(4, 4));
    touch.ended(Vec2(4, 4));
    EXPECT_EQ(joined(log), "below:began below:ended");
}

// ---- ControlUtils ----

::testing::AssertionResult sameNumber(double actual, double expected) {
    // NaN does not equal itself, so two NaNs are matched explicitly. If only one side is NaN, the
    // difference is NaN, the comparison is false and the check fails.
    if ((std::isnan(actual) && std::isnan(expected)) || std::fabs(actual - expected) < 1e-9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

TEST(ControlUtilsTest, RGBToHSV) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        RGBA in;
        HSV out;
    };
    // Hue depends on the largest channel and the spread between largest and smallest. For {1, 0,
    // 0.5} red leads and 60 * (0 - 0.5) / 1 = -30, which wraps to 330. For {0.5, 0.25, 0.25}
    // saturation is 0.25 / 0.5 = 0.5. Black gives hue -1, another grey gives NaN, and alpha plays
    // no part.
    const Case cases[] = {
        {{0, 0, 0, 1}, {-1, 0, 0}},          {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 0, 1, 0.2}, {240, 1, 1}},       {{0, 1, 0, 1}, {120, 1, 1}},
        {{1, 0, 1, 1}, {300, 1, 1}},         {{0.5, 0.5, 0.5, 1}, {nan, 0, 0.5}},
        {{1, 0.5, 0, 1}, {30, 1, 1}},        {{0.5, 0.25, 0.25, 1}, {0, 0.5, 0.5}},
        {{1, 0, 0.5, 1}, {330, 1, 1}},
    };
    for (const Case& c : cases) {
        const HSV hsv = ControlUtils::HSVfromRGB(c.in);
        EXPECT_TRUE(sameNumber(hsv.h, c.out.h)) << c.in.r << " " << c.in.g << " " << c.in.b;
        EXPECT_TRUE(sameNumber(hsv.s, c.out.s));
        EXPECT_TRUE(sameNumber(hsv.v, c.out.v));
    }
}

TEST(ControlUtilsTest, HSVToRGB) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        HSV in;
        RGBA out;
    };
    // Whole turns fold back, so 360 and 720 both give red. Hue 30 lies halfway from red to yellow,
    // hence green 0.5. A NaN hue gives a grey of the given value at zero saturation, and red at
    // full saturation.
    const Case cases[] = {
        {{360, 1, 1}, {1, 0, 0, 1}},     {{720, 1, 1}, {1, 0, 0, 1}},    {{0, 1, 1}, {1, 0, 0, 1}},
        {{120, 1, 1}, {0, 1, 0, 1}},     {{240, 1, 1}, {0, 0, 1, 1}},    {{300, 1, 0.5}, {0.5, 0, 0.5, 1}},
        {{30, 1, 1}, {1, 0.5, 0, 1}},    {{90, 0, 0.5}, {0, 0, 0, 1}},   {{nan, 0, 0.5}, {0.5, 0.5, 0.5, 1}},
        {{-120, 1, 1}, {1, 0, 1, 1}},    {{nan, 1, 1}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const RGBA rgb = ControlUtils::RGBfromHSV(c.in);
        EXPECT_TRUE(sameNumber(rgb.r, c.out.r)) << c.in.h << " " << c.in.s << " " << c.in.v;
        EXPECT_TRUE(sameNumber(rgb.g, c.out.g)) << c.in.h;
        EXPECT_TRUE(sameNumber(rgb.b, c.out.b)) << c.in.h;
        EXPECT_EQ(rgb.a, 1);
    }
    // A grey survives the round trip.
    const RGBA grey = ControlUtils::RGBfromHSV(ControlUtils::HSVfromRGB({0.25, 0.25, 0.25, 1}));
    EXPECT_TRUE(sameNumber(grey.r, 0.25) && sameNumber(grey.g, 0.25) && sameNumber(grey.b, 0.25));
}

TEST(ControlUtilsTest, RectUnionTakesTheZeroRectangleAlong) {
    // The union takes the outermost edges: x from -1 to 6 and y from 3 to 14 give 7 x 11. The zero
    // rectangle counts as a point at the origin, so the second union reaches back to (0, 0).
    EXPECT_TRUE(ControlUtils::RectUnion(Rect(2, 3, 4, 5), Rect(-1, 4, 2, 10)).equals(Rect(-1, 3, 7, 11)));
    EXPECT_TRUE(ControlUtils::RectUnion(Rect(2, 3, 4, 5), Rect::ZERO).equals(Rect(0, 0, 6, 8)));
}

TEST_F(ControlTest, PlacingASpriteNeedsACachedFrameAndATarget) {
    SolidFrames frames;
    frames.add("controlTestFrame.png", 4, 2);
    Node* target = Node::create();
    Sprite* sprite = ControlUtils::addSpriteToTargetWithPosAndAnchor("controlTestFrame.png", target, Vec2(3, 4),
                                                                     Vec2(0, 1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), target);
    EXPECT_EQ(sprite->getPosition(), Vec2(3, 4));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 1));
    // Neither failing call may leave a sprite behind, which the child count of 1 confirms.
    EXPECT_EQ(ControlUtils::addSpriteToTargetWithPosAndAnchor("noSuchFrame.png", target, Vec2::ZERO, Vec2::ZERO),
              nullptr);
    EXPECT_EQ(ControlUtils::addSpriteToTargetWithPosAndAnchor("controlTestFrame.png", nullptr, Vec2::ZERO, Vec2::ZERO),
              nullptr);
    EXPECT_EQ(target->getChildrenCount(), 1);
}

}  // namespace
}  // namespace stage::test
