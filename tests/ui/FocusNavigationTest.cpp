#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/EventListenerFocus.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"
#include "stage/ui/Button.h"
#include "stage/ui/Layout.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/ListView.h"
#include "stage/ui/Widget.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace stage::test {
namespace {

using ui::Layout;
using ui::ListView;
using ui::Widget;
using Key = EventKeyboard::KeyCode;
using Change = std::pair<Widget*, Widget*>;

class FocusNavigationTest : public WindowedDirectorTest {
protected:
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
        listener = EventListenerFocus::create();
        listener->onFocusChanged = [this](Widget* lost, Widget* gained) { changes.emplace_back(lost, gained); };
        dispatcher()->addEventListenerWithFixedPriority(listener, 1);
        Widget::enableDpadNavigation(true);
    }
    void TearDown() override {
        Widget::enableDpadNavigation(false);
        dispatcher()->removeEventListener(listener);
        scene->removeAllChildren();
        drain();
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    }

    static EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    static void press(Key key) {
        EventKeyboard event(key, true);
        dispatcher()->dispatchEvent(&event);
    }

    // A layout of `type` and `size`, lower-left corner at `position`, below `parent`.
    static Layout* layout(Node* parent, Layout::Type type, const Size& size, const Vec2& position = Vec2::ZERO) {
        Layout* l = Layout::create();
        l->setLayoutType(type);
        l->setContentSize(size);
        l->setPosition(position);
        parent->addChild(l);
        return l;
    }

    // A 100 x 50 widget (a push button when asked) appended to `parent`.
    static Widget* widget(Node* parent, const std::string& name, bool button = false) {
        Widget* w = button ? ui::Button::create() : Widget::create();
        w->ignoreContentAdaptWithSize(false);
        w->setContentSize(Size(100, 50));
        w->setName(name);
        parent->addChild(w);
        return w;
    }

    // Focus on `w` with the event log cleared afterwards.
    void focus(Widget* w) {
        w->requestFocus();
        changes.clear();
    }

    // Lays the layouts out (they arrange their children while visited). The frame also
    // drains the autorelease pool: from then on removing a node destroys it.
    static void layOut() { DirectorHarness::frame(); }
    static void drain() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    Scene* scene = nullptr;
    EventListenerFocus* listener = nullptr;
    std::vector<Change> changes;
};

struct VerticalCase {
    const char* name;
    bool loop;
    int start;
    Key key;
    int expected;
};

class VerticalOfThree : public FocusNavigationTest, public ::testing::WithParamInterface<VerticalCase> {};

