/*
 * Turns the quartic tween functions into action types purely through template arguments; the
 * second one picks the class built on reversal, so changing it changes what reverse returns, not
 * the easing.
 */
#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

class EaseQuarticActionIn;
class EaseQuarticActionOut;
class EaseQuarticActionInOut;

// Quartic curves; each kind reverses to its own kind.
class EaseQuarticActionIn : public EaseCurve<EaseQuarticActionIn, EaseQuarticActionIn, tweenfunc::quartEaseIn> {};
class EaseQuarticActionOut : public EaseCurve<EaseQuarticActionOut, EaseQuarticActionOut, tweenfunc::quartEaseOut> {};
class EaseQuarticActionInOut : public EaseCurve<EaseQuarticActionInOut, EaseQuarticActionInOut, tweenfunc::quartEaseInOut> {};

}  // namespace stage
