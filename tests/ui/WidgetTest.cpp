/*
 * Exercises widgets in a running scene: touch delivery, press-state hooks, percent sizes and
 * positions, layout parameters and cloning. Touch tests build a ProbeWidget with button(), move a
 * finger through TouchDriver and then compare the listener's events, stored as 0 began, 1 moved, 2
 * ended and 3 canceled. The probe also records its press-state hooks and the interceptions that
 * arrive from widgets below it, and can run a callback in the middle of one. The size and position
 * tests mostly need no touches; they check values set before and after the widget enters the
 * scene.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"
#include "stage/ui/Layout.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/RelativeLayoutParameter.h"
#include "stage/ui/Widget.h"
#include "support/DirectorHarness.h"
#include "TouchDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace stage::test {
namespace {

using ui::Layout;
using ui::Widget;
using Event = Widget::TouchEventType;

// A widget that logs its press-state hooks and the interceptions it sees.
class ProbeWidget : public Widget {
public:
    // init() runs after construction because it calls a virtual press-state hook, which has to
    // reach the override here. The reference from new is handed to the autorelease pool, so a
    // caller that keeps the widget must add it to a parent or retain it.
    static ProbeWidget* create() {
        auto* w = new ProbeWidget();
        w->init();
        w->autorelease();
        return w;
    }
    // Logs first, then runs the test's callback, which may remove `sender` from its parent. The
    // base call comes last and carries the event on to the next widget up.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override {
        intercepted.push_back({static_cast<int>(event), sender});
        if (onIntercept) onIntercept(event, sender);
        Widget::interceptTouchEvent(event, sender, touch);
    }
    // Opens the protected listener to the tests. It is null while touch is disabled.
    EventListenerTouchOneByOne* listener() const { return _touchListener; }

    // Senders are kept for comparing addresses and hold no reference.
    std::vector<std::pair<int, Widget*>> intercepted;
    std::function<void(TouchEventType, Widget*)> onIntercept;
    std::vector<std::string> hooks;

protected:
    void onPressStateChangedToNormal() override { hooks.push_back("normal"); }
    void onPressStateChangedToPressed() override { hooks.push_back("pressed"); }
    void onPressStateChangedToDisabled() override { hooks.push_back("disabled"); }
};

class WidgetTest : public WindowedDirectorTest {
protected:
    // The base set-up comes first, since a scene can be entered once the director has its window.
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
    }

    // A touch-enabled 100 x 100 widget centred at `centre` below `parent`, logging its events.
    ProbeWidget* button(Node* parent, const Vec2& centre, std::vector<int>* events) {
        // At centre (100, 100) the widget covers 50 to 150 on both axes, which decides which
        // touches in the tests below are inside.
        ProbeWidget* w = ProbeWidget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(Size(100, 100));
        w->setPosition(centre);
        w->setTouchEnabled(true);
        // The vector belongs to the caller and has to outlive the touches sent to the widget.
        // Passing null leaves the widget without a listener.
        if (events) w->addTouchEventListener([events](Ref*, Event e) { events->push_back(static_cast<int>(e)); });
        parent->addChild(w);
        return w;
    }

    Scene* scene = nullptr;
    TouchDriver touch;
};

TEST_F(WidgetTest, InitGivesTheDefaults) {
    ProbeWidget* w = ProbeWidget::create();
    EXPECT_EQ(w->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(w->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(w->isCascadeColorEnabled());
    EXPECT_TRUE(w->isCascadeOpacityEnabled());
    EXPECT_EQ(w->getBrightStyle(), Widget::BrightStyle::NORMAL);
    // A single entry shows that init() runs the normal hook exactly once.
    EXPECT_EQ(w->hooks, (std::vector<std::string>{"normal"}));
    EXPECT_FALSE(w->isTouchEnabled());
    // The listener is made when touch is first enabled, not by init().
    EXPECT_EQ(w->listener(), nullptr);
    EXPECT_EQ(w->getDescription(), "Widget");
    EXPECT_EQ(Layout::create()->getDescription(), "Layout");
}

TEST_F(WidgetTest, TouchEnablingKeepsOneListenerAndMakesAFreshOneAfterOff) {
    std::vector<int> events;
    ProbeWidget* w = button(scene, Vec2(100, 100), &events);
    EventListenerTouchOneByOne* first = w->listener();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isSwallowTouches());
    w->setTouchEnabled(true);
    // Enabling twice must not register a second listener, or one touch would be reported twice.
    EXPECT_EQ(w->listener(), first);
    touch.began(Vec2(100, 100));
    touch.ended(Vec2(100, 100));
    EXPECT_EQ(events, (std::vector<int>{0, 2}));

    // Keeps the first listener's memory in use after it is dropped. Otherwise the new one could be
    // placed at the same address and the comparison below would fail by chance.
    first->retain();
    w->setTouchEnabled(false);
    EXPECT_EQ(w->listener(), nullptr);
    touch.began(Vec2(100, 100));
    EXPECT_EQ(events.size(), 2u);
    w->setTouchEnabled(true);
    EXPECT_NE(w->listener(), first);
    // Balances the retain above.
    first->release();
}

// Each step: where the finger goes, the events and the highlight after it.
struct TouchStep {
    const char* phase;
    Vec2 at;
    // The whole list since the touch began, not just what this step adds.
    std::vector<int> events;
    bool highlighted;
};

TEST_F(WidgetTest, EventSequenceAndHighlightFollowTheFinger) {
    // The widget covers 50 to 150 on both axes. Moves are reported outside it as well, for
    // instance at (300, 100); leaving just switches the highlight off, and coming back to (110,
    // 110) switches it on again. The position at the lift decides between 2 and 3: (120, 90) is
    // inside, (100, 200) is above the top edge.
    const std::vector<std::vector<TouchStep>> cases = {
        // Lift inside: ended.
        {{"began", {100, 100}, {0}, true}, {"moved", {120, 90}, {0, 1}, true}, {"ended", {120, 90}, {0, 1, 2}, false}},
        // Out and back in, then out again and lift outside: canceled.
        {{"began", {100, 100}, {0}, true},
         {"moved", {300, 100}, {0, 1}, false},
         {"moved", {110, 110}, {0, 1, 1}, true},
         {"moved", {100, 200}, {0, 1, 1, 1}, false},
         {"ended", {100, 200}, {0, 1, 1, 1, 3}, false}},
        // The system takes the touch away.
        {{"began", {60, 60}, {0}, true}, {"cancelled", {60, 60}, {0, 3}, false}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<int> events;
        ProbeWidget* w = button(scene, Vec2(100, 100), &events);
        for (const TouchStep& step : cases[i]) {
            // Copied into a string so that the comparisons look at the text and not at pointers.
            const std::string phase = step.phase;
            if (phase == "began") touch.began(step.at);
            if (phase == "moved") touch.moved(step.at);
            if (phase == "ended") touch.ended(step.at);
            if (phase == "cancelled") touch.cancelled(step.at);
            EXPECT_EQ(events, step.events) << "case " << i << " " << phase;
            EXPECT_EQ(w->isHighlighted(), step.highlighted) << "case " << i << " " << phase;
        }
        EXPECT_EQ(w->getBrightStyle(), Widget::BrightStyle::NORMAL);
        // The next case places its widget at the same spot, so this one must be gone before the
        // next touch.
        w->removeFromParent();
    }
}

TEST_F(WidgetTest, TouchPositionsAreStoredInWorldPoints) {
    ProbeWidget* w = button(scene, Vec2(100, 100), nullptr);
    touch.began(Vec2(90, 80));
    touch.moved(Vec2(95, 85));
    touch.ended(Vec2(97, 87));
    // The three positions lie at least 2.8 points apart, so half a point of slack still catches
    // one stored in the wrong place.
    EXPECT_LT(w->getTouchBeganPosition().distance(Vec2(90, 80)), 0.5f);
    EXPECT_LT(w->getTouchMovePosition().distance(Vec2(95, 85)), 0.5f);
    EXPECT_LT(w->getTouchEndPosition().distance(Vec2(97, 87)), 0.5f);
    // The hit flag is left set after the touch has ended.
    EXPECT_TRUE(w->isHit());
}

TEST_F(WidgetTest, DisabledAncestorWidgetOrHiddenAncestorNodeLetsTheTouchThrough) {
    // A widget behind the tested one (added first, so below it) sees what passes.
    std::vector<int> behind;
    button(scene, Vec2(100, 100), &behind);

    // The tested widget hangs below a plain node inside a grandparent widget. The variants disable
    // the grandparent, hide the plain node, disable the widget and hide the widget.
    for (int variant = 0; variant < 4; ++variant) {
        ProbeWidget* grandparent = ProbeWidget::create();
        Node* plain = Node::create();
        grandparent->addChild(plain);
        scene->addChild(grandparent);
        std::vector<int> events;
        ProbeWidget* w = button(plain, Vec2(100, 100), &events);
        switch (variant) {
            // The disabled state has to be found by walking up past the plain node, which is not a
            // widget itself.
            case 0: grandparent->setEnabled(false); break;  // through a plain node
            case 1: plain->setVisible(false); break;
            case 2: w->setEnabled(false); break;
            case 3: w->setVisible(false); break;
        }
        // The same background widget serves all variants, so its log starts empty for each one.
        behind.clear();
        touch.began(Vec2(100, 100));
        touch.ended(Vec2(100, 100));
        EXPECT_TRUE(events.empty()) << variant;
        EXPECT_FALSE(w->isHit()) << variant;
        EXPECT_FALSE(w->isHighlighted()) << variant;
        // The full began and ended pair arrives below, so the refusing widget did not swallow the
        // touch.
        EXPECT_EQ(behind, (std::vector<int>{0, 2})) << variant;
        grandparent->removeFromParent();
    }
}

TEST_F(WidgetTest, TouchOutsideTheClippingLayoutIsNotTaken) {
    Layout* clip = Layout::create();
    clip->setContentSize(Size(50, 50));  // covers (0, 0) to (50, 50)
    clip->setClippingEnabled(true);
    scene->addChild(clip);
    std::vector<int> events;
    button(clip, Vec2(50, 50), &events);  // covers (0, 0) to (100, 100)
    // Inside the button but outside the 50 x 50 clip, so the touch is refused before any event is
    // sent.
    touch.began(Vec2(75, 75));
    EXPECT_TRUE(events.empty());
    touch.began(Vec2(25, 25));
    EXPECT_EQ(events, (std::vector<int>{0}));
    touch.ended(Vec2(25, 25));

    // A clipping layout further up cuts as well.
    Layout* outer = Layout::create();
    outer->setContentSize(Size(20, 20));
    outer->setClippingEnabled(true);
    // Removing a node gives up its parent's reference, so one is held here while the layout moves
    // to a new parent.
    clip->retain();
    clip->removeFromParent();
    outer->addChild(clip);
    clip->release();
    scene->addChild(outer);
    events.clear();
    // (30, 30) is inside the inner clip of 50 and outside the outer clip of 20. Both must contain
    // the point, so (10, 10) is the one that gets through.
    touch.began(Vec2(30, 30));
    EXPECT_TRUE(events.empty());
    touch.began(Vec2(10, 10));
    EXPECT_EQ(events, (std::vector<int>{0}));
}

TEST_F(WidgetTest, EveryWidgetAncestorSeesTheInterceptionsUntilAPlainNode) {
    // The chain is top, plain, outer, inner and then the button. Each widget passes an
    // interception to its direct parent if that is a widget too, so the plain node ends the chain
    // before top.
    ProbeWidget* top = ProbeWidget::create();
    Node* plain = Node::create();
    ProbeWidget* outer = ProbeWidget::create();
    ProbeWidget* inner = ProbeWidget::create();
    scene->addChild(top);
    top->addChild(plain);
    plain->addChild(outer);
    outer->addChild(inner);
    ProbeWidget* w = button(inner, Vec2(100, 100), nullptr);

    touch.began(Vec2(100, 100));
    touch.moved(Vec2(101, 101));
    touch.ended(Vec2(101, 101));
    // The sender stays the touched button on the way up; outer does not see inner in its place.
    const std::vector<std::pair<int, Widget*>> expected = {{0, w}, {1, w}, {2, w}};
    EXPECT_EQ(inner->intercepted, expected);
    EXPECT_EQ(outer->intercepted, expected);
    EXPECT_TRUE(top->intercepted.empty());

    // A cancelled touch is not passed up.
    inner->intercepted.clear();
    touch.began(Vec2(100, 100));
    touch.cancelled(Vec2(100, 100));
    // Just the began is there: the cancel reaches the button's own listener but not the
    // interception hook.
    EXPECT_EQ(inner->intercepted, (std::vector<std::pair<int, Widget*>>{{0, w}}));
}

// The touch handlers go on after the parent's interception hook and after the callback;
// either may remove the widget, which must stay alive until the handler is done.
TEST_F(WidgetTest, WidgetRemovedDuringItsOwnTouchHandlerLivesUntilTheHandlerEnds) {
    // `stage` is the event number at which the parent removes the widget: 0 on began, 1 on moved,
    // 2 on ended.
    for (int stage = 0; stage < 3; ++stage) {
        ProbeWidget* parent = ProbeWidget::create();
        scene->addChild(parent);
        std::vector<int> events;
        ProbeWidget* w = button(parent, Vec2(100, 100), &events);
        bool destroyed = false;
        // Runs when the widget leaves the running scene, which the removal in the hook brings
        // about.
        w->setOnExitCallback([&destroyed] { destroyed = true; });
        parent->onIntercept = [stage, parent](Event e, Widget* sender) {
            if (static_cast<int>(e) == stage) parent->removeChild(sender, true);
        };
        // The parent holds the only reference.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // With one reference left, the parent's removeChild gives up the last outside hold on the
        // widget while its handler is still running. For stage 1 the log must still reach two
        // events, began and moved, because the listener is called after the hook.
        ASSERT_EQ(w->getReferenceCount(), 1u);
        touch.began(Vec2(100, 100));
        if (stage >= 1) touch.moved(Vec2(100, 100));
        if (stage >= 2) touch.ended(Vec2(100, 100));
        EXPECT_TRUE(destroyed) << stage;
        // The handler finished its work on the widget after the removal.
        EXPECT_EQ(events.size(), static_cast<size_t>(stage + 1)) << stage;
        EXPECT_EQ(parent->getChildrenCount(), 0) << stage;
        // Lifts the finger in the rounds that stopped early, so the next one starts without an
        // open touch.
        touch.ended(Vec2(100, 100));
        parent->removeFromParent();
    }
}

TEST_F(WidgetTest, CallbackMayRemoveTheWidget) {
    ProbeWidget* w = button(scene, Vec2(100, 100), nullptr);
    int calls = 0;
    w->addTouchEventListener([&calls](Ref* sender, Event e) {
        calls++;
        if (e == Event::BEGAN) static_cast<Node*>(sender)->removeFromParent();
    });
    touch.began(Vec2(100, 100));
    touch.ended(Vec2(100, 100));
    // The ended event finds no widget any more, so the count stays at one.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0);
}

TEST_F(WidgetTest, BrightAndHighlightHooks) {
    ProbeWidget* w = ProbeWidget::create();
    w->hooks.clear();
    w->setHighlighted(true);
    w->setHighlighted(true);
    w->setHighlighted(false);
    w->setBright(true);  // runs the normal hook even when already normal
    w->setBright(false);
    w->setHighlighted(true);
    // In order: the first highlight gives pressed and its repeat nothing, switching it off gives
    // normal, setBright(true) gives normal again and setBright(false) gives disabled. Highlighting
    // a widget that is not bright runs the disabled hook once more.
    EXPECT_EQ(w->hooks, (std::vector<std::string>{"pressed", "normal", "normal", "disabled", "disabled"}));
    // The last highlight request did not change the stored style, because the widget was not
    // bright at the time.
    EXPECT_EQ(w->getBrightStyle(), Widget::BrightStyle::NORMAL);
}

TEST_F(WidgetTest, PercentSizeAndPositionResolveAgainstTheParentWhileRunning) {
    Layout* parent = Layout::create();
    parent->setContentSize(Size(200, 100));
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(10, 10));
    w->setSizeType(Widget::SizeType::PERCENT);
    w->setSizePercent(Vec2(0.5f, 0.25f));
    // Not running: only stored.
    EXPECT_TRUE((w->getCustomSize()).equals(Size(10, 10)));
    EXPECT_EQ(w->getSizePercent(), Vec2(0.5f, 0.25f));
    w->setPositionType(Widget::PositionType::PERCENT);
    w->setPositionPercent(Vec2(0.25f, 0.5f));
    // The percent is stored, but without a running parent there is no size to multiply it with.
    EXPECT_EQ(w->getPosition(), Vec2::ZERO);
    parent->addChild(w);
    scene->addChild(parent);
    // Entering the scene resolves the stored values: 0.5 x 200 = 100 and 0.25 x 100 = 25 for the
    // size, 0.25 x 200 = 50 and 0.5 x 100 = 50 for the position.
    EXPECT_TRUE((w->getContentSize()).equals(Size(100, 25)));
    EXPECT_EQ(w->getPosition(), Vec2(50, 50));

    // Running: set directly, and the parent's size change travels down.
    w->setPositionPercent(Vec2(1, 1));
    EXPECT_EQ(w->getPosition(), Vec2(200, 100));
    // Both kinds are worked out again from the new size: 0.5 x 400 = 200 by 0.25 x 40 = 10, and a
    // position of (1, 1) becomes (400, 40).
    parent->setContentSize(Size(400, 40));
    EXPECT_TRUE((w->getContentSize()).equals(Size(200, 10)));
    EXPECT_EQ(w->getPosition(), Vec2(400, 40));
    // An absolute position sets the percent.
    w->setPosition(Vec2(100, 10));
    // The reverse calculation: 100 / 400 and 10 / 40 are both 0.25.
    EXPECT_EQ(w->getPositionPercent(), Vec2(0.25f, 0.25f));
}

// A layout created without a size is zero wide and high. Turning an absolute value into a percent
// would divide by that zero, so the percents become 0 and the absolute position stays.
TEST_F(WidgetTest, ZeroSizedParentGivesZeroPercentsAndKeepsThePosition) {
    Layout* parent = Layout::create();
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    w->setContentSize(Size(10, 10));
    w->setPosition(Vec2(30, 40));
    parent->addChild(w);
    scene->addChild(parent);
    EXPECT_EQ(w->getPosition(), Vec2(30, 40));
    EXPECT_EQ(w->getPositionPercent(), Vec2::ZERO);
    EXPECT_EQ(w->getSizePercent(), Vec2::ZERO);
}

TEST_F(WidgetTest, NonFiniteSizesPercentsAndPositionsChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Layout* parent = Layout::create();
    parent->setContentSize(Size(200, 100));
    scene->addChild(parent);
    Widget* w = Widget::create();
    w->ignoreContentAdaptWithSize(false);
    parent->addChild(w);
    w->setContentSize(Size(20, 10));
    w->setPosition(Vec2(5, 6));
    // One bad component rejects the whole value: the valid 3 and 1 beside it are not taken over
    // either.
    for (float bad : {nan, inf, -inf}) {
        w->setContentSize(Size(bad, 3));
        w->setSizePercent(Vec2(0.5f, bad));
        w->setPosition(Vec2(bad, 1));
        w->setPositionPercent(Vec2(bad, bad));
        EXPECT_TRUE((w->getContentSize()).equals(Size(20, 10)));
        EXPECT_EQ(w->getPosition(), Vec2(5, 6));
    }
    // Huge percents of a huge parent overflow: no change either.
    parent->setContentSize(Size(3e38f, 3e38f));
    // 1e10 x 3e38 is far above the largest float, so the product is infinite although both inputs
    // are finite. The check therefore has to cover the result and not just the arguments.
    w->setSizeType(Widget::SizeType::PERCENT);
    w->setSizePercent(Vec2(1e10f, 1e10f));
    w->setPositionType(Widget::PositionType::PERCENT);
    w->setPositionPercent(Vec2(1e10f, 1e10f));
    EXPECT_TRUE(std::isfinite(w->getContentSize().width));
    EXPECT_TRUE(std::isfinite(w->getPosition().x));
    // Zero and negative sizes are kept as given.
    w->setSizeType(Widget::SizeType::ABSOLUTE);
    // Just non-finite values are refused; a size is not clamped at zero.
    w->setContentSize(Size(-4, 0));
    EXPECT_TRUE((w->getContentSize()).equals(Size(-4, 0)));
}

TEST_F(WidgetTest, BoundariesAndWorldPosition) {
    Widget* w = Widget::create();
    w->setContentSize(Size(40, 20));
    w->setPosition(Vec2(100, 50));
    // The anchor is the centre, so half the size lies on each side: 100 - 20 = 80 and 100 + 20 =
    // 120 across, 50 - 10 = 40 and 50 + 10 = 60 upward.
    EXPECT_FLOAT_EQ(w->getLeftBoundary(), 80);
    EXPECT_FLOAT_EQ(w->getRightBoundary(), 120);
    EXPECT_FLOAT_EQ(w->getBottomBoundary(), 40);
    EXPECT_FLOAT_EQ(w->getTopBoundary(), 60);
    Node* holder = Node::create();
    holder->setPosition(Vec2(7, 3));
    holder->addChild(w);
    // The holder's offset is added, 100 + 7 and 50 + 3. Neither node has to be in a running scene
    // for this.
    EXPECT_EQ(w->getWorldPosition(), Vec2(107, 53));
}

TEST_F(WidgetTest, LayoutParametersOnePerKindTheLastSetIsCurrent) {
    Widget* w = Widget::create();
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
    // Null is accepted and changes nothing, both here with no parameter set and at the end with
    // one in place.
    w->setLayoutParameter(nullptr);
    auto* first = ui::LinearLayoutParameter::create();
    auto* second = ui::LinearLayoutParameter::create();
    auto* relative = ui::RelativeLayoutParameter::create();
    w->setLayoutParameter(first);
    w->setLayoutParameter(relative);
    EXPECT_EQ(w->getLayoutParameter(), relative);
    // Takes the place of `first`, which is of the same kind, and becomes current in place of
    // `relative`.
    w->setLayoutParameter(second);
    EXPECT_EQ(w->getLayoutParameter(), second);
    EXPECT_EQ(first->getReferenceCount(), 1u);  // released by the map, held by the pool
    w->setLayoutParameter(nullptr);
    EXPECT_EQ(w->getLayoutParameter(), second);
}

TEST_F(WidgetTest, CloneCopiesStateAndWidgetChildrenOnly) {
    Widget* source = Widget::create();
    source->setTag(7);
    source->setName("root");
    source->setActionTag(42);
    source->setContentSize(Size(30, 20));
    source->setPosition(Vec2(5, 6));
    source->setRotation(15);
    source->setOpacity(100);
    source->setEnabled(false);
    source->setFlippedX(true);
    source->setTouchEnabled(true);
    int called = 0;
    source->addTouchEventListener([&called](Ref*, Event) { called++; });
    auto* margin = ui::LinearLayoutParameter::create();
    margin->setMargin(ui::Margin(1, 2, 3, 4));
    auto* relative = ui::RelativeLayoutParameter::create();
    relative->setRelativeName("r");
    source->setLayoutParameter(relative);
    // Set last, so this is the current parameter, and the copy has to return the same kind.
    source->setLayoutParameter(margin);
    Widget* child = Widget::create();
    child->setTag(8);
    source->addChild(child);
    // A plain node between the children, which the copy must leave out. That is why one child is
    // expected there and not two.
    source->addChild(Node::create());

    Widget* copy = source->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_EQ(copy->getName(), "root");
    EXPECT_EQ(copy->getActionTag(), 42);
    EXPECT_TRUE((copy->getContentSize()).equals(Size(30, 20)));
    EXPECT_EQ(copy->getPosition(), Vec2(5, 6));
    EXPECT_EQ(copy->getRotation(), 15);
    EXPECT_EQ(copy->getOpacity(), 100);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_TRUE(copy->isTouchEnabled());
    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getChildren().at(0)->getTag(), 8);
    auto* copiedMargin = dynamic_cast<ui::LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copiedMargin, nullptr);
    // The copy owns a parameter of its own, so changing its margin later does not move the source.
    EXPECT_NE(copiedMargin, margin);
    EXPECT_EQ(copiedMargin->getMargin(), ui::Margin(1, 2, 3, 4));
}

}  // namespace
}  // namespace stage::test
