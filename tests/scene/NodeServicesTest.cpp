/*
 * Tests how a node uses its action manager, scheduler, event dispatcher, script engine and
 * components. The nodes are wired to the fixture's own services, started and stopped with
 * onEnter() and onExit(), and moved through time with frame(); small counting classes and the
 * script log show what reached them. Actions, timers and listeners pause while the node is
 * stopped. Clean-up, destruction or a change of service detaches them instead.
 */
#include "NodeTestSupport.h"

#include "stage/actions/Action.h"
#include "stage/foundation/Component.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventListenerCustom.h"

#include <string>
#include <vector>

namespace stage {
namespace {

using test::Log;
using test::NodeTest;
using test::RecordingScriptEngine;

// Counts its steps; never done.
class CountingAction : public FiniteTimeAction {
public:
    static CountingAction* make() {
        auto* action = new CountingAction();
        action->autorelease();
        return action;
    }
    void step(float) override { ++steps; }
    // Because the action does not finish by itself, the running counts in these tests change
    // through explicit stops, clean-up or a change of manager.
    bool isDone() const override { return false; }
    CountingAction* clone() const override { return make(); }
    CountingAction* reverse() const override { return make(); }
    int steps = 0;
};

// Counts its per-frame updates and its timer ticks.
class TickNode : public Node {
public:
    void update(float dt) override {
        ++updates;
        // Components are updated by the base class, so an override without this call would cut
        // them off.
        Node::update(dt);
    }
    void tick(float) { ++ticks; }
    int updates = 0;
    int ticks = 0;
};

class NodeServicesTest : public NodeTest {
protected:
    // The pool owns the node, so a test need not release it; TearDown clears the pool.
    TickNode* tickNode() {
        auto* n = wire(new TickNode());
        n->autorelease();
        return n;
    }
    // One frame: the scheduler, then the actions.
    void frame(float dt = 0.1f) {
        scheduler->update(dt);
        // The fixture does not register the action manager with its scheduler, so it has to be
        // stepped by hand. Without this call the step counts would stay at 0.
        actionManager->update(dt);
    }
};

TEST_F(NodeServicesTest, ActionsRunWhileTheNodeRuns) {
    Node* node = make();
    CountingAction* action = CountingAction::make();
    EXPECT_EQ(node->runAction(action), action);
    EXPECT_EQ(action->getTarget(), node);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    frame();
    EXPECT_EQ(action->steps, 0);  // run while stopped: paused
    node->onEnter();
    frame();
    EXPECT_EQ(action->steps, 1);
    // Leaving pauses the action but keeps it, so the second onEnter() continues the same one and
    // its count goes from 1 to 2.
    node->onExit();
    frame();
    EXPECT_EQ(action->steps, 1);
    node->onEnter();
    frame();
    EXPECT_EQ(action->steps, 2);
}

TEST_F(NodeServicesTest, ActionLookupsAndStops) {
    Node* node = make();
    CountingAction* a = CountingAction::make();
    CountingAction* b = CountingAction::make();
    a->setTag(1);
    b->setTag(2);
    node->runAction(a);
    node->runAction(b);
    EXPECT_EQ(node->getActionByTag(2), b);
    node->stopActionByTag(2);
    EXPECT_EQ(node->getActionByTag(2), nullptr);
    node->stopAction(a);
    // One action was stopped by tag and the other by pointer, which leaves none running.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->runAction(CountingAction::make());
    node->runAction(CountingAction::make());
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(NodeServicesTest, SchedulesRunWhileTheNodeRuns) {
    TickNode* node = tickNode();
    node->scheduleUpdate();
    // Both schedules may be set up before the node enters; they wait, paused, until onEnter().
    node->schedule(STAGE_SCHEDULE_SELECTOR(TickNode::tick));
    frame();
    EXPECT_EQ(node->updates, 0);
    EXPECT_EQ(node->ticks, 0);

    node->onEnter();
    frame();
    frame();
    frame();
    EXPECT_EQ(node->updates, 3);
    // The update count must match the three frames exactly, while the timer needs just one tick,
    // which leaves open in which frame it starts.
    EXPECT_GT(node->ticks, 0);

    const int ticks = node->ticks;
    node->unschedule(STAGE_SCHEDULE_SELECTOR(TickNode::tick));
    // A null selector is accepted and leaves the per-frame update in place: the next frame still
    // takes the count from 3 to 4.
    node->unschedule(nullptr);  // nothing
    frame();
    EXPECT_EQ(node->ticks, ticks);
    EXPECT_EQ(node->updates, 4);

    node->unscheduleUpdate();
    frame();
    EXPECT_EQ(node->updates, 4);
}

TEST_F(NodeServicesTest, TimerWithIntervalRepeatAndDelay) {
    TickNode* node = tickNode();
    node->onEnter();
    // A repeat of 1 adds one tick to the first. The 20 frames of 0.1 cover 2 seconds, longer than
    // the delay and three intervals (0.2 + 3 * 0.5 = 1.7), so a wrong third tick would have time
    // to appear.
    node->schedule(STAGE_SCHEDULE_SELECTOR(TickNode::tick), 0.5f, 1, 0.2f);  // twice in all
    for (int i = 0; i < 20; ++i) frame(0.1f);
    EXPECT_EQ(node->ticks, 2);
}

TEST_F(NodeServicesTest, RemovalWithoutCleanupKeepsActionsAndTimersPaused) {
    Node* root = make("root");
    root->onEnter();
    TickNode* child = tickNode();
    root->addChild(child);
    CountingAction* action = CountingAction::make();
    child->runAction(action);
    child->scheduleUpdate();
    frame();
    EXPECT_EQ(action->steps, 1);
    EXPECT_EQ(child->updates, 1);

    // Keeps the child alive between its two parents, whoever else holds it. The matching release
    // comes once the root has taken it back.
    child->retain();
    root->removeChild(child, false);
    frame();
    EXPECT_EQ(action->steps, 1);
    EXPECT_EQ(child->updates, 1);
    // The action is still registered with the manager and merely paused, so it counts as running.
    EXPECT_EQ(child->getNumberOfRunningActions(), 1);

    // The root is running, so the child enters as it is added, and that resumes both the action
    // and the update without scheduling them again.
    root->addChild(child);
    child->release();
    frame();
    EXPECT_EQ(action->steps, 2);
    EXPECT_EQ(child->updates, 2);

    // With clean-up both go for good.
    child->retain();
    root->removeChild(child, true);
    EXPECT_EQ(child->getNumberOfRunningActions(), 0);
    root->addChild(child);
    child->release();
    frame();
    // The child has entered again, but its update schedule is gone, so the count stays at 2.
    EXPECT_EQ(child->updates, 2);
}

TEST_F(NodeServicesTest, ScriptUpdateHandler) {
    Log log;
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&log, kScriptTypeLua));
    TickNode* node = tickNode();
    node->onEnter();
    node->scheduleUpdateWithPriorityLua(42, 5);
    EXPECT_EQ(node->getScriptUpdateHandler(), 42);
    frame(0.25f);
    // One frame reaches both the native update() and the script handler: the counter shows 1 and
    // the log gets "update:42".
    EXPECT_EQ(node->updates, 1);
    node->scheduleUpdateWithPriorityLua(43, 5);  // replaces and releases the old handler
    frame();
    node->unscheduleUpdate();
    frame();
    EXPECT_EQ(node->getScriptUpdateHandler(), 0);
    // The node has no name, hence nothing before ":enter". Handler 42 is released when 43 replaces
    // it, 43 is released by unscheduleUpdate(), and the frame after that adds no entry.
    EXPECT_EQ(log, (Log{":enter", "update:42", "removeHandler:42", "update:43", "removeHandler:43"}));
}

TEST_F(NodeServicesTest, ScriptHandlerIsReleasedWithTheNode) {
    Log log;
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&log, kScriptTypeLua));
    auto* node = wire(new Node());
    node->scheduleUpdateWithPriorityLua(7, 0);
    node->unscheduleAllSelectors();
    node->release();
    // The handler is released by unscheduling, and the node's destruction must not release it
    // again, so the log holds a single entry.
    EXPECT_EQ(log, Log{"removeHandler:7"});
}

