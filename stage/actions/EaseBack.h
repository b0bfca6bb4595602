#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

class EaseBackIn;
class EaseBackOut;
class EaseBackInOut;

// Curves that first move back (in) or overshoot (out); in and out reverse to each other.
class EaseBackIn : public EaseCurve<EaseBackIn, EaseBackOut, tweenfunc::backEaseIn> {};
class EaseBackOut : public EaseCurve<EaseBackOut, EaseBackIn, tweenfunc::backEaseOut> {};
class EaseBackInOut : public EaseCurve<EaseBackInOut, EaseBackInOut, tweenfunc::backEaseInOut> {};

}  // namespace stage
