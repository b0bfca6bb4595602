/*
 * Exercises the event dispatcher through listeners that write tags to a shared log, so that who
 * ran, and in which order, can be compared as a list of strings. The base fixture owns a new
 * dispatcher and a scene that is marked as running by hand, and shows that scene to the dispatcher
 * through the running-scene hook. A test adds listeners, sends an event through dispatch() or
 * touch(), which clear the log first, and compares the copy they return. Reference counts and
 * isRegistered() show when the dispatcher lets go of a listener. The touch tests extend the same
 * fixture with three touches.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/DirectorHooks.h"
#include "stage/foundation/EventAcceleration.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventFocus.h"
#include "stage/foundation/EventKeyboard.h"
#include "stage/foundation/EventListenerAcceleration.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/EventListenerFocus.h"
#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/EventListenerMouse.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/EventMouse.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace stage {
namespace {

using Log = std::vector<std::string>;

// A node whose running flag and global z the tests set directly.
class TestNode : public Node {
public:
    // Writes the flag alone, with none of the steps of entering or leaving the stage, so a test
    // has to resume paused listeners itself.
    void setRunningFlag(bool running) { _running = running; }
    // Does not tell the dispatcher about the change; ZOrderChangeResortsAfterSetDirtyForNode
    // relies on this to show that the order stays old until the node is marked.
    void setGlobalZ(float z) { _globalZOrder = z; }
};

// Lives at namespace scope because the getter passed to DirectorHooks is a lambda without
// captures. Tests point it at another scene, or at null, to change what the dispatcher takes for
// the running scene.
Node* s_runningScene = nullptr;

// Gives each test its own dispatcher, scene and log, so no listener or count carries over from one
// test to the next.
class EventDispatcherTest : public ::testing::Test {
public:
    void SetUp() override {
        dispatcher = new EventDispatcher();
        // Delivery depends on this flag: DisabledDispatcherChangesNothing shows that a disabled
        // dispatcher calls nobody.
        dispatcher->setEnabled(true);
        scene = new TestNode();
        scene->setRunningFlag(true);
        s_runningScene = scene;
        DirectorHooks::setRunningSceneGetter([] { return s_runningScene; });
    }

    // The order matters: the dispatcher goes first, while the nodes its listeners belong to still
    // exist. The getter and the scene pointer are reset before the scene is released, so neither
    // can lead to a dead scene. Clearing the pool comes last and drops the listeners that create()
    // left there.
    void TearDown() override {
        dispatcher->release();
        DirectorHooks::setRunningSceneGetter(nullptr);
        s_runningScene = nullptr;
        scene->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A child of `parent` (the parent keeps it alive).
    TestNode* node(Node* parent, int localZ = 0, float globalZ = 0, bool running = true) {
        auto* n = new TestNode();
        n->setGlobalZ(globalZ);
        parent->addChild(n, localZ);  // a running parent enters the child: set the flag after
        n->setRunningFlag(running);
        // Gives up the reference from new. The returned pointer is therefore borrowed and holds
        // only as long as the node stays in the tree.
        n->release();
        return n;
    }

    // A custom listener that logs its tag.
    EventListenerCustom* recorder(const std::string& tag, const std::string& eventName = "e") {
        // The tag is captured by value because the listener outlives the call. The pool holds one
        // reference to the new listener, which the reference counts in the tests below include.
        return EventListenerCustom::create(eventName, [this, tag](EventCustom*) { log.push_back(tag); });
    }

    // Returns a copy, so a later dispatch cannot change a result already taken. A callback that
    // wants to send a nested event must call the dispatcher directly: this helper would wipe the
    // log of the outer dispatch.
    Log dispatch(const std::string& eventName = "e") {
        log.clear();
        dispatcher->dispatchCustomEvent(eventName);
        return log;
    }

    EventDispatcher* dispatcher = nullptr;
    TestNode* scene = nullptr;
    Log log;
};

// ---- order ----

struct FixedOrderCase {
    const char* name;
    std::vector<int> priorities;  // 0 stands for a scene-graph listener on a child of the scene
    // The tags are the priorities written as text, so {1, 0, -1} is expected back as "-1", "0",
    // "1".
    Log expected;
};

// Three groups run in turn: negative fixed priorities, scene-graph listeners, positive fixed
// priorities, with the fixed ones ascending inside their group. For {5, -3, 0, 2, -10} that gives
// -10, -3, then the scene-graph listener, then 2 and 5. The priorities are registered out of order
// in nearly all cases, so arrival order would not pass.
TEST_F(EventDispatcherTest, FixedNegativeThenSceneGraphThenFixedPositive) {
    const std::vector<FixedOrderCase> cases = {
        {"-1, 1 and scene graph", {1, 0, -1}, {"-1", "0", "1"}},
        {"ascending within each side", {5, -3, 0, 2, -10}, {"-10", "-3", "0", "2", "5"}},
        {"only fixed", {3, -1, 2}, {"-1", "2", "3"}},
        {"only negatives", {-2, -7}, {"-7", "-2"}},
        {"only positives after scene graph", {0, 4}, {"0", "4"}},
    };
    for (const auto& c : cases) {
        // Drops the listeners of the previous case. Its nodes stay in the scene, but without
        // listeners they do not affect the order.
        dispatcher->removeAllEventListeners();
        for (int priority : c.priorities) {
            auto* listener = recorder(std::to_string(priority));
            if (priority == 0) {
                dispatcher->addEventListenerWithSceneGraphPriority(listener, node(scene));
            } else {
                dispatcher->addEventListenerWithFixedPriority(listener, priority);
            }
        }
        EXPECT_EQ(dispatch(), c.expected) << c.name;
    }
}

// Zero is refused when a fixed listener is added, yet setPriority() can bring a registered one
// there. It then counts with the non-negative side and runs after the scene graph. Moving from -5
// to 0 to -1 crosses the border in both directions, and each move shows in the very next dispatch.
TEST_F(EventDispatcherTest, PrioritySetToZeroRunsAfterSceneGraph) {
    auto* moved = recorder("moved");
    dispatcher->addEventListenerWithFixedPriority(moved, -5);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("graph"), node(scene));
    EXPECT_EQ(dispatch(), (Log{"moved", "graph"}));

    dispatcher->setPriority(moved, 0);
    EXPECT_EQ(moved->getFixedPriority(), 0);
    EXPECT_EQ(dispatch(), (Log{"graph", "moved"}));

    dispatcher->setPriority(moved, -1);
    EXPECT_EQ(dispatch(), (Log{"moved", "graph"}));
}

// A scene-graph listener gets its place from its node, so setPriority() leaves its fixed priority
// at 0. A null listener is passed over as well.
TEST_F(EventDispatcherTest, SetPriorityIgnoresSceneGraphAndNull) {
    auto* graph = recorder("graph");
    dispatcher->addEventListenerWithSceneGraphPriority(graph, node(scene));
    dispatcher->setPriority(graph, 4);
    dispatcher->setPriority(nullptr, 4);
    EXPECT_EQ(graph->getFixedPriority(), 0);
    EXPECT_EQ(dispatch(), (Log{"graph"}));
}

// Scene-graph order: topmost drawn first.
struct TreeCase {
    const char* name;
    // Builds the tree under the scene and registers "tag" listeners in the given order.
    std::function<void(EventDispatcherTest&, Node* scene)> build;
    Log expected;
};

// Nodes drawn later lie on top and hear the event first, so each expected list is the drawing
// order reversed. Global z decides first, and the walk through the tree breaks ties. In nearly
// every case the listeners are added in an order that differs from the expected one, so that a
// dispatcher keeping arrival order would fail.
TEST_F(EventDispatcherTest, SceneGraphOrderFollowsDrawing) {
    auto add = [](EventDispatcherTest& t, const char* tag, Node* n) {
        t.dispatcher->addEventListenerWithSceneGraphPriority(t.recorder(tag), n);
    };
    const std::vector<TreeCase> cases = {
        {"child with z 0 before its parent",
         [&](EventDispatcherTest& t, Node* s) {
             // A child with local z 0 is drawn after its parent and so comes before it in the
             // event order. Only a negative local z puts the child behind, as in the next case.
             auto* p = t.node(s);
             auto* c = t.node(p, 0);
             add(t, "P", p);
             add(t, "C", c);
         },
         {"C", "P"}},
        {"child with z -1 after its parent",
         [&](EventDispatcherTest& t, Node* s) {
             auto* p = t.node(s);
             auto* c = t.node(p, -1);
             add(t, "C", c);
             add(t, "P", p);
         },
         {"P", "C"}},
        {"global z 5 before global z 0",
         [&](EventDispatcherTest& t, Node* s) {
             // Both are siblings with equal local z, and "low" is added later, so without the
             // global z "low" would win the tie.
             auto* high = t.node(s, 0, 5);
             auto* low = t.node(s, 0, 0);
             add(t, "high", high);
             add(t, "low", low);
         },
         {"high", "low"}},
        {"global z beats depth and local z",
         [&](EventDispatcherTest& t, Node* s) {
             // "a" has the higher local z and would lie on top by the tree walk alone; its global
             // z of -2 against 1 puts it last.
             auto* a = t.node(s, 10, -2);
             auto* deep = t.node(t.node(s, -10), -10, 1);
             add(t, "a", a);
             add(t, "deep", deep);
         },
         {"deep", "a"}},
        {"later sibling before earlier",
         [&](EventDispatcherTest& t, Node* s) {
             auto* first = t.node(s);
             auto* second = t.node(s);
             add(t, "first", first);
             add(t, "second", second);
         },
         {"second", "first"}},
        {"children list order, not local z, among non-negative",
         [&](EventDispatcherTest& t, Node* s) {
             // Both values are non-negative, and among those the walk takes the children as they
             // stand in the list, here in the order they were added. The higher local z of the
             // first one gives it no advantage.
             auto* z5 = t.node(s, 5);
             auto* z1 = t.node(s, 1);  // later in the list: drawn later by this walk
             add(t, "z5", z5);
             add(t, "z1", z1);
         },
         {"z1", "z5"}},
        {"negative children, node, positive children",
         [&](EventDispatcherTest& t, Node* s) {
             // The drawing order is back, P, front, frontChild: negative children, then the node
             // itself, then the others, each with its own subtree. Read backwards, this is the
             // expected list.
             auto* p = t.node(s);
             auto* back = t.node(p, -1);
             auto* front = t.node(p, 1);
             auto* frontChild = t.node(front, 0);
             add(t, "P", p);
             add(t, "back", back);
             add(t, "front", front);
             add(t, "frontChild", frontChild);
         },
         {"frontChild", "front", "P", "back"}},
        {"the scene itself is ranked",
         [&](EventDispatcherTest& t, Node* s) {
             // The root of the walk takes part like any other node; as it is drawn before its
             // child, it comes last.
             add(t, "scene", s);
             add(t, "child", t.node(s));
         },
         {"child", "scene"}},
    };
    for (const auto& c : cases) {
        dispatcher->removeAllEventListeners();
        for (Node* child : scene->getChildren()) {
            // Takes the listeners off the old tree, subtrees included, before the scene below is
            // released and its nodes go with it.
            dispatcher->removeEventListenersForTarget(child, true);
        }
        scene->release();
        scene = new TestNode();
        scene->setRunningFlag(true);
        // The getter must follow the new scene; otherwise the dispatcher would be handed the one
        // released above.
        s_runningScene = scene;
        c.build(*this, scene);
        EXPECT_EQ(dispatch(), c.expected) << c.name;
    }
}

// NaN compares false with every number, so a plain comparison would give the sort no consistent
// order. Here it ranks below even -100. Two NaN nodes count as equal, and the drawing order breaks
// the tie: nan2 is the later sibling and comes first.
TEST_F(EventDispatcherTest, NaNGlobalZRanksLowest) {
    auto* nan = node(scene, 0, std::numeric_limits<float>::quiet_NaN());
    auto* nan2 = node(scene, 0, std::numeric_limits<float>::quiet_NaN());
    auto* low = node(scene, 0, -100);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("low"), low);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("nan"), nan);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("nan2"), nan2);
    EXPECT_EQ(dispatch(), (Log{"low", "nan2", "nan"}));
}

// Without a running scene there is no tree to walk and rank, so the listeners keep the order in
// which they were added, however often an event is sent. The need to sort has to stay pending
// meanwhile: once a scene runs, the next dispatch ranks them although nothing was added or marked
// in between.
TEST_F(EventDispatcherTest, WithoutRunningSceneOrderIsArrivalUntilOneRuns) {
    s_runningScene = nullptr;
    auto* p = node(scene);
    auto* c = node(p);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("P"), p);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("C"), c);
    EXPECT_EQ(dispatch(), (Log{"P", "C"}));
    EXPECT_EQ(dispatch(), (Log{"P", "C"}));
    s_runningScene = scene;
    EXPECT_EQ(dispatch(), (Log{"C", "P"}));
}

TEST_F(EventDispatcherTest, ZOrderChangeResortsAfterSetDirtyForNode) {
    auto* a = node(scene);
    auto* b = node(scene);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("a"), a);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("b"), b);
    EXPECT_EQ(dispatch(), (Log{"b", "a"}));

    // Would put "a" ahead of "b", but the sorted order is kept between dispatches and this setter
    // marks nothing.
    a->setGlobalZ(1);
    EXPECT_EQ(dispatch(), (Log{"b", "a"})) << "sorted lazily: nothing marked yet";
    dispatcher->setDirtyForNode(a);
    EXPECT_EQ(dispatch(), (Log{"a", "b"}));

    // Marking a parent marks its subtree.
    auto* holder = node(scene, 0, 2);
    // The global z of 2 on the holder does not pass to its child: inner has 0 itself, ties with b
    // and beats it only because it is drawn later.
    auto* inner = node(holder);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("inner"), inner);
    EXPECT_EQ(dispatch(), (Log{"a", "inner", "b"})) << "global z 0 like b, drawn after it";
    inner->setGlobalZ(3);
    // Marks only the holder, yet the new global z of inner takes effect, which shows that the mark
    // reached the child.
    dispatcher->setDirtyForNode(holder);
    EXPECT_EQ(dispatch(), (Log{"inner", "a", "b"}));
}

// ---- stopping, enabling ----

TEST_F(EventDispatcherTest, StopPropagationEndsTheWalk) {
    dispatcher->addEventListenerWithFixedPriority(recorder("first"), -1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("e", [this](EventCustom* e) {
            log.push_back("stopper");
            e->stopPropagation();
        }),
        1);
    // Added after the stopper but running before it, because the stopper has fixed priority 1. The
    // listener at priority 2 is the one cut off.
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("graph"), node(scene));
    dispatcher->addEventListenerWithFixedPriority(recorder("last"), 2);
    EXPECT_EQ(dispatch(), (Log{"first", "graph", "stopper"}));
}

// Stopping ends the whole dispatch and not just the current group, so the positive fixed listeners
// are not reached either.
TEST_F(EventDispatcherTest, StopInSceneGraphSkipsPositiveFixed) {
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("e", [this](EventCustom* e) {
            log.push_back("graph");
            e->stopPropagation();
        }),
        node(scene));
    dispatcher->addEventListenerWithFixedPriority(recorder("after"), 1);
    EXPECT_EQ(dispatch(), (Log{"graph"}));
}

// One event object goes through twice. While the dispatcher is disabled, the event has to come
// back untouched, neither stopped nor given a target, so that it can still be sent normally
// afterwards.
TEST_F(EventDispatcherTest, DisabledDispatcherChangesNothing) {
    Node* target = node(scene);
    dispatcher->addEventListenerWithSceneGraphPriority(
        EventListenerCustom::create("e", [this](EventCustom* e) {
            log.push_back("called");
            e->stopPropagation();
        }),
        target);
    dispatcher->setEnabled(false);
    EXPECT_FALSE(dispatcher->isEnabled());
    EventCustom event("e");
    dispatcher->dispatchEvent(&event);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(event.isStopped());
    EXPECT_EQ(event.getCurrentTarget(), nullptr);

    dispatcher->setEnabled(true);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(log, (Log{"called"}));
    EXPECT_TRUE(event.isStopped());
    // The target is still set after the dispatch has returned.
    EXPECT_EQ(event.getCurrentTarget(), target);
}

// A fixed-priority listener has no node and must see a null target. It runs second here, so a
// target left over from the scene-graph listener before it would show up.
TEST_F(EventDispatcherTest, CurrentTargetIsTheListenersNode) {
    Node* target = node(scene);
    std::vector<Node*> targets;
    auto record = [&targets](EventCustom* e) { targets.push_back(e->getCurrentTarget()); };
    dispatcher->addEventListenerWithSceneGraphPriority(EventListenerCustom::create("e", record), target);
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", record), 1);
    dispatch();
    EXPECT_EQ(targets, (std::vector<Node*>{target, nullptr}));
}

// Being enabled and being registered are separate: a muted listener keeps its entry and its place,
// and is back in front of "other" as soon as it is enabled again.
TEST_F(EventDispatcherTest, DisabledListenerIsSkippedButStaysRegistered) {
    auto* muted = recorder("muted");
    dispatcher->addEventListenerWithFixedPriority(muted, 1);
    dispatcher->addEventListenerWithFixedPriority(recorder("other"), 2);
    muted->setEnabled(false);
    EXPECT_EQ(dispatch(), (Log{"other"}));
    EXPECT_TRUE(muted->isRegistered());
    muted->setEnabled(true);
    EXPECT_EQ(dispatch(), (Log{"muted", "other"}));
}

// ---- registration ----

TEST_F(EventDispatcherTest, RefusedRegistrations) {
    // A touch listener without callbacks is not accepted. A refusal raises no error, so a caller
    // can only learn of it through isRegistered().
    auto* unavailable = EventListenerTouchOneByOne::create();
    dispatcher->addEventListenerWithFixedPriority(unavailable, 1);
    EXPECT_FALSE(unavailable->isRegistered());

    auto* zero = recorder("zero");
    // Zero is the value scene-graph listeners report as their fixed priority, so a fixed listener
    // cannot be added with it.
    dispatcher->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());

    auto* noNode = recorder("noNode");
    dispatcher->addEventListenerWithSceneGraphPriority(noNode, nullptr);
    EXPECT_FALSE(noNode->isRegistered());

    // The first registration wins. The two later attempts change neither the priority nor the way
    // the listener is ordered, and they take no further reference.
    auto* twice = recorder("twice");
    dispatcher->addEventListenerWithFixedPriority(twice, 1);
    dispatcher->addEventListenerWithFixedPriority(twice, 2);
    dispatcher->addEventListenerWithSceneGraphPriority(twice, node(scene));
    EXPECT_EQ(twice->getFixedPriority(), 1);
    EXPECT_EQ(twice->getReferenceCount(), 2u);  // the pool's and one of the dispatcher

    // "zero" and "noNode" listen for the same event, so their absence shows that a refused
    // listener leaves no entry behind.
    EXPECT_EQ(dispatch(), (Log{"twice"}));

    // These two calls have nothing to compare afterwards; they only have to return normally with
    // null.
    dispatcher->addEventListenerWithFixedPriority(nullptr, 1);
    dispatcher->removeEventListener(nullptr);
}

// A fixed listener is bound to no node. A scene-graph listener remembers its node and starts
// unpaused because that node is running; ListenerOfANodeOffStageWaitsUntilItEnters covers a node
// that is not.
TEST_F(EventDispatcherTest, RegistrationStateOfEachKind) {
    auto* fixed = recorder("fixed");
    dispatcher->addEventListenerWithFixedPriority(fixed, 3);
    EXPECT_TRUE(fixed->isRegistered());
    EXPECT_FALSE(fixed->isPaused());
    EXPECT_EQ(fixed->getAssociatedNode(), nullptr);

    Node* running = node(scene);
    auto* live = recorder("live");
    dispatcher->addEventListenerWithSceneGraphPriority(live, running);
    EXPECT_TRUE(live->isRegistered());
    EXPECT_FALSE(live->isPaused());
    EXPECT_EQ(live->getAssociatedNode(), running);
}

// The short form registers a fixed listener at priority 1, so it runs after the scene graph and
// before priority 2. The user data arrives as the same untyped pointer that was sent, so the
// callback has to know its type.
TEST_F(EventDispatcherTest, AddCustomEventListenerUsesPriorityOne) {
    dispatcher->addEventListenerWithFixedPriority(recorder("two"), 2);
    int payload = 7;
    int seen = 0;
    auto* listener = dispatcher->addCustomEventListener("e", [this, &seen](EventCustom* e) {
        log.push_back("one");
        seen = *static_cast<int*>(e->getUserData());
    });
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->getFixedPriority(), 1);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("graph"), node(scene));
    log.clear();
    dispatcher->dispatchCustomEvent("e", &payload);
    EXPECT_EQ(log, (Log{"graph", "one", "two"}));
    EXPECT_EQ(seen, 7);

    // A null callback still yields a listener object, but an unregistered one. A caller cannot
    // take a non-null result as proof that it was added.
    auto* refused = dispatcher->addCustomEventListener("f", nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->isRegistered());
}

// Custom listeners are kept apart by event name. A name nobody listens for is an ordinary case and
// calls no one.
TEST_F(EventDispatcherTest, CustomEventsReachOnlyTheirName) {
    dispatcher->addEventListenerWithFixedPriority(recorder("a", "alpha"), 1);
    dispatcher->addEventListenerWithFixedPriority(recorder("b", "beta"), 1);
    EXPECT_EQ(dispatch("alpha"), (Log{"a"}));
    EXPECT_EQ(dispatch("beta"), (Log{"b"}));
    EXPECT_TRUE(dispatch("gamma").empty());
}

// Registers one listener of each of the kinds keyboard, mouse, acceleration and focus on a single
// dispatcher, then sends events of each kind. The callbacks write to local variables, so an event
// that reached the wrong kind would leave a trace there.
TEST_F(EventDispatcherTest, EachKindReceivesItsEvents) {
    Log seen;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&seen](EventKeyboard::KeyCode k, Event*) {
        seen.push_back("pressed " + std::to_string(static_cast<int>(k)));
    };
    keyboard->onKeyReleased = [&seen](EventKeyboard::KeyCode k, Event*) {
        seen.push_back("released " + std::to_string(static_cast<int>(k)));
    };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);

    auto* mouse = EventListenerMouse::create();
    mouse->onMouseDown = [&seen](Event*) { seen.push_back("down"); };
    mouse->onMouseUp = [&seen](Event*) { seen.push_back("up"); };
    mouse->onMouseMove = [&seen](Event*) { seen.push_back("move"); };
    mouse->onMouseScroll = [&seen](Event* e) {
        seen.push_back("scroll " + std::to_string(static_cast<int>(static_cast<EventMouse*>(e)->getScrollY())));
    };
    dispatcher->addEventListenerWithFixedPriority(mouse, 1);

    double readX = 0;
    Acceleration* readingSeen = nullptr;
    dispatcher->addEventListenerWithFixedPriority(EventListenerAcceleration::create([&](Acceleration* a, Event*) {
                                                      readX = a->x;
                                                      readingSeen = a;
                                                  }),
                                                  1);

    // Made-up addresses that the test only compares and does not follow, so no real widget is
    // needed.
    auto* widgetA = reinterpret_cast<ui::Widget*>(0x10);
    auto* widgetB = reinterpret_cast<ui::Widget*>(0x20);
    ui::Widget* lost = nullptr;
    ui::Widget* got = nullptr;
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [&](ui::Widget* losing, ui::Widget* getting) {
        lost = losing;
        got = getting;
    };
    dispatcher->addEventListenerWithFixedPriority(focus, 1);

    // Any number can be cast to a key code, and the callback must get it back unchanged: 42 is
    // logged as "pressed 42".
    EventKeyboard press(static_cast<EventKeyboard::KeyCode>(42), true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher->dispatchEvent(&press);
    dispatcher->dispatchEvent(&release);
    EXPECT_EQ(seen, (Log{"pressed 42", "released 7"}));

    seen.clear();
    // Six events lead to four log entries, so a mouse type that has no callback is passed over
    // silently. The scroll data is set on each of them, but only the scroll callback reads it.
    for (int type : {0, 1, 2, 3, 4, 9}) {
        EventMouse event(static_cast<EventMouse::MouseEventType>(type));
        event.setScrollData(0, 3);
        dispatcher->dispatchEvent(&event);
    }
    EXPECT_EQ(seen, (Log{"down", "up", "move", "scroll 3"}));

    {
        auto* producerReading = new Acceleration(1.5, 0, 0, 0);
        EventAcceleration event(*producerReading);
        // Released before the dispatch on purpose: the reading of 1.5 must come from the event and
        // not from this object.
        producerReading->release();  // the event holds its own copy
        dispatcher->dispatchEvent(&event);
        EXPECT_EQ(readX, 1.5);
        EXPECT_NE(readingSeen, nullptr);
    }

    EventFocus focusEvent(widgetA, widgetB);
    dispatcher->dispatchEvent(&focusEvent);
    EXPECT_EQ(lost, widgetA);
    EXPECT_EQ(got, widgetB);
}

// Listeners are told apart by type as well as by id. A custom listener may use the very text of
// the built-in keyboard id, and the two must still not receive each other's events. The test sends
// a key press first and then a custom event with that name.
TEST_F(EventDispatcherTest, CustomListenerNamedLikeABuiltInIdSeesOnlyCustomEvents) {
    dispatcher->addEventListenerWithFixedPriority(recorder("custom", EventListenerKeyboard::LISTENER_ID), 1);
    Log seen;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&seen](EventKeyboard::KeyCode, Event*) { seen.push_back("key"); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 2);

    EventKeyboard press(EventKeyboard::KeyCode::KEY_MENU, true);
    dispatcher->dispatchEvent(&press);
    EXPECT_EQ(seen, (Log{"key"}));
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(dispatch(EventListenerKeyboard::LISTENER_ID), (Log{"custom"}));
    // The helper clears the shared log but not this local one, so a single "key" means that the
    // custom event did not reach the keyboard listener.
    EXPECT_EQ(seen, (Log{"key"}));
}

// ---- removal ----

TEST_F(EventDispatcherTest, RemovalOutsideDispatchDropsTheReferenceAtOnce) {
    auto* listener = recorder("x");
    // Adds a third holder next to the pool and the dispatcher, hence the 3 below. Outside a
    // dispatch no walk can be using the lists, so removal drops the count to 2 at once.
    listener->retain();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node(scene));
    EXPECT_EQ(listener->getReferenceCount(), 3u);
    dispatcher->removeEventListener(listener);
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    EXPECT_TRUE(dispatch().empty());
    // A second release here would take away a reference that belongs to the pool or to the test.
    dispatcher->removeEventListener(listener);  // not registered: nothing
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    listener->release();
}

// The victim stands behind the remover in the same walk. It loses its registration at once and is
// therefore not called any more, but its entry and its reference stay until the dispatch ends, so
// the list does not change under the running walk.
TEST_F(EventDispatcherTest, RemovalDuringDispatchTakesEffectAtItsEnd) {
    auto* victim = recorder("victim");
    victim->retain();
    unsigned countInside = 0;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [&](EventCustom*) {
                                                                                  log.push_back("remover");
                                                                                  dispatcher->removeEventListener(victim);
                                                                                  // Read inside the callback, since by the time
                                                                                  // dispatch() returns the count has already dropped
                                                                                  // to 2.
                                                                                  countInside = victim->getReferenceCount();
                                                                              }),
                                                  1);
    dispatcher->addEventListenerWithFixedPriority(victim, 2);
    EXPECT_EQ(victim->getReferenceCount(), 3u);

    EXPECT_EQ(dispatch(), (Log{"remover"}));
    EXPECT_EQ(countInside, 3u) << "still held while the walk runs";
    EXPECT_EQ(victim->getReferenceCount(), 2u) << "released at the end of the dispatch";
    EXPECT_FALSE(victim->isRegistered());
    victim->release();
}

// With the pool cleared, the dispatcher's reference is the last one. Dropping it inside the
// callback would destroy the listener while its own function is still running, so it has to last
// until the walk is over.
TEST_F(EventDispatcherTest, ListenerMayRemoveItself) {
    // Declared ahead of the assignment because the lambda captures it by reference; it is set by
    // the time an event is sent.
    EventListenerCustom* self = nullptr;
    self = EventListenerCustom::create("e", [&](EventCustom*) {
        log.push_back("self");
        dispatcher->removeEventListener(self);
    });
    dispatcher->addEventListenerWithFixedPriority(self, 1);
    dispatcher->addEventListenerWithFixedPriority(recorder("next"), 2);
    // Only the dispatcher holds it now.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(dispatch(), (Log{"self", "next"}));
    EXPECT_EQ(dispatch(), (Log{"next"}));
}

// Priority 5 lies behind the running listener, so adding to the live list would let this same walk
// reach "late". Instead the new listeners wait until the dispatch ends, although isRegistered() is
// already true. The next event finds both in their proper places, one before the adder and one
// after it.
TEST_F(EventDispatcherTest, AdditionDuringDispatchWaitsForTheNextOne) {
    bool added = false;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [&](EventCustom*) {
                                                                                  log.push_back("adder");
                                                                                  // Without this guard the second dispatch would add
                                                                                  // two more listeners.
                                                                                  if (added) return;
                                                                                  added = true;
                                                                                  auto* late = recorder("late");
                                                                                  dispatcher->addEventListenerWithFixedPriority(late, 5);
                                                                                  EXPECT_TRUE(late->isRegistered());
                                                                                  auto* graph = recorder("graph");
                                                                                  dispatcher->addEventListenerWithSceneGraphPriority(graph, scene);
                                                                              }),
                                                  1);
    EXPECT_EQ(dispatch(), (Log{"adder"}));
    EXPECT_EQ(dispatch(), (Log{"graph", "adder", "late"}));
}

// Within one dispatch the old entry still waits to be removed while the new one waits to be added.
// Both concern the same object, and the result must be one entry with one reference, at the new
// priority 3. The first listener logs nothing, so a double entry would read "flip", "flip".
TEST_F(EventDispatcherTest, RemovedAndAddedAgainInOneDispatchIsListedOnce) {
    auto* flip = recorder("flip");
    flip->retain();
    bool done = false;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [&](EventCustom*) {
                                                                                  if (done) return;
                                                                                  done = true;
                                                                                  dispatcher->removeEventListener(flip);
                                                                                  dispatcher->addEventListenerWithFixedPriority(flip, 3);
                                                                              }),
                                                  1);
    dispatcher->addEventListenerWithFixedPriority(flip, 2);
    dispatch();
    EXPECT_EQ(dispatch(), (Log{"flip"}));
    EXPECT_EQ(flip->getReferenceCount(), 3u);  // ours, the pool's, one of the dispatcher
    EXPECT_EQ(flip->getFixedPriority(), 3);
    // One removal has to be enough; a leftover entry would hold its reference and keep the count
    // at 3.
    dispatcher->removeEventListener(flip);
    EXPECT_EQ(flip->getReferenceCount(), 2u);
    flip->release();
}

// The removal happens while another event id is being dispatched, and the listener is added again
// before its own id has been swept. The old entry must not survive beside the new one, or "other"
// would be logged twice and hold a fourth reference.
TEST_F(EventDispatcherTest, RemovedDuringOtherDispatchThenAddedAgainOutsideIsListedOnce) {
    auto* other = recorder("other", "other");
    other->retain();
    dispatcher->addEventListenerWithFixedPriority(other, 1);
    dispatcher->addEventListenerWithFixedPriority(
        EventListenerCustom::create("e", [&](EventCustom*) { dispatcher->removeEventListener(other); }), 1);
    dispatch("e");  // "other" is unregistered but its entry waits for its own id's sweep
    dispatcher->addEventListenerWithFixedPriority(other, 1);
    EXPECT_EQ(dispatch("other"), (Log{"other"}));
    EXPECT_EQ(other->getReferenceCount(), 3u);
    other->release();
}

// A nested dispatch of the id being walked must neither sweep nor re-sort its lists
// under the enclosing walk.
TEST_F(EventDispatcherTest, NestedDispatchDoesNotSweepUnderTheOuterWalk) {
    auto* victim = recorder("victim");
    int depth = 0;
    dispatcher->addEventListenerWithFixedPriority(victim, 1);
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [&](EventCustom*) {
                                                                                  log.push_back("outer" + std::to_string(depth));
                                                                                  // The nested event reaches this listener again;
                                                                                  // returning at depth 1 keeps it from recursing
                                                                                  // without end.
                                                                                  if (depth > 0) return;
                                                                                  ++depth;
                                                                                  // From here the victim is skipped, but its entry
                                                                                  // must stay in the list. If the nested dispatch took
                                                                                  // it out, the later entries would move up one place
                                                                                  // and an outer walk going by position would miss
                                                                                  // "a".
                                                                                  dispatcher->removeEventListener(victim);
                                                                                  dispatcher->dispatchCustomEvent("e");
                                                                                  --depth;
                                                                              }),
                                                  2);
    dispatcher->addEventListenerWithFixedPriority(recorder("a"), 3);
    dispatcher->addEventListenerWithFixedPriority(recorder("b"), 4);
    // The first "a", "b" pair comes from the nested dispatch, the second from the outer walk going
    // on after it.
    EXPECT_EQ(dispatch(), (Log{"victim", "outer0", "outer1", "a", "b", "a", "b"}));
    EXPECT_EQ(dispatch(), (Log{"outer0", "outer1", "a", "b", "a", "b"}));
}

// The priority change asks for a new sort, which has to wait until the outermost walk is over.
// Sorting in the nested call would move "a" in front of the outer listener, and the outer walk
// would then lose its place.
TEST_F(EventDispatcherTest, NestedDispatchDoesNotResortUnderTheOuterWalk) {
    auto* moved = recorder("a");
    int depth = 0;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [&](EventCustom*) {
                                                                                  log.push_back("outer" + std::to_string(depth));
                                                                                  if (depth > 0) return;
                                                                                  ++depth;
                                                                                  dispatcher->setPriority(moved, -100);
                                                                                  dispatcher->dispatchCustomEvent("e");
                                                                                  --depth;
                                                                              }),
                                                  1);
    dispatcher->addEventListenerWithFixedPriority(moved, 2);
    // The nested dispatch still uses the old order, so "a" runs after outer1, and then once more
    // for the outer walk.
    EXPECT_EQ(dispatch(), (Log{"outer0", "outer1", "a", "a"}));
    // Now sorted: "a" at -100 leads both the outer and the nested walk.
    EXPECT_EQ(dispatch(), (Log{"a", "outer0", "a", "outer1"}));
}

// Without the recursive flag only the listeners on the node itself go, and the child keeps its
// own. Siblings are left alone in both forms.
TEST_F(EventDispatcherTest, RemoveEventListenersForTargetRecursive) {
    auto* parent = node(scene);
    auto* child = node(parent);
    auto* sibling = node(scene);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("parent"), parent);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("child"), child);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("sibling"), sibling);
    EXPECT_EQ(dispatch(), (Log{"sibling", "child", "parent"}));

    dispatcher->removeEventListenersForTarget(parent, false);
    EXPECT_EQ(dispatch(), (Log{"sibling", "child"}));

    // Registered again so that the recursive call finds a listener on both levels.
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("parent"), parent);
    dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_EQ(dispatch(), (Log{"sibling"}));
}

// A listener added during a dispatch sits in a waiting list until the end. Removal by target has
// to search that list too, otherwise the listener would be added after it had already been
// removed.
TEST_F(EventDispatcherTest, RemoveForTargetAlsoDropsListenersWaitingToBeAdded) {
    auto* target = node(scene);
    EventListenerCustom* pending = nullptr;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [&](EventCustom*) {
                                                                                  // The pointer doubles as a guard, so the second
                                                                                  // dispatch below adds nothing and its log stays
                                                                                  // empty.
                                                                                  if (pending) return;
                                                                                  pending = recorder("pending");
                                                                                  dispatcher->addEventListenerWithSceneGraphPriority(pending, target);
                                                                                  dispatcher->removeEventListenersForTarget(target);
                                                                              }),
                                                  1);
    dispatch();
    ASSERT_NE(pending, nullptr);
    EXPECT_FALSE(pending->isRegistered());
    EXPECT_EQ(pending->getAssociatedNode(), nullptr);
    EXPECT_TRUE(dispatch().empty());
}

// Removal by type covers the built-in kinds and takes fixed and scene-graph listeners alike.
// Custom listeners are removed by event name instead, so asking for the custom type does nothing:
// "f" still answers at the end.
TEST_F(EventDispatcherTest, RemoveByTypeAndByName) {
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) { log.push_back("key"); };
    dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    auto* mouse = EventListenerMouse::create();
    dispatcher->addEventListenerWithSceneGraphPriority(mouse, node(scene));
    dispatcher->addEventListenerWithFixedPriority(recorder("e1"), 1);
    dispatcher->addEventListenerWithFixedPriority(recorder("e2"), 2);
    dispatcher->addEventListenerWithFixedPriority(recorder("f", "f"), 2);

    dispatcher->removeEventListenersForType(EventListener::Type::FOCUS);   // no effect
    dispatcher->removeEventListenersForType(EventListener::Type::CUSTOM);  // no effect
    EXPECT_TRUE(keyboard->isRegistered());

    dispatcher->removeEventListenersForType(EventListener::Type::MOUSE);
    EXPECT_FALSE(mouse->isRegistered());
    dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD);
    EXPECT_FALSE(keyboard->isRegistered());
    // The callback logs "key" for any key code, so even this one would reveal a keyboard listener
    // left behind.
    EventKeyboard press(EventKeyboard::KeyCode::KEY_NONE, true);
    dispatcher->dispatchEvent(&press);
    EXPECT_TRUE(log.empty());

    dispatcher->removeCustomEventListeners("e");
    EXPECT_TRUE(dispatch("e").empty());
    EXPECT_EQ(dispatch("f"), (Log{"f"}));
    // Removing by an unknown name has no result to check; the call only has to return.
    dispatcher->removeCustomEventListeners("nothing");
}

// The callback removes itself together with everything else under its name. "second" is skipped in
// the walk already running, and the next dispatch finds no listener.
TEST_F(EventDispatcherTest, RemoveCustomListenersDuringTheirDispatch) {
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [&](EventCustom*) {
                                                                                  log.push_back("first");
                                                                                  dispatcher->removeCustomEventListeners("e");
                                                                              }),
                                                  1);
    dispatcher->addEventListenerWithFixedPriority(recorder("second"), 2);
    EXPECT_EQ(dispatch(), (Log{"first"}));
    EXPECT_TRUE(dispatch().empty());
}

// Some custom event names belong to the engine, and listeners for them survive a general removal.
// The mouse listener and the one for "e" have no such protection. The loops in other tests that
// call removeAllEventListeners() between cases depend on "e" being an ordinary name.
TEST_F(EventDispatcherTest, RemoveAllKeepsInternalCustomListeners) {
    auto* background = recorder("background", "event_come_to_background");
    dispatcher->addEventListenerWithFixedPriority(background, 1);
    dispatcher->addEventListenerWithFixedPriority(recorder("e"), 1);
    auto* mouse = EventListenerMouse::create();
    dispatcher->addEventListenerWithFixedPriority(mouse, 1);

    dispatcher->removeAllEventListeners();
    EXPECT_TRUE(background->isRegistered());
    EXPECT_FALSE(mouse->isRegistered());
    EXPECT_TRUE(dispatch("e").empty());
    EXPECT_EQ(dispatch("event_come_to_background"), (Log{"background"}));
}

// Unlike removeAllEventListeners(), destruction spares nobody: the listener with the internal name
// is let go as well. Each count falls from 3 to 2, the references of the pool and of this test.
TEST_F(EventDispatcherTest, DestructionReleasesEveryListener) {
    auto* background = recorder("background", "event_come_to_background");
    background->retain();
    auto* other = recorder("other");
    other->retain();
    // A dispatcher of its own, since the one in the fixture must last until TearDown. It sends no
    // event, so it is not enabled.
    auto* second = new EventDispatcher();
    second->addEventListenerWithFixedPriority(background, 1);
    second->addEventListenerWithSceneGraphPriority(other, node(scene));
    EXPECT_EQ(background->getReferenceCount(), 3u);
    second->release();
    EXPECT_EQ(background->getReferenceCount(), 2u);
    EXPECT_EQ(other->getReferenceCount(), 2u);
    EXPECT_FALSE(background->isRegistered());
    background->release();
    other->release();
}

// ---- pausing ----

TEST_F(EventDispatcherTest, ListenerOfANodeOffStageWaitsUntilItEnters) {
    // Adding a listener for a node that is not running leaves it registered but paused, so it has
    // its place but hears nothing.
    auto* offStage = node(scene, 0, 0, /*running=*/false);
    auto* listener = recorder("late");
    dispatcher->addEventListenerWithSceneGraphPriority(listener, offStage);
    EXPECT_TRUE(listener->isPaused());
    EXPECT_TRUE(dispatch().empty());

    offStage->setRunningFlag(true);
    // Needed because the line above sets only the flag; changing it does not wake the listener.
    dispatcher->resumeEventListenersForTarget(offStage);
    EXPECT_FALSE(listener->isPaused());
    EXPECT_EQ(dispatch(), (Log{"late"}));
}

