#pragma once

#include "stage/actions/ActionEase.h"
#include "stage/actions/TweenFunction.h"

namespace stage {

// The family of bouncing curves.
class EaseBounce : public ActionEase {};

class EaseBounceIn;
class EaseBounceOut;
class EaseBounceInOut;

// Bouncing curves; in and out reverse to each other.
class EaseBounceIn : public EaseCurve<EaseBounceIn, EaseBounceOut, tweenfunc::bounceEaseIn, EaseBounce> {};
class EaseBounceOut : public EaseCurve<EaseBounceOut, EaseBounceIn, tweenfunc::bounceEaseOut, EaseBounce> {};
class EaseBounceInOut : public EaseCurve<EaseBounceInOut, EaseBounceInOut, tweenfunc::bounceEaseInOut, EaseBounce> {};

}  // namespace stage
