#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

class EaseExponentialIn;
class EaseExponentialOut;
class EaseExponentialInOut;

// Exponential curves; in and out reverse to each other.
class EaseExponentialIn : public EaseCurve<EaseExponentialIn, EaseExponentialOut, tweenfunc::expoEaseIn> {};
class EaseExponentialOut : public EaseCurve<EaseExponentialOut, EaseExponentialIn, tweenfunc::expoEaseOut> {};
class EaseExponentialInOut : public EaseCurve<EaseExponentialInOut, EaseExponentialInOut, tweenfunc::expoEaseInOut> {};

}  // namespace stage