// The steps build on each other: each one starts from the state the previous one left. Pausing the
// parent alone therefore leaves the child active, and resuming it alone after a recursive pause
// leaves the child silent. The fixed listener has no node and appears in every expected list.
TEST_F(EventDispatcherTest, PauseAndResumeByTarget) {
    auto* parent = node(scene);
    auto* child = node(parent);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("parent"), parent);
    dispatcher->addEventListenerWithSceneGraphPriority(recorder("child"), child);
    dispatcher->addEventListenerWithFixedPriority(recorder("fixed"), 1);

    struct Step {
        const char* name;
        bool pause;
        // Whether the call also covers the nodes below the parent.
        bool recursive;
        Log expected;
    };
    const std::vector<Step> steps = {
        {"pause parent only", true, false, {"child", "fixed"}},
        {"resume parent only", false, false, {"child", "parent", "fixed"}},
        {"pause recursively", true, true, {"fixed"}},
        {"resume parent only leaves child paused", false, false, {"parent", "fixed"}},
        {"resume recursively", false, true, {"child", "parent", "fixed"}},
    };
    for (const auto& step : steps) {
        if (step.pause) {
            dispatcher->pauseEventListenersForTarget(parent, step.recursive);
        } else {
            dispatcher->resumeEventListenersForTarget(parent, step.recursive);
        }
        EXPECT_EQ(dispatch(), step.expected) << step.name;
    }
}

