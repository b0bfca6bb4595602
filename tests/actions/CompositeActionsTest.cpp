/*
 * Checks the actions that hold other actions: sequences, spawns, repeats, speed changes, forced
 * targets and time reversal. The members are mostly probes that write to a shared log, where "a>"
 * is a start, "a(0.5)" an update, "a." a stop and "a'" the reverse of a. Containers are usually
 * driven by hand with chosen progress values, so the log shows the exact order in which members
 * are started, updated and stopped. Where the clock itself matters, the action manager or step()
 * runs them instead.
 */
#include "ActionTestSupport.h"

#include "stage/actions/DelayTime.h"
#include "stage/actions/ExtraAction.h"
#include "stage/actions/Move.h"
#include "stage/actions/Repeat.h"
#include "stage/actions/RepeatForever.h"
#include "stage/actions/ReverseTime.h"
#include "stage/actions/Rotate.h"
#include "stage/actions/Sequence.h"
#include "stage/actions/Spawn.h"
#include "stage/actions/Speed.h"
#include "stage/actions/TargetedAction.h"

#include <cfloat>
#include <functional>

namespace stage::test {
namespace {

using CompositeActionsTest = ActionsTest;

// One update of a container driven by hand, with what its members logged.
struct Call {
    float t;
    Log expected;
};

// The log is cleared after the start, so members that a container starts at once do not appear in
// the expected calls. It is cleared again after each update, and a call's list therefore holds
// just what that update caused.
void drive(Action* action, Node* target, Log& log, const std::vector<Call>& calls) {
    action->startWithTarget(target);
    log.clear();
    for (const Call& call : calls) {
        action->update(call.t);
        EXPECT_EQ(log, call.expected) << "at t = " << call.t;
        log.clear();
    }
}

TEST_F(CompositeActionsTest, SequenceSplitPoints) {
    struct Case {
        const char* what;
        // A factory instead of a finished action, because the probes need the fixture's log and
        // each row needs members that have not run yet.
        std::function<Sequence*(Log*)> make;
        std::vector<Call> calls;
    };
    // With two members of equal length the split is 0.5, so 0.75 maps to (0.75 - 0.5) / 0.5 = 0.5
    // in the second. Before that the first is brought to 1 and stopped, even if it was never
    // started, so that its final state is applied. Going back, the second is set to 0 before it
    // stops, which undoes its effect before the first one runs again.
    const Case cases[] = {
        {"two seconds split at one half",
         [](Log* l) { return Sequence::createWithTwoActions(Probe::make("a", l), Probe::make("b", l)); },
         {{0, {"a>", "a(0)"}},
          {0.25f, {"a(0.5)"}},
          {0.5f, {"a(1)", "a.", "b>", "b(0)"}},
          {0.75f, {"b(0.5)"}},
          {1, {"b(1)"}}}},
        {"the first member skipped over gets its whole run",
         [](Log* l) { return Sequence::createWithTwoActions(Probe::make("a", l), Probe::make("b", l)); },
         {{0.75f, {"a>", "a(1)", "a.", "b>", "b(0.5)"}}}},
        {"backwards: the second member goes back to 0 and stops",
         [](Log* l) { return Sequence::createWithTwoActions(Probe::make("a", l), Probe::make("b", l)); },
         {{0.75f, {"a>", "a(1)", "a.", "b>", "b(0.5)"}}, {0.25f, {"b(0)", "b.", "a>", "a(0.5)"}}}},
        {"an instant first member (split 0) acts on the first update",
         [](Log* l) { return Sequence::createWithTwoActions(InstantProbe::make("i", l), Probe::make("b", l)); },
         {{0, {"i>", "i(1)", "i.", "b>", "b(0)"}}, {0.5f, {"b(0.5)"}}}},
        {"a lone action (split 1) reaches the filler only at 1",
         [](Log* l) { return Sequence::create(Probe::make("a", l), nullptr); },
         {{0.5f, {"a>", "a(0.5)"}}, {0.999f, {"a(0.999)"}}, {1, {"a(1)", "a."}}}},
        {"an instant second member acts once",
         [](Log* l) { return Sequence::createWithTwoActions(Probe::make("a", l), InstantProbe::make("i", l)); },
         {{0.5f, {"a>", "a(0.5)"}}, {1, {"a(1)", "a.", "i>", "i(1)"}}, {1, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sequence* sequence = c.make(&log);
        // A null sequence would crash in drive(), so the test ends here instead.
        ASSERT_NE(sequence, nullptr);
        drive(sequence, node(), log, c.calls);
    }
}

TEST_F(CompositeActionsTest, SequenceCreationShapes) {
    EXPECT_EQ(Sequence::create(nullptr, nullptr), nullptr);
    // An empty list gives no sequence at all, the same as a call whose first argument is the
    // closing null.
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);

    Sequence* lone = Sequence::create(Probe::make("a", &log, 2), nullptr);
    EXPECT_FLOAT_EQ(lone->getDuration(), 2);

    // Three members pair from the left: ((a, b), c).
    Sequence* three = Sequence::create(Probe::make("a", &log), Probe::make("b", &log), Probe::make("c", &log, 2),
                                       nullptr);
    EXPECT_FLOAT_EQ(three->getDuration(), 4);
    // The inner pair takes 2 of 4 seconds. At 0.25 it is half done, which ends a and starts b at
    // 0; at 0.75 it is brought to 1, and c, which fills the other half, stands at 0.5.
    drive(three, node(), log,
          {{0.25f, {"a>", "a(1)", "a.", "b>", "b(0)"}}, {0.75f, {"b(1)", "b.", "c>", "c(0.5)"}}});

    Vector<FiniteTimeAction*> list;
    list.pushBack(Probe::make("a", &log));
    list.pushBack(Probe::make("b", &log, 3));
    Sequence* fromList = Sequence::create(list);
    EXPECT_FLOAT_EQ(fromList->getDuration(), 4);
    Vector<FiniteTimeAction*> one;
    one.pushBack(InstantProbe::make("i", &log));
    // An instant action on its own gives the smallest step instead of 0, so a sequence still has a
    // duration that can be divided by.
    EXPECT_EQ(Sequence::create(one)->getDuration(), FLT_EPSILON);
}

TEST_F(CompositeActionsTest, SequenceRunsThroughTheManagerAndStopsItsCurrentMember) {
    Node* target = node();
    auto* sequence = Sequence::create(MoveBy::create(1, Vec2(10, 0)), MoveBy::create(1, Vec2(0, 10)), nullptr);
    manager->addAction(sequence, target, false);
    // The sequence lasts 2 seconds and the five frames bring 2.5, which leaves one to spare before
    // the manager must have removed it.
    for (int i = 0; i < 5; ++i) manager->update(0.5f);
    EXPECT_EQ(target->getPosition(), Vec2(10, 10));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 0);

    Sequence* stopped = Sequence::createWithTwoActions(Probe::make("a", &log), Probe::make("b", &log));
    stopped->startWithTarget(target);
    stopped->update(0.75f);
    log.clear();
    // At 0.75 the first member has already been stopped, so just b may be stopped now; a second
    // "a." would end it twice.
    stopped->stop();
    EXPECT_EQ(log, Log{"b."});
}

TEST_F(CompositeActionsTest, SpawnPadsTheShorterMember) {
    Spawn* spawn = Spawn::createWithTwoActions(Probe::make("a", &log, 1), Probe::make("b", &log, 3));
    // The spawn lasts as long as its longest member, 3 seconds here.
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3);
    // a runs in the first third of the spawn, then its 2-second delay.
    drive(spawn, node(), log,
          {{0, {"a>", "a(0)", "b(0)"}}, {0.5f, {"a(1)", "a.", "b(0.5)"}}, {1, {"b(1)"}}});

    Spawn* instant = Spawn::createWithTwoActions(InstantProbe::make("i", &log), Probe::make("b", &log));
    // An instant member does its whole work in the first update and is then followed by a delay,
    // so nothing more is logged for it.
    drive(instant, node(), log, {{0, {"i>", "i(1)", "i.", "b(0)"}}, {0.5f, {"b(0.5)"}}});

    // Two equal members and a shorter one: pairing a and b needs no padding, and c gets a delay of
    // one second.
    Spawn* equal = Spawn::create(Probe::make("a", &log, 2), Probe::make("b", &log, 2), Probe::make("c", &log, 1),
                                 nullptr);
    EXPECT_FLOAT_EQ(equal->getDuration(), 2);
    EXPECT_EQ(Spawn::create(nullptr, nullptr), nullptr);
    EXPECT_EQ(Spawn::create(Vector<FiniteTimeAction*>()), nullptr);
    EXPECT_FLOAT_EQ(Spawn::create(Probe::make("a", &log, 2), nullptr)->getDuration(), 2);

    // Clones and reverses of the padded members keep equal durations; the reverse of
    // the padded one puts its delay first.
    Spawn* reversed = spawn->reverse();
    EXPECT_FLOAT_EQ(reversed->getDuration(), 3);
    // The delay now fills the first two thirds, so at 0.5 the reversed a has not begun. It starts
    // and finishes in the update at 1, and no stop is logged because the spawn itself has not been
    // stopped.
    drive(reversed, node(), log, {{0.5f, {"b'(0.5)"}}, {1, {"a'>", "a'(1)", "b'(1)"}}});
    EXPECT_FLOAT_EQ(spawn->clone()->getDuration(), 3);
}

TEST_F(CompositeActionsTest, RepeatRoundBoundaries) {
    struct Case {
        const char* what;
        unsigned times;
        std::vector<Call> calls;
    };
    // The rounds of three end at 1/3 and 2/3. A jump from 0.1 to 0.9 passes both, so the first
    // round is finished and the second is started, run to 1 and stopped within a single update. No
    // round is lost to a long frame.
    const Case cases[] = {
        {"inside the first of three rounds", 3, {{0.1f, {"r(0.3)"}}}},
        {"one long frame crosses two boundaries",
         3,
         {{0.1f, {"r(0.3)"}}, {0.9f, {"r(1)", "r.", "r>", "r(1)", "r.", "r>", "r(0.233333)"}}}},
        {"the end stops the last round and is done",
         2,
         {{0.75f, {"r(1)", "r.", "r>", "r(0.25)"}}, {1, {"r(1)", "r."}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Repeat* repeat = Repeat::create(Probe::make("r", &log), c.times);
        Node* target = node();
        repeat->startWithTarget(target);
        // The first round is started together with the repeat, so its "r>" is dropped here and
        // missing from the expected calls.
        log.clear();
        for (const Call& call : c.calls) {
            repeat->update(call.t);
            EXPECT_EQ(log, call.expected) << "at t = " << call.t;
            log.clear();
        }
    }
    Repeat* repeat = Repeat::create(Probe::make("r", &log), 2);
    repeat->startWithTarget(node());
    // One update at 1 has to carry the action through both rounds and leave it done.
    repeat->update(1);
    EXPECT_TRUE(repeat->isDone());
    // A restart begins again from round one.
    repeat->startWithTarget(node());
    EXPECT_FALSE(repeat->isDone());
}

TEST_F(CompositeActionsTest, RepeatForeverCarriesTheOvershoot) {
    struct Case {
        float frame;
        float elapsedAfter;
    };
    Log own;  // outlives the endless actions left in the manager
    // The inner action lasts 1 second. A frame of 1.3 leaves 0.3 for the next round, and one of
    // 3.4 drops three full rounds and leaves 0.4.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{1.3f, 0.3f}, Case{3.4f, 0.4f}}) {
        SCOPED_TRACE(c.frame);
        Probe* inner = Probe::make("f", &own);
        RepeatForever* forever = RepeatForever::create(inner);
        EXPECT_EQ(forever->getDuration(), 0);
        manager->addAction(forever, node(), false);
        // An update of 0 goes first, so the elapsed time read below comes from the one frame under
        // test.
        manager->update(0);
        manager->update(c.frame);
        // Taking whole rounds off a float leaves a small rounding error, hence the tolerance.
        EXPECT_NEAR(inner->getElapsed(), c.elapsedAfter, 1e-5);
        EXPECT_FALSE(forever->isDone());
    }
    // The restart applies the new round's start before carrying the rest.
    log.clear();
    RepeatForever* forever = RepeatForever::create(Probe::make("g", &log));
    manager->addAction(forever, node(), false);
    tick(0);
    // The finished round is first brought to 1. The new one then gets an update at 0 before the
    // remaining 0.25 s is applied, so a member that sets up its state at 0 is not skipped over.
    EXPECT_EQ(tick(1.25f), (Log{"g(1)", "g>", "g(0)", "g(0.25)"}));
    // Its stop leaves the inner action alone.
    log.clear();
    forever->stop();
    EXPECT_EQ(log, Log{});
}

TEST_F(CompositeActionsTest, SpeedScalesTheInnerClock) {
    struct Case {
        float speed;
        float frame;
        float elapsed;
        bool done;
    };
    // The elapsed time is speed times frame: 2 × 0.25 = 0.5, and 2 × 0.5 = 1 completes the inner
    // action. A speed of 0 stands still however long the frame, and a negative one takes the
    // elapsed time below 0.
    const Case cases[] = {
        {2, 0.25f, 0.5f, false},
        {2, 0.5f, 1, true},
        {0.5f, 1, 0.5f, false},
        {0, 100, 0, false},
        {-1, 0.5f, -0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Probe* inner = Probe::make("s", &log);
        Speed* speed = Speed::create(inner, c.speed);
        speed->startWithTarget(node());
        log.clear();
        speed->step(0);
        speed->step(c.frame);
        EXPECT_FLOAT_EQ(inner->getElapsed(), c.elapsed);
        EXPECT_EQ(speed->isDone(), c.done);
        // A clock running backwards clamps to the start.
        if (c.speed < 0) {
            EXPECT_EQ(log.back(), "s(0)");
        }
    }
    Speed* speed = Speed::create(Probe::make("s", &log), 3);
    EXPECT_FLOAT_EQ(speed->clone()->getSpeed(), 3);
    // Reversing keeps the factor at 3 instead of negating it; the direction changes in the inner
    // action.
    EXPECT_FLOAT_EQ(speed->reverse()->getSpeed(), 3);
    // There is nothing to scale without an inner action, so none is created.
    EXPECT_EQ(Speed::create(nullptr, 1), nullptr);
}

TEST_F(CompositeActionsTest, TargetedActionChangesItsForcedTarget) {
    Node* runner = node();
    Node* moved = node();
    // The manager runs the action for one node while the move acts on another.
    TargetedAction* targeted = TargetedAction::create(moved, MoveBy::create(1, Vec2(5, 0)));
    manager->addAction(targeted, runner, false);
    manager->update(0);
    manager->update(1);
    EXPECT_EQ(moved->getPosition(), Vec2(5, 0));
    EXPECT_EQ(runner->getPosition(), Vec2::ZERO);
    // The action still belongs to the node it was added to, which is where the manager keeps it;
    // the forced target is a separate value that clone and reverse both carry over.
    EXPECT_EQ(targeted->getTarget(), runner);
    EXPECT_EQ(targeted->clone()->getForcedTarget(), moved);
    EXPECT_EQ(targeted->reverse()->getForcedTarget(), moved);
}

TEST_F(CompositeActionsTest, ReverseTimePlaysACopyBackwards) {
    Node* target = node();
    MoveBy* move = MoveBy::create(1, Vec2(100, 0));
    ReverseTime* backwards = ReverseTime::create(move);
    EXPECT_FLOAT_EQ(backwards->getDuration(), 1);
    backwards->startWithTarget(target);
    // Progress is mirrored, so an update at 0 plays the copy at 1 and puts the target at the far
    // end.
    backwards->update(0);
    EXPECT_EQ(target->getPosition(), Vec2(100, 0));
    backwards->update(1);
    EXPECT_EQ(target->getPosition(), Vec2(0, 0));
    backwards->stop();
    // The given action was copied, never run.
    EXPECT_EQ(move->getOriginalTarget(), nullptr);

    // Mirroring turns 0.25 into 0.75 and 0.75 into 0.25, so the sequence inside is run backwards
    // across its split point: b is taken back to 0 and stopped before a starts again.
    Sequence* sequence = Sequence::createWithTwoActions(Probe::make("a", &log), Probe::make("b", &log));
    drive(ReverseTime::create(sequence), node(), log,
          {{0.25f, {"a>", "a(1)", "a.", "b>", "b(0.5)"}}, {0.75f, {"b(0)", "b.", "a>", "a(0.5)"}}});

    // Its reverse is the forward action again; an instant one comes as an interval.
    ActionInterval* forward = ReverseTime::create(Probe::make("p", &log))->reverse();
    // The update at 0.25 arrives as 0.25, not as 0.75, which shows that two reversals cancel out.
    drive(forward, node(), log, {{0.25f, {"p(0.25)"}}});
    ActionInterval* instant = ReverseTime::create(InstantProbe::make("i", &log))->reverse();
    // Wrapped as an interval, the instant action does its whole work at the first update, even at
    // progress 0.
    drive(instant, node(), log, {{0, {"i>", "i(1)", "i."}}});
}

TEST_F(CompositeActionsTest, DelayAndFiller) {
    DelayTime* delay = DelayTime::create(2);
    EXPECT_FLOAT_EQ(delay->reverse()->getDuration(), 2);
    EXPECT_FLOAT_EQ(delay->clone()->getDuration(), 2);
    // A duration of 0 is raised to the smallest step, as with a lone instant action in a sequence.
    EXPECT_EQ(DelayTime::create(0)->getDuration(), FLT_EPSILON);
    ExtraAction* extra = ExtraAction::create();
    EXPECT_EQ(extra->getDuration(), 0);
    // The filler counts as done before it has been started, so a container has nothing to wait
    // for.
    EXPECT_TRUE(extra->isDone());
    EXPECT_NE(extra->reverse(), nullptr);
}

TEST_F(CompositeActionsTest, ClonesAreIdleCopiesOfTheirMembers) {
    Node* target = node();
    Sequence* sequence = Sequence::createWithTwoActions(MoveBy::create(1, Vec2(1, 0)), MoveBy::create(1, Vec2(0, 1)));
    // The tag is set so that the check below can show that a clone does not take it over.
    sequence->setTag(5);
    sequence->startWithTarget(target);
    Sequence* copy = sequence->clone();
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    copy->startWithTarget(node());
    copy->update(1);
    // Running the copy must not move the first target. It would if the copy shared its members
    // with the original, because those were started on that node.
    EXPECT_EQ(target->getPosition(), Vec2::ZERO);
}

// A container over an action without a reverse has none of its own (instead of
// holding a null member that a later start would use).
TEST_F(CompositeActionsTest, ContainersOverAnActionWithoutReverseHaveNone) {
    // Makes a new action per call, so no two containers hold the same member.
    auto noReverse = [] { return RotateTo::create(1, 90); };
    ASSERT_EQ(noReverse()->reverse(), nullptr);
    // The sequence is tried with the member in either place, since both halves are reversed
    // separately and either may come back null.
    const std::pair<const char*, Action*> cases[] = {
        {"sequence first", Sequence::create(noReverse(), MoveBy::create(1, Vec2(1, 1)), nullptr)},
        {"sequence second", Sequence::create(MoveBy::create(1, Vec2(1, 1)), noReverse(), nullptr)},
        {"spawn", Spawn::create(MoveBy::create(2, Vec2(1, 1)), noReverse(), nullptr)},
        {"repeat", Repeat::create(noReverse(), 2)},
        {"forever", RepeatForever::create(noReverse())},
        {"targeted", TargetedAction::create(node(), noReverse())},
        {"speed", Speed::create(noReverse(), 2)},
    };
    for (const auto& [what, container] : cases) {
        SCOPED_TRACE(what);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->reverse(), nullptr);
    }
    // A sequence nesting such a container has none either.
    Sequence* outer = Sequence::create(MoveBy::create(1, Vec2(1, 1)), Repeat::create(noReverse(), 2), nullptr);
    EXPECT_EQ(outer->reverse(), nullptr);
    // The lack of a reverse has to pass up through several levels, here a repeat inside a sequence
    // inside another sequence.
    EXPECT_EQ(Sequence::create(outer, outer->clone(), nullptr)->reverse(), nullptr);
}

}  // namespace
}  // namespace stage::test