TEST_F(NodeServicesTest, CleanupStopsActionsAndTimersOfTheSubtree) {
    Node* root = make("root");
    TickNode* child = tickNode();
    root->addChild(child);
    root->onEnter();
    child->runAction(CountingAction::make());
    child->scheduleUpdate();
    // Clean-up is called on the root alone; the child's action and update must go because the call
    // passes down the tree.
    root->cleanup();
    frame();
    EXPECT_EQ(child->getNumberOfRunningActions(), 0);
    EXPECT_EQ(child->updates, 0);
}

TEST_F(NodeServicesTest, ChangingAServiceDetachesFromTheOldOne) {
    TickNode* node = tickNode();
    node->onEnter();
    node->runAction(CountingAction::make());
    node->scheduleUpdate();

    auto* otherManager = new ActionManager();
    auto* otherScheduler = new Scheduler();
    // Setting the manager already in use must not count as a change, since a change drops the
    // node's actions.
    node->setActionManager(actionManager);  // the same: nothing
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->setActionManager(otherManager);
    node->setScheduler(otherScheduler);
    EXPECT_EQ(actionManager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getActionManager(), otherManager);
    EXPECT_EQ(node->getScheduler(), otherScheduler);
    // This drives the fixture's old scheduler, so an update count of 0 shows that the node was
    // taken off it.
    frame();
    EXPECT_EQ(node->updates, 0);

    // At this point both the test and the node hold the new manager; clearing the service must
    // give back exactly the node's reference.
    const unsigned int count = otherManager->getReferenceCount();
    node->setActionManager(nullptr);
    node->setScheduler(nullptr);
    EXPECT_EQ(otherManager->getReferenceCount(), count - 1);
    // Without services the node's service calls do nothing.
    node->runAction(CountingAction::make());
    node->scheduleUpdate();
    node->pause();
    node->resume();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    otherManager->release();
    otherScheduler->release();
}

