/*
 * Defines the quintic eases as empty classes over EaseCurve, so their behaviour rests wholly on
 * the template arguments: the class itself, its reversal kind and the tween function to apply.
 */
#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

class EaseQuinticActionIn;
class EaseQuinticActionOut;
class EaseQuinticActionInOut;

// Quintic curves; each kind reverses to its own kind.
class EaseQuinticActionIn : public EaseCurve<EaseQuinticActionIn, EaseQuinticActionIn, tweenfunc::quintEaseIn> {};
class EaseQuinticActionOut : public EaseCurve<EaseQuinticActionOut, EaseQuinticActionOut, tweenfunc::quintEaseOut> {};
class EaseQuinticActionInOut : public EaseCurve<EaseQuinticActionInOut, EaseQuinticActionInOut, tweenfunc::quintEaseInOut> {};

}  // namespace stage
