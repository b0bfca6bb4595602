#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Menu.h"
#include "stage/scene/MenuItem.h"
#include "stage/scene/Scene.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace stage::test {
namespace {

Log& menuLog() {
    static Log log;
    return log;
}

// A script engine that logs the menu script events as "<item>:<event>".
class MenuScriptEngine : public ScriptEngineProtocol {
public:
    int getScriptType() override { return kScriptTypeLua; }
    int sendEvent(ScriptEvent* evt) override {
        if (evt->type != kMenuClickedEvent) return 0;
        auto* data = static_cast<BasicScriptData*>(evt->data);
        auto* item = static_cast<MenuItem*>(data->nativeObject);
        menuLog().push_back(item->getName() + ":" + static_cast<const char*>(data->value));
        return 0;
    }
};

// One step of a touch sequence: what happens to which finger where (window points,
// y upwards).
struct Step {
    EventTouch::EventCode code;
    int finger;
    float x;
    float y;
};
constexpr auto BEGAN = EventTouch::EventCode::BEGAN;
constexpr auto MOVED = EventTouch::EventCode::MOVED;
constexpr auto ENDED = EventTouch::EventCode::ENDED;
constexpr auto CANCELLED = EventTouch::EventCode::CANCELLED;

// The window is 480 x 320 and the menu's origin its centre (240, 160). Item "A" covers
// (170..210, 140..180), item "B" (270..310, 140..180), both 40 x 40.
constexpr float kAx = 190;
constexpr float kBx = 290;
constexpr float kY = 160;

class MenuTest : public WindowedDirectorTest {
protected:
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        // The flat projection turns window points into world points to a few millionths
        // of a point (the perspective one is off by a fraction of a point), so the
        // 10-point rule can be tested close to its edge.
        Director::getInstance()->setProjection(Director::Projection::_2D);
        menuLog().clear();
        ScriptEngineManager::getInstance()->setScriptEngine(new MenuScriptEngine());
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
        a = item("A", Vec2(-50, 0));
        b = item("B", Vec2(50, 0));
        menu = Menu::create(a, b, nullptr);
        scene->addChild(menu);
        // A listener below the menu: it sees the touches the menu does not swallow.
        below = EventListenerTouchOneByOne::create();
        below->onTouchBegan = [](Touch* t, Event*) {
            menuLog().push_back("below:began:" + std::to_string(t->getID()));
            return true;
        };
        below->onTouchEnded = [](Touch* t, Event*) { menuLog().push_back("below:ended:" + std::to_string(t->getID())); };
        dispatcher()->addEventListenerWithFixedPriority(below, 1);
    }