TEST_P(VerticalOfThree, KeysMoveTheFocusOnePlaceWithOneEventPerChange) {
    const VerticalCase& c = GetParam();
    for (bool buttons : {false, true}) {
        SCOPED_TRACE(buttons ? "buttons" : "plain widgets");
        Widget::enableDpadNavigation(true);
        Layout* column = layout(scene, Layout::Type::VERTICAL, Size(100, 150));
        column->setLoopFocus(c.loop);
        Widget* w[3] = {widget(column, "a", buttons), widget(column, "b", buttons), widget(column, "c", buttons)};
        layOut();
        focus(w[c.start]);

        press(c.key);

        EXPECT_EQ(Widget::getCurrentFocusedWidget(), w[c.expected]);
        EXPECT_TRUE(w[c.expected]->isFocused());
        for (int i = 0; i < 3; ++i) {
            if (i != c.expected) {
                EXPECT_FALSE(w[i]->isFocused()) << i;
            }
        }
        if (c.expected == c.start) {
            EXPECT_TRUE(changes.empty());
        } else {
            ASSERT_EQ(changes.size(), 1u);
            EXPECT_EQ(changes[0], Change(w[c.start], w[c.expected]));
        }
        scene->removeChild(column);  // destroys the focused widget: navigation goes off
        changes.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Focus, VerticalOfThree,
                         ::testing::Values(VerticalCase{"MiddleDown", false, 1, Key::KEY_DPAD_DOWN, 2},
                                           VerticalCase{"MiddleUp", false, 1, Key::KEY_DPAD_UP, 0},
                                           VerticalCase{"LastDownStays", false, 2, Key::KEY_DPAD_DOWN, 2},
                                           VerticalCase{"FirstUpStays", false, 0, Key::KEY_DPAD_UP, 0},
                                           VerticalCase{"LastDownWraps", true, 2, Key::KEY_DPAD_DOWN, 0},
                                           VerticalCase{"FirstUpWraps", true, 0, Key::KEY_DPAD_UP, 2},
                                           VerticalCase{"SidewaysStays", false, 1, Key::KEY_DPAD_RIGHT, 1},
                                           VerticalCase{"OtherKeyIgnored", true, 1, Key::KEY_MENU, 1}),
                         [](const ::testing::TestParamInfo<VerticalCase>& info) { return info.param.name; });

TEST_F(FocusNavigationTest, KeysDoNothingUntilAWidgetTakesTheFocus) {
    Layout* column = layout(scene, Layout::Type::VERTICAL, Size(100, 150));
    Widget* a = widget(column, "a");
    Widget* b = widget(column, "b");
    layOut();

    press(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    EXPECT_TRUE(changes.empty());

    a->requestFocus();
    press(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);
    EXPECT_EQ(changes, (std::vector<Change>{{nullptr, a}, {a, b}}));
}

TEST_F(FocusNavigationTest, RequestFocusSendsOneEventAndNoneForTheFocusedWidget) {
    Widget* a = widget(scene, "a");
    Widget* b = widget(scene, "b");
    std::vector<std::string> callbacks;
    for (Widget* w : {a, b}) {
        w->onFocusChanged = [w, &callbacks](Widget* lost, Widget* gained) {
            callbacks.push_back(w->getName() + ":" + (lost ? lost->getName() : "-") + ">" + gained->getName());
            w->onFocusChange(lost, gained);
        };
    }
    focus(a);
    callbacks.clear();

    a->requestFocus();
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(callbacks.empty());

    b->requestFocus();
    EXPECT_EQ(changes, (std::vector<Change>{{a, b}}));
    // The widget gaining the focus hears of it first.
    EXPECT_EQ(callbacks, (std::vector<std::string>{"b:a>b", "a:a>b"}));
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
}

TEST_F(FocusNavigationTest, FocusDisabledChildrenAreSteppedOver) {
    Layout* column = layout(scene, Layout::Type::VERTICAL, Size(100, 200));
    Widget* a = widget(column, "a");
    widget(column, "b")->setFocusEnabled(false);
    widget(column, "c")->setFocusEnabled(false);
    Widget* d = widget(column, "d");
    layOut();
    focus(a);

    press(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), d);
    press(Key::KEY_DPAD_UP);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);
    EXPECT_EQ(changes, (std::vector<Change>{{a, d}, {d, a}}));
}

TEST_F(FocusNavigationTest, RightOutOfARowInAColumnWithoutLoopingKeepsTheFocus) {
    Layout* column = layout(scene, Layout::Type::VERTICAL, Size(200, 100));
    Layout* row = layout(column, Layout::Type::HORIZONTAL, Size(200, 50));
    widget(row, "a");
    Widget* b = widget(row, "b");
    widget(column, "c");
    layOut();
    focus(b);

    press(Key::KEY_DPAD_RIGHT);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);
    EXPECT_TRUE(changes.empty());
}

