/*
 * Checks the easing actions, which wrap an interval action and hand it curved time. A table pairs
 * a factory for an ease with the tween function it should follow and the type its reverse should
 * have, and one loop runs the same checks over the rows. A recording inner action makes the curved
 * time visible. Further tests cover rates, periods and bezier control values through reverse and
 * clone, and a zero-length inner action. Some tests drive the ease by hand; others use the action
 * manager, whose first frame runs at time 0.
 */
#include "ActionTestSupport.h"

#include "stage/actions/EaseBack.h"
#include "stage/actions/EaseBezierAction.h"
#include "stage/actions/EaseBounce.h"
#include "stage/actions/EaseCircleAction.h"
#include "stage/actions/EaseCubicAction.h"
#include "stage/actions/EaseElastic.h"
#include "stage/actions/EaseExponential.h"
#include "stage/actions/EaseQuadraticAction.h"
#include "stage/actions/EaseQuarticAction.h"
#include "stage/actions/EaseQuinticAction.h"
#include "stage/actions/EaseRate.h"
#include "stage/actions/EaseSine.h"
#include "stage/actions/Move.h"
#include "stage/actions/Rotate.h"
#include "stage/actions/TweenFunction.h"

#include <cfloat>
#include <functional>
#include <typeindex>

namespace stage::test {
namespace {

using EaseActionsTest = ActionsTest;

// An interval action that records the last value it was updated with.
class Recorder : public ActionInterval {
public:
    static Recorder* make(float duration = 1) {
        auto* action = new Recorder();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    // Stores the time just as the ease passes it, without clamping, so curves that leave the range
    // 0 to 1, such as back and elastic, can be compared as they are.
    void update(float t) override {
        last = t;
        ++updates;
    }
    // Clones and reverses are fresh recorders of equal length that carry over neither last nor
    // updates. Reverse has to return an action: an ease whose inner action has no reverse gives
    // null, which would stop the table test.
    Recorder* clone() const override { return make(_duration); }
    Recorder* reverse() const override { return make(_duration); }

    // Lies far outside what the curves return for the times used here, so a recorder that was
    // never updated cannot pass for one that received 0.
    float last = -100;
    int updates = 0;
};

// One row of the table. The curve must use the same rate, period or control values as make,
// because the two are compared exactly. The partner is the dynamic type expected from reverse(),
// which may be the ease's own type.
struct Kind {
    const char* name;
    std::function<ActionEase*(ActionInterval*)> make;
    std::function<float(float)> curve;
    std::type_index partner;
};

std::vector<Kind> kinds() {
    using namespace tweenfunc;
    // Creators that need a further argument sit in lambdas to fit the one-argument signature. In
    // and Out swap on reverse for the exponential, sine, elastic, bounce and back kinds; the other
    // rows, and the InOut ones, keep their type. EaseIn and EaseOut keep theirs because reversing
    // inverts the rate instead.
    return {
        {"EaseIn", [](ActionInterval* a) { return EaseIn::create(a, 2); }, [](float t) { return easeIn(t, 2); },
         typeid(EaseIn)},
        {"EaseOut", [](ActionInterval* a) { return EaseOut::create(a, 2); }, [](float t) { return easeOut(t, 2); },
         typeid(EaseOut)},
        {"EaseInOut", [](ActionInterval* a) { return EaseInOut::create(a, 3); },
         [](float t) { return easeInOut(t, 3); }, typeid(EaseInOut)},
        {"EaseExponentialIn", EaseExponentialIn::create, expoEaseIn, typeid(EaseExponentialOut)},
        {"EaseExponentialOut", EaseExponentialOut::create, expoEaseOut, typeid(EaseExponentialIn)},
        {"EaseExponentialInOut", EaseExponentialInOut::create, expoEaseInOut, typeid(EaseExponentialInOut)},
        {"EaseSineIn", EaseSineIn::create, sineEaseIn, typeid(EaseSineOut)},
        {"EaseSineOut", EaseSineOut::create, sineEaseOut, typeid(EaseSineIn)},
        {"EaseSineInOut", EaseSineInOut::create, sineEaseInOut, typeid(EaseSineInOut)},
        {"EaseElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a); },
         [](float t) { return elasticEaseIn(t, 0.3f); }, typeid(EaseElasticOut)},
        {"EaseElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a, 0.4f); },
         [](float t) { return elasticEaseOut(t, 0.4f); }, typeid(EaseElasticIn)},
        {"EaseElasticInOut", [](ActionInterval* a) { return EaseElasticInOut::create(a); },
         [](float t) { return elasticEaseInOut(t, 0.3f); }, typeid(EaseElasticInOut)},
        {"EaseBounceIn", EaseBounceIn::create, bounceEaseIn, typeid(EaseBounceOut)},
        {"EaseBounceOut", EaseBounceOut::create, bounceEaseOut, typeid(EaseBounceIn)},
        {"EaseBounceInOut", EaseBounceInOut::create, bounceEaseInOut, typeid(EaseBounceInOut)},
        {"EaseBackIn", EaseBackIn::create, backEaseIn, typeid(EaseBackOut)},
        {"EaseBackOut", EaseBackOut::create, backEaseOut, typeid(EaseBackIn)},
        {"EaseBackInOut", EaseBackInOut::create, backEaseInOut, typeid(EaseBackInOut)},
        {"EaseBezierAction",
         [](ActionInterval* a) {
             // The table test also calls make with a null inner action and expects null back, so
             // the control values are set only on an ease that exists.
             EaseBezierAction* ease = EaseBezierAction::create(a);
             if (ease) ease->setBezierParamer(0, 0.2f, 0.9f, 1);
             return ease;
         },
         [](float t) { return bezieratFunction(0, 0.2f, 0.9f, 1, t); }, typeid(EaseBezierAction)},
        {"EaseQuadraticActionIn", EaseQuadraticActionIn::create, quadraticIn, typeid(EaseQuadraticActionIn)},
        {"EaseQuadraticActionOut", EaseQuadraticActionOut::create, quadraticOut, typeid(EaseQuadraticActionOut)},
        {"EaseQuadraticActionInOut", EaseQuadraticActionInOut::create, quadraticInOut,
         typeid(EaseQuadraticActionInOut)},
        {"EaseQuarticActionIn", EaseQuarticActionIn::create, quartEaseIn, typeid(EaseQuarticActionIn)},
        {"EaseQuarticActionOut", EaseQuarticActionOut::create, quartEaseOut, typeid(EaseQuarticActionOut)},
        {"EaseQuarticActionInOut", EaseQuarticActionInOut::create, quartEaseInOut, typeid(EaseQuarticActionInOut)},
        {"EaseQuinticActionIn", EaseQuinticActionIn::create, quintEaseIn, typeid(EaseQuinticActionIn)},
        {"EaseQuinticActionOut", EaseQuinticActionOut::create, quintEaseOut, typeid(EaseQuinticActionOut)},
        {"EaseQuinticActionInOut", EaseQuinticActionInOut::create, quintEaseInOut, typeid(EaseQuinticActionInOut)},
        {"EaseCircleActionIn", EaseCircleActionIn::create, circEaseIn, typeid(EaseCircleActionIn)},
        {"EaseCircleActionOut", EaseCircleActionOut::create, circEaseOut, typeid(EaseCircleActionOut)},
        {"EaseCircleActionInOut", EaseCircleActionInOut::create, circEaseInOut, typeid(EaseCircleActionInOut)},
        {"EaseCubicActionIn", EaseCubicActionIn::create, cubicEaseIn, typeid(EaseCubicActionIn)},
        {"EaseCubicActionOut", EaseCubicActionOut::create, cubicEaseOut, typeid(EaseCubicActionOut)},
        {"EaseCubicActionInOut", EaseCubicActionInOut::create, cubicEaseInOut, typeid(EaseCubicActionInOut)},
    };
}

TEST_F(EaseActionsTest, EveryKindEasesWithItsCurveAndReversesToItsPartner) {
    const std::vector<Kind> all = kinds();
    // Catches a row lost from the table, which the loop alone would not notice. A new kind needs
    // this number raised too.
    EXPECT_EQ(all.size(), 34u);
    for (const Kind& kind : all) {
        SCOPED_TRACE(kind.name);
        Recorder* inner = Recorder::make(2);
        ActionEase* ease = kind.make(inner);
        // Ends the whole test instead of only recording a failure, since the lines below
        // dereference the ease.
        ASSERT_NE(ease, nullptr);
        EXPECT_FLOAT_EQ(ease->getDuration(), 2);
        EXPECT_EQ(ease->getInnerAction(), inner);
        ease->startWithTarget(node());
        for (float t : {0.2f, 0.5f, 0.9f}) {
            ease->update(t);
            // Compared without a tolerance, so an ease that computed its curve by a slightly
            // different formula would fail here.
            EXPECT_EQ(inner->last, kind.curve(t)) << t;
        }
        ActionEase* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(std::type_index(typeid(*reversed)), kind.partner);
        // The reversed ease must wrap the inner action's own reverse. Sharing the inner object
        // would let two eases drive the same action.
        EXPECT_NE(reversed->getInnerAction(), inner);

        ActionEase* copy = ease->clone();
        EXPECT_EQ(std::type_index(typeid(*copy)), std::type_index(typeid(*ease)));
        // The copy comes from a running ease but has no target yet, so it is started before its
        // update.
        EXPECT_EQ(copy->getTarget(), nullptr);
        copy->startWithTarget(node());
        copy->update(0.5f);
        EXPECT_EQ(static_cast<Recorder*>(copy->getInnerAction())->last, kind.curve(0.5f));

        // Over an action without a reverse there is no reverse (and no crash).
        EXPECT_EQ(kind.make(RotateTo::create(1, 90))->reverse(), nullptr);
        EXPECT_EQ(kind.make(nullptr), nullptr);
    }
}

TEST_F(EaseActionsTest, ParametersCarriedByReverseAndClone) {
    Recorder* inner = Recorder::make(2);
    EaseIn* ease = EaseIn::create(inner, 2);
    manager->addAction(ease, node(), false);
    // The first frame only sets the clock to 0. The next one adds 1 of the 2 seconds, which gives
    // 0.5, and rate 2 turns that into 0.5 * 0.5 = 0.25.
    manager->update(0);
    manager->update(1);  // the ease's own time is 0.5
    EXPECT_FLOAT_EQ(inner->last, 0.25f);
    // Reversing EaseIn or EaseOut inverts the rate, 2 to 0.5 and 4 to 0.25, while EaseInOut keeps
    // its 4.
    EXPECT_FLOAT_EQ(static_cast<EaseIn*>(ease->reverse())->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<EaseOut*>(EaseOut::create(inner, 4)->reverse())->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(static_cast<EaseInOut*>(EaseInOut::create(inner, 4)->reverse())->getRate(), 4);

    // A rate changed while running applies at once and is what a clone copies.
    ease->setRate(3);
    // Brings the elapsed time to 1.5 of 2 seconds, hence 0.75 below, now eased at rate 3.
    manager->update(0.5f);
    EXPECT_FLOAT_EQ(inner->last, tweenfunc::easeIn(0.75f, 3));
    EXPECT_FLOAT_EQ(static_cast<EaseIn*>(ease->clone())->getRate(), 3);

    EaseElasticInOut* elastic = EaseElasticInOut::create(Recorder::make());
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
    EaseElasticOut* out = EaseElasticOut::create(Recorder::make(), 0.7f);
    // The reverse of an EaseElasticOut is an EaseElasticIn, so the period is read through their
    // common base.
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(out->reverse())->getPeriod(), 0.7f);
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(out->clone())->getPeriod(), 0.7f);