    void TearDown() override {
        dispatcher()->removeEventListener(below);
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    static EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    MenuItem* item(const std::string& name, const Vec2& position) {
        MenuItem* made = MenuItem::create([name](Ref*) { menuLog().push_back("callback:" + name); });
        made->setName(name);
        made->setContentSize(Size(40, 40));
        made->setPosition(position);
        return made;
    }

    // Sends each step through the dispatcher; returns what was logged.
    Log run(const std::vector<Step>& steps) {
        menuLog().clear();
        for (const Step& step : steps) {
            Touch& touch = touches[step.finger];
            touch.setTouchInfo(step.finger, step.x, 320 - step.y);  // screen y runs downwards
            EventTouch event;
            event.setEventCode(step.code);
            event.setTouches({&touch});
            dispatcher()->dispatchEvent(&event);
        }
        return menuLog();
    }

    Scene* scene = nullptr;
    Menu* menu = nullptr;
    MenuItem* a = nullptr;
    MenuItem* b = nullptr;
    EventListenerTouchOneByOne* below = nullptr;
    std::map<int, Touch> touches;
};

struct TouchCase {
    const char* name;
    std::function<void(Menu*, MenuItem* a, MenuItem* b)> setUp;
    std::vector<Step> steps;
    Log expected;
};

const Log kTapOnA{"A:selected", "A:unselected", "callback:A", "A:clicked"};

const auto none = [](Menu*, MenuItem*, MenuItem*) {};
const auto overlap = [](Menu*, MenuItem*, MenuItem* b) { b->setPosition(Vec2(-50, 0)); };
const TouchCase kTouchCases[] = {
    {"a tap", none, {{BEGAN, 1, kAx, kY}, {ENDED, 1, kAx, kY}}, kTapOnA},
    {"a tap beside the items goes below",
     none,
     {{BEGAN, 1, 240, kY}, {ENDED, 1, 240, kY}},
     {"below:began:1", "below:ended:1"}},
    {"off the item and back",
     none,
     {{BEGAN, 1, kAx, kY}, {MOVED, 1, 240, kY}, {MOVED, 1, 241, kY}, {MOVED, 1, kAx, kY}, {ENDED, 1, kAx, kY}},
     {"A:selected", "A:unselected", "A:selected", "A:unselected", "callback:A", "A:clicked"}},
    {"down on A, up on B",
     none,
     {{BEGAN, 1, kAx, kY}, {MOVED, 1, kBx, kY}, {ENDED, 1, kBx, kY}},
     {"A:selected", "A:unselected"}},
    {"released off the item", none, {{BEGAN, 1, kAx, kY}, {ENDED, 1, 10, 10}}, {"A:selected", "A:unselected"}},
    {"a second finger while one is down",
     none,
     {{BEGAN, 1, kAx, kY}, {BEGAN, 2, kBx, kY}, {ENDED, 2, kBx, kY}, {ENDED, 1, kAx, kY}},
     {"A:selected", "below:began:2", "below:ended:2", "A:unselected", "callback:A", "A:clicked"}},
    {"cancelled", none, {{BEGAN, 1, kAx, kY}, {CANCELLED, 1, kAx, kY}}, {"A:selected", "A:unselected"}},
    {"overlapping items: the later one", overlap, {{BEGAN, 1, kAx, kY}, {ENDED, 1, kAx, kY}},
     {"B:selected", "B:unselected", "callback:B", "B:clicked"}},
    {"overlapping items: a disabled one is skipped",
     [](Menu*, MenuItem*, MenuItem* b) {
         b->setPosition(Vec2(-50, 0));
         b->setEnabled(false);
     },
     {{BEGAN, 1, kAx, kY}, {ENDED, 1, kAx, kY}},
     kTapOnA},
    {"overlapping items: a hidden one is skipped",
     [](Menu*, MenuItem*, MenuItem* b) {
         b->setPosition(Vec2(-50, 0));
         b->setVisible(false);
     },
     {{BEGAN, 1, kAx, kY}, {ENDED, 1, kAx, kY}},
     kTapOnA},
    {"a disabled item alone goes below",
     [](Menu*, MenuItem* a, MenuItem*) { a->setEnabled(false); },
     {{BEGAN, 1, kAx, kY}, {ENDED, 1, kAx, kY}},
     {"below:began:1", "below:ended:1"}},
    {"a disabled menu", [](Menu* m, MenuItem*, MenuItem*) { m->setEnabled(false); },
     {{BEGAN, 1, kAx, kY}, {ENDED, 1, kAx, kY}}, {"below:began:1", "below:ended:1"}},
    {"a hidden menu", [](Menu* m, MenuItem*, MenuItem*) { m->setVisible(false); },
     {{BEGAN, 1, kAx, kY}, {ENDED, 1, kAx, kY}}, {"below:began:1", "below:ended:1"}},
    {"an item under a hidden ancestor",
     [](Menu* m, MenuItem*, MenuItem*) {
         Node* holder = Node::create();
         m->getParent()->addChild(holder);
         m->retain();
         m->removeFromParent();
         holder->addChild(m);
         m->release();
         holder->setVisible(false);
     },
     {{BEGAN, 1, kAx, kY}, {ENDED, 1, kAx, kY}},
     {"below:began:1", "below:ended:1"}},
    {"swallowing ignores the distance",
     none,
     {{BEGAN, 1, kAx, kY}, {MOVED, 1, kAx + 15, kY}, {ENDED, 1, kAx + 15, kY}},
     kTapOnA},
    {"not swallowing: just under 10 points keep the item",
     [](Menu* m, MenuItem*, MenuItem*) { m->resetTouchEventListener(false); },
     {{BEGAN, 1, kAx, kY}, {MOVED, 1, kAx + 5.9f, kY + 7.9f}, {ENDED, 1, kAx + 5.9f, kY + 7.9f}},
     {"A:selected", "below:began:1", "A:unselected", "callback:A", "A:clicked", "below:ended:1"}},
    {"not swallowing: just over 10 points give it up for good",
     [](Menu* m, MenuItem*, MenuItem*) { m->resetTouchEventListener(false); },
     {{BEGAN, 1, kAx, kY}, {MOVED, 1, kAx + 6.01f, kY + 8.01f}, {MOVED, 1, kAx, kY}, {ENDED, 1, kAx, kY}},
     {"A:selected", "below:began:1", "A:unselected", "below:ended:1"}},
};


class MenuTouchTest : public MenuTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(MenuTouchTest, TouchesDriveTheStateMachine) {
    const TouchCase& c = GetParam();
    c.setUp(menu, a, b);
    EXPECT_EQ(run(c.steps), c.expected);
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuTouchTest, ::testing::ValuesIn(kTouchCases),
                         [](const ::testing::TestParamInfo<TouchCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });


TEST_F(MenuTest, ANewMenuFillsTheWindowAroundItsCentre) {
    EXPECT_TRUE(menu->getContentSize().equals(Size(480, 320)));
    EXPECT_EQ(menu->getPosition(), Vec2(240, 160));
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->isSwallowsTouchesMode());
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    menu->setTag(7);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = 7>");
    Menu* empty = Menu::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0);
    Vector<MenuItem*> one;
    one.pushBack(item("C", Vec2::ZERO));
    EXPECT_EQ(Menu::createWithArray(one)->getChildrenCount(), 1);
}

