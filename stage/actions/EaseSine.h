#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

class EaseSineIn;
class EaseSineOut;
class EaseSineInOut;

// Sine curves; in and out reverse to each other.
class EaseSineIn : public EaseCurve<EaseSineIn, EaseSineOut, tweenfunc::sineEaseIn> {};
class EaseSineOut : public EaseCurve<EaseSineOut, EaseSineIn, tweenfunc::sineEaseOut> {};
class EaseSineInOut : public EaseCurve<EaseSineInOut, EaseSineInOut, tweenfunc::sineEaseInOut> {};

}  // namespace stage
