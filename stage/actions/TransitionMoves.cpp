/*
 * Poses the two scenes of a transition and builds the actions that move, scale or spin them. Each
 * onEnter calls the base first, sets a starting pose, then passes its actions to runTracked. One
 * sequence per kind ends in finishAction, so finish() comes when that sequence is through. The
 * move and slide kinds share one onEnter per family and differ in the virtual calls it makes,
 * initScenes for the start and action for the path.
 */
#include "stage/actions/TransitionMoves.h"

#include "stage/actions/DelayTime.h"
#include "stage/actions/EaseRate.h"
#include "stage/actions/Jump.h"
#include "stage/actions/Move.h"
#include "stage/actions/Rotate.h"
#include "stage/actions/Scale.h"
#include "stage/actions/Sequence.h"
#include "stage/actions/Spawn.h"
#include "stage/scene/Director.h"

namespace stage {

namespace {

const Size& winSize() { return Director::getInstance()->getWinSize(); }

// The overlap that keeps a seam from showing between two sliding scenes.
constexpr float kSlideOverlap = 0.5f;

}  // namespace

void TransitionRotoZoom::onEnter() {
    TransitionScene::onEnter();
    // Starts at the scale the outgoing scene ends at, so undoing that factor gives 0.001 / 0.001 =
    // 1.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    const float half = _duration / 2;
    // The delay fills the second half here and, once reversed, the first half for the incoming
    // scene. With a duration of 2 the outgoing scene shrinks from 0 to 1 s and the incoming one
    // grows from 1 to 2 s.
    ActionInterval* rotoZoom = Sequence::create(
        Spawn::create(ScaleBy::create(half, 0.001f), RotateBy::create(half, 720.0f), nullptr), DelayTime::create(half),
        nullptr);
    runTracked(_outScene, rotoZoom);
    runTracked(_inScene, Sequence::create(rotoZoom->reverse(), finishAction(), nullptr));
}

void TransitionJumpZoom::onEnter() {
    TransitionScene::onEnter();
    const Size& s = winSize();
    _inScene->setScale(0.5f);
    _inScene->setPosition(Vec2(s.width, 0));
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    const float quarter = _duration / 4;
    // The quarters run in order: outgoing shrinks, outgoing jumps, incoming jumps, incoming grows.
    // The one jump object sits in both sequences, in quarters that do not overlap. It shifts x by
    // -width, taking the incoming scene from width to 0.
    ActionInterval* jump = JumpBy::create(quarter, Vec2(-s.width, 0), s.width / 4, 2);
    ActionInterval* scaleIn = ScaleTo::create(quarter, 1.0f);
    ActionInterval* scaleOut = ScaleTo::create(quarter, 0.5f);
    runTracked(_outScene, Sequence::create(scaleOut, jump, nullptr));
    runTracked(_inScene, Sequence::create(DelayTime::create(_duration / 2), Sequence::create(jump, scaleIn, nullptr),
                                          finishAction(), nullptr));
}

void TransitionMoveInL::onEnter() {
    TransitionScene::onEnter();
    initScenes();
    ActionInterval* a = action();
    runTracked(_inScene, Sequence::create(easeActionWithAction(a), finishAction(), nullptr));
}

// The target is absolute, so one action serves the four kinds whatever start initScenes gave them.
ActionInterval* TransitionMoveInL::action() { return MoveTo::create(_duration, Vec2::ZERO); }

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::initScenes() { _inScene->setPosition(Vec2(-winSize().width, 0)); }
void TransitionMoveInR::initScenes() { _inScene->setPosition(Vec2(winSize().width, 0)); }
void TransitionMoveInT::initScenes() { _inScene->setPosition(Vec2(0, winSize().height)); }
void TransitionMoveInB::initScenes() { _inScene->setPosition(Vec2(0, -winSize().height)); }

void TransitionSlideInL::onEnter() {
    TransitionScene::onEnter();
    initScenes();
    // Each scene needs its own action object; both are eased alike, so the distance between the
    // scenes stays the same on the way.
    ActionInterval* inAction = action();
    ActionInterval* outAction = action();
    ActionInterval* inA = easeActionWithAction(inAction);
    ActionInterval* outA = Sequence::create(easeActionWithAction(outAction), finishAction(), nullptr);
    runTracked(_inScene, inA);
    runTracked(_outScene, outA);
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionSlideInL::sceneOrder() { _inSceneOnTop = false; }
void TransitionSlideInR::sceneOrder() { _inSceneOnTop = true; }
void TransitionSlideInT::sceneOrder() { _inSceneOnTop = false; }
void TransitionSlideInB::sceneOrder() { _inSceneOnTop = true; }

// On a window 480 wide the start is -479.5 and action() adds 479.5, landing at 0. Start and vector
// must stay exact opposites in each kind.
void TransitionSlideInL::initScenes() { _inScene->setPosition(Vec2(-(winSize().width - kSlideOverlap), 0)); }
void TransitionSlideInR::initScenes() { _inScene->setPosition(Vec2(winSize().width - kSlideOverlap, 0)); }
void TransitionSlideInT::initScenes() { _inScene->setPosition(Vec2(0, winSize().height - kSlideOverlap)); }
void TransitionSlideInB::initScenes() { _inScene->setPosition(Vec2(0, -(winSize().height - kSlideOverlap))); }

ActionInterval* TransitionSlideInL::action() {
    return MoveBy::create(_duration, Vec2(winSize().width - kSlideOverlap, 0));
}
ActionInterval* TransitionSlideInR::action() {
    return MoveBy::create(_duration, Vec2(-(winSize().width - kSlideOverlap), 0));
}
ActionInterval* TransitionSlideInT::action() {
    return MoveBy::create(_duration, Vec2(0, -(winSize().height - kSlideOverlap)));
}
ActionInterval* TransitionSlideInB::action() {
    return MoveBy::create(_duration, Vec2(0, winSize().height - kSlideOverlap));
}

void TransitionShrinkGrow::onEnter() {
    TransitionScene::onEnter();
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(2 / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1 / 3.0f, 0.5f));
    // Ends at 0.01, not 0, so a speck of the outgoing scene remains until finish() hides it.
    ActionInterval* scaleOut = ScaleTo::create(_duration, 0.01f);
    ActionInterval* scaleIn = ScaleTo::create(_duration, 1.0f);
    runTracked(_inScene, easeActionWithAction(scaleIn));
    runTracked(_outScene, Sequence::create(easeActionWithAction(scaleOut), finishAction(), nullptr));
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

}  // namespace stage
