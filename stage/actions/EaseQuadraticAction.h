/*
 * Binds the quadratic tween functions to action classes at compile time: each class hands
 * EaseCurve itself, the kind its reverse creates and its curve, and adds no code or state of its
 * own.
 */
#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

class EaseQuadraticActionIn;
class EaseQuadraticActionOut;
class EaseQuadraticActionInOut;

// Quadratic curves; each kind reverses to its own kind.
class EaseQuadraticActionIn : public EaseCurve<EaseQuadraticActionIn, EaseQuadraticActionIn, tweenfunc::quadraticIn> {};
class EaseQuadraticActionOut : public EaseCurve<EaseQuadraticActionOut, EaseQuadraticActionOut, tweenfunc::quadraticOut> {};
class EaseQuadraticActionInOut : public EaseCurve<EaseQuadraticActionInOut, EaseQuadraticActionInOut, tweenfunc::quadraticInOut> {};

}  // namespace stage