// Pausing by target must also find a listener that was added in the current dispatch and still
// waits for its place. The state set there does not last, though: when the dispatch ends, the
// listener is added for real and gets its state from the node.
TEST_F(EventDispatcherTest, PauseReachesListenersWaitingToBeAdded) {
    auto* target = node(scene);
    EventListenerCustom* pending = nullptr;
    dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e",
                                                                              [&](EventCustom*) {
                                                                                  // Runs the body once; the pointer also lets the
                                                                                  // checks after the dispatch reach the listener.
                                                                                  if (pending) return;
                                                                                  pending = recorder("pending");
                                                                                  dispatcher->addEventListenerWithSceneGraphPriority(pending, target);
                                                                                  // Fixed-priority listeners are never paused.
                                                                                  dispatcher->resumeEventListenersForTarget(target);
                                                                                  EXPECT_FALSE(pending->isPaused());
                                                                                  dispatcher->pauseEventListenersForTarget(target);
                                                                                  EXPECT_TRUE(pending->isPaused());
                                                                              }),
                                                  1);
    dispatch();
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->isRegistered());
    // Added at the end of the dispatch; the node runs, so the add resumes it.
    EXPECT_FALSE(pending->isPaused());
}

// ---- touches ----

class TouchDispatchTest : public EventDispatcherTest {
protected:
    void SetUp() override {
        EventDispatcherTest::SetUp();
        // Each id equals the array index, which is what lets touch() look a touch up by its id.
        for (int i = 0; i < 3; ++i) touches[i].setTouchInfo(i, 10.0f * i, 0);
    }