TEST_F(MenuTest, LeavingTheStageWhileTrackingUnselectsTheItem) {
    run({{BEGAN, 1, kAx, kY}});
    ASSERT_EQ(menu->getState(), Menu::State::TRACKING_TOUCH);
    menu->retain();
    menuLog().clear();
    menu->removeFromParentAndCleanup(false);
    EXPECT_EQ(menuLog(), (Log{"A:unselected"}));
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    menu->release();
}

TEST_F(MenuTest, RemovingTheClaimedItemForgetsIt) {
    run({{BEGAN, 1, kAx, kY}});
    ASSERT_EQ(menu->getSelectedItem(), a);
    menu->removeChild(a);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    EXPECT_EQ(run({{ENDED, 1, kAx, kY}}), Log{});
}

// A callback may remove its own item or the whole menu: the rest of the touch still runs
// on live objects (the sanitizer build checks), and the script event still follows.
TEST_F(MenuTest, ACallbackThatRemovesItsItemOrTheMenu) {
    // The menu holds the items and the scene the menu, nothing else.
    PoolManager::getInstance()->getCurrentPool()->clear();
    a->setCallback([this](Ref*) {
        menuLog().push_back("callback:A");
        a->removeFromParent();
    });
    EXPECT_EQ(run({{BEGAN, 1, kAx, kY}, {ENDED, 1, kAx, kY}}), kTapOnA);
    EXPECT_EQ(menu->getChildrenCount(), 1);

    b->setCallback([this](Ref*) {
        menuLog().push_back("callback:B");
        menu->removeFromParent();
    });
    // The touch's end unselected the item already: leaving the stage does not again.
    EXPECT_EQ(run({{BEGAN, 1, kBx, kY}, {ENDED, 1, kBx, kY}}),
              (Log{"B:selected", "B:unselected", "callback:B", "B:clicked"}));
    EXPECT_EQ(scene->getChildrenCount(), 0);
}

