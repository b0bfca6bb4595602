/*
 * Checks how the action manager walks its targets and their actions on an update: the order of
 * steps, when references are taken and dropped, and what happens when a hook changes the lists
 * during the walk. A scripted action writes its start, step, stop and destruction into the
 * fixture's log, and tick() clears that log, runs one update and returns what was written. Each
 * expected list is therefore one frame's events in order. Tests that expect a ".gone" entry inside
 * a frame clear the autorelease pool first, so that the manager's reference is the last one.
 */
#include "ActionTestSupport.h"

#include "stage/actions/Action.h"

namespace stage::test {
namespace {

// An action that logs its steps as "<name>.step" and its stop as "<name>.stop", runs
// `onStep` inside each step, and is done after `steps` steps (never with 0).
class ScriptedAction : public FiniteTimeAction {
public:
    // The pool holds the first reference, so the pointer stays valid after the manager lets go,
    // until the pool is cleared.
    static ScriptedAction* make(const std::string& name, Log* log, int steps = 0) {
        auto* action = new ScriptedAction();
        action->_name = name;
        action->_log = log;
        action->_steps = steps;
        action->autorelease();
        return action;
    }
    ~ScriptedAction() override {
        if (_log) _log->push_back(_name + ".gone");
    }

    // The base step is not called, so dt is recorded just as the manager passes it and _taken is
    // the only progress kept.
    void step(float dt) override {
        ++_taken;
        _lastDt = dt;
        _log->push_back(_name + ".step");
        // The hook runs from the member itself, not from a copy, so the action has to stay alive
        // until the hook returns, even if the hook removes it from the manager.
        if (onStep) onStep();
    }
    // With _steps 2 this is false after the first step and true after the second.
    bool isDone() const override { return _steps > 0 && _taken >= _steps; }
    void stop() override {
        _log->push_back(_name + ".stop");
        FiniteTimeAction::stop();
    }
    void startWithTarget(Node* target) override {
        _log->push_back(_name + ".start");
        FiniteTimeAction::startWithTarget(target);
    }

    // The copy starts with no steps taken and does not take over the hook.
    ScriptedAction* clone() const override { return make(_name, _log, _steps); }
    ScriptedAction* reverse() const override { return clone(); }