    // Logs "tag:phase:id"; claims the touches whose ids are in `claim`.
    EventListenerTouchOneByOne* oneByOne(const std::string& tag, std::vector<int> claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, tag, claim](Touch* t, Event*) {
            log.push_back(tag + ":began:" + std::to_string(t->getID()));
            // Returning true claims the touch. The listener then gets its later phases, and if it
            // swallows, listeners behind it no longer see that touch.
            return std::find(claim.begin(), claim.end(), t->getID()) != claim.end();
        };
        l->onTouchMoved = [this, tag](Touch* t, Event*) { log.push_back(tag + ":moved:" + std::to_string(t->getID())); };
        l->onTouchEnded = [this, tag](Touch* t, Event*) { log.push_back(tag + ":ended:" + std::to_string(t->getID())); };
        l->onTouchCancelled = [this, tag](Touch* t, Event*) {
            log.push_back(tag + ":cancelled:" + std::to_string(t->getID()));
        };
        return l;
    }

    // Logs one entry per call and not per touch, with the ids run together: touches 0 and 2 give
    // "all:began:02". This shows both which touches were passed and that they came in a single
    // call.
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& tag) {
        auto* l = EventListenerTouchAllAtOnce::create();
        // Builds one callback per phase. Keeping the bare pointer is enough because the phases are
        // string literals, which last for the whole program.
        auto record = [this, tag](const char* phase) {
            return [this, tag, phase](const std::vector<Touch*>& ts, Event*) {
                std::string entry = tag + ":" + phase + ":";
                for (Touch* t : ts) entry += std::to_string(t->getID());
                log.push_back(entry);
            };
        };
        l->onTouchesBegan = record("began");
        l->onTouchesMoved = record("moved");
        l->onTouchesEnded = record("ended");
        l->onTouchesCancelled = record("cancelled");
        return l;
    }

    // Sends one phase with a new event each time, so whatever links the phases of a touch lives in
    // the listeners and not in the event. As in dispatch(), the log is cleared first and returned
    // as a copy.
    Log touch(EventTouch::EventCode code, std::vector<int> ids) {
        EventTouch event;
        event.setEventCode(code);
        std::vector<Touch*> list;
        for (int id : ids) list.push_back(&touches[id]);
        event.setTouches(list);
        log.clear();
        dispatcher->dispatchEvent(&event);
        return log;
    }

    // Members rather than locals of touch(): the same objects must come back for the later phases,
    // as a listener's claims refer to them by address.
    Touch touches[3];
};