    // Period 0 eases as 0.45 but reads back as 0.
    Recorder* zeroInner = Recorder::make();
    EaseElasticInOut* zero = EaseElasticInOut::create(zeroInner, 0);
    EXPECT_EQ(zero->getPeriod(), 0);
    zero->startWithTarget(node());
    zero->update(0.3f);
    // 0.3 * 1.5 is the 0.45 that stands in for period 0. Only the easing uses it; the stored
    // period stays 0.
    EXPECT_EQ(zeroInner->last, tweenfunc::elasticEaseInOut(0.3f, 0.3f * 1.5f));
}

TEST_F(EaseActionsTest, BezierEaseReversesItsControlValues) {
    Recorder* inner = Recorder::make();
    EaseBezierAction* ease = EaseBezierAction::create(inner);
    ease->setBezierParamer(0, 0.5f, 0.5f, 1);
    // Reversing turns the values 0, 0.5, 0.5, 1 into 1, 0.5, 0.5, 0, so the curve starts at 1 and
    // ends at 0. The clone below keeps the order and ends at 1.
    EaseBezierAction* reversed = ease->reverse();
    reversed->startWithTarget(node());
    reversed->update(0);
    EXPECT_EQ(static_cast<Recorder*>(reversed->getInnerAction())->last, 1);
    reversed->update(1);
    EXPECT_EQ(static_cast<Recorder*>(reversed->getInnerAction())->last, 0);
    EaseBezierAction* copy = ease->clone();
    copy->startWithTarget(node());
    copy->update(1);
    EXPECT_EQ(static_cast<Recorder*>(copy->getInnerAction())->last, 1);
}

TEST_F(EaseActionsTest, AnEaseOverAnInstantLengthRunsTwoFrames) {
    Recorder* inner = Recorder::make(0);
    manager->addAction(EaseExponentialIn::create(inner), node(), false);
    // Even with no length to run, the first frame gives time 0 and the second one the end, after
    // which the manager drops the action.
    manager->update(0.1f);
    EXPECT_EQ(inner->last, 0);
    manager->update(0.1f);
    // This exponential curve reaches 0.999 at time 1, not 1, so the value also shows that the last
    // frame went through the curve.
    EXPECT_EQ(inner->last, 0.999f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(nodes.back()), 0);
}

TEST_F(EaseActionsTest, BackEaseMovesBackwardsFirstAndStopsItsInnerActionFirst) {
    Node* target = node();
    EaseBackIn* ease = EaseBackIn::create(MoveBy::create(1, Vec2(100, 0)));
    ease->startWithTarget(target);
    // Halfway through, the back curve is still below 0, so a move of +100 puts the target to the
    // left of its start.
    ease->update(0.5f);
    EXPECT_LT(target->getPositionX(), 0);

    Probe* probe = Probe::make("p", &log);
    EaseSineIn* sine = EaseSineIn::create(probe);
    manager->addAction(sine, node(), false);
    tick(0);
    // A frame longer than the action still delivers the end value first and the stop after it, and
    // the next frame brings nothing more.
    EXPECT_EQ(tick(2), (Log{"p(1)", "p."}));
    EXPECT_EQ(tick(1), Log{});
    EXPECT_EQ(probe->getElapsed(), 0);  // never stepped
}

}  // namespace
}  // namespace stage::test