// A column of a row of three and a widget pushed to one side; the focus passes into the
// row at the child nearest to the widget when it comes from the expected side (down into
// a row below), the farthest when it wraps around from below.
TEST_F(FocusNavigationTest, EnteringANestedLayoutChoosesTheNearestOrTheFarthestChild) {
    struct Case {
        bool rowFirst;
        ui::LinearLayoutParameter::LinearGravity gravity;
        const char* expected;
    };
    const Case cases[] = {
        {false, ui::LinearLayoutParameter::LinearGravity::RIGHT, "h2"},  // nearest, not the first
        {false, ui::LinearLayoutParameter::LinearGravity::LEFT, "h0"},   // nearest
        {true, ui::LinearLayoutParameter::LinearGravity::LEFT, "h2"},    // farthest
        {true, ui::LinearLayoutParameter::LinearGravity::RIGHT, "h0"},   // farthest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + (c.rowFirst ? " after wrapping" : " from above"));
        Widget::enableDpadNavigation(true);  // destroying the focused widget switched it off
        Layout* column = layout(scene, Layout::Type::VERTICAL, Size(300, 300));
        column->setLoopFocus(true);
        Widget* a = Widget::create();
        a->ignoreContentAdaptWithSize(false);
        a->setContentSize(Size(100, 50));
        auto* parameter = ui::LinearLayoutParameter::create();
        parameter->setGravity(c.gravity);
        a->setLayoutParameter(parameter);
        Layout* row = Layout::create();
        row->setLayoutType(Layout::Type::HORIZONTAL);
        row->setContentSize(Size(300, 50));
        for (const char* name : {"h0", "h1", "h2"}) widget(row, name);
        column->addChild(c.rowFirst ? static_cast<Widget*>(row) : a);
        column->addChild(c.rowFirst ? a : static_cast<Widget*>(row));
        layOut();
        focus(a);

        press(Key::KEY_DPAD_DOWN);
        Widget* focused = Widget::getCurrentFocusedWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->getName(), c.expected);
        EXPECT_EQ(changes, (std::vector<Change>{{a, focused}}));
        scene->removeChild(column);
        changes.clear();
    }
}

TEST_F(FocusNavigationTest, ANextFocusCallbackIsAskedTwicePerKeyPress) {
    Widget* a = widget(scene, "a");
    Widget* b = widget(scene, "b");
    int calls = 0;
    a->onNextFocusedWidget = [&](Widget::FocusDirection direction) -> Widget* {
        ++calls;
        EXPECT_EQ(direction, Widget::FocusDirection::LEFT);
        return b;
    };
    focus(a);

    press(Key::KEY_DPAD_LEFT);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), b);
    EXPECT_EQ(changes, (std::vector<Change>{{a, b}}));
}

TEST_F(FocusNavigationTest, NavigationOffStopsTheKeysAndSwitchingOffTwiceIsHarmless) {
    Layout* column = layout(scene, Layout::Type::VERTICAL, Size(100, 100));
    Widget* a = widget(column, "a");
    widget(column, "b");
    layOut();
    focus(a);

    Widget::enableDpadNavigation(false);
    Widget::enableDpadNavigation(false);
    press(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);

    // Switched on again it starts from the focused widget.
    Widget::enableDpadNavigation(true);
    press(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(Widget::getCurrentFocusedWidget()->getName(), "b");
}

// Moving up from c over a focus-disabled b that follows a plain node: the backward walk
// is handed b again and again; a repeat ends the walk like the start of the children.
TEST_F(FocusNavigationTest, AWalkHandedTheSameDisabledWidgetAgainEnds) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop focus" : "no loop focus");
        Layout* column = layout(scene, Layout::Type::VERTICAL, Size(100, 150));
        column->setLoopFocus(loop);
        column->addChild(Node::create());
        widget(column, "b")->setFocusEnabled(false);
        Widget* c = widget(column, "c");
        layOut();
        focus(c);

        press(Key::KEY_DPAD_UP);
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);
        EXPECT_TRUE(changes.empty());
        press(Key::KEY_DPAD_DOWN);
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);
        scene->removeChild(column);
        Widget::enableDpadNavigation(true);
    }
}