using Code = EventTouch::EventCode;

// Both listeners hear the beginning, but only A claims the touch, so the later phases go to A
// alone. Ending and cancelling both release the claim, which is why a further phase finds nobody
// until the touch begins anew.
TEST_F(TouchDispatchTest, ClaimedTouchesGetTheirLaterPhases) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("A", {0}, false), 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("B", {}, false), 2);
    EXPECT_EQ(touch(Code::BEGAN, {0}), (Log{"A:began:0", "B:began:0"}));
    EXPECT_EQ(touch(Code::MOVED, {0}), (Log{"A:moved:0"}));
    EXPECT_EQ(touch(Code::ENDED, {0}), (Log{"A:ended:0"}));
    EXPECT_TRUE(touch(Code::MOVED, {0}).empty()) << "the end released the claim";

    EXPECT_EQ(touch(Code::BEGAN, {0}), (Log{"A:began:0", "B:began:0"}));
    EXPECT_EQ(touch(Code::CANCELLED, {0}), (Log{"A:cancelled:0"}));
    EXPECT_TRUE(touch(Code::ENDED, {0}).empty());
}

// The walk goes touch by touch and not listener by listener, hence A, B for touch 0 before A for
// touch 1. A turns down touch 0, so B can claim it. A claims and swallows touch 1, so B never
// hears of it and gets no later phase for it either.
TEST_F(TouchDispatchTest, SwallowingWithoutAllAtOnceStopsTheOneByOneWalkPerTouch) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("A", {1}, true), 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("B", {0, 1}, false), 2);
    EXPECT_EQ(touch(Code::BEGAN, {0, 1}), (Log{"A:began:0", "B:began:0", "A:began:1"}));
    EXPECT_EQ(touch(Code::MOVED, {0, 1}), (Log{"B:moved:0", "A:moved:1"}));
}

