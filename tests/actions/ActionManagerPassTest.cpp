/*
 * Pins down what the action manager does when its lists change while it walks them. A pass visits
 * targets in the order they were added and steps the actions of each in turn, and the onStep and
 * onStop hooks call back into the manager from inside that walk. The log gives the exact order of
 * updates, stops and destructions. Several tests clear the autorelease pool first, which leaves
 * the manager as the actions' only owner, so a "gone" line marks the moment it lets go.
 */
#include "ActionTestSupport.h"

#include "stage/actions/ActionInstant.h"
#include "stage/actions/CallFunc.h"

namespace stage::test {
namespace {

using ActionManagerPass = ActionsTest;

TEST_F(ActionManagerPass, StopAllInAStepKeepsTheActionAndTheNodeUntilThePassEnds) {
    LoggedNode* target = LoggedNode::make("n", &log);
    target->retain();
    LoggedInterval* a = LoggedInterval::make("a", &log);
    LoggedInterval* b = LoggedInterval::make("b", &log);
    manager->addAction(a, target, false);
    manager->addAction(b, target, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The action removes itself from within its own step. The manager has to hold it until that
    // step returns, or the rest of the hook would run inside a destroyed object.
    a->onStep = [&] {
        manager->removeAllActionsFromTarget(target);
        log.push_back("a.after");  // still alive: its step has not returned
    };
    target->release();  // only the manager holds it now
    // b goes at once (it was never current); a when its step returns; the node last,
    // when its element is deleted at the end of its pass.
    EXPECT_EQ(tick(), (Log{"a.update(0)", "b.gone", "a.after", "a.gone", "n.destroyed"}));
}

TEST_F(ActionManagerPass, AnActionAddedBackAfterStopAllKeepsTheElement) {
    Node* target = node();
    LoggedInterval* a = LoggedInterval::make("a", &log);
    manager->addAction(a, target, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    a->onStep = [&] {
        a->onStep = nullptr;
        manager->removeAllActionsFromTarget(target);
        // The target's element is empty by now but not yet deleted. Adding c fills it again, so
        // the end of the pass must check for actions once more before it deletes the element.
        manager->addAction(LoggedInterval::make("c", &log), target, false);
    };
    EXPECT_EQ(tick(), (Log{"a.update(0)", "a.gone"}));  // c sits behind the pass's index
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 1);
    // The action c starts its own clock here, with update(0), although its target was already
    // visited in the last frame.
    EXPECT_EQ(tick(), (Log{"c.update(0)"}));
}

TEST_F(ActionManagerPass, RemovingAnEarlierActionDoesNotSkipTheNext) {
    Node* target = node();
    LoggedInterval* a = LoggedInterval::make("a", &log);
    LoggedInterval* b = LoggedInterval::make("b", &log);
    LoggedInterval* c = LoggedInterval::make("c", &log);
    for (Action* action : {static_cast<Action*>(a), static_cast<Action*>(b), static_cast<Action*>(c)})
        manager->addAction(action, target, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    b->onStep = [&] {
        b->onStep = nullptr;
        // Taking out a at index 0 moves b to 0 and c to 1. The pass index has to step back with
        // them, or it would go on to 2 and miss c.
        manager->removeAction(a);
    };
    EXPECT_EQ(tick(), (Log{"a.update(0)", "b.update(0)", "a.gone", "c.update(0)"}));
    // Both clocks moved by one ordinary tick, so the removal neither repeated nor dropped a step.
    EXPECT_EQ(tick(), (Log{"b.update(0.25)", "c.update(0.25)"}));
}

TEST_F(ActionManagerPass, ActionsAddedDuringThePassRunNowOrNextFrameByTablePlace) {
    Node* passed = node();
    Node* current = node();
    Node* later = node();
    Node* fresh = node();
    manager->addAction(LoggedInterval::make("p", &log), passed, false);
    LoggedInterval* trigger = LoggedInterval::make("t", &log);
    manager->addAction(trigger, current, false);
    manager->addAction(LoggedInterval::make("l", &log), later, false);
    trigger->onStep = [&] {
        trigger->onStep = nullptr;
        // The walk has already left this target, so the new action waits for the next frame. The
        // other three land at or ahead of the current place and run in this one.
        manager->addAction(LoggedInterval::make("toPassed", &log), passed, false);
        manager->addAction(LoggedInterval::make("toCurrent", &log), current, false);
        manager->addAction(LoggedInterval::make("toLater", &log), later, false);
        manager->addAction(LoggedInterval::make("toFresh", &log), fresh, false);
    };
    EXPECT_EQ(tick(), (Log{"p.update(0)", "t.update(0)", "toCurrent.update(0)", "l.update(0)", "toLater.update(0)",
                           "toFresh.update(0)"}));
    // Index 1, because the older action p of the same target is stepped first.
    EXPECT_EQ(tick()[1], "toPassed.update(0)");
}

TEST_F(ActionManagerPass, AnInstantActionAddedDuringThePassActsInTheSameFrame) {
    Node* current = node();
    Node* other = node();
    LoggedInterval* trigger = LoggedInterval::make("t", &log);
    manager->addAction(trigger, current, false);
    trigger->onStep = [&] {
        trigger->onStep = nullptr;
        // Adding the action does not hide the node by itself; its step does. The new target is
        // placed after the current one, so the same pass still reaches it, then removes the
        // finished action.
        manager->addAction(Hide::create(), other, false);
    };
    tick();
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 0);
}

TEST_F(ActionManagerPass, PausedTargetsStartButDoNotStep) {
    Node* target = node();
    LoggedInterval* a = LoggedInterval::make("a", &log);
    log.clear();
    manager->addAction(a, target, true);
    EXPECT_EQ(a->getTarget(), target);  // started at once
    // The target already has an entry, and its paused state covers every action in it, so b waits
    // along with a.
    manager->addAction(LoggedInterval::make("b", &log), target, false);  // the flag has no effect now
    EXPECT_EQ(tick(), Log{});
    manager->resumeTarget(target);
    EXPECT_EQ(tick(), (Log{"a.update(0)", "b.update(0)"}));
    manager->pauseTarget(target);
    EXPECT_EQ(tick(), Log{});
    manager->resumeTarget(target);
    EXPECT_EQ(tick(), (Log{"a.update(0.25)", "b.update(0.25)"}));  // the clocks resume where they stopped
}

TEST_F(ActionManagerPass, PausingATargetWithoutActionsLeavesNoTrace) {
    Node* target = node();
    // Pausing an unknown target creates no entry, so nothing is there to hold back the action
    // added next.
    manager->pauseTarget(target);
    manager->addAction(LoggedInterval::make("a", &log), target, false);
    EXPECT_EQ(tick(), Log{"a.update(0)"});
}

TEST_F(ActionManagerPass, PauseAllThenResumeRestoresExactlyTheRunningTargets) {
    Node* running1 = node();
    Node* paused = node();
    Node* running2 = node();
    manager->addAction(LoggedInterval::make("r1", &log), running1, false);
    manager->addAction(LoggedInterval::make("p", &log), paused, true);
    manager->addAction(LoggedInterval::make("r2", &log), running2, false);
    // The list returned names only the targets that this call paused. Resuming from it therefore
    // leaves alone the one that was paused before, and p stays out of the last log.
    Vector<Node*> targets = manager->pauseAllRunningActions();
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets.at(0), running1);
    EXPECT_EQ(targets.at(1), running2);
    EXPECT_EQ(tick(), Log{});
    manager->resumeTargets(targets);
    EXPECT_EQ(tick(), (Log{"r1.update(0)", "r2.update(0)"}));
}

TEST_F(ActionManagerPass, StopThatRemovesEverythingFreesTheFinishedAction) {
    Node* target = node();
    // The duration is shorter than one default tick, so the second tick finishes the action.
    LoggedInterval* a = LoggedInterval::make("a", &log, 0.1f);
    manager->addAction(a, target, false);
    manager->addAction(LoggedInterval::make("b", &log), target, false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The hook empties the target while the manager is still finishing a. Here b goes at once, but
    // a must outlive its own stop, and the manager then has to cope with a no longer being in the
    // list.
    a->onStop = [&] { manager->removeAllActionsFromTarget(target); };
    tick();
    EXPECT_EQ(tick(), (Log{"a.update(1)", "a.stop", "b.gone", "a.gone"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 0);
}

TEST_F(ActionManagerPass, TagsAndDuplicates) {
    Node* first = node();
    Node* second = node();
    LoggedInterval* a = LoggedInterval::make("a", &log);
    LoggedInterval* b = LoggedInterval::make("b", &log);
    a->setTag(5);
    b->setTag(5);
    manager->addAction(a, first, false);
    manager->addAction(b, first, false);
    // Both actions carry tag 5, and one call removes only the first match, so b remains.
    manager->removeActionByTag(5, first);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(first), 1);
    EXPECT_EQ(manager->getActionByTag(5, first), b);
    // Started elsewhere since: found by tag, but not removed by tag for its first node.
    manager->addAction(b, second, false);
    // Lookup compares the tag alone, while removal also compares the node the action was last
    // started with, which is now second.
    EXPECT_EQ(manager->getActionByTag(5, first), b);
    manager->removeActionByTag(5, first);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(first), 1);
    // The same action twice is stepped twice.
    LoggedInterval* c = LoggedInterval::make("c", &log);
    manager->addAction(c, second, false);
    manager->addAction(c, second, false);
    // That is b once and c twice, as the manager does not look for duplicates.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(second), 3);
    // Never started: nothing to remove.
    manager->removeAction(LoggedInterval::make("idle", &log));
    // Null arguments are ignored, like the idle action above, and the count below is still 3.
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(second), 3);
}

TEST_F(ActionManagerPass, DestroyingTheManagerReleasesTargetsAndActions) {
    LoggedNode* target = LoggedNode::make("n", &log);
    manager->addAction(LoggedInterval::make("a", &log), target, false);
    // From here the node and the action live only through the manager, so its destruction has to
    // free both.
    PoolManager::getInstance()->getCurrentPool()->clear();
    log.clear();
    manager->release();
    // The fixture's pointer would otherwise name a destroyed manager, so it gets a fresh one
    // before anything else uses it.
    manager = new ActionManager();
    // The action goes before its node, and no "a.stop" appears: destroying the manager drops
    // running actions without stopping them.
    EXPECT_EQ(log, (Log{"a.gone", "n.destroyed"}));
}

}  // namespace
}  // namespace stage::test