// The row holds one empty layout: entering it bounces between the row and the empty
// layout. The search gives up and the focus stays.
TEST_F(FocusNavigationTest, LayoutsHandingTheFocusBackAndForthEndTheSearch) {
    Layout* column = layout(scene, Layout::Type::VERTICAL, Size(100, 200));
    Widget* a = widget(column, "a");
    Layout* row = layout(column, Layout::Type::HORIZONTAL, Size(100, 50));
    layout(row, Layout::Type::VERTICAL, Size(100, 50));
    layOut();
    focus(a);

    press(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), a);
    EXPECT_TRUE(changes.empty());
}

// A search that ends on a layout not holding the focus makes that layout the starting
// widget of the next key press; destroying it must clear that pointer (ASan catches a
// read through it).
TEST_F(FocusNavigationTest, DestroyingTheStartingWidgetLeavesNoDanglingPointer) {
    Layout* column = layout(scene, Layout::Type::VERTICAL, Size(100, 150));
    column->addChild(Node::create());
    widget(column, "b")->setFocusEnabled(false);
    Widget* c = widget(column, "c");
    layOut();
    focus(c);
    press(Key::KEY_DPAD_UP);  // the walk ends on the column: it becomes the starting widget
    ASSERT_EQ(Widget::getCurrentFocusedWidget(), c);

    // c lives on outside the column, which is destroyed.
    c->retain();
    c->removeFromParent();
    scene->addChild(c);
    c->release();
    column->removeFromParent();

    press(Key::KEY_DPAD_DOWN);  // no starting widget: nothing moves
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), c);
    EXPECT_TRUE(changes.empty());
    c->requestFocus();  // already focused: still nothing
    EXPECT_TRUE(changes.empty());
}

TEST_F(FocusNavigationTest, DestroyingTheFocusedWidgetSwitchesNavigationOff) {
    Widget* a = widget(scene, "a");
    drain();
    focus(a);
    a->removeFromParent();
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    press(Key::KEY_DPAD_DOWN);
    EXPECT_TRUE(changes.empty());
}

// Widgets outside the tree, disabled or invisible take a requested focus like any other
// (navigation does not look at those states); destroying them afterwards is safe.
TEST_F(FocusNavigationTest, RequestsOnDetachedDisabledOrInvisibleWidgetsAreSafe) {
    Widget* inTree = widget(scene, "tree");
    focus(inTree);
    for (int kind = 0; kind < 3; ++kind) {
        Widget* w = Widget::create();
        if (kind == 1) w->setEnabled(false);
        if (kind == 2) w->setVisible(false);
        if (kind != 0) scene->addChild(w);
        w->retain();
        drain();
        w->requestFocus();
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), w);
        press(Key::KEY_DPAD_DOWN);
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), w);
        w->removeFromParent();
        w->release();
        EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
        press(Key::KEY_DPAD_DOWN);
        Widget::enableDpadNavigation(true);
        focus(inTree);
    }
}

TEST_F(FocusNavigationTest, AListViewPassesTheFocusThroughItsItems) {
    ListView* list = ListView::create();
    list->setContentSize(Size(100, 150));
    list->setClippingEnabled(false);  // the test view has no stencil bits
    scene->addChild(list);
    Widget* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = Widget::create();
        items[i]->ignoreContentAdaptWithSize(false);
        items[i]->setContentSize(Size(100, 50));
        list->pushBackCustomItem(items[i]);
    }
    layOut();
    focus(list);

    press(Key::KEY_DPAD_DOWN);  // the view itself asks its inner container
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), items[0]);
    press(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), items[1]);
    press(Key::KEY_DPAD_DOWN);
    press(Key::KEY_DPAD_DOWN);
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), items[2]);
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(FocusNavigationTest, ClonesKeepTheLayoutFocusFlags) {
    Layout* l = Layout::create();
    l->setLoopFocus(true);
    l->setPassFocusToChild(false);
    auto* copy = static_cast<Layout*>(l->clone());
    EXPECT_TRUE(copy->isLoopFocus());
    EXPECT_FALSE(copy->isPassFocusToChild());
}

}  // namespace
}  // namespace stage::test