struct SwallowCase {
    const char* name;
    // The ids the one-by-one listener returns true for; as it swallows, these are the ones taken
    // away from the all-at-once listener.
    std::vector<int> claimedBySwallower;
    std::vector<int> began;
    Log expected;
};

// The one-by-one listener sees each touch, and what it swallows is left out of the list for the
// all-at-once listener, with the rest in their order: swallowing 1 out of 0, 1, 2 leaves "02". If
// nothing is left, the all-at-once listener is not called at all, not even with an empty list.
TEST_F(TouchDispatchTest, SwallowedTouchesAreMissingForAllAtOnce) {
    const std::vector<SwallowCase> cases = {
        {"none swallowed", {}, {0, 1, 2}, {"S:began:0", "S:began:1", "S:began:2", "all:began:012"}},
        {"middle swallowed", {1}, {0, 1, 2}, {"S:began:0", "S:began:1", "S:began:2", "all:began:02"}},
        {"first and last swallowed", {0, 2}, {0, 1, 2}, {"S:began:0", "S:began:1", "S:began:2", "all:began:1"}},
        {"all swallowed", {0, 1, 2}, {0, 1, 2}, {"S:began:0", "S:began:1", "S:began:2"}},
    };
    for (const auto& c : cases) {
        dispatcher->removeAllEventListeners();
        dispatcher->addEventListenerWithFixedPriority(oneByOne("S", c.claimedBySwallower, true), 1);
        dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);
        EXPECT_EQ(touch(Code::BEGAN, c.began), c.expected) << c.name;
    }
}

