/*
 * Builds the timed action that leads to a keyframe. Each frame kind creates an action from its own
 * stored target, then passes it through the shared easing step, which wraps it according to the
 * easing type or hands it back unchanged. Callers holding a base pointer reach the right kind
 * through virtual dispatch.
 */
#include "stage/editor/gui/ActionFrame.h"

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
#include "stage/actions/EaseSine.h"
#include "stage/actions/Fade.h"
#include "stage/actions/Move.h"
#include "stage/actions/Rotate.h"
#include "stage/actions/Scale.h"
#include "stage/actions/Tint.h"
#include "stage/foundation/Log.h"

namespace editor {

using stage::ActionInterval;

namespace {

using EaseMaker = ActionInterval* (*)(ActionInterval*);

// Gives the create calls of different easing classes one common signature, so that their addresses
// fit in a single table.
template <class E>
ActionInterval* makeFrameEase(ActionInterval* action) {
    return E::create(action);
}

// The easing types 1 to 30 in the files' numbering.
const EaseMaker kFrameEasings[] = {
    &makeFrameEase<stage::EaseSineIn>,           &makeFrameEase<stage::EaseSineOut>,
    &makeFrameEase<stage::EaseSineInOut>,        &makeFrameEase<stage::EaseQuadraticActionIn>,
    &makeFrameEase<stage::EaseQuadraticActionOut>, &makeFrameEase<stage::EaseQuadraticActionInOut>,
    &makeFrameEase<stage::EaseCubicActionIn>,    &makeFrameEase<stage::EaseCubicActionOut>,
    &makeFrameEase<stage::EaseCubicActionInOut>, &makeFrameEase<stage::EaseQuarticActionIn>,
    &makeFrameEase<stage::EaseQuarticActionOut>, &makeFrameEase<stage::EaseQuarticActionInOut>,
    &makeFrameEase<stage::EaseQuinticActionIn>,  &makeFrameEase<stage::EaseQuinticActionOut>,
    &makeFrameEase<stage::EaseQuinticActionInOut>, &makeFrameEase<stage::EaseExponentialIn>,
    &makeFrameEase<stage::EaseExponentialOut>,   &makeFrameEase<stage::EaseExponentialInOut>,
    &makeFrameEase<stage::EaseCircleActionIn>,   &makeFrameEase<stage::EaseCircleActionOut>,
    &makeFrameEase<stage::EaseCircleActionInOut>, &makeFrameEase<stage::EaseElasticIn>,
    &makeFrameEase<stage::EaseElasticOut>,       &makeFrameEase<stage::EaseElasticInOut>,
    &makeFrameEase<stage::EaseBackIn>,           &makeFrameEase<stage::EaseBackOut>,
    &makeFrameEase<stage::EaseBackInOut>,        &makeFrameEase<stage::EaseBounceIn>,
    &makeFrameEase<stage::EaseBounceOut>,        &makeFrameEase<stage::EaseBounceInOut>,
};

}  // namespace

// Fallback for a frame kind that does not override this: it logs and yields null, so callers must
// be ready for a null action.
ActionInterval* ActionFrame::getAction(float) {
    stage::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// Ignores the source frame and dispatches to the derived one-argument version. A derived class
// that declares just one overload hides the other by name, so call this form through an
// ActionFrame pointer.
ActionInterval* ActionFrame::getAction(float duration, ActionFrame*) { return getAction(duration); }

ActionInterval* ActionFrame::getEasingAction(ActionInterval* action) {
    // A failed create in a frame's getAction arrives here as null and is passed on, so no easing
    // is built around nothing.
    if (action == nullptr) return nullptr;
    if (_easingType == -1) {
        // A curve needs its four control values; a frame that lacks some eases linearly
        // (read as 0 they would hold the action at its start).
        if (_easingParameters.size() < 4) return action;
        stage::EaseBezierAction* bezier = stage::EaseBezierAction::create(action);
        if (bezier == nullptr) return action;
        bezier->setBezierParamer(_easingParameters[0], _easingParameters[1], _easingParameters[2],
                                 _easingParameters[3]);
        return bezier;
    }
    // The count follows the table, but a type is its position plus one, so entries must keep their
    // order: type 1 picks the first, EaseSineIn, and type 30 the last, EaseBounceInOut. Types 0
    // and 31 leave the action as it is.
    const int count = int(sizeof(kFrameEasings) / sizeof(kFrameEasings[0]));
    if (_easingType < 1 || _easingType > count) return action;
    ActionInterval* eased = kFrameEasings[_easingType - 1](action);
    // If the wrapper cannot be made, the frame still plays, without easing.
    return eased != nullptr ? eased : action;
}

ActionInterval* ActionMoveFrame::getAction(float duration) {
    return getEasingAction(stage::MoveTo::create(duration, _position));
}

ActionInterval* ActionScaleFrame::getAction(float duration) {
    return getEasingAction(stage::ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionInterval* ActionRotationFrame::getAction(float duration) {
    return getEasingAction(stage::RotateTo::create(duration, _rotation));
}

ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame) {
    auto* src = dynamic_cast<ActionRotationFrame*>(srcFrame);
    // The cast gives null for a null source as well as for a frame of another kind; both fall back
    // to turning to the stored angle.
    if (src == nullptr) return getAction(duration);
    // The signed difference is used without reduction to one turn: from 30 to 390 it is 360, a
    // full turn, and from 350 to 10 it is -340. Being relative, the turn ends at this frame's
    // angle if the widget starts at the source frame's.
    return getEasingAction(stage::RotateBy::create(duration, _rotation - src->_rotation));
}

ActionInterval* ActionTintFrame::getAction(float duration) {
    return getEasingAction(stage::TintTo::create(duration, _color.r, _color.g, _color.b));
}

ActionInterval* ActionFadeFrame::getAction(float duration) {
    // Going through int keeps the narrowing defined, but uint8_t wraps modulo 256, so 256 would
    // become 0: opacities belong in 0 to 255.
    return getEasingAction(stage::FadeTo::create(duration, uint8_t(int(_opacity))));
}

}  // namespace editor