    std::function<void()> onStep;
    float lastDt() const { return _lastDt; }
    // Lets the action be destroyed without an entry. Start, step and stop use the pointer
    // unchecked, so none of them may run afterwards.
    void forgetLog() { _log = nullptr; }

private:
    std::string _name;
    Log* _log = nullptr;
    int _steps = 0;
    int _taken = 0;
    float _lastDt = 0;
};

using ActionManagerTest = ActionsTest;

TEST_F(ActionManagerTest, AddStartsTheActionAndRetainsBoth) {
    Node* target = node();
    ScriptedAction* a = ScriptedAction::make("a", &log);
    manager->addAction(a, target, false);
    EXPECT_EQ(log, Log{"a.start"});
    EXPECT_EQ(a->getTarget(), target);
    EXPECT_EQ(a->getOriginalTarget(), target);
    // One reference is the pool's, the other the manager's.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(target->getReferenceCount(), 3u);  // pool, test, manager
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 1);
}

// t1b is added last yet steps before t2a, because it joins the entry that t1 got with its first
// action.
TEST_F(ActionManagerTest, TargetsInFirstAddedOrderActionsInListOrder) {
    Node* t1 = node();
    Node* t2 = node();
    manager->addAction(ScriptedAction::make("t1a", &log), t1, false);
    manager->addAction(ScriptedAction::make("t2a", &log), t2, false);
    manager->addAction(ScriptedAction::make("t1b", &log), t1, false);
    EXPECT_EQ(tick(), (Log{"t1a.step", "t1b.step", "t2a.step"}));
}

TEST_F(ActionManagerTest, StepsGetTheDeltaTime) {
    Node* t = node();
    ScriptedAction* a = ScriptedAction::make("a", &log);
    manager->addAction(a, t, false);
    tick(0.25f);
    EXPECT_FLOAT_EQ(a->lastDt(), 0.25f);
}

TEST_F(ActionManagerTest, PausedFlagAppliesOnlyToANewEntry) {
    Node* t = node();
    manager->addAction(ScriptedAction::make("a", &log), t, true);
    manager->addAction(ScriptedAction::make("b", &log), t, false);  // entry exists: stays paused
    EXPECT_TRUE(tick().empty());
    manager->resumeTarget(t);
    EXPECT_EQ(tick(), (Log{"a.step", "b.step"}));
    manager->pauseTarget(t);
    EXPECT_TRUE(tick().empty());
    manager->pauseTarget(node());  // no entry: nothing
    manager->resumeTarget(node());
}

// An action with two steps is stopped and released within the update of its second step, not in
// the one after.
TEST_F(ActionManagerTest, DoneActionIsStoppedAndRemoved) {
    Node* t = node();
    manager->addAction(ScriptedAction::make("a", &log, 2), t, false);
    manager->addAction(ScriptedAction::make("b", &log), t, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(tick(), (Log{"a.step", "b.step"}));
    // Removing a moves b into its place in the list; b must still get its step in this frame.
    EXPECT_EQ(tick(), (Log{"a.step", "a.stop", "a.gone", "b.step"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(t), 1);
}

TEST_F(ActionManagerTest, LastActionDoneDropsTheTarget) {
    Node* t = node();
    manager->addAction(ScriptedAction::make("a", &log, 1), t, false);
    // Three at this point: the pool, the test and the manager. Dropping the entry gives back the
    // manager's.
    const unsigned int held = t->getReferenceCount();
    tick();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(t), 0);
    EXPECT_EQ(t->getReferenceCount(), held - 1);
}

TEST_F(ActionManagerTest, ActionRemovingItselfLivesUntilItsStepEnds) {
    Node* t = node();
    ScriptedAction* a = ScriptedAction::make("a", &log);
    ScriptedAction* b = ScriptedAction::make("b", &log);
    // The hook uses a after its removal, so the manager has to keep the action until step returns;
    // "a.gone" may only come after "a.after-remove".
    a->onStep = [&] {
        manager->removeAction(a);
        log.push_back("a.after-remove");  // still alive here
    };
    manager->addAction(a, t, false);
    manager->addAction(b, t, false);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the manager holds the only references
    // There is no "a.stop": removal lets the action go without stopping it, unlike finishing.
    EXPECT_EQ(tick(), (Log{"a.step", "a.after-remove", "a.gone", "b.step"}));
    EXPECT_EQ(tick(), Log{"b.step"});
}

// While b steps at index 1, removing a shifts b to 0 and c to 1. A walk that simply went on to
// index 2 would miss c.
TEST_F(ActionManagerTest, RemovingEarlierActionDuringAStepKeepsTheWalkInPlace) {
    Node* t = node();
    ScriptedAction* a = ScriptedAction::make("a", &log);
    ScriptedAction* b = ScriptedAction::make("b", &log);
    ScriptedAction* c = ScriptedAction::make("c", &log);
    b->onStep = [&] { manager->removeAction(a); };
    manager->addAction(a, t, false);
    manager->addAction(b, t, false);
    manager->addAction(c, t, false);
    // The hook passes a to removeAction again in the second tick, when a is already out of the
    // list, so the pointer has to remain valid.
    a->retain();
    EXPECT_EQ(tick(), (Log{"a.step", "b.step", "c.step"}));
    EXPECT_EQ(tick(), (Log{"b.step", "c.step"}));
    a->forgetLog();
    a->release();
}

// The list is emptied while the walk is inside it: the walk must neither step b nor lose its way
// to t2.
TEST_F(ActionManagerTest, RemoveAllFromTheTargetBeingStepped) {
    Node* t1 = node();
    Node* t2 = node();
    ScriptedAction* a = ScriptedAction::make("a", &log);
    a->onStep = [&] {
        manager->removeAllActionsFromTarget(t1);
        log.push_back("a.after-remove");
    };
    manager->addAction(a, t1, false);
    manager->addAction(ScriptedAction::make("b", &log), t1, false);
    manager->addAction(ScriptedAction::make("c", &log), t2, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // b goes with the removal (its reference was the list's), a after its own step.
    EXPECT_EQ(tick(), (Log{"a.step", "b.gone", "a.after-remove", "a.gone", "c.step"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(t1), 0);
    EXPECT_EQ(t1->getReferenceCount(), 1u);  // only the test's
    EXPECT_EQ(tick(), Log{"c.step"});
}

// The entry is empty for a moment during a's step, but b is in it by the time the step ends, so
// the manager must decide on dropping the entry after the step and not at the removal.
TEST_F(ActionManagerTest, RemovedThenRefilledTargetKeepsItsEntry) {
    Node* t = node();
    ScriptedAction* a = ScriptedAction::make("a", &log);
    a->onStep = [&] {
        manager->removeAllActionsFromTarget(t);
        manager->addAction(ScriptedAction::make("b", &log), t, false);
    };
    manager->addAction(a, t, false);
    tick();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(t), 1);
    EXPECT_EQ(tick(), Log{"b.step"});
}

TEST_F(ActionManagerTest, TargetAddedDuringTheWalkIsSteppedInTheSameFrame) {
    Node* t1 = node();
    Node* t2 = node();
    ScriptedAction* a = ScriptedAction::make("a", &log);
    a->onStep = [&] {
        // Without this check a would add another b on every step.
        if (manager->getNumberOfRunningActionsInTarget(t2) == 0)
            manager->addAction(ScriptedAction::make("b", &log), t2, false);
    };
    manager->addAction(a, t1, false);
    EXPECT_EQ(tick(), (Log{"a.step", "b.start", "b.step"}));
}

// t2 is the entry right after the one being stepped, so the walk must find its successor after the
// step; one looked up beforehand would be the removed entry.
TEST_F(ActionManagerTest, RemovingAnotherTargetDuringTheWalk) {
    Node* t1 = node();
    Node* t2 = node();
    Node* t3 = node();
    ScriptedAction* a = ScriptedAction::make("a", &log);
    a->onStep = [&] { manager->removeAllActionsFromTarget(t2); };
    manager->addAction(a, t1, false);
    manager->addAction(ScriptedAction::make("b", &log), t2, false);
    manager->addAction(ScriptedAction::make("c", &log), t3, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(tick(), (Log{"a.step", "b.gone", "c.step"}));
}

TEST_F(ActionManagerTest, TargetDestroyedWhenItsLastActionFinishes) {
    // The manager holds the last reference to the target; the entry after it survives.
    auto* t1 = new Node();
    Node* t2 = node();
    manager->addAction(ScriptedAction::make("a", &log, 1), t1, false);
    // Comes after addAction, which retains the node; released earlier, the node would be destroyed
    // before the manager had it. From here on t1 must not be used once its action is done.
    t1->release();
    manager->addAction(ScriptedAction::make("b", &log), t2, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(tick(), (Log{"a.step", "a.stop", "a.gone", "b.step"}));
    EXPECT_EQ(tick(), Log{"b.step"});
}

// Where several actions share a tag, the one added first is found and removed: b before c. An
// unknown tag or a target without an entry gives null or changes nothing.
TEST_F(ActionManagerTest, TagLookupsAndRemovals) {
    Node* t = node();
    Node* other = node();
    ScriptedAction* a = ScriptedAction::make("a", &log);
    ScriptedAction* b = ScriptedAction::make("b", &log);
    ScriptedAction* c = ScriptedAction::make("c", &log);
    a->setTag(1);
    b->setTag(2);
    c->setTag(2);
    manager->addAction(a, t, false);
    manager->addAction(b, t, false);
    manager->addAction(c, t, false);

    EXPECT_EQ(manager->getActionByTag(2, t), b);
    EXPECT_EQ(manager->getActionByTag(3, t), nullptr);
    EXPECT_EQ(manager->getActionByTag(1, other), nullptr);

    manager->removeActionByTag(2, t);  // the first one only
    EXPECT_EQ(manager->getActionByTag(2, t), c);
    manager->removeActionByTag(9, t);
    manager->removeActionByTag(1, other);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(t), 2);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 0);
}

TEST_F(ActionManagerTest, RemovalsOfNothingDoNothing) {
    Node* t = node();
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(t);
    ScriptedAction* stray = ScriptedAction::make("stray", &log);
    manager->removeAction(stray);  // never added: no original target
    manager->addAction(ScriptedAction::make("a", &log), t, false);
    // Started by hand, stray points to a target the manager knows. The removal must then search
    // the list, find no match and leave a there, so the count stays 1.
    stray->startWithTarget(t);  // its target has an entry, but it is not in the list
    manager->removeAction(stray);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(t), 1);
}

TEST_F(ActionManagerTest, RemoveAllActionsReleasesEverything) {
    Node* t1 = node();
    Node* t2 = node();
    manager->addAction(ScriptedAction::make("a", &log), t1, false);
    manager->addAction(ScriptedAction::make("b", &log), t2, false);
    // Both nodes are made and used alike, so this count of three stands for t2 as well.
    const unsigned int held = t1->getReferenceCount();
    manager->removeAllActions();
    EXPECT_EQ(t1->getReferenceCount(), held - 1);
    EXPECT_EQ(t2->getReferenceCount(), held - 1);
    EXPECT_TRUE(tick().empty());
}

}  // namespace
}  // namespace stage::test