// A claim alone only secures the later phases for A. The all-at-once listener still gets the
// touches in each phase, and an end for touch 1 concerns just that one.
TEST_F(TouchDispatchTest, ClaimWithoutSwallowLeavesTheTouchForOthers) {
    dispatcher->addEventListenerWithFixedPriority(oneByOne("A", {0, 1}, false), 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);
    EXPECT_EQ(touch(Code::BEGAN, {0, 1}), (Log{"A:began:0", "A:began:1", "all:began:01"}));
    EXPECT_EQ(touch(Code::MOVED, {0, 1}), (Log{"A:moved:0", "A:moved:1", "all:moved:01"}));
    EXPECT_EQ(touch(Code::ENDED, {1}), (Log{"A:ended:1", "all:ended:1"}));
}

// Priorities only rank listeners of the same kind. The all-at-once listener at -5 still comes
// after the one-by-one listener at 5, because the one-by-one walk may swallow touches and has to
// finish first. Among the one-by-one listeners the usual three groups apply.
TEST_F(TouchDispatchTest, OneByOneRunBeforeAllAtOnceWhateverTheirPriorities) {
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), -5);
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("graph", {}, false), node(scene));
    dispatcher->addEventListenerWithFixedPriority(oneByOne("late", {}, false), 5);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("early", {}, false), -5);
    EXPECT_EQ(touch(Code::BEGAN, {2}), (Log{"early:began:2", "graph:began:2", "late:began:2", "all:began:2"}));
}