// However the callback takes the menu off the stage, one touch gives one selected and one
// unselected.
TEST_F(MenuTest, ACallbackThatTakesTheMenuOffTheStageUnselectsOnce) {
    struct Case {
        const char* name;
        bool inHolder;  // the menu sits in a node of its own under the scene
        std::function<void(Menu*)> remove;
    };
    const Case cases[] = {
        {"the menu removes itself", false, [](Menu* m) { m->removeFromParent(); }},
        {"kept, without cleanup", false, [](Menu* m) { m->removeFromParentAndCleanup(false); }},
        {"the scene empties", false, [](Menu* m) { m->getParent()->removeAllChildren(); }},
        {"its holder is removed", true, [](Menu* m) { m->getParent()->removeFromParent(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItem* tappedItem = item("C", Vec2::ZERO);  // at the window's centre
        Menu* tapped = Menu::create(tappedItem, nullptr);
        Node* parent = scene;
        if (c.inHolder) {
            parent = Node::create();
            scene->addChild(parent);
        }
        parent->addChild(tapped);
        tappedItem->setCallback([&c, tapped](Ref*) {
            menuLog().push_back("callback:C");
            c.remove(tapped);
        });
        EXPECT_EQ(run({{BEGAN, 1, 240, kY}, {ENDED, 1, 240, kY}}),
                  (Log{"C:selected", "C:unselected", "callback:C", "C:clicked"}));
        EXPECT_FALSE(tappedItem->isSelected());
        EXPECT_FALSE(tapped->isRunning());
        EXPECT_EQ(tapped->getState(), Menu::State::WAITING);
    }
}

// A finger that left its item already unselected it; the menu leaving the stage before
// the finger is lifted does not unselect it again.
TEST_F(MenuTest, LeavingTheStageAfterTheFingerLeftTheItem) {
    EXPECT_EQ(run({{BEGAN, 1, kAx, kY}, {MOVED, 1, 240, kY}}), (Log{"A:selected", "A:unselected"}));
    menu->retain();
    menuLog().clear();
    menu->removeFromParentAndCleanup(false);
    EXPECT_EQ(menuLog(), Log{});
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    menu->release();
}

// Without a script engine (or for an item made before one was installed) only the
// callback runs.
TEST_F(MenuTest, ItemsWithoutScriptTypeSendNoScriptEvents) {
    ScriptEngineManager::getInstance()->removeScriptEngine();
    MenuItem* plain = item("P", Vec2(0, 100));
    menu->addChild(plain);
    EXPECT_EQ(run({{BEGAN, 1, 240, 260}, {ENDED, 1, 240, 260}}), (Log{"callback:P"}));
    plain->setEnabled(false);
    plain->activate();
    EXPECT_EQ(menuLog(), (Log{"callback:P"}));
}

TEST_F(MenuTest, ItemStateAndHitRectangle) {
    MenuItem* item = MenuItem::create();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(item->getAnchorPoint(), Vec2(0.5f, 0.5f));
    item->setTag(5);
    EXPECT_EQ(item->getDescription(), "<MenuItem | tag = 5>");
    item->setContentSize(Size(40, 20));
    item->setPosition(Vec2(100, 50));
    EXPECT_TRUE(item->rect().equals(Rect(80, 40, 40, 20)));
    item->activate();  // no callback: nothing to call
    // Selection events go out whether or not the item is enabled.
    item->setName("I");
    item->setEnabled(false);
    menuLog().clear();
    item->selected();
    EXPECT_TRUE(item->isSelected());
    item->unselected();
    EXPECT_EQ(menuLog(), (Log{"I:selected", "I:unselected"}));
}

// ---- alignment ----

class MenuAlignTest : public WindowedDirectorTest {
protected:
    Menu* menuOf(const std::vector<Size>& sizes) {
        Vector<MenuItem*> items;
        for (const Size& size : sizes) {
            MenuItem* item = MenuItem::create();
            item->setContentSize(size);
            item->setPosition(Vec2(-1000, -1000));  // "not placed"
            items.pushBack(item);
        }
        return Menu::createWithArray(items);
    }
    static std::vector<Vec2> positions(Menu* menu) {
        std::vector<Vec2> out;
        for (Node* child : menu->getChildren()) out.push_back(child->getPosition());
        return out;
    }
    static ValueVector counts(std::initializer_list<int> values) {
        ValueVector out;
        for (int v : values) out.emplace_back(v);
        return out;
    }
};

TEST_F(MenuAlignTest, VerticallyAndHorizontally) {
    Menu* menu = menuOf({Size(30, 20), Size(30, 20), Size(30, 20)});
    menu->alignItemsVertically();
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(0, 25), Vec2(0, 0), Vec2(0, -25)}));

    // Scaled sizes count; the padding is between the items.
    menu = menuOf({Size(10, 10), Size(20, 10), Size(30, 10)});
    menu->getChildren().at(1)->setScaleX(2);
    menu->alignItemsHorizontallyWithPadding(10);
    // Widths 10, 40, 30 and two gaps of 10: 100 in all, from -50.
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(-45, 0), Vec2(-10, 0), Vec2(35, 0)}));
    menu->getChildren().at(0)->setScaleY(3);
    menu->alignItemsVerticallyWithPadding(0);
    // Heights 30, 10, 10 from y = 25 down.
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(0, 10), Vec2(0, -10), Vec2(0, -20)}));

    Menu* empty = menuOf({});
    empty->alignItemsVertically();
    empty->alignItemsHorizontally();
    EXPECT_EQ(empty->getChildrenCount(), 0);
}

