/*
 * Drives the property actions on nodes and compares what they leave there with values worked out
 * by hand. Most checks use at, which applies one normalised time from 0 to 1 without running
 * frames. Where the frame loop, stopping or running side by side matters, the action goes through
 * the manager instead. An action reads its start value from the node when it starts, so several
 * checks run actions one after another on the same node and rely on what the previous one left.
 */
#include "ActionTestSupport.h"

#include "stage/actions/Bezier.h"
#include "stage/actions/Blink.h"
#include "stage/actions/Fade.h"
#include "stage/actions/Jump.h"
#include "stage/actions/Move.h"
#include "stage/actions/RepeatForever.h"
#include "stage/actions/Rotate.h"
#include "stage/actions/Scale.h"
#include "stage/actions/Skew.h"
#include "stage/actions/Tint.h"

#include <cfloat>
#include <functional>

namespace stage::test {
namespace {

using PropertyActionsTest = ActionsTest;

// Starts the action on the target and applies update(t).
void at(FiniteTimeAction* action, Node* target, float t) {
    action->startWithTarget(target);
    action->update(t);
}

// Runs the action to its end through the manager in frames of dt.
void runToEnd(ActionManager* manager, Action* action, Node* target, float dt = 0.25f) {
    manager->addAction(action, target, false);
    // The cap of 1000 frames keeps an action that fails to end from hanging the test. The default
    // dt of 0.25 is exact in binary, so four frames add up to one second without rounding.
    for (int i = 0; i < 1000 && manager->getNumberOfRunningActionsInTarget(target) > 0; ++i) manager->update(dt);
}

TEST_F(PropertyActionsTest, RotateToTakesTheShortWayFromAReducedStart) {
    struct Case {
        float start;
        float end;
        float half;  // the rotation at t = 0.5
    };
    // The start is reduced to within one turn and keeps its sign, so -370 becomes -10. The
    // difference to the end is then corrected by one turn at most: 10 - 350 = -340 becomes +20,
    // and 720 - 0 becomes 360, which leaves 180 halfway.
    const Case cases[] = {
        {350, 10, 360},   // +20
        {10, 350, 0},     // -20
        {0, 720, 180},    // the end is not reduced: a full turn
        {-370, 0, -5},    // start -10, +10
        {730, 90, 50},    // start 10, +80
        {0, -190, 85},    // -190 wraps to +170
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Node* target = node();
        target->setRotation(c.start);
        at(RotateTo::create(1, c.end), target, 0.5f);
        EXPECT_FLOAT_EQ(target->getRotation(), c.half);
    }
}

TEST_F(PropertyActionsTest, RotationsWriteOneAngleOrTwoSkews) {
    Node* same = node();
    at(RotateTo::create(1, 90), same, 1);
    EXPECT_FLOAT_EQ(same->getRotationSkewX(), 90);
    EXPECT_FLOAT_EQ(same->getRotationSkewY(), 90);

    // After a skew the two starts differ: each axis goes its own way.
    Node* skewed = node();
    skewed->setRotationSkewY(30);
    at(RotateTo::create(1, 90), skewed, 0.5f);
    EXPECT_FLOAT_EQ(skewed->getRotationSkewX(), 45);
    EXPECT_FLOAT_EQ(skewed->getRotationSkewY(), 60);

    Node* by = node();
    by->setRotation(400);
    at(RotateBy::create(1, 30, 60), by, 1);
    EXPECT_FLOAT_EQ(by->getRotationSkewX(), 430);  // RotateBy starts unreduced
    EXPECT_FLOAT_EQ(by->getRotationSkewY(), 460);

    Node* turned = node();
    turned->setRotation3D(Vec3(10, 20, 30));
    at(RotateBy::create(1, Vec3(1, 2, 3)), turned, 1);
    EXPECT_EQ(turned->getRotation3D(), Vec3(11, 22, 33));
    at(RotateBy::create(1, Vec3(1, 2, 3))->reverse(), turned, 1);
    EXPECT_EQ(turned->getRotation3D(), Vec3(10, 20, 30));
}

TEST_F(PropertyActionsTest, SkewStartsReduceByHalfATurnOnXAndAWholeTurnOnY) {
    Node* target = node();
    target->setSkewX(200);  // 20 on X
    target->setSkewY(400);  // 40 on Y
    // 200 is reduced to 20, and halfway to 30 is 25; 400 becomes 40, and halfway to 50 is 45.
    // Reducing X by a whole turn would leave it at 200 and give 115.
    at(SkewTo::create(1, 30, 50), target, 0.5f);
    EXPECT_FLOAT_EQ(target->getSkewX(), 25);
    EXPECT_FLOAT_EQ(target->getSkewY(), 45);

    Node* by = node();
    by->setSkewX(-190);  // -10 on X
    at(SkewBy::create(1, 10, 20), by, 1);
    EXPECT_FLOAT_EQ(by->getSkewX(), 0);
    EXPECT_FLOAT_EQ(by->getSkewY(), 20);
    // Starts from X 0 and Y 20, which the forward skew left. X comes back as -10, the reduced
    // angle, not as the -190 that was set.
    at(SkewBy::create(1, 10, 20)->reverse(), by, 1);
    EXPECT_FLOAT_EQ(by->getSkewX(), -10);
    EXPECT_FLOAT_EQ(by->getSkewY(), 0);
}

TEST_F(PropertyActionsTest, ConcurrentPositionActionsStack) {
    struct Case {
        const char* what;
        std::function<FiniteTimeAction*()> first;
        std::function<FiniteTimeAction*()> second;
        Vec2 end;
    };
    // The end point comes first, then the two control points, and BezierBy takes all three as
    // offsets from the start. The end (0, 40) plus the move's (5, 0) gives the expected (5, 40).
    _stBezierConfig curve{Vec2(0, 40), Vec2(10, 10), Vec2(20, 30)};
    const Case cases[] = {
        {"two moves", [] { return MoveBy::create(1, Vec2(100, 0)); }, [] { return MoveBy::create(1, Vec2(0, 100)); },
         Vec2(100, 100)},
        {"move to and move by", [] { return MoveTo::create(1, Vec2(200, 0)); },
         [] { return MoveBy::create(1, Vec2(0, 50)); }, Vec2(200, 50)},
        {"jump and move", [] { return JumpBy::create(1, Vec2(30, 0), 20, 3); },
         [] { return MoveBy::create(1, Vec2(0, 7)); }, Vec2(30, 7)},
        {"bezier and move", [curve] { return BezierBy::create(1, curve); },
         [] { return MoveBy::create(1, Vec2(5, 0)); }, Vec2(5, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* target = node();
        manager->addAction(c.first(), target, false);
        manager->addAction(c.second(), target, false);
        // The first frame applies time 0 and the next four make up the second, which leaves one
        // spare. Actions that wrote start + offset * t without regard to each other would wipe out
        // the other's part: two moves would end at (0, 100).
        for (int i = 0; i < 6; ++i) manager->update(0.25f);
        EXPECT_NEAR(target->getPosition().x, c.end.x, 1e-4);
        EXPECT_NEAR(target->getPosition().y, c.end.y, 1e-4);
    }
    // A direct change in between is kept too.
    Node* target = node();
    MoveBy* move = MoveBy::create(1, Vec2(10, 0));
    at(move, target, 0.5f);
    target->setPosition(target->getPosition() + Vec2(0, 3));
    // The action has moved 5 of its 10 so far. Its last update adds the rest to the shifted
    // position (5, 3) rather than placing the node at (10, 0).
    move->update(1);
    EXPECT_EQ(target->getPosition(), Vec2(10, 3));
}

TEST_F(PropertyActionsTest, JumpsArcAndLand) {
    struct Case {
        float t;
        float y;
    };
    // Two jumps of height 50 along an offset of (8, 4). At 0.25 the first is at its peak: 50 + 4 *
    // 0.25 = 51. At 0.5 it has landed and the offset's 2 is left; at 0.75 the second peak gives 50
    // + 3 = 53.
    for (const Case& c : {Case{0, 0}, Case{0.25f, 51}, Case{0.5f, 2}, Case{0.75f, 53}, Case{1, 4}}) {
        SCOPED_TRACE(c.t);
        Node* target = node();
        at(JumpBy::create(1, Vec2(8, 4), 50, 2), target, c.t);
        EXPECT_FLOAT_EQ(target->getPositionX(), 8 * c.t);
        EXPECT_FLOAT_EQ(target->getPositionY(), c.y);
    }
    // A jump to a place lands there again every round.
    Node* target = node();
    target->setPosition(5, 5);
    manager->addAction(RepeatForever::create(JumpTo::create(1, Vec2(40, 10), 15, 1)), target, false);
    // A first frame of no length starts the action, so each update(1) below covers one whole
    // round.
    manager->update(0);
    for (int round = 0; round < 3; ++round) {
        // The first round jumps by (35, 5). Later rounds start at the goal, and repeating the same
        // offset would land the second one at (75, 15).
        manager->update(1);
        EXPECT_EQ(target->getPosition(), Vec2(40, 10)) << round;
    }
}

TEST_F(PropertyActionsTest, BezierFollowsItsCurve) {
    _stBezierConfig c{Vec2(100, 0), Vec2(0, 100), Vec2(100, 100)};
    Node* target = node();
    at(BezierBy::create(1, c), target, 0.5f);
    // 3/8 of each control point plus 1/8 of the end.
    EXPECT_FLOAT_EQ(target->getPositionX(), 50);
    EXPECT_FLOAT_EQ(target->getPositionY(), 75);

    Node* absolute = node();
    absolute->setPosition(10, 10);
    at(BezierTo::create(1, c), absolute, 1);
    EXPECT_EQ(absolute->getPosition(), Vec2(100, 0));

    // The reverse walks the same curve back.
    Node* there = node();
    at(BezierBy::create(1, c), there, 1);
    BezierBy* back = BezierBy::create(1, c)->reverse();
    // Seen from (100, 0), where the forward run ended, the same curve has the control points (0,
    // 100) and (-100, 100) and the end (-100, 0). Halfway that is an offset of (-50, 75), the same
    // point as on the way out.
    at(back, there, 0.5f);
    EXPECT_FLOAT_EQ(there->getPositionX(), 50);
    EXPECT_FLOAT_EQ(there->getPositionY(), 75);
    back->update(1);
    EXPECT_EQ(there->getPosition(), Vec2::ZERO);
}

TEST_F(PropertyActionsTest, ScalesPerAxis) {
    Node* target = node();
    target->setScale(1.5f);
    runToEnd(manager, ScaleBy::create(1, 2), target);
    EXPECT_FLOAT_EQ(target->getScaleX(), 3);
    EXPECT_FLOAT_EQ(target->getScaleZ(), 3);
    runToEnd(manager, ScaleBy::create(1, 2)->reverse(), target);
    EXPECT_FLOAT_EQ(target->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(target->getScaleY(), 1.5f);

    Node* to = node();
    to->setScaleZ(4);
    at(ScaleTo::create(1, 2, 3), to, 0.5f);
    EXPECT_FLOAT_EQ(to->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(to->getScaleY(), 2);
    EXPECT_FLOAT_EQ(to->getScaleZ(), 2.5f);  // heading for 1
}

TEST_F(PropertyActionsTest, BlinkHidesInTheFirstHalfOfEachSliceAndRestores) {
    struct Case {
        float t;
        bool visible;
    };
    Node* target = node();
    Blink* blink = Blink::create(1, 2);
    blink->startWithTarget(target);
    // Two blinks split the time into slices of 0.5, hidden for the first 0.25 of each. 0.6 is 0.1
    // into the second slice, so hidden; 0.9 is 0.4 into it, so shown.
    for (const Case& c : {Case{0, false}, Case{0.1f, false}, Case{0.3f, true}, Case{0.6f, false}, Case{0.9f, true}}) {
        blink->update(c.t);
        EXPECT_EQ(target->isVisible(), c.visible) << c.t;
    }
    blink->stop();
    EXPECT_TRUE(target->isVisible());

    // No blinks, or a negative count: hidden throughout, then restored.
    for (int count : {0, -3}) {
        SCOPED_TRACE(count);
        Node* hidden = node();
        Blink* none = Blink::create(1, count);
        none->startWithTarget(hidden);
        for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) {
            none->update(t);
            EXPECT_FALSE(hidden->isVisible()) << t;
        }
        none->stop();
        EXPECT_TRUE(hidden->isVisible());
        EXPECT_NE(none->clone(), nullptr);
    }
}

// A negative jump count keeps none of the other parameters, and they start at zero: no
// jumps of no height, by nothing (or to the origin, for a jump to a place).
TEST_F(PropertyActionsTest, AJumpWithANegativeCountHasZeroParameters) {
    struct Case {
        const char* what;
        FiniteTimeAction* jump;
        Vec2 half;
    };
    // From (3, 4) a jump by zero stays put, while a jump to the origin is at (1.5, 2) halfway. The
    // clone must carry over the zeros, not the values first passed in.
    const Case cases[] = {
        {"by", JumpBy::create(1, Vec2(30, 30), 40, -2), Vec2(3, 4)},
        {"clone of by", JumpBy::create(1, Vec2(30, 30), 40, -2)->clone(), Vec2(3, 4)},
        {"to", JumpTo::create(1, Vec2(30, 30), 40, -1), Vec2(1.5f, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* target = node();
        target->setPosition(3, 4);
        at(c.jump, target, 0.5f);
        EXPECT_EQ(target->getPosition(), c.half);
        EXPECT_FLOAT_EQ(c.jump->getDuration(), 1);
    }
}

TEST_F(PropertyActionsTest, FadesAndTints) {
    Node* target = node();
    target->setOpacity(100);
    at(FadeTo::create(1, 200), target, 0.5f);
    EXPECT_EQ(target->getOpacity(), 150);
    at(FadeOut::create(1), target, 0.25f);
    EXPECT_EQ(target->getOpacity(), 112);  // 112.5 toward zero
    at(FadeIn::create(1), target, 1);
    EXPECT_EQ(target->getOpacity(), 255);

    Node* tinted = node();
    tinted->setColor(Color3B(200, 10, 0));
    at(TintBy::create(1, 100, -20, 0), tinted, 1);
    EXPECT_EQ(tinted->getColor(), Color3B(44, 246, 0));  // 300 and -10 wrap modulo 256
    // The wrap is undone the same way: 44 - 100 = -56 wraps to 200, and 246 + 20 = 266 wraps to
    // 10.
    at(TintBy::create(1, 100, -20, 0)->reverse(), tinted, 1);
    EXPECT_EQ(tinted->getColor(), Color3B(200, 10, 0));
    at(TintTo::create(1, 0, 110, 255), tinted, 0.5f);
    EXPECT_EQ(tinted->getColor(), Color3B(100, 60, 127));
}

// The reversed fade heads back to where the fade it reverses started. It keeps that fade
// alive: the link is read at its start, after everyone else let go.
TEST_F(PropertyActionsTest, AReversedFadeHeadsForItsPartnersStart) {
    Node* target = node();
    target->setOpacity(40);
    FadeIn* in = FadeIn::create(1);
    FadeTo* out = in->reverse();
    // Clearing the pool below would otherwise free the reversed fade before it has run. The
    // release further down balances this.
    out->retain();
    runToEnd(manager, in, target);
    EXPECT_EQ(target->getOpacity(), 255);
    PoolManager::getInstance()->getCurrentPool()->clear();  // the FadeIn's last outside reference goes

    // Its goal is 40, the opacity the FadeIn began with. From here on the link is what holds that
    // FadeIn, so the test no longer uses the pointer to it.
    runToEnd(manager, out, target);
    EXPECT_EQ(target->getOpacity(), 40);
    // And the other way round.
    FadeTo* back = out->reverse();
    runToEnd(manager, back, target);
    EXPECT_EQ(target->getOpacity(), 255);
    out->release();

    // Its clone has no link.
    target->setOpacity(40);
    runToEnd(manager, FadeIn::create(1)->reverse()->clone(), target);
    EXPECT_EQ(target->getOpacity(), 0);
}

TEST_F(PropertyActionsTest, ReversesOfTheRelativeKinds) {
    Node* target = node();
    target->setPosition(10, 10);
    runToEnd(manager, MoveBy::create(1, Vec2(5, -5))->reverse(), target);
    EXPECT_EQ(target->getPosition(), Vec2(5, 15));

    // A MoveTo reverses the offset of its last start; never started, it has none.
    MoveTo* to = MoveTo::create(1, Vec2(0, 0));
    Node* still = node();
    still->setPosition(7, 7);
    runToEnd(manager, to->reverse(), still);
    EXPECT_EQ(still->getPosition(), Vec2(7, 7));
    // The reverse uses the offset known when it is made, so it is made again after this run: going
    // from (7, 7) to (0, 0) records (-7, -7), and the new reverse moves by (7, 7).
    runToEnd(manager, to, still);
    runToEnd(manager, to->reverse(), still);
    EXPECT_EQ(still->getPosition(), Vec2(7, 7));

    Node* jumper = node();
    runToEnd(manager, JumpBy::create(1, Vec2(20, 0), 10, 1)->reverse(), jumper);
    EXPECT_EQ(jumper->getPosition(), Vec2(-20, 0));

    Node* turner = node();
    runToEnd(manager, RotateBy::create(1, 30)->reverse(), turner);
    EXPECT_FLOAT_EQ(turner->getRotation(), -30);
}

// A kind that heads for a fixed value has no offset to turn round, so its reverse is null and
// callers have to check for that. MoveTo is not listed because it does return a reverse, made from
// its last offset.
TEST_F(PropertyActionsTest, EveryAbsoluteKindHasNoReverse) {
    _stBezierConfig c{Vec2(1, 1), Vec2(0, 1), Vec2(1, 0)};
    const std::pair<const char*, FiniteTimeAction*> cases[] = {
        {"RotateTo", RotateTo::create(1, 10)},       {"SkewTo", SkewTo::create(1, 1, 1)},
        {"JumpTo", JumpTo::create(1, Vec2(), 1, 1)}, {"BezierTo", BezierTo::create(1, c)},
        {"ScaleTo", ScaleTo::create(1, 2)},          {"FadeTo", FadeTo::create(1, 9)},
        {"TintTo", TintTo::create(1, 1, 2, 3)},
    };
    for (const auto& [what, action] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(action->reverse(), nullptr);
        EXPECT_NE(action->clone(), nullptr);
    }
}

TEST_F(PropertyActionsTest, ClonesKeepTheParametersAndAZeroDurationBecomesEpsilon) {
    Node* target = node();
    // A duration of 0 is stored as FLT_EPSILON, which is still a nonzero divisor, and the action
    // ends in the first frame that brings any time.
    runToEnd(manager, MoveBy::create(0, Vec2(3, 4))->clone(), target);
    EXPECT_EQ(target->getPosition(), Vec2(3, 4));
    EXPECT_EQ(MoveBy::create(0, Vec2(3, 4))->clone()->getDuration(), FLT_EPSILON);
    Node* skewed = node();
    at(SkewBy::create(1, 10, 20)->clone(), skewed, 1);
    EXPECT_FLOAT_EQ(skewed->getSkewY(), 20);
}

TEST_F(PropertyActionsTest, UpdatesWithoutATargetDoNothing) {
    _stBezierConfig c{Vec2(1, 1), Vec2(0, 1), Vec2(1, 0)};
    // None of these actions was started, so none has a target, and the check is simply that update
    // returns. The list type is spelled out because the elements point to different classes, from
    // which no common type would be deduced.
    for (FiniteTimeAction* action :
         std::initializer_list<FiniteTimeAction*>{RotateTo::create(1, 10), RotateBy::create(1, 10),
                                                  MoveBy::create(1, Vec2(1, 1)), SkewTo::create(1, 1, 1),
                                                  JumpBy::create(1, Vec2(), 1, 1), BezierBy::create(1, c),
                                                  ScaleTo::create(1, 2), Blink::create(1, 2), FadeIn::create(1),
                                                  TintTo::create(1, 1, 2, 3), TintBy::create(1, 1, 2, 3)}) {
        action->update(0.5f);
    }
}

}  // namespace
}  // namespace stage::test
