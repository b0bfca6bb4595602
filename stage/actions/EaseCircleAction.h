#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

class EaseCircleActionIn;
class EaseCircleActionOut;
class EaseCircleActionInOut;

// Circle curves; each kind reverses to its own kind.
class EaseCircleActionIn : public EaseCurve<EaseCircleActionIn, EaseCircleActionIn, tweenfunc::circEaseIn> {};
class EaseCircleActionOut : public EaseCurve<EaseCircleActionOut, EaseCircleActionOut, tweenfunc::circEaseOut> {};
class EaseCircleActionInOut : public EaseCurve<EaseCircleActionInOut, EaseCircleActionInOut, tweenfunc::circEaseInOut> {};

}  // namespace stage