// The stop falls on the first touch and cuts off three things: the next listener for touch 0, the
// whole walk for touch 1 and the all-at-once phase.
TEST_F(TouchDispatchTest, StopDuringOneByOneEndsTheWholeDispatch) {
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this](Touch* t, Event* e) {
        log.push_back("stop:" + std::to_string(t->getID()));
        e->stopPropagation();
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("B", {}, false), 2);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
    EXPECT_EQ(touch(Code::BEGAN, {0, 1}), (Log{"stop:0"}));
}

TEST_F(TouchDispatchTest, StopInAllAtOnceEndsItsWalk) {
    auto* stopper = EventListenerTouchAllAtOnce::create();
    stopper->onTouchesBegan = [this](const std::vector<Touch*>&, Event* e) {
        log.push_back("stopper");
        e->stopPropagation();
    };
    dispatcher->addEventListenerWithFixedPriority(stopper, 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);
    EXPECT_EQ(touch(Code::BEGAN, {0}), (Log{"stopper"}));
}

TEST_F(TouchDispatchTest, AllAtOnceAloneSeesEveryTouchOfEachPhase) {
    dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("all"), node(scene));
    EXPECT_EQ(touch(Code::BEGAN, {0, 2}), (Log{"all:began:02"}));
    EXPECT_EQ(touch(Code::MOVED, {2}), (Log{"all:moved:2"}));
    EXPECT_EQ(touch(Code::ENDED, {0}), (Log{"all:ended:0"}));
    EXPECT_EQ(touch(Code::CANCELLED, {2}), (Log{"all:cancelled:2"}));
    // An event without touches calls nobody, the same as one whose touches were all swallowed.
    EXPECT_TRUE(touch(Code::BEGAN, {}).empty());
}

// Both nodes have equal z values, so the one added later lies on top and is asked first. It
// swallows the touch, so the listener behind never gets to claim it and does not hear its end.
TEST_F(TouchDispatchTest, SceneGraphTouchListenersFollowDrawingOrder) {
    auto* back = node(scene, 0, 0);
    auto* front = node(scene, 0, 0);
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("back", {0}, true), back);
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("front", {0}, true), front);
    EXPECT_EQ(touch(Code::BEGAN, {0}), (Log{"front:began:0"}));
    EXPECT_EQ(touch(Code::ENDED, {0}), (Log{"front:ended:0"}));
}

// The clone is made in the middle of a touch, so that there are claims to copy. They are the same
// touch objects in the same order. The registration is not copied: the clone has to be added
// before it hears anything.
TEST_F(TouchDispatchTest, CloneCopiesClaimedTouchesAndSwallowing) {
    auto* listener = oneByOne("A", {0, 1}, true);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    touch(Code::BEGAN, {0, 1});
    ASSERT_EQ(listener->getClaimedTouches(), (std::vector<Touch*>{&touches[0], &touches[1]}));

    auto* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getClaimedTouches(), listener->getClaimedTouches());
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->onTouchBegan && copy->onTouchMoved && copy->onTouchEnded && copy->onTouchCancelled);
}

// The claim is decided after the callback returns, and by then the listener has removed itself.
// The true it returns must be ignored, or the touch would be lost to the others in favour of a
// listener that no longer takes part.
TEST_F(TouchDispatchTest, ListenerRemovedInBeganDoesNotKeepItsClaim) {
    EventListenerTouchOneByOne* quitter = nullptr;
    quitter = EventListenerTouchOneByOne::create();
    quitter->setSwallowTouches(true);
    quitter->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("quitter");
        dispatcher->removeEventListener(quitter);
        return true;
    };
    // Keeps the listener readable after the dispatch, independent of the pool and the dispatcher.
    quitter->retain();
    dispatcher->addEventListenerWithFixedPriority(quitter, 1);
    dispatcher->addEventListenerWithFixedPriority(oneByOne("B", {0}, false), 2);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 2);
    // Claimed but no longer registered: not recorded, not swallowed.
    EXPECT_EQ(touch(Code::BEGAN, {0}), (Log{"quitter", "B:began:0", "all:began:0"}));
    EXPECT_TRUE(quitter->getClaimedTouches().empty());
    quitter->release();
}

// The new listener is of the all-at-once kind, whose turn has not yet come when it is added. It
// must still not join the current dispatch, and so it first appears with the second event.
TEST_F(TouchDispatchTest, TouchListenersAddedDuringATouchWaitForTheNextOne) {
    bool added = false;
    auto* adder = EventListenerTouchOneByOne::create();
    adder->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("adder");
        if (!added) {
            added = true;
            dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
        }
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(adder, 1);
    EXPECT_EQ(touch(Code::BEGAN, {1}), (Log{"adder"}));
    EXPECT_EQ(touch(Code::BEGAN, {1}), (Log{"adder", "all:began:1"}));
}

// The dispatcher works on the touches the event held at the start. Emptying the event's list while
// touch 0 is handled therefore neither ends the walk before touch 1 nor leaves the all-at-once
// listener without its touches.
TEST_F(TouchDispatchTest, ReplacingTheEventsTouchesInACallbackIsSafe) {
    auto* meddler = EventListenerTouchOneByOne::create();
    meddler->onTouchBegan = [this](Touch* t, Event* e) {
        log.push_back("meddler:" + std::to_string(t->getID()));
        static_cast<EventTouch*>(e)->setTouches({});
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(meddler, 1);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce("all"), 1);
    EXPECT_EQ(touch(Code::BEGAN, {0, 1}), (Log{"meddler:0", "meddler:1", "all:began:01"}));
}

}  // namespace
}  // namespace stage
