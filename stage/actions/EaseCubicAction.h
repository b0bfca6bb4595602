#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

class EaseCubicActionIn;
class EaseCubicActionOut;
class EaseCubicActionInOut;

// Cubic curves; each kind reverses to its own kind.
class EaseCubicActionIn : public EaseCurve<EaseCubicActionIn, EaseCubicActionIn, tweenfunc::cubicEaseIn> {};
class EaseCubicActionOut : public EaseCurve<EaseCubicActionOut, EaseCubicActionOut, tweenfunc::cubicEaseOut> {};
class EaseCubicActionInOut : public EaseCurve<EaseCubicActionInOut, EaseCubicActionInOut, tweenfunc::cubicEaseInOut> {};

}  // namespace stage