TEST_F(NodeServicesTest, EventListenersPauseWithTheNode) {
    Node* node = make();
    int heard = 0;
    // No event is dispatched in this test, so the callback does not run; the pause flag of the
    // listener is what gets checked.
    auto* listener = EventListenerCustom::create("ping", [&](EventCustom*) { ++heard; });
    // Scene graph priority ties the listener to this node, which lets the node pause and resume
    // it.
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    node->onEnter();
    EXPECT_FALSE(listener->isPaused());
    node->onExit();
    EXPECT_TRUE(listener->isPaused());
    node->onEnter();
    EXPECT_FALSE(listener->isPaused());
    (void)heard;
}

TEST_F(NodeServicesTest, DestroyedNodeTakesItsListenersAndComponentsAlong) {
    struct Watcher : Component {
        int exits = 0;
        void onExit() override { ++exits; }
    };
    auto* node = wire(new Node());
    auto* listener = EventListenerCustom::create("ping", [](EventCustom*) {});
    // The extra reference keeps the listener readable after the node is gone.
    listener->retain();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    auto* watcher = new Watcher();
    watcher->init();
    watcher->setName("w");
    node->addComponent(watcher);
    // The node was not put in the pool, so this is its last reference and destroys it at once.
    node->release();
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    // The node did not enter or exit before, so this single exit comes from its destruction.
    EXPECT_EQ(watcher->exits, 1);
    EXPECT_EQ(watcher->getOwner(), nullptr);
    watcher->release();
    listener->release();
}

TEST_F(NodeServicesTest, NewEventDispatcherDropsTheOldOnesListeners) {
    Node* node = make();
    auto* listener = EventListenerCustom::create("ping", [](EventCustom*) {});
    listener->retain();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    auto* other = new EventDispatcher();
    node->setEventDispatcher(other);
    // Listeners do not move to the new dispatcher; the old one lets go of them.
    EXPECT_EQ(listener->getAssociatedNode(), nullptr);
    EXPECT_EQ(node->getEventDispatcher(), other);
    other->release();
    listener->release();
}

TEST_F(NodeServicesTest, ComponentsUpdateWithTheNode) {
    struct Counter : Component {
        int updates = 0;
        void update(float) override { ++updates; }
    };
    Node* node = make();
    auto* counter = new Counter();
    counter->init();
    counter->setName("c");
    EXPECT_EQ(node->getComponent("c"), nullptr);
    EXPECT_FALSE(node->removeComponent("c"));  // no container yet
    EXPECT_TRUE(node->addComponent(counter));
    // Names identify components within a node, so a second one called "c" is refused and the first
    // stays.
    EXPECT_FALSE(node->addComponent(counter));  // same name
    EXPECT_EQ(node->getComponent("c"), counter);
    EXPECT_EQ(counter->getOwner(), node);
    node->update(0.1f);
    EXPECT_EQ(counter->updates, 1);
    EXPECT_TRUE(node->removeComponent("c"));
    EXPECT_EQ(counter->getOwner(), nullptr);
    node->update(0.1f);
    EXPECT_EQ(counter->updates, 1);
    // The component was made with new, so the test still owns a reference after the node has
    // removed it.
    counter->release();
}

}  // namespace
}  // namespace stage