TEST_F(MenuAlignTest, InColumnsByTheIntegerRules) {
    Menu* menu = menuOf({Size(40, 30), Size(40, 30), Size(40, 30)});
    menu->alignItemsInColumnsWithArray(counts({2, 1}));
    // Height -5 + 35 + 35 = 65, y from 65 / 2 = 32; rows 35 apart.
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(-80, 17), Vec2(80, 17), Vec2(0, -18)}));

    // Row heights are the tallest item's, truncated; odd halves truncate too.
    menu = menuOf({Size(10, 21.7f), Size(10, 11), Size(10, 7.5f)});
    menu->alignItemsInColumnsWithArray(counts({2, 1}));
    // Height -5 + (21 + 5) + (7 + 5) = 33, y from 16; second row at 16 - 26 = -10.
    EXPECT_EQ(positions(menu),
              (std::vector<Vec2>{Vec2(-80, 16 - 10.85f), Vec2(80, 16 - 5.5f), Vec2(0, -10 - 3.75f)}));

    // A count of 0 is a row of one item, spaced as if the row had none: x = 480 / 1.
    menu = menuOf({Size(10, 10), Size(10, 10)});
    menu->alignItemsInColumnsWithArray(counts({0, 1}));
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(240, 7), Vec2(0, -8)}));
}

TEST_F(MenuAlignTest, InRowsByTheIntegerRules) {
    Menu* menu = menuOf({Size(40, 30), Size(40, 30), Size(40, 30)});
    menu->alignItemsInRowsWithArray(counts({2, 1}));
    // Column heights 65 and 30, widths 40 and 40; width -10 + 50 + 50 = 90, x from -45.
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(-25, -95), Vec2(-25, -135), Vec2(20, -130)}));

    menu = menuOf({Size(15.9f, 10), Size(7, 10)});
    menu->alignItemsInRowsWithArray(counts({1, 1}));
    // Widths 15 and 7: width -10 + 25 + 17 = 32, x from -16; half widths 7 and 3; the
    // next column starts 15 + 5 further.
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(-9, -150), Vec2(7, -150)}));
}

// Counts that do not match the items: the items the counts reach are placed, the others
// keep their place, and nothing past the counts (or past the columns measured) is read.
TEST_F(MenuAlignTest, CountsThatDoNotMatchTheItems) {
    const Vec2 unplaced(-1000, -1000);
    struct Case {
        const char* name;
        bool columns;
        std::initializer_list<int> values;
        std::vector<bool> placed;
    };
    const Case cases[] = {
        {"columns, too few counts", true, {1}, {true, false, false}},
        {"columns, no counts", true, {}, {false, false, false}},
        {"columns, more counts than items", true, {2, 2, 5}, {true, true, true}},
        {"columns, a negative count", true, {-3, 2}, {true, true, true}},
        {"rows, too few counts", false, {1}, {true, false, false}},
        {"rows, no counts", false, {}, {false, false, false}},
        // The second column is never filled, so it has no measured height.
        {"rows, more counts than items", false, {2, 5}, {true, false, false}},
        {"rows, a negative count", false, {-1, 2}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menu* menu = menuOf({Size(40, 30), Size(40, 30), Size(40, 30)});
        if (c.columns) menu->alignItemsInColumnsWithArray(counts(c.values));
        else menu->alignItemsInRowsWithArray(counts(c.values));
        const std::vector<Vec2> got = positions(menu);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i] != unplaced, c.placed[i]) << "item " << i;
            EXPECT_TRUE(std::isfinite(got[i].x) && std::isfinite(got[i].y)) << "item " << i;
        }
    }

    // Huge and negative sizes stay within the integer arithmetic.
    Menu* menu = menuOf({Size(1e30f, 1e30f), Size(-5, -5), Size(3e9f, 3e9f)});
    for (bool columns : {true, false}) {
        if (columns) menu->alignItemsInColumnsWithArray(counts({3}));
        else menu->alignItemsInRowsWithArray(counts({3}));
        for (const Vec2& p : positions(menu)) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

}  // namespace
}  // namespace stage::test
